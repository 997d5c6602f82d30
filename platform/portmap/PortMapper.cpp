#include "platform/portmap/PortMapper.h"

#include "platform/portmap/NatPmpRouter.h"
#include "platform/portmap/UpnpRouter.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

namespace zandle::platform::portmap {

QString transportName(Transport transport)
{
    return transport == Transport::Tcp ? QStringLiteral("TCP") : QStringLiteral("UDP");
}

ProtocolList systemProtocols()
{
    ProtocolList protocols;
    protocols.push_back(std::make_unique<UpnpRouter>());
    protocols.push_back(std::make_unique<NatPmpRouter>());
    return protocols;
}

namespace detail {

// What one conversation with the router found, handed back to the lease.
struct Outcome {
    PortLease::State state = PortLease::State::Refused;
    QString external;
    QString local;
    QString method;
    QString error;
    int granted = 0;
};

// A lease's side on the worker thread. Everything but `owner` is touched
// only there.
struct LeaseWork {
    std::mutex ownerLock;
    PortLease* owner = nullptr;  // the lease to tell; null once it is gone

    ProtocolFactory factory;
    QList<PortRequest> wanted;
    QString description;
    std::unique_ptr<RouterProtocol> router;  // the protocol that granted the ports
    QList<PortRequest> mapped;
    QString external;
    QString local;
    // Raised when the lease goes: its conversation with the router ends at
    // once, so a stuck router never holds up the next job.
    std::shared_ptr<StopSignal> stop = std::make_shared<StopSignal>();

    void report(const Outcome& outcome)
    {
        std::lock_guard<std::mutex> guard(ownerLock);
        if (PortLease* lease = owner)
            QMetaObject::invokeMethod(lease, [lease, outcome] { lease->applyOutcome(outcome); },
                                      Qt::QueuedConnection);
    }

    // Tries each protocol in turn until one grants every port.
    void open()
    {
        Outcome outcome;
        outcome.error = QStringLiteral("no router answered");
        ProtocolList protocols = factory ? factory() : ProtocolList{};
        for (const auto& protocol : protocols)
            protocol->setStopSignal(stop);
        QElapsedTimer clock;
        clock.start();
        for (std::size_t i = 0; i < protocols.size(); ++i) {
            // The remaining time is shared among the protocols still to try.
            const qint64 left = kFindBudgetMs - clock.elapsed();
            if (left <= 0 || stop->raised())
                break;
            const int budget = int(left / qint64(protocols.size() - i));
            RouterProtocol& protocol = *protocols[i];
            if (!protocol.find(budget))
                continue;
            QList<PortRequest> done;
            int granted = 0;
            bool all = true;
            for (const PortRequest& request : std::as_const(wanted)) {
                const MapResult result = protocol.map(request, kLeaseSeconds, description);
                if (!result.ok) {
                    all = false;
                    outcome.error = QStringLiteral("%1 %2 %3: %4")
                                        .arg(protocol.name(), transportName(request.transport))
                                        .arg(request.port)
                                        .arg(result.error);
                    break;
                }
                done.append(request);
                if (result.grantedSeconds > 0)
                    granted = granted == 0 ? result.grantedSeconds : std::min(granted, result.grantedSeconds);
            }
            if (!all) {
                // Never leave half of a game's ports open, even when the
                // lease was abandoned halfway.
                if (!done.isEmpty())
                    protocol.setStopSignal(nullptr);
                for (const PortRequest& request : std::as_const(done))
                    protocol.unmap(request);
                continue;
            }
            external = protocol.externalAddress();
            local = protocol.localAddress();
            mapped = done;
            router = std::move(protocols[i]);
            outcome = {PortLease::State::Open, external, local, router->name(), {}, granted};
            break;
        }
        report(outcome);
    }

    void renew()
    {
        if (!router || mapped.isEmpty())
            return;
        Outcome outcome{PortLease::State::Open, external, local, router->name(), {}, 0};
        for (const PortRequest& request : std::as_const(mapped)) {
            const MapResult result = router->map(request, kLeaseSeconds, description);
            if (!result.ok) {
                outcome.state = PortLease::State::Lost;
                outcome.error = QStringLiteral("%1 %2 %3: %4")
                                    .arg(router->name(), transportName(request.transport))
                                    .arg(request.port)
                                    .arg(result.error);
                continue;
            }
            if (result.grantedSeconds > 0)
                outcome.granted = outcome.granted == 0 ? result.grantedSeconds
                                                       : std::min(outcome.granted, result.grantedSeconds);
        }
        report(outcome);
    }

    void release()
    {
        if (router) {
            // Giving the ports back is not abandoned with the lease; each
            // answer still waits no longer than kAnswerWaitMs.
            router->setStopSignal(nullptr);
            for (const PortRequest& request : std::as_const(mapped))
                router->unmap(request);
        }
        mapped.clear();
        router.reset();
    }
};

// The worker thread and its queue of jobs.
struct Worker {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> jobs;
    std::vector<std::weak_ptr<LeaseWork>> leases;
    bool busy = false;
    bool stopping = false;
    bool finished = false;
    std::thread thread;

    // False once the worker has stopped taking jobs.
    bool post(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (stopping)
                return false;
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
        return true;
    }

    void track(const std::shared_ptr<LeaseWork>& work)
    {
        std::lock_guard<std::mutex> guard(lock);
        std::erase_if(leases, [](const std::weak_ptr<LeaseWork>& w) { return w.expired(); });
        leases.push_back(work);
    }

    void run()
    {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            wake.wait(guard, [this] { return stopping || !jobs.empty(); });
            if (jobs.empty())
                break;  // stopping, and everything queued has run
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            busy = true;
            guard.unlock();
            job();
            job = nullptr;
            guard.lock();
            busy = false;
            if (jobs.empty())
                idle.notify_all();
        }
        // The program is ending: give back every port a lease still holds.
        std::vector<std::weak_ptr<LeaseWork>> left = std::move(leases);
        guard.unlock();
        for (const std::weak_ptr<LeaseWork>& w : left)
            if (std::shared_ptr<LeaseWork> work = w.lock())
                work->release();
        guard.lock();
        finished = true;
        idle.notify_all();
    }
};

}  // namespace detail

PortMapper::PortMapper(ProtocolFactory protocols)
    : m_worker(std::make_shared<detail::Worker>()), m_protocols(std::move(protocols))
{
    // The thread keeps the worker alive, so a thread left behind at the end
    // (a router that stopped answering) never touches freed memory.
    m_worker->thread = std::thread([worker = m_worker] { worker->run(); });
}

PortMapper::~PortMapper()
{
    {
        std::lock_guard<std::mutex> guard(m_worker->lock);
        m_worker->stopping = true;
    }
    m_worker->wake.notify_one();
    bool finished = false;
    {
        std::unique_lock<std::mutex> guard(m_worker->lock);
        finished = m_worker->idle.wait_for(guard, std::chrono::milliseconds(kShutdownWaitMs),
                                           [this] { return m_worker->finished; });
    }
    if (finished)
        m_worker->thread.join();
    else
        m_worker->thread.detach();
}

std::unique_ptr<PortLease> PortMapper::open(const QList<PortRequest>& ports, const QString& description)
{
    auto work = std::make_shared<detail::LeaseWork>();
    work->factory = m_protocols;
    work->wanted = ports;
    work->description = description;
    std::unique_ptr<PortLease> lease(new PortLease(m_worker, work, ports));
    m_worker->track(work);
    if (!m_worker->post([work] { work->open(); }))
        lease->applyOutcome({PortLease::State::Refused, {}, {}, {}, QStringLiteral("shutting down"), 0});
    return lease;
}

bool PortMapper::waitForPending(int ms)
{
    std::unique_lock<std::mutex> guard(m_worker->lock);
    return m_worker->idle.wait_for(guard, std::chrono::milliseconds(ms), [this] {
        return m_worker->finished || (m_worker->jobs.empty() && !m_worker->busy);
    });
}

PortLease::PortLease(std::shared_ptr<detail::Worker> worker, std::shared_ptr<detail::LeaseWork> work,
                     QList<PortRequest> ports)
    : m_worker(std::move(worker)), m_work(std::move(work)), m_ports(std::move(ports))
{
    {
        std::lock_guard<std::mutex> guard(m_work->ownerLock);
        m_work->owner = this;
    }
    connect(&m_renewal, &QTimer::timeout, this, &PortLease::renew);
}

PortLease::~PortLease()
{
    {
        std::lock_guard<std::mutex> guard(m_work->ownerLock);
        m_work->owner = nullptr;
    }
    m_work->stop->raise();
    m_renewal.stop();
    // When the worker has already stopped, its last act gave these ports back.
    m_worker->post([work = m_work] { work->release(); });
}

void PortLease::applyOutcome(const detail::Outcome& outcome)
{
    m_state = outcome.state;
    m_error = outcome.error;
    if (outcome.state == State::Open || outcome.state == State::Lost) {
        m_external = outcome.external;
        m_local = outcome.local;
        m_method = outcome.method;
    }
    if (outcome.state == State::Open) {
        m_granted = outcome.granted;
        if (m_granted > 0) {
            // Renew halfway through the lease the router granted.
            const qint64 half = qint64(m_granted) * 1000 / 2;
            m_renewal.start(int(std::clamp<qint64>(half, kMinRenewalMs, std::numeric_limits<int>::max())));
        } else {
            m_renewal.stop();
        }
    }
    emit stateChanged();
}

void PortLease::renew()
{
    m_worker->post([work = m_work] { work->renew(); });
}

}  // namespace zandle::platform::portmap
