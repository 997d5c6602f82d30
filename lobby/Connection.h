#pragma once

#include "lobby/RouterPorts.h"
#include "platform/portmap/PortMapper.h"
#include "platform/session/SessionService.h"

#include <QString>

#include <functional>
#include <memory>

namespace zandle::lobby {

namespace session = zandle::platform::session;

// The program's session objects, one set per running copy.
struct ConnectionState {
    // The session service; empty when none is set up.
    std::unique_ptr<session::SessionService> service;
    // The address of the last connection set-up.
    session::NetAddress address;
    // The host's own session description, or the one chosen for joining.
    session::SessionData chosenSession;
    // This copy's player: the name shown to everybody, the formal name, the id.
    QString playerName;
    QString formalName;
    session::PlayerId myPlayerId = 0;
    // The hosted game is announced on the public game list.
    bool onPublicList = false;

    // Time-outs for every service this state creates (tests shorten them).
    session::SessionOptions serviceOptions;
    // Withdraws the game from the public list (the "Stop" request). Called by
    // closeConnection while onPublicList is true; set by the public-list code.
    std::function<void()> withdrawListing;

    // This copy's way to the local network's router; null = the router is
    // never asked (the program sets it, tests on loopback leave it unset).
    std::unique_ptr<platform::portmap::PortMapper> routerMapper;
    // The hosted Internet game's ports on the router; null otherwise.
    // closeConnection gives them back.
    std::unique_ptr<RouterPorts> routerPorts;
    // Opens a page of the manual ("network.html#automatic"); set by the program.
    std::function<void(const QString& page)> showHelp;
};

// Fresh session objects: every search and the hosting start here. The old
// service is closed at once and deleted from the event loop (this may run
// inside one of its signals).
void createService(ConnectionState& state);

// Sets up the service's connection with `address` (none: hosting, or a
// search of the local network) and keeps it as state.address. kOk, or the
// failure (no service, a session still open) that callers report with
// kConnectionSetUpFailedText and then carry on.
session::HResult setUpConnection(ConnectionState& state, const session::NetAddress& address);
inline constexpr char kConnectionSetUpFailedText[] = "Could not initialize connection!";

// Releases the session objects and the router's ports, then withdraws a
// public listing when onPublicList is set (which it leaves unchanged). Callers
// close the session first. The service is deleted from the event loop.
void closeConnection(ConnectionState& state);

// A readable text for an error number of the session service, or
// "Error description not found." for any other number.
QString errorDescription(session::HResult code);

// The hosting port for the port setting text: its leading number when it is
// 1..65535, otherwise the service's default port.
quint16 hostingPortFromSetting(const QString& portSetting);

}  // namespace zandle::lobby
