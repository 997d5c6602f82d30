/*
 * Places the score card's family of windows on the screen they belong to and supplies their shared
 * style sheet. Both placement functions measure frame geometry against the available area of a
 * screen, so they give sensible results only once the window has its size. placeBeside falls back
 * to centreAboveMiddle when the anchor has no room on either side.
 */
#include "multiplayer/ui/ScoreCardLook.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace zandle::multiplayer {

namespace {

QRect availableArea(const QWidget& window)
{
    // A window not yet on a screen uses the primary one; with no screen at all, a fixed rectangle
    // at the origin stands in for the area.
    QScreen* screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

void centreAboveMiddle(QWidget& window)
{
    const QRect area = availableArea(window);
    const QSize size = window.frameGeometry().size();
    // For example, a 600x400 frame in a 1920x1040 area at the origin gets left 660 and top 320 - 7
    // = 313; the max() calls keep a frame larger than the area on its top left corner.
    const int left = area.x() + (area.width() - size.width()) / 2;
    const int top = area.y() + (area.height() - size.height()) / 2 - kRaiseAboveMiddlePx;
    window.move(std::max(area.x(), left), std::max(area.y(), top));
}

void placeBeside(QWidget& window, const QWidget& anchor)
{
    const QRect area = availableArea(anchor);
    const QRect card = anchor.frameGeometry();
    const QSize size = window.frameGeometry().size();
    const int gap = 8;
    // The std::max keeps the upper bound at least the lower one, as std::clamp requires, when the
    // window is taller than the area.
    const int top = std::clamp(card.top(), area.top(), std::max(area.top(), area.bottom() - size.height()));
    if (card.right() + gap + size.width() <= area.right()) {
        window.move(card.right() + gap, top);
    } else if (card.left() - gap - size.width() >= area.left()) {
        window.move(card.left() - gap - size.width(), top);
    } else {
        centreAboveMiddle(window);
    }
}

QString scoreCardStyleSheet()
{
    // Sizes and fonts only: the colours come from the theme (look::Look).
    return QStringLiteral(
        "QListWidget { font-size: 10pt; border-radius: 4px; }"
        "QListWidget:disabled { background: transparent; border: none; }"
        "QListWidget::item { padding: 0px 3px; }"
        "QPushButton { padding: 6px 22px; }");
}

}  // namespace zandle::multiplayer
