#pragma once

// Talking to a router that may lie, stall or never stop sending: every
// exchange here ends by a deadline, reads at most kMaxRouterAnswerBytes, and
// ends at once when its StopSignal is raised from another thread. This is
// ours rather than miniupnpc's because miniupnpc's own network calls
// (upnpDiscover, miniwget, its SOAP commands) read whatever the router sends,
// for as long as it sends it: a 200 MB description was read whole, and one
// sent a byte every few seconds held the caller for good. What is read here
// is handed to miniupnpc's parsers. Plain sockets waited on with poll(), for
// the port mapper's worker thread only.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <algorithm>
#include <atomic>
#include <optional>

namespace zandle::platform::portmap {

// Anything read from the router (a description, an answer, a search reply)
// is at most this long; a longer one is refused, not read on.
inline constexpr int kMaxRouterAnswerBytes = 64 * 1024;

// Raised by another thread to end the waits of an exchange at once.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void raise();
    bool raised() const { return m_raised; }
    // Readable once raised (to wait on beside a socket); -1 when none could be made.
    int descriptor() const { return m_fd; }

private:
    int m_fd = -1;
    std::atomic<bool> m_raised{false};
};

// A point in time that every step of an exchange must finish by.
class Deadline {
public:
    explicit Deadline(int ms) : m_ms(ms) { m_clock.start(); }
    int remainingMs() const { return int(std::max<qint64>(0, m_ms - m_clock.elapsed())); }
    bool passed() const { return remainingMs() == 0; }

private:
    QElapsedTimer m_clock;
    qint64 m_ms;
};

// An http:// address whose host is an IPv4 literal (routers are asked by
// address only: a name would mean a look-up without a deadline).
struct RouterUrl {
    QString host;   // dotted IPv4
    quint16 port = 80;
    QByteArray path = "/";
    bool valid() const { return !host.isEmpty(); }
    // Parses `text`, relative to `base` when it is a path.
    static RouterUrl parse(const QByteArray& text, const RouterUrl* base = nullptr);
};

struct HttpAnswer {
    int status = 0;            // 0: no answer (see error)
    QByteArray body;
    QString error;             // why there is no usable answer
    QString localAddress;      // this computer's address on the way to the router
};

// One HTTP/1.1 request on a connection of its own (closed afterwards).
// `soapAction` empty: GET; otherwise POST of `body` as a SOAP call.
HttpAnswer httpExchange(const RouterUrl& url, const QByteArray& soapAction, const QByteArray& body,
                        const Deadline& deadline, const StopSignal* stop);

// A router's answer to an SSDP search: the address it answered from and the
// description it points to (its LOCATION, on that same address).
struct SsdpAnswer {
    QString from;
    RouterUrl location;
};

// Searches the local network for `searchTarget` (multicast to `ssdpAddress`:
// `ssdpPort`) and returns the first answer that points to a description on
// the answering address itself, or none by the deadline.
std::optional<SsdpAnswer> ssdpSearch(const QByteArray& searchTarget, const QString& ssdpAddress, quint16 ssdpPort,
                                     const Deadline& deadline, const StopSignal* stop);

}  // namespace zandle::platform::portmap
