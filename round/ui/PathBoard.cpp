/*
 * Paints a small board widget: a rounded tray, one rounded square per cell, lines joining the
 * centres of the lit cubes, then each cell's letters on top. The setters only store state and call
 * update(), and paintEvent rebuilds the whole picture from the geometry, the letters and the lit
 * paths. setPath and setPaths each clear the other's data, so a paint shows either one numbered
 * path or the players' paths. cellRect works from the widget's current size, so setSide reflows
 * the grid.
 */
#include "round/ui/PathBoard.h"

#include "look/Palette.h"
#include "round/Language.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>

namespace zandle::round {

QColor playerColour(int player)
{
    // Hues spaced so neighbours in the list differ most.
    static constexpr std::array<int, 10> kHues = {210, 25, 130, 300, 55, 175, 350, 260, 95, 0};
    // abs and modulo let any int pick a hue: player 12 and player -2 both take index 2, hue 130,
    // and player 3 takes hue 300.
    const int hue = kHues[std::size_t(std::abs(player) % int(kHues.size()))];
    // Saturation and lightness are fixed, so only the hue tells players apart.
    return QColor::fromHsl(hue, 200, 200);
}

PathBoard::PathBoard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("allWordsBoard"));
    // With a fixed policy the layout gives the widget exactly sizeHint(), an m_side square.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PathBoard::setLetters(const BoardGeometry& geometry, const Letters& letters)
{
    m_geometry = geometry;
    m_letters = letters;
    update();
}

void PathBoard::setPath(const CubePath& path)
{
    m_path = path;
    // Clearing the other mode keeps paintEvent from drawing both kinds of lighting at once.
    m_paths.clear();
    update();
}

void PathBoard::setPaths(const QList<LitPath>& paths)
{
    m_paths = paths;
    m_path = {};
    update();
}

void PathBoard::setSide(int pixels)
{
    m_side = pixels;
    // updateGeometry tells the layout that sizeHint changed, so the fixed size follows m_side.
    updateGeometry();
    update();
}

QSize PathBoard::sizeHint() const
{
    return {m_side, m_side};
}

QRectF PathBoard::cellRect(int cell) const
{
    const qreal margin = 8;
    const qreal gap = 6;
    // The longer side sets the cell size, so a non-square board still fits the square widget: a
    // 4×4 board at 196 pixels gives (196 - 16 - 18) / 4 = 40.5 pixels a cell.
    const int across = std::max(m_geometry.width(), m_geometry.height());
    const qreal side = (qMin(width(), height()) - 2 * margin - (across - 1) * gap) / across;
    // Rows and columns are 1-based, so they are moved to 0 before the offset is computed.
    const int row = m_geometry.row(cell) - 1;
    const int column = m_geometry.column(cell) - 1;
    return {margin + column * (side + gap), margin + row * (side + gap), side, side};
}

void PathBoard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const look::Palette& colours = look::applicationPalette();
    p.setPen(QPen(colours.trayEdge, 2));
    p.setBrush(colours.trayBottom);
    // Inset by one pixel, so the 2-pixel edge stays inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);

    // Step numbers of the one path; the player lighting each cube of several.
    std::array<int, kMaxCells + 1> step{};
    // Both arrays are indexed by cell number, so slot 0 is unused; -1 marks a cube no player lit.
    // Cells outside the geometry are skipped to keep the indexes in range, and a later path
    // overwrites an earlier one's owner.
    std::array<int, kMaxCells + 1> owner;
    owner.fill(-1);
    for (int i = 0; i < m_path.length; ++i)
        if (m_geometry.contains(m_path[i]))
            step[std::size_t(m_path[i])] = i + 1;
    for (const LitPath& lit : m_paths)
        for (int i = 0; i < lit.path.length; ++i)
            if (m_geometry.contains(lit.path[i]))
                owner[std::size_t(lit.path[i])] = lit.player;

    for (int cell = 1; cell <= m_geometry.cellCount(); ++cell) {
        const int player = owner[std::size_t(cell)];
        // A player's colour takes precedence over the single path's numbering for the same cube.
        if (player >= 0) {
            const QColor fill = playerColour(player);
            p.setPen(QPen(fill.darker(250), 3.0));
            p.setBrush(fill);
        } else {
            const bool lit = step[std::size_t(cell)] > 0;
            const look::Ink& cube = lit ? colours.cubePath : colours.cube;
            // A lit cube has a wider edge as well as its own colour.
            p.setPen(QPen(cube.edge, lit ? 3.0 : 1.5));
            p.setBrush(cube.fill);
        }
        p.drawRoundedRect(cellRect(cell), 6, 6);
    }
    // The spelling order, as a line from cube to cube under the letters.
    auto drawLine = [&](const CubePath& path, const QColor& colour) {
        // A path of one cube has no segment to draw.
        if (path.length < 2)
            return;
        p.setPen(QPen(colour, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPolygonF line;
        for (int i = 0; i < path.length; ++i)
            line << cellRect(path[i]).center();
        p.drawPolyline(line);
    };
    drawLine(m_path, colours.pathLine);
    // The players' lines come after the single path's, darker and semi-transparent, so crossing
    // lines stay visible and the last path ends up on top.
    for (const LitPath& lit : m_paths) {
        QColor line = playerColour(lit.player).darker(220);
        line.setAlpha(170);
        drawLine(lit.path, line);
    }

    QFont letterFont = font();
    letterFont.setBold(true);
    QFont stepFont = font();
    stepFont.setBold(true);
    for (int cell = 1; cell <= m_geometry.cellCount(); ++cell) {
        const QRectF r = cellRect(cell);
        const int at = step[std::size_t(cell)];
        const int player = owner[std::size_t(cell)];
        // Letters are stored from index 0, cells are numbered from 1.
        const QString& shown = m_letters[std::size_t(cell - 1)];
        const QString spelled = cellLetters(shown);  // a two-letter face as its letters
        const QString text = spelled.isEmpty() ? shown : spelled;
        // Text of more than one letter is drawn smaller: a 40.5-pixel cell gives 15 pixels against
        // 20.
        letterFont.setPixelSize(int(r.height() * (text.size() > 1 ? 0.38 : 0.5)));
        p.setFont(letterFont);
        // Every letter centred by its ink; a lit one also gets a rim of its
        // cube's colour, so the line through the cubes' middles stops short
        // of it.
        const QRectF ink = QFontMetricsF(letterFont).tightBoundingRect(text);
        QPainterPath glyphs;
        // Offsetting by the tight ink box centres the visible glyphs rather than the font's line
        // box.
        glyphs.addText(r.center() - ink.center(), letterFont, text);
        // The rim is at least 3 pixels and grows with the cell: 40.5 × 0.08 gives 3.24.
        const qreal rim = std::max(3.0, r.height() * 0.08);
        // A player-lit cube gets a rim in the player's colour and dark letters, and no step
        // number.
        if (player >= 0) {
            p.strokePath(glyphs, QPen(playerColour(player), rim, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.fillPath(glyphs, QColor(0x10, 0x10, 0x18));
            continue;
        }
        if (at > 0)
            p.strokePath(glyphs, QPen(colours.cubePath.fill, rim, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.fillPath(glyphs, at > 0 ? colours.cubePath.text : colours.cube.text);
        p.setPen(colours.cubePath.text);
        if (at > 0) {
            stepFont.setPixelSize(int(r.height() * 0.24));
            p.setFont(stepFont);
            // The step number goes in the cube's top-left corner, 4 pixels from the side.
            p.drawText(r.adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(at));
        }
    }
}

}  // namespace zandle::round
