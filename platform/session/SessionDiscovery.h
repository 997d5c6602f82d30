#pragma once

#include "platform/session/SessionService.h"
#include "platform/session/SessionState.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QUdpSocket;

namespace zandle::platform::session {

class Connection;

// Host names already looked up by one service object (lower-case name -> address).
using ResolvedNames = QHash<QString, QHostAddress>;

// Where a search asks: everywhere on the local network, or one address.
struct SearchTarget {
    bool directed = false;
    QHostAddress address;
    quint16 port = 0;
};

// Checks a typed address and, for a dotted address, fills `target` at once.
// kOk with `needsLookup` set: the host part is a name still to be looked up
// (target.port is filled). kErrInvalidParams: malformed text or port;
// kErrUnexpected: a name that can never resolve.
HResult classifyAddress(const NetAddress& address, quint16 defaultPort, SearchTarget& target, QString* needsLookup);

// Looks a host name up without waiting: `done` gets the first IPv4 address
// (or any address), or a null address when the name does not resolve within
// `timeoutMs`. Nothing is called once the returned object is deleted.
class NameLookup : public QObject {
    Q_OBJECT
public:
    NameLookup(const QString& name, int timeoutMs, std::function<void(const QHostAddress&)> done,
               QObject* parent = nullptr);
    ~NameLookup() override;

    // Nothing is called any more (the owner may then deleteLater() it).
    void cancel();

private:
    void answer(const QHostAddress& address);

    QTimer m_timeout;
    std::function<void(const QHostAddress&)> m_done;
};

// Finding sessions: a query to the local network's broadcast addresses, or to
// one address over UDP and TCP, collecting the hosts' descriptions. Everything
// it reports comes from the event loop, never from inside start().
class SessionSearch : public QObject {
    Q_OBJECT
public:
    SessionSearch(SessionOptions options, NetAddress address, QUuid application, int waitMs, quint32 queryId,
                  std::shared_ptr<ResolvedNames> resolved, QObject* parent = nullptr);
    ~SessionSearch() override;

    // Looks the address up if need be, then asks. Call once.
    void start();
    // Stops every socket, lookup and timer; nothing is reported afterwards.
    void stop();

    const QList<SessionData>& found() const { return m_found; }

signals:
    // A session not heard of before in this search.
    void sessionFound(const zandle::platform::session::SessionData& session);
    // The wait is over, or the one address searched has answered.
    void finished();
    // The address is malformed (kErrInvalidParams) or cannot be located (kErrUnexpected).
    void failed(zandle::platform::session::HResult error);

private:
    void begin();
    void fail(HResult error);
    void finish();
    QList<QHostAddress> broadcastTargets() const;
    void sendQueries();
    void addFound(SessionData found, bool authoritative);
    void onDatagrams();
    void onDescription(quint8 type, const QByteArray& payload);
    void askOverTcp();
    void tcpDone();
    // A search of one address has its answer.
    bool directedAnswered() const { return m_target.directed && m_tcpAnswered && !m_found.isEmpty(); }

    const SessionOptions m_options;
    const NetAddress m_address;
    const QUuid m_application;
    const int m_waitMs;
    const quint32 m_queryId;
    std::shared_ptr<ResolvedNames> m_resolved;
    SearchTarget m_target;
    std::unique_ptr<NameLookup> m_lookup;
    QUdpSocket* m_udp = nullptr;
    QPointer<Connection> m_tcp;
    QTimer m_resend;
    QTimer m_deadline;
    bool m_tcpAnswered = false;
    bool m_done = false;
    QList<SessionData> m_found;
};

// A hosted session's answer to local-network queries on one UDP port.
class DiscoveryResponder : public QObject {
    Q_OBJECT
public:
    // Nothing when the port cannot be bound.
    static std::unique_ptr<DiscoveryResponder> listen(quint16 port, std::function<SessionData()> describe);

private:
    DiscoveryResponder(QUdpSocket* socket, std::function<SessionData()> describe);
    void onQueries();

    QUdpSocket* m_udp;
    std::function<SessionData()> m_describe;
};

// Helpers shared with the listed-host probe.
QHostAddress plainIPv4Address(const QHostAddress& address);
// Whether `found` is worth listing; cleans its name.
bool usableSession(SessionData& found);
// The broadcast addresses a local-network query goes to.
QList<QHostAddress> localBroadcastAddresses(const SessionOptions& options);

}  // namespace zandle::platform::session
