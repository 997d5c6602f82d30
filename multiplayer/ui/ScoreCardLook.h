#pragma once

// Placement and sizes shared by the score card, the Game Over notice and
// the Puzzle window, so the three read as one family with the main window
// (their colours come from the theme).

#include <QString>

class QWidget;

namespace zandle::multiplayer {

// How far above the screen's middle these windows sit, as the main window
// does.
inline constexpr int kRaiseAboveMiddlePx = 7;

// Moves a top-level window to the middle of its screen (the primary screen
// when it has none yet), raised by kRaiseAboveMiddlePx.
void centreAboveMiddle(QWidget& window);

// Places `window` just right of `anchor` when the screen has room there,
// else just left of it; when neither side has room, centres it as
// centreAboveMiddle() does. Tops are aligned.
void placeBeside(QWidget& window, const QWidget& anchor);

// The style sheet of the three windows: sizes of lists and buttons.
QString scoreCardStyleSheet();

}  // namespace zandle::multiplayer
