#pragma once

// Port forwarding on the local network's router for a hosted Internet game.
//
// One PortMapper per running copy owns a worker thread; every conversation
// with the router happens there, so the windows never wait for it. Each
// hosted game holds a PortLease: it asks for its ports when created, renews
// them before the router's lease runs out, and gives them back when it is
// destroyed. Destroying the PortMapper (the program's end) gives back every
// port still held, waiting at most kShutdownWaitMs for the router.
//
// Protocols are tried in order (UPnP IGD, then NAT-PMP); the first one whose
// router answers and grants every port wins. Looking for the router costs at
// most kFindBudgetMs in all, once per lease, whatever the router sends; each
// later answer waits at most kAnswerWaitMs, and nothing read from the router
// is longer than kMaxRouterAnswerBytes. A lease that goes while the router is
// still being asked abandons the conversation at once.

#include "platform/portmap/RouterProtocol.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace zandle::platform::portmap {

// The lease asked for; routers may grant less, and renewal follows what they grant.
inline constexpr int kLeaseSeconds = 3600;
// Time to find a router, all protocols together.
inline constexpr int kFindBudgetMs = 1800;
// The program's end waits at most this long for the router to take ports back.
inline constexpr int kShutdownWaitMs = 3000;
// Renewals never come closer together than this.
inline constexpr int kMinRenewalMs = 1000;

using ProtocolList = std::vector<std::unique_ptr<RouterProtocol>>;
// Makes the protocols to try for one lease, in order. Called on the worker thread.
using ProtocolFactory = std::function<ProtocolList()>;

// UPnP IGD (miniupnpc), then NAT-PMP (libnatpmp).
ProtocolList systemProtocols();

namespace detail {
struct Worker;
struct LeaseWork;
struct Outcome;
}  // namespace detail

class PortLease;

class PortMapper {
public:
    explicit PortMapper(ProtocolFactory protocols = systemProtocols);
    ~PortMapper();
    PortMapper(const PortMapper&) = delete;
    PortMapper& operator=(const PortMapper&) = delete;

    // Starts asking the router for `ports`; returns at once. `description`
    // is what the router lists beside the ports.
    std::unique_ptr<PortLease> open(const QList<PortRequest>& ports, const QString& description);

    // Waits at most `ms` until everything handed to the worker so far is done.
    // True when it is.
    bool waitForPending(int ms);

private:
    std::shared_ptr<detail::Worker> m_worker;
    ProtocolFactory m_protocols;
};

class PortLease : public QObject {
    Q_OBJECT
public:
    enum class State {
        Asking,   // the router has not answered yet
        Open,     // every port is forwarded
        Refused,  // no router answered, or it would not forward every port
        Lost,     // the ports were open, but a renewal failed (retried at the next renewal)
    };

    ~PortLease() override;

    State state() const { return m_state; }
    const QList<PortRequest>& ports() const { return m_ports; }
    // The router's outside address, as it reported it (Open and Lost only).
    QString externalAddress() const { return m_external; }
    // This computer's address on the router's side, when known.
    QString localAddress() const { return m_local; }
    // The protocol that opened the ports ("UPnP", "NAT-PMP"), when one did.
    QString method() const { return m_method; }
    // Why the router refused (Refused and Lost).
    QString error() const { return m_error; }
    // The lease the router granted, in seconds; 0 = until removed.
    int grantedSeconds() const { return m_granted; }
    // Time between renewals in milliseconds; 0 = none needed.
    int renewalIntervalMs() const { return m_renewal.isActive() ? m_renewal.interval() : 0; }

signals:
    void stateChanged();

private:
    friend class PortMapper;
    friend struct detail::LeaseWork;
    PortLease(std::shared_ptr<detail::Worker> worker, std::shared_ptr<detail::LeaseWork> work,
              QList<PortRequest> ports);
    void applyOutcome(const detail::Outcome& outcome);
    void renew();

    std::shared_ptr<detail::Worker> m_worker;
    std::shared_ptr<detail::LeaseWork> m_work;
    QList<PortRequest> m_ports;
    State m_state = State::Asking;
    QString m_external;
    QString m_local;
    QString m_method;
    QString m_error;
    int m_granted = 0;
    QTimer m_renewal;
};

}  // namespace zandle::platform::portmap
