#pragma once

// Looks for sessions at several places at the same time. Every place gets its
// own session service with a background search; the probe ends when each
// searched address has reported its sessions, or when the wait is over. So a
// refresh of many listed hosts, dead ones included, takes one wait, not one
// wait per host.

#include "platform/session/SessionService.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <vector>

namespace zandle::lobby {

// What one place gave.
struct ProbeOutcome {
    // kOk, or why the search could not start (malformed or unknown address).
    platform::session::HResult error = platform::session::kOk;
    // Every session of the application that answered, as the service reports them.
    QList<platform::session::SessionData> sessions;
};

class SessionProbe : public QObject {
    Q_OBJECT
public:
    // How often the background searches are asked for what they have found.
    static constexpr int kPollIntervalMs = 100;

    explicit SessionProbe(platform::session::SessionOptions options, QObject* parent = nullptr);
    ~SessionProbe() override;

    // Searches every address (an empty host = the local network) for sessions
    // of `application`, for at most `waitMs`. Returns at once; finished() comes
    // later, from the event loop. A probe runs once.
    void start(const QList<platform::session::NetAddress>& places, const QUuid& application, int waitMs);

    bool isFinished() const { return m_finished; }
    // One outcome per place, in the order given (complete once finished).
    const QList<ProbeOutcome>& outcomes() const { return m_outcomes; }

signals:
    void finished();

private:
    struct Place {
        std::unique_ptr<platform::session::SessionService> service;
        bool directed = false;
    };

    void poll();
    void finish();

    platform::session::SessionOptions m_options;
    platform::session::SessionData m_filter;
    std::vector<Place> m_places;
    QList<ProbeOutcome> m_outcomes;
    QTimer m_pollTimer;
    QElapsedTimer m_clock;
    int m_waitMs = 0;
    bool m_started = false;
    bool m_polling = false;
    bool m_finished = false;
};

}  // namespace zandle::lobby
