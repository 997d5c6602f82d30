#pragma once

#include "lobby/RouterPorts.h"
#include "platform/portmap/PortMapper.h"
#include "platform/session/SessionService.h"

#include <QString>

#include <functional>
#include <memory>

namespace zandle::platform {
class Dialogs;
}

namespace zandle::lobby {

namespace session = zandle::platform::session;

// The program's session objects, one set per running copy.
struct DirectPlayState {
    // The session service; empty when none is set up.
    std::unique_ptr<session::SessionService> DPlay;
    // The address of the last connection set-up.
    session::NetAddress DPAddress;
    // The message through which the message layer sends.
    session::Message DPMessage;
    // The host's own session description, or the one chosen for joining.
    session::SessionData ChosenSession;
    // The address being searched or joined; empty = none (hosting, local network).
    QString SessionAddress;
    QString PlayerFriendlyName;
    QString PlayerFormalName;
    qint32 MyPlayerID = 0;
    // The hosted game is announced on the public game list.
    bool OnPublicList = false;

    // Time-outs for every service this state creates (tests shorten them).
    session::SessionOptions ServiceOptions;
    // Withdraws the game from the public list (the "Stop" request). Called by
    // CloseDirectPlay while OnPublicList is true; set by the public-list code.
    std::function<void()> StopServer;

    // This copy's way to the local network's router; null = the router is
    // never asked (the program sets it, tests on loopback leave it unset).
    std::unique_ptr<platform::portmap::PortMapper> RouterMapper;
    // The hosted Internet game's ports on the router; null otherwise.
    // CloseDirectPlay gives them back.
    std::unique_ptr<RouterPorts> Router;
    // Opens a page of the manual ("network.html#automatic"); set by the program.
    std::function<void(const QString& page)> ShowHelp;
};

// Fresh session objects: every search and the hosting start here.
void CreateDirectPlay(DirectPlayState& state);

// Sets up the connection with the address chosen by `mode`:
//   1, 2: SessionAddress, port 0 (port ignored)
//   3:    no address, port 0
//   5:    SessionAddress and `port`; no address and port 0 when SessionAddress is empty
// On any failure (no service, a session still open, an unknown mode) shows
// "Could not initialize connection!" and returns normally. Lets events run.
void InitConnection(DirectPlayState& state, platform::Dialogs& dialogs, qint32 port, qint16 mode);

// Releases the session objects and the router's ports, then withdraws a
// public listing when OnPublicList is set (which it leaves unchanged). Callers close the session first.
void CloseDirectPlay(DirectPlayState& state);

// Run once at start-up.
void UnregisterLobbyApp(DirectPlayState& state);

// A readable text for an error number of the session service, or
// "Error description not found." for any other number.
QString ErrorDescription(qint32 code);

// The hosting port for the port setting text: its leading number when it is
// 1..65535, otherwise the service's default port.
quint16 HostingPort(const QString& portSetting);

}  // namespace zandle::lobby
