#pragma once

// Crowds of hostile connections for the admission tests, each on a thread of
// its own with plain non-blocking sockets, so the host under test keeps its
// own event loop to itself. Every connection comes from an address of
// 127.0.0.0/8, which the loopback device answers for as a whole: a test can
// rotate through thousands of source addresses without setting any up.

#include "platform/session/SessionErrors.h"
#include "platform/session/Wire.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QList>
#include <QString>
#include <QUuid>
#include <QtEndian>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zandle::nettest {

namespace crowdwire = zandle::platform::session::wire;

// "127.a.b.c" as a number in host order.
inline quint32 loopbackAddress(int a, int b, int c) { return (127u << 24) | (quint32(a) << 16) | (quint32(b) << 8) | quint32(c); }

// A non-blocking TCP connection to 127.0.0.1:port from `source`; -1 when it failed.
inline int connectFrom(quint32 source, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0
        || (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Closes with a reset, so that neither side keeps the connection's port.
inline void resetClose(int fd)
{
    const linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

// Takes whole frames off the front of `in`: type and payload of the first, or false.
inline bool takeFrame(QByteArray& in, quint8& type, QByteArray& payload)
{
    if (in.size() < 4)
        return false;
    const quint32 length = qFromLittleEndian<quint32>(in.constData());
    if (length < 1 || in.size() < 4 + qsizetype(length))
        return false;
    type = quint8(in.at(4));
    payload = in.mid(5, length - 1);
    in.remove(0, 4 + length);
    return true;
}

// Guesses passwords as fast as the host answers: `parallel` connections at a
// time, each from the next address of `sources` in turn, each sending a hello
// and one wrong proof and waiting for the answer; a connection the host lets
// go is replaced, at most `perSecond` new connections a second. With
// Guess::Seat it claims seats instead: a hello to take a seat back, then a
// claim of a made-up seat with a made-up proof.
class PasswordGuessers {
public:
    enum class Guess { Password, Seat };

    PasswordGuessers(quint16 port, const QUuid& application, const QUuid& instance, QList<quint32> sources,
                     int parallel, int perSecond, Guess guess = Guess::Password)
        : m_port(port),
          m_hello(crowdwire::frame(crowdwire::FrameType::Hello,
                                   crowdwire::helloPayload(guess == Guess::Seat ? crowdwire::HelloPurpose::Resume
                                                                                : crowdwire::HelloPurpose::Join,
                                                           application, instance))),
          m_guess(guess),
          m_sources(std::move(sources)),
          m_parallel(parallel),
          m_perSecond(perSecond)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~PasswordGuessers() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    // Wrong-password answers received so far.
    int refusals() const { return m_refusals; }
    // Guesses sent so far.
    int guesses() const { return m_guesses; }

private:
    struct Slot {
        int fd = -1;
        bool helloSent = false;
        bool proofSent = false;
        QByteArray in;
    };

    void open(Slot& slot)
    {
        slot = Slot{};
        if (m_opened >= m_clock.elapsed() * m_perSecond / 1000 + m_parallel)
            return;   // over the rate: tried again on the next round
        ++m_opened;
        slot.fd = connectFrom(m_sources.at(m_next++ % m_sources.size()), m_port);
    }

    void run()
    {
        m_clock.start();
        std::vector<Slot> lines(static_cast<size_t>(m_parallel));
        for (Slot& s : lines)
            open(s);
        crowdwire::Writer claim;
        claim.i32(0x5eed).u32(0).raw(QByteArray(crowdwire::kProofBytes, 'w'));
        const QByteArray wrong = m_guess == Guess::Seat
            ? crowdwire::frame(crowdwire::FrameType::Resume, claim.bytes())
            : crowdwire::frame(crowdwire::FrameType::Proof, QByteArray(crowdwire::kProofBytes, 'w'));
        const qint32 refusal = m_guess == Guess::Seat ? zandle::platform::session::kErrNoSessions
                                                      : zandle::platform::session::kErrInvalidPassword;
        std::vector<pollfd> fds(lines.size());
        while (!m_stop) {
            for (size_t i = 0; i < lines.size(); ++i)
                fds[i] = {lines[i].fd, short(lines[i].helloSent ? POLLIN : POLLOUT), 0};
            ::poll(fds.data(), nfds_t(fds.size()), 20);
            for (size_t i = 0; i < lines.size(); ++i) {
                Slot& s = lines[i];
                if (s.fd < 0) {
                    open(s);
                    continue;
                }
                if (!s.helloSent && (fds[i].revents & POLLOUT)) {
                    int error = 0;
                    socklen_t size = sizeof error;
                    ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                    if (error != 0
                        || ::send(s.fd, m_hello.constData(), size_t(m_hello.size()), MSG_NOSIGNAL) != m_hello.size()) {
                        resetClose(s.fd);
                        open(s);
                        continue;
                    }
                    s.helloSent = true;
                    continue;
                }
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[4096];
                const ssize_t n = ::recv(s.fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    resetClose(s.fd);
                    open(s);
                    continue;
                }
                s.in.append(buffer, n);
                quint8 type = 0;
                QByteArray payload;
                while (takeFrame(s.in, type, payload)) {
                    if (type == quint8(crowdwire::FrameType::Challenge) && !s.proofSent) {
                        s.proofSent = true;
                        ::send(s.fd, wrong.constData(), size_t(wrong.size()), MSG_NOSIGNAL);
                        ++m_guesses;
                    } else if (type == quint8(crowdwire::FrameType::Refused)) {
                        crowdwire::Reader r(payload);
                        if (r.i32() == refusal)
                            ++m_refusals;
                    }
                }
            }
        }
        for (Slot& s : lines)
            if (s.fd >= 0)
                resetClose(s.fd);
    }

    const quint16 m_port;
    const QByteArray m_hello;
    const Guess m_guess;
    const QList<quint32> m_sources;
    const int m_parallel;
    const int m_perSecond;
    QElapsedTimer m_clock;
    qint64 m_opened = 0;
    qsizetype m_next = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_refusals{0};
    std::atomic<int> m_guesses{0};
    std::thread m_thread;
};

// Connections opened at a steady rate from a few addresses that say their
// hello only `lateMs` after connecting (as over a slow Internet link) and then
// nothing more: they hold pending places until the host lets them go.
class ChurningConnections {
public:
    ChurningConnections(quint16 port, const QUuid& application, const QUuid& instance, QList<quint32> sources,
                        int perSecond, int lateMs)
        : m_port(port),
          m_hello(crowdwire::frame(crowdwire::FrameType::Hello,
                                   crowdwire::helloPayload(crowdwire::HelloPurpose::Join, application, instance))),
          m_sources(std::move(sources)),
          m_perSecond(perSecond),
          m_lateMs(lateMs)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~ChurningConnections() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    int opened() const { return m_opened; }

private:
    // A connection that is never let go is given up after this (the host's
    // handshake time-out would end it too).
    static constexpr qint64 kLifetimeMs = 12000;

    struct Conn {
        int fd;
        qint64 opened;
        bool helloSent;
    };

    void run()
    {
        QElapsedTimer clock;
        clock.start();
        std::vector<Conn> conns;
        std::vector<pollfd> fds;
        qint64 due = 0;   // connections opened so far, by the rate
        qsizetype next = 0;
        while (!m_stop) {
            const qint64 t = clock.elapsed();
            for (const qint64 wanted = t * m_perSecond / 1000; due < wanted; ++due) {
                const int fd = connectFrom(m_sources.at(next++ % m_sources.size()), m_port);
                if (fd >= 0) {
                    conns.push_back({fd, t, false});
                    ++m_opened;
                }
            }
            for (Conn& c : conns) {
                if (!c.helloSent && t - c.opened >= m_lateMs) {
                    c.helloSent = true;
                    ::send(c.fd, m_hello.constData(), size_t(m_hello.size()), MSG_NOSIGNAL);
                }
            }
            fds.resize(conns.size());
            for (size_t i = 0; i < conns.size(); ++i)
                fds[i] = {conns[i].fd, POLLIN, 0};
            ::poll(fds.data(), nfds_t(fds.size()), 1);
            std::vector<Conn> kept;
            kept.reserve(conns.size());
            for (size_t i = 0; i < conns.size(); ++i) {
                bool closed = clock.elapsed() - conns[i].opened > kLifetimeMs;
                if (!closed && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    char buffer[4096];
                    closed = ::recv(conns[i].fd, buffer, sizeof buffer, 0) <= 0;
                }
                if (closed)
                    resetClose(conns[i].fd);
                else
                    kept.push_back(conns[i]);
            }
            conns.swap(kept);
        }
        for (const Conn& c : conns)
            resetClose(c.fd);
    }

    const quint16 m_port;
    const QByteArray m_hello;
    const QList<quint32> m_sources;
    const int m_perSecond;
    const int m_lateMs;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_opened{0};
    std::thread m_thread;
};

// Comes and goes as fast as the host lets it: `parallel` connections at a
// time, each from the next address of `sources`, each going through the
// whole handshake (no password) to a spectator (Watch) or a player
// (CreatePlayer) and then leaving at once with a reset; `total` arrivals in
// all. The ids the host gave are added to `ids` (reserved by the caller, so
// that the crowd allocates nothing in the host's process meanwhile).
class ComingAndGoing {
public:
    ComingAndGoing(quint16 port, const QUuid& application, const QUuid& instance, QList<quint32> sources,
                   bool watch, int parallel, int total, std::vector<qint32>& ids)
        : m_ids(ids),
          m_port(port),
          m_hello(crowdwire::frame(crowdwire::FrameType::Hello,
                                   crowdwire::helloPayload(watch ? crowdwire::HelloPurpose::Watch
                                                                 : crowdwire::HelloPurpose::Join,
                                                           application, instance))),
          m_sources(std::move(sources)),
          m_watch(watch),
          m_parallel(parallel),
          m_total(total)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~ComingAndGoing() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    bool finished() const { return m_finished; }
    int arrived() const { return m_arrived; }
    int refused() const { return m_refused; }

private:
    struct Slot {
        int fd = -1;
        bool helloSent = false;
        QByteArray in;
    };

    void open(Slot& slot)
    {
        slot = Slot{};
        if (m_opened >= m_total)
            return;
        ++m_opened;
        slot.fd = connectFrom(m_sources.at(m_next++ % m_sources.size()), m_port);
        if (slot.fd < 0)
            --m_opened;
    }

    void run()
    {
        std::vector<Slot> lines(static_cast<size_t>(m_parallel));
        for (Slot& s : lines)
            open(s);
        crowdwire::Writer name;
        name.str(QStringLiteral("Churn")).str(QStringLiteral("Churn"));
        const QByteArray enter =
            crowdwire::frame(m_watch ? crowdwire::FrameType::Watch : crowdwire::FrameType::CreatePlayer, name.bytes());
        const crowdwire::FrameType entered =
            m_watch ? crowdwire::FrameType::Watching : crowdwire::FrameType::PlayerCreated;
        std::vector<pollfd> fds(lines.size());
        while (!m_stop && m_arrived + m_refused < m_total) {
            for (size_t i = 0; i < lines.size(); ++i)
                fds[i] = {lines[i].fd, short(lines[i].helloSent ? POLLIN : POLLOUT), 0};
            ::poll(fds.data(), nfds_t(fds.size()), 20);
            for (size_t i = 0; i < lines.size(); ++i) {
                Slot& s = lines[i];
                if (s.fd < 0) {
                    open(s);
                    continue;
                }
                if (!s.helloSent) {
                    if (!(fds[i].revents & (POLLOUT | POLLERR | POLLHUP)))
                        continue;
                    int error = 0;
                    socklen_t size = sizeof error;
                    ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                    if (error != 0
                        || ::send(s.fd, m_hello.constData(), size_t(m_hello.size()), MSG_NOSIGNAL) != m_hello.size()) {
                        resetClose(s.fd);
                        --m_opened;   // never got in: tried again
                        open(s);
                        continue;
                    }
                    s.helloSent = true;
                    continue;
                }
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[4096];
                const ssize_t n = ::recv(s.fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    resetClose(s.fd);
                    ++m_refused;   // let go before it got in
                    open(s);
                    continue;
                }
                s.in.append(buffer, n);
                quint8 type = 0;
                QByteArray payload;
                bool done = false;
                while (!done && takeFrame(s.in, type, payload)) {
                    if (type == quint8(crowdwire::FrameType::Challenge)) {
                        // Without a password any proof will do.
                        ::send(s.fd, m_proof.constData(), size_t(m_proof.size()), MSG_NOSIGNAL);
                    } else if (type == quint8(crowdwire::FrameType::Welcome)) {
                        ::send(s.fd, enter.constData(), size_t(enter.size()), MSG_NOSIGNAL);
                    } else if (type == quint8(entered)) {
                        crowdwire::Reader r(payload);
                        m_ids.push_back(r.i32());
                        ++m_arrived;
                        done = true;
                    } else if (type == quint8(crowdwire::FrameType::Refused)) {
                        ++m_refused;
                        done = true;
                    }
                }
                if (done) {
                    // Gone as soon as it is in.
                    resetClose(s.fd);
                    open(s);
                }
            }
        }
        for (Slot& s : lines)
            if (s.fd >= 0)
                resetClose(s.fd);
        m_finished = true;
    }

    std::vector<qint32>& m_ids;
    const quint16 m_port;
    const QByteArray m_hello;
    const QByteArray m_proof = crowdwire::frame(crowdwire::FrameType::Proof, QByteArray(crowdwire::kProofBytes, 'p'));
    const QList<quint32> m_sources;
    const bool m_watch;
    const int m_parallel;
    const int m_total;
    int m_opened = 0;
    qsizetype m_next = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_arrived{0};
    std::atomic<int> m_refused{0};
    std::thread m_thread;
};

// A link as slow as one over the Internet, for a real player's connection:
// listens on 127.0.0.1 and passes everything on to the host from `source`,
// each way `oneWayMs` late. Runs on the test's own event loop.
class SlowLink : public QObject {
public:
    SlowLink(quint16 hostPort, const QHostAddress& source, int oneWayMs)
        : m_hostPort(hostPort), m_source(source), m_delay(oneWayMs)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* near = m_server.nextPendingConnection()) {
                auto* far = new QTcpSocket(near);
                far->bind(m_source, 0);
                far->connectToHost(QHostAddress::LocalHost, m_hostPort);
                pass(near, far);
                pass(far, near);
                connect(near, &QTcpSocket::disconnected, near, &QObject::deleteLater);
                connect(far, &QTcpSocket::disconnected, near, [near] { near->disconnectFromHost(); });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }

private:
    void pass(QTcpSocket* from, QTcpSocket* to)
    {
        QPointer<QTcpSocket> target(to);
        connect(from, &QTcpSocket::readyRead, this, [this, from, target] {
            const QByteArray bytes = from->readAll();
            QTimer::singleShot(m_delay, this, [target, bytes] {
                if (target)
                    target->write(bytes);
            });
        });
    }

    QTcpServer m_server;
    quint16 m_hostPort;
    QHostAddress m_source;
    int m_delay;
};

}  // namespace zandle::nettest
