/*
 * Computes frame rectangles for windows from sizes alone. keptWithin is the last step of every
 * placement and moves a frame into the area without resizing it. besideOrOver and clearOf choose a
 * first position around an anchor. sessionLayout tries the main window at two heights, looking for
 * one where clearOf can keep the chat off it.
 */
#include "platform/core/WindowPlacement.h"

#include <algorithm>

namespace zandle::platform {

namespace {

int clampStart(int start, int length, int areaStart, int areaLength)
{
    // Past the far edge first, then never before the near one.
    start = std::min(start, areaStart + areaLength - length);
    // For example, start 1800 and length 400 in an area from 0 with length 1920 gives 1520; a
    // length of 2000 gives -80, which is raised to 0.
    return std::max(start, areaStart);
}

qint64 overlap(const QRect& a, const QRect& b)
{
    const QRect both = a.intersected(b);
    // The product is taken in qint64 so that two large rectangles cannot exceed the int range.
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

}  // namespace

QRect keptWithin(QRect frame, const QRect& area)
{
    frame.moveLeft(clampStart(frame.left(), frame.width(), area.left(), area.width()));
    frame.moveTop(clampStart(frame.top(), frame.height(), area.top(), area.height()));
    return frame;
}

QRect besideOrOver(QSize window, const QRect& anchor, const QRect& area)
{
    // QRect::right() is left + width - 1, hence the + 1 when a frame starts past the anchor. For
    // example, an area ending at 1919 and an anchor ending at 1199 leave 1919 - 1199 - 8 = 712 on
    // the right.
    const int rightRoom = area.right() - anchor.right() - kWindowGap;
    const int leftRoom = anchor.left() - area.left() - kWindowGap;
    QRect frame(QPoint(), window);
    if (window.width() <= rightRoom)
        frame.moveTopLeft({anchor.right() + 1 + kWindowGap, anchor.top()});
    else if (window.width() <= leftRoom)
        frame.moveTopLeft({anchor.left() - kWindowGap - window.width(), anchor.top()});
    else
        frame.moveTopLeft({area.right() + 1 - window.width(), anchor.top()});
    return keptWithin(frame, area);
}

QRect clearOf(QSize window, QSize minimum, const QRect& anchor, const QRect& area)
{
    // A minimum larger than the window could never be met by the window's own size, so it is
    // lowered to that size.
    minimum = minimum.boundedTo(window);
    const int below = area.bottom() - anchor.bottom() - kWindowGap;
    const int right = area.right() - anchor.right() - kWindowGap;
    const int left = anchor.left() - area.left() - kWindowGap;
    // Unlike besideOrOver, this caps the size by the area, so a window bigger than the area is
    // shrunk here.
    const int width = std::min(window.width(), area.width());
    const int height = std::min(window.height(), area.height());
    const int centredX = anchor.center().x() - width / 2;
    const int levelY = anchor.top();

    if (below >= minimum.height() && width >= minimum.width()) {
        // Below the anchor the height shrinks to the room left, which the test above keeps at or
        // above the minimum.
        const QRect frame(centredX, anchor.bottom() + 1 + kWindowGap, width, std::min(height, below));
        return keptWithin(frame, area);
    }
    if (right >= minimum.width()) {
        const QRect frame(anchor.right() + 1 + kWindowGap, levelY, std::min(width, right), height);
        return keptWithin(frame, area);
    }
    if (left >= minimum.width()) {
        const int w = std::min(width, left);
        const QRect frame(anchor.left() - kWindowGap - w, levelY, w, height);
        return keptWithin(frame, area);
    }
    // No room: at the bottom of the area, sideways where it covers the least.
    QRect best;
    qint64 bestCover = -1;
    for (int x : {area.left(), centredX, area.right() + 1 - width}) {
        const QRect frame = keptWithin(QRect(x, area.bottom() + 1 - height, width, height), area);
        const qint64 cover = overlap(frame, anchor);
        // The strict comparison keeps the earliest candidate on a tie, so the area's left edge
        // wins over the centre and the right edge.
        if (bestCover < 0 || cover < bestCover) {
            best = frame;
            bestCover = cover;
        }
    }
    return best;
}

SessionLayout sessionLayout(QRect main, int topGap, QSize chat, QSize chatMinimum, const QRect& area)
{
    SessionLayout layout;
    // The loop stops at the first gap whose chat clears the main window; after both gaps fail, the
    // layout still holds the attempt with gap 0.
    for (int gap : {topGap, 0}) {
        main.moveTop(area.top() + gap);
        layout.main = keptWithin(main, area);
        layout.chat = clearOf(chat, chatMinimum, layout.main, area);
        if (!layout.chat.intersects(layout.main))
            break;
    }
    if (layout.chat.intersects(layout.main)) {
        // No room either way: the main window where it was meant to go.
        main.moveTop(area.top() + topGap);
        // With neither height working, the main window keeps its intended gap instead of sitting
        // at the edge for nothing.
        layout.main = keptWithin(main, area);
        layout.chat = clearOf(chat, chatMinimum, layout.main, area);
    }
    return layout;
}

}  // namespace zandle::platform
