#pragma once

#include "platform/session/SessionDiscovery.h"
#include "platform/session/SessionService.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

class QUdpSocket;

namespace zandle::platform::session {

// Looks for sessions at many hosts at once, such as the public list's: every
// host is asked over UDP through one socket, so the number of hosts costs no
// open files. At most wire::kMaxProbesAtOnce hosts are asked at a time (each
// asked again every enumResendMs and given enumWaitMs to answer), the rest wait
// their turn in list order; names are looked up at most wire::kMaxLookupsAtOnce
// at a time. Each session is reported the moment it answers, each host's
// outcome once. Everything is reported from the event loop, never from inside
// start().
class HostProbe : public QObject {
    Q_OBJECT
public:
    explicit HostProbe(SessionOptions options, QObject* parent = nullptr);
    ~HostProbe() override;

    // Asks every host (port 0: the discovery port) for sessions of `application`.
    // Call once.
    void start(const QList<NetAddress>& hosts, const QUuid& application);
    // Ends the probe at once; nothing is reported afterwards.
    void stop();

    bool isRunning() const { return m_running; }
    int hostCount() const { return int(m_hosts.size()); }
    // Hosts being looked up or asked right now, and the most there ever were.
    int hostsInFlight() const { return m_inFlight; }
    int mostHostsInFlight() const { return m_mostInFlight; }

signals:
    // A session answered at host number `host` (an index into the list given to start()).
    void sessionFound(int host, const zandle::platform::session::SessionData& session);
    // Host number `host` is done: kOk (it answered), kErrNoSessions (no answer
    // in time), kErrInvalidParams (malformed address), kErrUnexpected (a name
    // that cannot be located).
    void hostDone(int host, zandle::platform::session::HResult outcome);
    // Every host is done.
    void finished();

private:
    enum class Stage { Queued, WaitingForLookup, LookingUp, Asking, Done };
    struct Host {
        NetAddress address;
        SearchTarget target;
        QString name;   // to be looked up; empty for a dotted address
        quint32 queryId = 0;
        Stage stage = Stage::Queued;
        qint64 askedAt = 0;
        qint64 lastSent = 0;
    };

    void admit();
    void startLookup(int index);
    void ask(int index);
    void send(Host& host);
    void finishHost(int index, HResult outcome);
    void onTick();
    void onDatagrams();
    void reportFinished();

    SessionOptions m_options;
    QUuid m_application;
    std::vector<Host> m_hosts;
    std::size_t m_next = 0;            // first host not yet admitted
    std::deque<int> m_waitingNames;    // admitted names waiting for a lookup slot
    QHash<quint32, int> m_byQuery;     // query id -> host being asked
    QHash<int, NameLookup*> m_lookups;
    ResolvedNames m_resolved;
    QUdpSocket* m_udp = nullptr;
    QTimer m_tick;
    QElapsedTimer m_clock;
    int m_inFlight = 0;
    int m_mostInFlight = 0;
    int m_lookupsRunning = 0;
    int m_done = 0;
    bool m_running = false;
    bool m_started = false;
};

}  // namespace zandle::platform::session
