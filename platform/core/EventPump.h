#pragma once

#include <functional>

namespace zandle::platform {

// Lets pending window, timer and socket events run once.
void yieldToEvents();

// A short pause that keeps the windows responsive: processes events for about
// `ms` milliseconds. Ends early, returning false, when `abandon` answers true
// or the application is shutting down.
bool pauseResponsive(int ms, const std::function<bool()>& abandon = {});

// Processes events until `done` answers true (returns true), or until
// `abandon` answers true or the application is shutting down (returns false).
bool waitUntil(const std::function<bool()>& done, const std::function<bool()>& abandon = {});

}  // namespace zandle::platform
