#pragma once

// Where the game's windows open on a screen. Everything is in frame
// coordinates (the window with its title bar and borders) and `area` is the
// part of the screen windows may use; a window placed here is always wholly
// inside it. Pure functions of the sizes, so the placement on any screen can
// be checked without one.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace zandle::platform {

// The space kept between two windows placed side by side.
inline constexpr int kWindowGap = 8;

// `frame` moved (not resized) as little as possible to lie inside `area`; a
// frame larger than the area keeps its top left corner on it.
QRect keptWithin(QRect frame, const QRect& area);

// A window beside `anchor`: right of it when the area has room there, else
// left of it, tops level; when neither side has room, over the anchor, level
// with its top and as far right as the area goes, so that as much as can be
// of what lies at the anchor's left (the board) stays in sight.
QRect besideOrOver(QSize window, const QRect& anchor, const QRect& area);

// A window that must not hide `anchor`: below it, right of it or left of it,
// in that order, as large as `window` when the room allows and never smaller
// than `minimum`; when none of the three has room even for the minimum, as
// large as `window` at the bottom of the area, where it covers the least of
// the anchor.
QRect clearOf(QSize window, QSize minimum, const QRect& anchor, const QRect& area);

// The main window and the chat window of a session.
struct SessionLayout {
    QRect main;
    QRect chat;
};
// The main window moved to the top of `area`, `topGap` below its edge (or
// right at the edge, when only that leaves the chat room below it), and the
// chat placed clear of it by clearOf().
SessionLayout sessionLayout(QRect main, int topGap, QSize chat, QSize chatMinimum, const QRect& area);

// The decorations around a window: its frame against its inner geometry.
inline QMargins marginsBetween(const QRect& frame, const QRect& inner)
{
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

// The frame a window of `size` will have, with the decorations `margins`
// (taken from a window already shown, while this one has none yet).
inline QSize withFrame(QSize size, const QMargins& margins)
{
    return size.grownBy(margins);
}

}  // namespace zandle::platform
