/*
 * Places the score card's windows on the screen and supplies their common style sheet.
 * availableArea picks the usable rectangle of a screen. centreAboveMiddle centres a window, raised
 * by kRaiseAboveMiddlePx. placeBeside tries the right of an anchor window, then its left, and
 * otherwise falls back to centreAboveMiddle.
 */
#include "multiplayer/ScoreCardLook.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace zandle::multiplayer {

namespace {

// Tries the window's own screen, then the primary screen, then a fixed 1024x768 rectangle, so
// placement always has an area to work with.
QRect availableArea(const QWidget& window)
{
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
    const int left = area.x() + (area.width() - size.width()) / 2;
    // Example: an area at 0,0 sized 1920x1040 and a 400x300 window give left 760 and top 370 minus
    // the raise.
    const int top = area.y() + (area.height() - size.height()) / 2 - kRaiseAboveMiddlePx;
    // Clamping to the area's top-left keeps the window's corner on screen when the window is wider
    // or taller than the area, or when the raise would lift it above the top.
    window.move(std::max(area.x(), left), std::max(area.y(), top));
}

void placeBeside(QWidget& window, const QWidget& anchor)
{
    const QRect area = availableArea(anchor);
    const QRect card = anchor.frameGeometry();
    const QSize size = window.frameGeometry().size();
    const int gap = 8;
    // Follows the anchor's top, kept low enough that the window's bottom fits. The max keeps the
    // range valid when the window is taller than the area; it is then pinned to the area's top.
    const int top = std::clamp(card.top(), area.top(), std::max(area.top(), area.bottom() - size.height()));
    if (card.right() + gap + size.width() <= area.right()) {
        window.move(card.right() + gap, top);
    } else if (card.left() - gap - size.width() >= area.left()) {
        window.move(card.left() - gap - size.width(), top);
    } else {
        // Neither side has room for the window plus the gap.
        centreAboveMiddle(window);
    }
}

QString scoreCardStyleSheet()
{
    // Widgets are selected by their object names, so only windows that set those names get the
    // background. A disabled list loses its background and border.
    return QStringLiteral(
        "QWidget#ScoreCard, QWidget#GameOv, QWidget#PuzzPrev { background: #EFE6D2; }"
        "QLabel { color: #23343B; }"
        "QListWidget { font-size: 10pt; background: #FFFDF6; border: 1px solid #B9AE94; border-radius: 4px; }"
        "QListWidget:disabled { background: transparent; border: none; }"
        "QListWidget::item { padding: 0px 3px; }"
        "QPushButton { padding: 6px 22px; border-radius: 6px; border: 1px solid #6C5A3A;"
        "  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #FFF9EA, stop:1 #E7DABC); color: #1F2A44; }"
        "QPushButton:hover { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #FFFFF6, stop:1 #F0E4C8); }"
        "QPushButton:pressed { background: #DCCDA8; }"
        "QPushButton:focus { border: 2px solid #B8620E; }");
}

}  // namespace zandle::multiplayer
