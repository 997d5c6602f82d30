#pragma once

#include <QSize>

class QWidget;

namespace zandle::platform {

// Sizes a top-level window to `wanted`, or to as much of it as the screen
// leaves once the window's frame is counted, and moves it so that all of
// it, frame included, lies on that screen: centred over `near` (the window
// it is opened from) when given, else where it is. The screen is the one
// `near` is on, else the window's own. A laptop's 1024x768 screen gets a
// smaller window, never one whose edge or bottom row is off the screen.
void fitOnScreen(QWidget* window, QSize wanted, const QWidget* near = nullptr);

}  // namespace zandle::platform
