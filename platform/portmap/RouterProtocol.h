#pragma once

// One way of asking the local network's router to forward ports to this
// computer. Every call blocks and runs on the port mapper's worker thread,
// never on the user-interface thread; none waits longer than its budget or
// kAnswerWaitMs, whatever the router does, and each ends at once when the
// protocol's stop signal is raised.

#include "platform/portmap/RouterExchange.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace zandle::platform::portmap {

enum class Transport { Tcp, Udp };

// A port forwarded from the router's outside to the same port on this computer.
struct PortRequest {
    Transport transport = Transport::Tcp;
    quint16 port = 0;
    friend bool operator==(const PortRequest&, const PortRequest&) = default;
};

// "TCP" or "UDP".
QString transportName(Transport transport);

struct MapResult {
    bool ok = false;
    // The lease the router granted in seconds; 0 = kept until removed.
    int grantedSeconds = 0;
    // Why the router refused, when it did.
    QString error;
};

// A mapping, renewal, removal or address request waits this long for the
// router's answer.
inline constexpr int kAnswerWaitMs = 2000;

class RouterProtocol {
public:
    virtual ~RouterProtocol() = default;

    // Raised from another thread, it ends this protocol's waits at once (its
    // calls then fail). Null: only the time limits end them.
    void setStopSignal(std::shared_ptr<StopSignal> stop) { m_stop = std::move(stop); }

    // "UPnP" or "NAT-PMP".
    virtual QString name() const = 0;
    // Looks for the router, waiting at most `budgetMs`. False when none answered.
    virtual bool find(int budgetMs) = 0;
    // The router's outside address as it reports it; empty when it did not say.
    virtual QString externalAddress() = 0;
    // This computer's address on the router's side; empty when unknown.
    virtual QString localAddress() = 0;
    // Asks for the port for about `leaseSeconds` (the router may grant less).
    virtual MapResult map(const PortRequest& request, int leaseSeconds, const QString& description) = 0;
    // Gives the port back. False when the router did not confirm.
    virtual bool unmap(const PortRequest& request) = 0;

protected:
    const StopSignal* stopSignal() const { return m_stop.get(); }

private:
    std::shared_ptr<StopSignal> m_stop;
};

}  // namespace zandle::platform::portmap
