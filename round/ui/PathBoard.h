#pragma once

// A board drawn small, with words' paths lit on it: the cubes of each path
// filled and joined by a line in spelling order, so a word shows where it
// lies. One path (All Words, the history) is drawn in the theme's path
// colours with each cube's step number; several at once (a replay of a
// session) each in its player's colour.

#include "round/Board.h"
#include "round/WordPath.h"

#include <QColor>
#include <QList>
#include <QWidget>

namespace zandle::round {

// A path lit for player `player` (an index into playerColour()).
struct LitPath {
    CubePath path;
    int player = 0;

    bool operator==(const LitPath&) const = default;
};

// The colour a player's paths are lit in: ten hues that stay apart, each a
// light fill that dark text reads on in every theme.
QColor playerColour(int player);

class PathBoard : public QWidget {
    Q_OBJECT
public:
    explicit PathBoard(QWidget* parent = nullptr);

    void setLetters(const BoardGeometry& geometry, const Letters& letters);
    // One path, numbered; an empty one lights nothing.
    void setPath(const CubePath& path);
    const CubePath& path() const { return m_path; }
    // Several paths at once, in their players' colours (the last drawn on top).
    void setPaths(const QList<LitPath>& paths);
    const QList<LitPath>& paths() const { return m_paths; }

    // The board's width and height in pixels (196 unless set).
    void setSide(int pixels);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF cellRect(int cell) const;  // cells 1..geometry.cellCount()

    BoardGeometry m_geometry;
    Letters m_letters;
    CubePath m_path;
    QList<LitPath> m_paths;
    int m_side = 196;
};

}  // namespace zandle::round
