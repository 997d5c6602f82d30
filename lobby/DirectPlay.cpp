/*
 * Holds the session service of a DirectPlayState. CreateDirectPlay replaces it, and InitConnection
 * builds the address from the mode and asks the service to initialize, telling the user through
 * Dialogs when that fails. CloseDirectPlay releases the service together with the address,
 * message, router ports and public listing. Error texts and the hosting port are pure conversions.
 */
#include "lobby/DirectPlay.h"

#include "platform/ui/Dialogs.h"

namespace zandle::lobby {

using namespace platform::session;

void CreateDirectPlay(DirectPlayState& state)
{
    // The old service is destroyed before the new one is made, so two never exist together.
    state.DPlay.reset();
    state.DPlay = std::make_unique<SessionService>(state.ServiceOptions);
}

void InitConnection(DirectPlayState& state, platform::Dialogs& dialogs, qint32 port, qint16 mode)
{
    // Starting at kErrFail means a missing service also ends in the message.
    HResult result = kErrFail;
    switch (mode) {
    case 1:
    case 2:
        state.DPAddress = SessionService::createINetAddress(state.SessionAddress, 0);
        break;
    case 3:
        state.DPAddress = SessionService::createINetAddress(QString(), 0);
        break;
    case 5:
        state.DPAddress = state.SessionAddress.isEmpty()
                              ? SessionService::createINetAddress(QString(), 0)
                              : SessionService::createINetAddress(state.SessionAddress, port);
        break;
    default:
        // An unknown mode, say 4, keeps the previous DPAddress and skips initialization.
        result = kErrInvalidParams;
        break;
    }
    if (result != kErrInvalidParams && state.DPlay)
        result = state.DPlay->initializeConnection(state.DPAddress);
    // Every result except kOk shows the same text, whichever failure it was; the code itself is
    // not shown.
    if (result != kOk)
        dialogs.inform(nullptr, QStringLiteral("Could not initialize connection!"));
}

void CloseDirectPlay(DirectPlayState& state)
{
    state.DPlay.reset();
    state.DPAddress = NetAddress{};
    state.DPMessage = Message{};
    // The router forwards the ports no longer (asked on the mapper's own thread).
    state.Router.reset();
    // Public list: the "Stop" request comes in through the StopServer hook.
    if (state.OnPublicList && state.StopServer)
        state.StopServer();
}

void UnregisterLobbyApp(DirectPlayState& state)
{
    // Our session service keeps no lobby registration, so there is nothing to remove.
    Q_UNUSED(state);
}

// Codes without a case fall to the default text.
QString ErrorDescription(qint32 code)
{
    switch (code) {
    case kOk:
        return QStringLiteral("The operation completed successfully.");
    case kErrInvalidPassword:
        return QStringLiteral("The password for the session is not correct.");
    case kErrNoSessions:
        return QStringLiteral("The session is no longer available.");
    case kErrFail:
        return QStringLiteral("The network service could not complete the request.");
    case kErrUnexpected:
        return QStringLiteral("The address could not be located.");
    case kErrInvalidParams:
        return QStringLiteral("The address or another value given is not valid.");
    case kErrInvalidPlayer:
        return QStringLiteral("The player is not in the session.");
    case kErrSessionFull:
        return QStringLiteral("The session is full.");
    case kErrConnectionLost:
        return QStringLiteral("The connection to the session was lost.");
    case kErrJoinDisabled:
        return QStringLiteral("The session is not accepting new players.");
    default:
        return QStringLiteral("Error description not found.");
    }
}

quint16 HostingPort(const QString& portSetting)
{
    const QString text = portSetting.trimmed();
    qint64 value = 0;
    int digits = 0;
    // Parsing stops at the first non-digit, so "8080abc" gives 8080.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
        if (value > 65535)
            return wire::kDefaultPort;
        ++digits;
    }
    // Whitespace is trimmed first, so " 8080 " gives 8080, while "0", "" and "99999" give the
    // default port.
    if (digits == 0 || value < 1)
        return wire::kDefaultPort;
    return quint16(value);
}

}  // namespace zandle::lobby
