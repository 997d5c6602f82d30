#pragma once

#include "platform/session/SessionService.h"
#include "platform/session/SessionState.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QTimer;
class QUdpSocket;

namespace zandle::platform::session {

class Connection;

// Finding sessions: a query to the local network's broadcast addresses, or to
// one address over UDP and TCP, collecting the hosts' descriptions.
class SessionSearch : public QObject {
    Q_OBJECT
public:
    // Where a search asks: everywhere on the local network, or one address.
    struct Target {
        bool directed = false;
        QHostAddress address;
        quint16 port = 0;
    };

    // Turns a typed address into a target, looking the name up if need be
    // (lookups are remembered in `cache`). Lets events run while it waits.
    static HResult resolve(const NetAddress& address, const SessionOptions& options,
                           QHash<QString, QHostAddress>& cache, const std::weak_ptr<bool>& alive,
                           Target& target);

    SessionSearch(const SessionOptions& options, const Target& target, const QUuid& application, bool async,
                  quint32 queryId, QObject* parent = nullptr);
    ~SessionSearch() override;

    bool isAsync() const { return m_async; }
    bool asks(const Target& target, const QUuid& application) const;
    // Somebody still wants the results of a background search.
    void touch() { m_lastPoll = m_clock.elapsed(); }
    const QList<SessionData>& found() const { return m_found; }
    // A search of one address has its answer.
    bool directedAnswered() const { return m_target.directed && m_tcpAnswered && !m_found.isEmpty(); }

signals:
    // A background search was not asked for its results for a while.
    void idle();

private:
    QList<QHostAddress> broadcastTargets() const;
    void sendQueries();
    void addFound(SessionData found);
    void onDatagrams();
    void onDescription(quint8 type, const QByteArray& payload);
    void askOverTcp();

    const SessionOptions& m_options;
    Target m_target;
    QUuid m_application;
    bool m_async = false;
    quint32 m_queryId = 0;
    QElapsedTimer m_clock;
    qint64 m_lastPoll = 0;
    QUdpSocket* m_udp = nullptr;
    QPointer<Connection> m_tcp;
    QTimer* m_resend = nullptr;
    bool m_tcpAnswered = false;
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

}  // namespace zandle::platform::session
