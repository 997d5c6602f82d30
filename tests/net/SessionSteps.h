#pragma once

// The session service's operations end in signals. Tests and benchmarks that
// only need the outcome run one operation and wait here for its signal (with
// a deadline), so that a setup step reads as one call.

#include "platform/session/SessionService.h"

#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace zandle::nettest {

namespace detail {
// Waits, letting events run, until done() is called or the deadline passes.
class Waiter {
public:
    void done()
    {
        m_finished = true;
        m_loop.quit();
    }
    void wait(int ms)
    {
        if (m_finished)
            return;
        QTimer::singleShot(ms, &m_loop, &QEventLoop::quit);
        m_loop.exec();
    }

private:
    bool m_finished = false;
    QEventLoop m_loop;
};
}  // namespace detail

inline constexpr int kStepPatienceMs = 60000;

// Opens (hosts or joins) and waits; `session` becomes what opened() gave back.
// kErrNoSessions when no signal came in time.
inline platform::session::HResult openAndWait(platform::session::SessionService& service,
                                              platform::session::SessionData& session, qint32 flags,
                                              int ms = kStepPatienceMs)
{
    using namespace platform::session;
    detail::Waiter waiter;
    HResult outcome = kErrNoSessions;
    QObject context;
    QObject::connect(&service, &SessionService::opened, &context, [&](const SessionData& s) {
        session = s;
        outcome = kOk;
        waiter.done();
    });
    QObject::connect(&service, &SessionService::openFailed, &context, [&](HResult e) {
        outcome = e;
        waiter.done();
    });
    service.open(session, flags);
    waiter.wait(ms);
    return outcome;
}

inline platform::session::Result<platform::session::PlayerId>
createPlayerAndWait(platform::session::SessionService& service, const QString& friendlyName,
                    const QString& formalName, int ms = kStepPatienceMs)
{
    using namespace platform::session;
    detail::Waiter waiter;
    std::optional<Result<PlayerId>> outcome;
    QObject context;
    QObject::connect(&service, &SessionService::playerCreated, &context, [&](PlayerId id) {
        outcome.emplace(id);
        waiter.done();
    });
    QObject::connect(&service, &SessionService::playerCreationFailed, &context, [&](HResult e) {
        outcome.emplace(fail(e));
        waiter.done();
    });
    service.createPlayer(friendlyName, formalName);
    waiter.wait(ms);
    return outcome ? *outcome : Result<PlayerId>(fail(kErrConnectionLost));
}

// Searches at the address set up and waits for the end of the search.
inline platform::session::Result<platform::session::SessionList>
searchAndWait(platform::session::SessionService& service, const platform::session::SessionData& filter,
              int waitMs, qint32 flags, int ms = kStepPatienceMs)
{
    using namespace platform::session;
    detail::Waiter waiter;
    std::optional<Result<SessionList>> outcome;
    QObject context;
    QObject::connect(&service, &SessionService::searchFinished, &context, [&](const SessionList& found) {
        outcome.emplace(found);
        waiter.done();
    });
    QObject::connect(&service, &SessionService::searchFailed, &context, [&](HResult e) {
        outcome.emplace(fail(e));
        waiter.done();
    });
    service.enumSessions(filter, waitMs, flags);
    waiter.wait(ms);
    return outcome ? *outcome : Result<SessionList>(fail(kErrFail));
}

}  // namespace zandle::nettest
