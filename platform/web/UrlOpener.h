#pragma once

#include <QString>

#include <functional>

namespace zandle::platform {

// Opens web addresses in the user's browser through the desktop's standard
// mechanism. One instance per running copy; a test installs a handler to see
// every address and no browser starts.
class UrlOpener {
public:
    using Handler = std::function<void(const QString& address)>;

    // Asks the desktop to open `address`. `showMode` is kept for the call
    // shape (callers pass 1, show normally). Only http, https and mailto
    // addresses are passed on; anything else is refused and false returned.
    // Whether a browser actually started is not checked.
    bool OpenURL(const QString& address, int showMode = 1);

    // With a handler installed, addresses go to it instead of the desktop.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    static bool isWebAddress(const QString& address);

private:
    Handler m_handler;
};

}  // namespace zandle::platform
