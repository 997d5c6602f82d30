/*
 * Builds the non-blocking "Game Over!" notice: a painted hourglass beside the bold waiting text,
 * styled with the score card's style sheet. showNotice shows the notice and raises it. Only the
 * first show places it with centreAboveMiddle; later shows leave it wherever it was.
 */
#include "multiplayer/ui/GameOverNotice.h"

#include "multiplayer/ui/ScoreCardLook.h"
#include "look/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zandle::multiplayer {

namespace {

// A small hourglass beside the text: the round is over, the card is coming.
class Hourglass : public QWidget {
public:
    explicit Hourglass(QWidget* parent) : QWidget(parent) { setFixedSize(34, 46); }

protected:
    // Every coordinate is a fraction of the widget's fixed 34×46 size, and the colours come from
    // the application palette, so the drawing follows the palette's colours.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const look::Palette& colours = look::applicationPalette();
        const QColor wood = colours.trayTop;
        const QColor glass = colours.field.fill;
        const QColor sand = colours.cubePicked.fillEnd;
        const qreal w = width(), h = height();

        // Each side is two cubic curves that meet at a neck at mid-height, between 0.44 and 0.56
        // of the width. At 34 px wide, that neck is about 4 px across.
        QPainterPath bulbs;
        bulbs.moveTo(w * 0.20, h * 0.12);
        bulbs.lineTo(w * 0.80, h * 0.12);
        bulbs.cubicTo(w * 0.80, h * 0.38, w * 0.56, h * 0.44, w * 0.56, h * 0.50);
        bulbs.cubicTo(w * 0.56, h * 0.56, w * 0.80, h * 0.62, w * 0.80, h * 0.88);
        bulbs.lineTo(w * 0.20, h * 0.88);
        bulbs.cubicTo(w * 0.20, h * 0.62, w * 0.44, h * 0.56, w * 0.44, h * 0.50);
        bulbs.cubicTo(w * 0.44, h * 0.44, w * 0.20, h * 0.38, w * 0.20, h * 0.12);
        p.fillPath(bulbs, glass);

        // Sand: a little left on top, a heap below, a thin stream between.
        QPainterPath top;
        top.moveTo(w * 0.36, h * 0.34);
        top.lineTo(w * 0.64, h * 0.34);
        top.lineTo(w * 0.50, h * 0.47);
        top.closeSubpath();
        p.fillPath(top, sand);
        QPainterPath heap;
        heap.moveTo(w * 0.22, h * 0.86);
        heap.quadTo(w * 0.50, h * 0.58, w * 0.78, h * 0.86);
        heap.closeSubpath();
        p.fillPath(heap, sand);
        p.setPen(QPen(sand, 1.2));
        // The stream runs from the tip of the top sand (0.47 of the height) down into the heap
        // (0.78).
        p.drawLine(QPointF(w * 0.50, h * 0.47), QPointF(w * 0.50, h * 0.78));

        // The glass outline is stroked after the sand so its edge lies on top. The wooden caps
        // come last and cover the bulbs' flat ends at 0.12 and 0.88 of the height.
        p.setPen(QPen(colours.field.edge, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(bulbs);
        p.setPen(Qt::NoPen);
        p.setBrush(wood);
        p.drawRoundedRect(QRectF(w * 0.08, 0, w * 0.84, h * 0.12), 2, 2);
        p.drawRoundedRect(QRectF(w * 0.08, h * 0.88, w * 0.84, h * 0.12), 2, 2);
    }
};

}  // namespace

GameOverNotice::GameOverNotice(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("GameOv"));
    setWindowTitle(QString::fromLatin1(kGameOverCaption));
    setModal(false);
    setStyleSheet(scoreCardStyleSheet());

    auto* root = new QHBoxLayout(this);
    // SetFixedSize keeps the dialog at its contents' size, so the user cannot resize it.
    root->setSizeConstraint(QLayout::SetFixedSize);
    root->setContentsMargins(22, 18, 26, 18);
    root->setSpacing(16);
    root->addWidget(new Hourglass(this), 0, Qt::AlignVCenter);

    m_label = new QLabel(QString::fromLatin1(kGameOverText), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    QFont font = m_label->font();
    // The text is drawn 15% larger than the label's default font, and bold.
    font.setPointSizeF(font.pointSizeF() * 1.15);
    font.setBold(true);
    m_label->setFont(font);
    root->addWidget(m_label, 0, Qt::AlignVCenter);
}

void GameOverNotice::showNotice()
{
    show();
    raise();
}

void GameOverNotice::showEvent(QShowEvent* event)
{
    // The base handler runs first, and the one-time centring follows it.
    QDialog::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        centreAboveMiddle(*this);
    }
}

}  // namespace zandle::multiplayer
