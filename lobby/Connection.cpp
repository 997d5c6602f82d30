/*
 * Holds the one session service of a ConnectionState. createService swaps in a new one,
 * setUpConnection records the address and asks the service to initialize, and closeConnection
 * retires it and clears the address, router ports and public listing. Retiring cuts the service
 * off at once but leaves its deletion to the event loop. The last two functions are pure
 * conversions for error texts and the hosting port.
 */
#include "lobby/Connection.h"

namespace zandle::lobby {

using namespace platform::session;

namespace {
// Lets the service go: it may be the one whose signal is being handled.
void retire(std::unique_ptr<SessionService>& service)
{
    // An empty pointer means there is no service and nothing to retire.
    if (!service)
        return;
    // Dropping every connection to its signals first means the close and stop below reach none of
    // the program's handlers.
    service->disconnect();
    service->close();
    service->stopSearch();
    // release() empties the pointer now, but the object lives until the event loop deletes it, so
    // a handler still running on it is not left on a destroyed object.
    service.release()->deleteLater();
}
}  // namespace

void createService(ConnectionState& state)
{
    retire(state.service);
    state.service = std::make_unique<SessionService>(state.serviceOptions);
}

HResult setUpConnection(ConnectionState& state, const NetAddress& address)
{
    state.address = address;
    // With no service the address is still kept, and kErrFail is returned.
    return state.service ? state.service->initializeConnection(state.address) : kErrFail;
}

void closeConnection(ConnectionState& state)
{
    retire(state.service);
    state.address = NetAddress{};
    // The router forwards the ports no longer (asked on the mapper's own thread).
    state.routerPorts.reset();
    // Public list: the "Stop" request comes in through the withdrawListing hook.
    if (state.onPublicList && state.withdrawListing)
        state.withdrawListing();
}

QString errorDescription(HResult code)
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

quint16 hostingPortFromSetting(const QString& portSetting)
{
    const QString text = portSetting.trimmed();
    qint64 value = 0;
    int digits = 0;
    for (const QChar c : text) {
        // Parsing stops at the first non-digit: "2300 x" gives 2300, and "x" gives no digits.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
        // This is checked at every digit, so "70000" or a long run of digits falls back before
        // qint64 can overflow.
        if (value > 65535)
            return wire::kDefaultPort;
        ++digits;
    }
    // Empty text and zero ("0", "000") also give the default.
    if (digits == 0 || value < 1)
        return wire::kDefaultPort;
    return quint16(value);
}

}  // namespace zandle::lobby
