/*
 * Gives each place its own SessionService and starts a background search on each in start(), then
 * polls them all on a timer. Polling ends when every typed address has reported at least one
 * session or the wait runs out; finish() then stops the searches and emits finished(). Outcomes
 * are indexed like the places given; a place whose search could not start keeps its error and is
 * skipped by every poll.
 */
#include "lobby/SessionProbe.h"

#include <QPointer>

#include <algorithm>

namespace zandle::lobby {

using namespace platform::session;

namespace {
// Background searches that keep everything the service reports: full and
// closed sessions and those with a password are shown too.
constexpr qint32 kSearchFlags = kEnumAll | kEnumPasswordRequired | kEnumAsync;
}  // namespace

SessionProbe::SessionProbe(SessionOptions options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    m_pollTimer.setInterval(kPollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &SessionProbe::poll);
}

SessionProbe::~SessionProbe() = default;

void SessionProbe::start(const QList<NetAddress>& places, const QUuid& application, int waitMs)
{
    if (m_started)
        return;
    m_started = true;
    // A negative wait counts as zero, so the first poll is already the last look.
    m_waitMs = std::max(waitMs, 0);
    m_filter = SessionService::createSessionData();
    m_filter.guidApplication = application;
    m_outcomes.clear();
    m_outcomes.resize(places.size());
    m_places.resize(std::size_t(places.size()));
    m_clock.start();

    // Lets the loop notice the probe being destroyed inside a service call, after which no member
    // may be touched.
    QPointer<SessionProbe> self(this);
    for (qsizetype i = 0; i < places.size(); ++i) {
        auto service = std::make_unique<SessionService>(m_options);
        SessionService* raw = service.get();
        m_places[std::size_t(i)].directed = !places[i].isNone();
        m_places[std::size_t(i)].service = std::move(service);
        HResult started = raw->initializeConnection(places[i]);
        if (started == kOk) {
            // Starts the background search; a malformed or unknown address fails here.
            const Result<SessionList> first = raw->enumSessions(m_filter, 0, kSearchFlags);
            if (!self)
                return;
            if (first)
                m_outcomes[i].sessions = first->all();
            else
                started = first.error();
        }
        if (started != kOk) {
            m_outcomes[i].error = started;
            // Dropping the service marks the place as done; if every place fails, the first poll
            // finds nothing to wait for and finishes.
            m_places[std::size_t(i)].service.reset();
        }
    }
    // finished() always comes from the event loop, never from inside start().
    m_pollTimer.start();
}

void SessionProbe::poll()
{
    // m_polling blocks a nested poll while one is still running, and nothing polls after finish().
    if (m_polling || m_finished)
        return;
    m_polling = true;
    QPointer<SessionProbe> self(this);
    // Taken before asking, so every place gets one more look after the wait is over.
    const bool lastLook = m_clock.elapsed() >= m_waitMs;
    // A typed address counts as answered once it has given one session, so a dead host keeps the
    // probe waiting the full time.
    bool allAnswered = true;
    for (std::size_t i = 0; i < m_places.size(); ++i) {
        Place& place = m_places[i];
        if (!place.service)
            continue;
        const Result<SessionList> found = place.service->enumSessions(m_filter, 0, kSearchFlags);
        if (!self)
            return;
        if (!place.service)
            continue;
        // A list replaces the stored one only when longer, so a later, shorter answer never loses
        // sessions already seen.
        if (found && found->count() > m_outcomes[qsizetype(i)].sessions.size())
            m_outcomes[qsizetype(i)].sessions = found->all();
        // The local network never says it is complete: it is always given the whole wait.
        if (!place.directed || m_outcomes[qsizetype(i)].sessions.isEmpty())
            allAnswered = false;
    }
    m_polling = false;
    if (lastLook || allAnswered)
        finish();
}

void SessionProbe::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_pollTimer.stop();
    // Each remaining search is told to stop, then clearing the places destroys the services before
    // finished() is emitted.
    for (Place& place : m_places)
        if (place.service)
            (void)place.service->enumSessions(m_filter, 0, kEnumStopAsync);
    m_places.clear();
    emit finished();
}

}  // namespace zandle::lobby
