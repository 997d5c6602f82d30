#pragma once

// The small "Puzzle" window that repeats a finished board beside
// the score card: the board's letters drawn as dice, row by row as the
// board's geometry places them (4 by 4 until told otherwise). Nothing in it
// acts. Its letter labels are read "QU" until first filled.

#include "round/GameRules.h"

#include <QGridLayout>
#include <QLabel>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <array>

namespace zandle::multiplayer {

inline constexpr const char* kPuzzleCaption = "Puzzle";

// One letter of the Puzzle window, drawn as a small die. The label's text
// is the letter ("QU" for the Qu face).
class PuzzleCube : public QLabel {
    Q_OBJECT
public:
    explicit PuzzleCube(int index, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class PuzzlePreview : public QWidget {
    Q_OBJECT
public:
    // `owner` is the window it belongs to (the score card); it stays a
    // separate top-level window.
    explicit PuzzlePreview(QWidget* owner = nullptr);

    // Fills the labels from `captions` in cell order; missing captions leave
    // their labels blank and extra ones are ignored.
    void setLetters(const QStringList& captions);
    // The same on a board of `geometry`'s shape (its cubes laid out afresh
    // when the shape changes).
    void setBoard(const round::BoardGeometry& geometry, const QStringList& captions);
    QStringList letters() const;
    const round::BoardGeometry& geometry() const { return m_geometry; }

    // The label of cell `index` (1..cell count), null outside the board.
    PuzzleCube* cube(int index) const;

    // Shows the window without blocking, beside `anchor` when given and the
    // screen has room there, else centred a little above the middle.
    void showBeside(const QWidget* anchor);

private:
    void layOut(const round::BoardGeometry& geometry);

    QWidget* m_tray = nullptr;
    QGridLayout* m_grid = nullptr;
    round::BoardGeometry m_geometry;
    QList<PuzzleCube*> m_cubes;  // cell k at [k - 1]
};

}  // namespace zandle::multiplayer
