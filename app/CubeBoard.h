#pragma once

#include "round/Board.h"
#include "round/WordPath.h"

#include <QList>
#include <QObject>
#include <QRect>

class QGridLayout;
class QWidget;

namespace zandle::round {
class RoundModel;
}

namespace zandle::app {

class CubeButton;

// The cubes of the main window's board, one a cell, laid out by the board's
// geometry: their letters follow the round model's board, their lit state
// the word being built; they take presses while the board is live. Built
// again when the rules change the board's shape.
class CubeBoard : public QObject {
    Q_OBJECT
public:
    // The cubes go on `surface`, in `grid`; `round` must outlive them.
    CubeBoard(const round::RoundModel& round, QWidget* surface, QGridLayout* grid);

    // Cube `index` (1..cubeCount(), row by row).
    CubeButton* cube(int index) const { return m_cubes[index - 1]; }
    int cubeCount() const { return int(m_cubes.size()); }
    // The area the cubes cover, in the surface's coordinates.
    QRect tray() const;

    // Whether the cubes take presses (a round is being played); a picked cube never does.
    void setLive(bool live);
    bool isLive() const { return m_live; }
    // Some cube takes a press now.
    bool anyTakesPresses() const;

    // Lights a path of cubes (in order), each with its step number, over
    // whatever the round shows; an empty path puts the board back.
    void setHighlightedPath(const round::CubePath& path);
    round::CubePath highlightedPath() const { return m_highlighted; }

signals:
    void cubePressed(int index, Qt::MouseButton button);
    // The cubes were built again for a board of another shape (new widgets
    // to watch, a window to fit).
    void laidOut();
    // The area the cubes cover moved or changed its size.
    void trayChanged(const QRect& tray);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Builds the cubes again when the round's shape is not theirs; true when it did.
    bool layOut();
    void renderLetters();
    void renderSelection();

    const round::RoundModel& m_round;
    QWidget* m_surface;
    QGridLayout* m_grid;
    QList<CubeButton*> m_cubes;  // cell k at [k - 1]
    round::BoardGeometry m_geometry;
    bool m_live = false;
    round::CubePath m_highlighted;
};

}  // namespace zandle::app
