#include "lobby/Connection.h"

namespace zandle::lobby {

using namespace platform::session;

namespace {
// Lets the service go: it may be the one whose signal is being handled.
void retire(std::unique_ptr<SessionService>& service)
{
    if (!service)
        return;
    service->disconnect();
    service->close();
    service->stopSearch();
    service.release()->deleteLater();
}
}  // namespace

void createService(ConnectionState& state)
{
    retire(state.service);
    state.service = std::make_unique<SessionService>(state.serviceOptions);
}

HResult initConnection(ConnectionState& state, int port, int mode)
{
    HResult result = kErrFail;
    switch (mode) {
    case 1:
    case 2:
        state.address = SessionService::createINetAddress(state.sessionAddress, 0);
        break;
    case 3:
        state.address = SessionService::createINetAddress(QString(), 0);
        break;
    case 5:
        state.address = state.sessionAddress.isEmpty()
                              ? SessionService::createINetAddress(QString(), 0)
                              : SessionService::createINetAddress(state.sessionAddress, port);
        break;
    default:
        result = kErrInvalidParams;
        break;
    }
    if (result != kErrInvalidParams && state.service)
        result = state.service->initializeConnection(state.address);
    return result;
}

void closeConnection(ConnectionState& state)
{
    retire(state.service);
    state.address = NetAddress{};
    state.message = Message{};
    // The router forwards the ports no longer (asked on the mapper's own thread).
    state.routerPorts.reset();
    // Public list: the "Stop" request comes in through the withdrawListing hook.
    if (state.onPublicList && state.withdrawListing)
        state.withdrawListing();
}

void unregisterLobbyApp(ConnectionState& state)
{
    // Our session service keeps no lobby registration, so there is nothing to remove.
    Q_UNUSED(state);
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
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
        if (value > 65535)
            return wire::kDefaultPort;
        ++digits;
    }
    if (digits == 0 || value < 1)
        return wire::kDefaultPort;
    return quint16(value);
}

}  // namespace zandle::lobby
