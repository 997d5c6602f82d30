#pragma once

// A hostile peer for tests: a plain blocking socket outside Qt that speaks the
// session wire format by hand, so a test can send what no service would (cut
// the connection with a reset at any moment, stall mid-handshake, flood).
// Reads poll without blocking and let the test's event loop (the host) run.

#include "platform/session/SessionTypes.h"
#include "platform/session/Wire.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QtEndian>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

namespace zandle::nettest {

namespace wire = zandle::platform::session::wire;

class RawPeer {
public:
    // Connects to the host's port on loopback, from `source` (any 127.x.y.z) when given.
    explicit RawPeer(quint16 port, const char* source = nullptr)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (source) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            ::inet_pton(AF_INET, source, &from.sin_addr);
            if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
                reset();
                return;
            }
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
            reset();
    }
    ~RawPeer() { reset(); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool ok() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }

    bool write(const QByteArray& bytes)
    {
        return m_fd >= 0 && ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }

    // One whole frame (type then payload), or nothing when none came in time.
    bool readFrame(quint8& type, QByteArray& payload, int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            if (m_in.size() >= 4) {
                const quint32 length = qFromLittleEndian<quint32>(m_in.constData());
                if (length >= 1 && m_in.size() >= 4 + qsizetype(length)) {
                    type = quint8(m_in.at(4));
                    payload = m_in.mid(5, length - 1);
                    m_in.remove(0, 4 + length);
                    return true;
                }
            }
            if (deadline.hasExpired() || m_fd < 0)
                return false;
            char buffer[8192];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                m_in.append(buffer, n);
            else if (n == 0)
                return false;
            else
                QTest::qWait(2);
        }
    }

    // Reads frames until one of `type` arrives (Pings and notices are skipped).
    bool expect(wire::FrameType type, QByteArray* payload = nullptr, int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        quint8 got = 0;
        QByteArray body;
        while (readFrame(got, body, int(std::max<qint64>(deadline.remainingTime(), 0)))) {
            if (got == quint8(type)) {
                if (payload)
                    *payload = body;
                return true;
            }
        }
        return false;
    }

    // Hello and proof; true once Welcome came.
    bool handshake(const platform::session::SessionData& session, const QString& password = {})
    {
        QByteArray challenge;
        if (!write(wire::frame(wire::FrameType::Hello,
                               wire::helloPayload(wire::HelloPurpose::Join, session.guidApplication,
                                                  session.guidInstance)))
            || !expect(wire::FrameType::Challenge, &challenge))
            return false;
        const QByteArray nonce = challenge.left(wire::kNonceBytes);
        return write(wire::frame(wire::FrameType::Proof, wire::joinProof(password, nonce, session.guidInstance)))
               && expect(wire::FrameType::Welcome);
    }

    // Handshake, then a player of that name; true once it exists.
    bool joinAs(const platform::session::SessionData& session, const QString& name, const QString& password = {})
    {
        wire::Writer w;
        w.str(name).str(name);
        return handshake(session, password) && write(wire::frame(wire::FrameType::CreatePlayer, w.bytes()))
               && expect(wire::FrameType::PlayerCreated);
    }

    static QByteArray data(platform::session::PlayerId to, const QByteArray& body)
    {
        wire::Writer w;
        w.i32(to).raw(body);
        return wire::frame(wire::FrameType::Data, w.bytes());
    }

    // True while the host has not closed the connection (what it sent is kept
    // for readFrame).
    bool stillOpen()
    {
        if (m_fd < 0)
            return false;
        for (;;) {
            char buffer[8192];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                m_in.append(buffer, n);
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    // Closes with a reset (RST) instead of a polite goodbye.
    void reset()
    {
        if (m_fd < 0)
            return;
        const linger hard{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    QByteArray m_in;
};

}  // namespace zandle::nettest
