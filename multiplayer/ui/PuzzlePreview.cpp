/*
 * Draws the Puzzle window: a rounded wooden tray holding one PuzzleCube per board cell, set in a
 * grid by the board geometry's 1-based row and column. layOut throws away and rebuilds the cubes
 * when setBoard sees a different geometry; setLetters only changes their text. Each cube paints
 * itself from its own text as a shaded die. Colours come from the application palette, and
 * showBeside positions the window only while it is hidden, so a visible window is never moved.
 */
#include "multiplayer/ui/PuzzlePreview.h"

#include "multiplayer/ui/ScoreCardLook.h"
#include "look/Palette.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace zandle::multiplayer {

namespace {

// The dark tray the dice sit in.
class PuzzleTray : public QWidget {
public:
    explicit PuzzleTray(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by one pixel so the 2-pixel edge pen is not clipped at the widget's border.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        // The same wooden tray as on the main window's board.
        const look::Palette& colours = look::applicationPalette();
        QLinearGradient fill(box.topLeft(), box.bottomLeft());
        fill.setColorAt(0.0, colours.trayTop);
        fill.setColorAt(1.0, colours.trayBottom);
        p.setPen(QPen(colours.trayEdge, 2));
        p.setBrush(fill);
        p.drawRoundedRect(box, 10, 10);
    }
};

}  // namespace

PuzzleCube::PuzzleCube(int index, QWidget* parent) : QLabel(QStringLiteral("QU"), parent)
{
    // Object names run Label1_1, Label1_2 and so on, following the 1-based cell number.
    setObjectName(QStringLiteral("Label1_%1").arg(index));
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A fixed 42 by 42 size, together with the Fixed size policy, keeps every die the same size
// whatever room the grid offers.
QSize PuzzleCube::sizeHint() const { return {42, 42}; }
QSize PuzzleCube::minimumSizeHint() const { return sizeHint(); }

void PuzzleCube::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The face is the largest square that fits with 2 px to spare, centred and lifted 1 px so the
    // shadow below shows: at 42 by 42 the side is 38, the face sits at (2, 1), and the corner
    // radius is about 6.
    const qreal side = std::min(width(), height()) - 4.0;
    const QRectF face((width() - side) / 2.0, (height() - side) / 2.0 - 1.0, side, side);
    const qreal radius = side * 0.16;

    const look::Palette& colours = look::applicationPalette();
    QPainterPath shadow;
    // The shadow is the same shape moved down by 5% of the side, about 1.9 px on a 38 px face.
    shadow.addRoundedRect(face.translated(0, side * 0.05), radius, radius);
    p.fillPath(shadow, colours.cubeShadow);

    QLinearGradient gradient(face.topLeft(), face.bottomRight());
    gradient.setColorAt(0.0, colours.cube.fill);
    gradient.setColorAt(1.0, colours.cube.fillEnd);
    QPainterPath body;
    body.addRoundedRect(face, radius, radius);
    p.fillPath(body, gradient);
    p.setPen(QPen(colours.cube.edge, 1.2));
    p.drawPath(body);

    QPainterPath gloss;
    // The gloss covers the upper part of the face: 8% in from each side, 6% from the top and 55%
    // from the bottom, so about 15 px tall on a 38 px face.
    gloss.addRoundedRect(face.adjusted(side * 0.08, side * 0.06, -side * 0.08, -side * 0.55), radius * 0.7,
                         radius * 0.7);
    p.fillPath(gloss, colours.cubeGloss);

    const QString letter = text();
    QFont font = this->font();
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setBold(true);
    // Two-character faces such as "QU" are set at 40% of the side and single letters at 56%: on a
    // 38 px face that is 15 px against 21 px.
    font.setPixelSize(int(side * (letter.size() > 1 ? 0.40 : 0.56)));
    p.setFont(font);
    const QColor ink = colours.cube.text;
    p.setPen(ink);
    p.drawText(face, Qt::AlignCenter, letter);

    // M and W look alike turned round; underline the letter's foot.
    if (letter == QLatin1String("M") || letter == QLatin1String("W")) {
        // The underline sits 27% of the side below the centre and spans 32% of the side; its pen
        // is never thinner than 1.2 px.
        const qreal y = face.center().y() + side * 0.27;
        p.setPen(QPen(ink, std::max(1.2, side * 0.03), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(face.center().x() - side * 0.16, y), QPointF(face.center().x() + side * 0.16, y));
    }
}

PuzzlePreview::PuzzlePreview(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("PuzzPrev"));
    setWindowTitle(QString::fromLatin1(kPuzzleCaption));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(scoreCardStyleSheet());

    auto* root = new QVBoxLayout(this);
    root->setSizeConstraint(QLayout::SetFixedSize);
    root->setContentsMargins(8, 8, 8, 8);

    m_tray = new PuzzleTray(this);
    m_tray->setObjectName(QStringLiteral("Image2"));
    m_grid = new QGridLayout(m_tray);
    m_grid->setContentsMargins(8, 8, 8, 8);
    m_grid->setSpacing(4);
    // m_geometry is still default-constructed here, so the first cubes follow the default shape
    // until setBoard is given another one.
    layOut(m_geometry);
    root->addWidget(m_tray);
}

void PuzzlePreview::layOut(const round::BoardGeometry& geometry)
{
    // Deleting a widget also removes it from the grid layout, so the grid is empty before the new
    // cubes are added.
    qDeleteAll(m_cubes);
    m_cubes.clear();
    m_geometry = geometry;
    for (int k = 1; k <= geometry.cellCount(); ++k) {
        auto* cube = new PuzzleCube(k, m_tray);
        m_cubes.append(cube);
        // Geometry rows and columns count from 1; grid positions count from 0.
        m_grid->addWidget(cube, geometry.row(k) - 1, geometry.column(k) - 1);
        // Cubes added to a tray that is already visible stay hidden until shown.
        cube->show();
    }
}

void PuzzlePreview::setLetters(const QStringList& captions)
{
    for (int i = 0; i < m_cubes.size(); ++i)
        m_cubes[i]->setText(i < captions.size() ? captions[i] : QString());
}

void PuzzlePreview::setBoard(const round::BoardGeometry& geometry, const QStringList& captions)
{
    // An equal geometry keeps the existing cubes and only relabels them; a new layout is followed
    // by adjustSize so the fixed-size window fits the new tray.
    if (geometry != m_geometry) {
        layOut(geometry);
        adjustSize();
    }
    setLetters(captions);
}

QStringList PuzzlePreview::letters() const
{
    QStringList list;
    for (const PuzzleCube* cube : m_cubes)
        list << cube->text();
    return list;
}

PuzzleCube* PuzzlePreview::cube(int index) const
{
    // Index 0, negative indexes and indexes past the cube count all give null.
    if (index < 1 || index > m_cubes.size())
        return nullptr;
    return m_cubes[index - 1];
}

void PuzzlePreview::showBeside(const QWidget* anchor)
{
    // adjustSize comes first so the placement uses the final size; a missing or hidden anchor
    // falls back to centreAboveMiddle.
    if (!isVisible()) {
        adjustSize();
        if (anchor && anchor->isVisible())
            placeBeside(*this, *anchor);
        else
            centreAboveMiddle(*this);
    }
    show();
    raise();
}

}  // namespace zandle::multiplayer
