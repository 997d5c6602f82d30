#pragma once

// Small helpers shared by the session tests: services with short time-outs,
// hosting and joining in one call, and reading system notices.

#include "platform/session/SessionService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <vector>

namespace zandle::nettest {

using namespace zandle::platform::session;

// Loopback only: a local-network search never leaves this machine.
inline SessionOptions loopbackOptions()
{
    SessionOptions o;
    o.broadcastAddresses = {QHostAddress(QStringLiteral("127.255.255.255"))};
    o.enumWaitMs = 400;
    o.enumResendMs = 100;
    o.connectTimeoutMs = 5000;
    o.resolveTimeoutMs = 2000;
    return o;
}

struct Notice {
    qint32 kind = 0;
    PlayerId player = 0;
    QString name;
};

// Reads a system notice the way the message layer does: the notice number,
// then 7 (joined) or 8 (left) numeric fields, then the name.
inline Notice readNotice(Message message)
{
    Notice n;
    message.rewind();
    n.kind = message.readLong().valueOr(-1);
    const int skip = n.kind == kNoticePlayerJoined ? 7 : 8;
    for (int i = 1; i <= skip; ++i) {
        const qint32 v = message.readLong().valueOr(0);
        if (i == kNoticePlayerIdField)
            n.player = v;
    }
    n.name = message.readString().valueOr(QStringLiteral("?"));
    return n;
}

inline QList<ReceivedMessage> drain(SessionService& s)
{
    QList<ReceivedMessage> out;
    while (auto m = s.receive())
        out.append(*m);
    return out;
}

inline Message textMessage(qint32 kind, const QString& text)
{
    Message m;
    m.writeLong(kind);
    m.writeString(text);
    return m;
}

// A set of services that lives for one test.
class Net {
public:
    explicit Net(SessionOptions options = loopbackOptions()) : m_options(std::move(options)) {}

    SessionService* add()
    {
        m_services.push_back(std::make_unique<SessionService>(m_options));
        return m_services.back().get();
    }

    // Hosts a session and creates the host's player.
    SessionService* host(SessionData& session, const QString& playerName, int maxPlayers = 10,
                         const QString& password = {}, const QString& sessionName = QStringLiteral("Test Game"))
    {
        SessionService* s = add();
        s->setHostPort(hostPort);
        if (s->initializeConnection({}) != kOk)
            return nullptr;
        session = SessionService::createSessionData();
        session.guidApplication = kZandleApplicationGuid;
        session.sessionName = sessionName;
        session.maxPlayers = maxPlayers;
        session.password = password;
        if (s->open(session, kOpenCreate) != kOk)
            return nullptr;
        if (!s->createPlayer(playerName, playerName + QStringLiteral("7")))
            return nullptr;
        return s;
    }

    // Joins `session` (as the host described it) and creates a player.
    SessionService* join(const SessionData& session, const QString& playerName, HResult* error = nullptr,
                         const QString& password = {})
    {
        SessionService* s = add();
        s->initializeConnection({});
        SessionData target = session;
        target.hostAddress = QHostAddress(QHostAddress::LocalHost);
        target.password = password;
        const HResult opened = s->open(target, kOpenJoin);
        if (error)
            *error = opened;
        if (opened != kOk)
            return nullptr;
        const auto id = s->createPlayer(playerName, playerName + QStringLiteral("3"));
        if (!id) {
            if (error)
                *error = id.error();
            return nullptr;
        }
        return s;
    }

    void remove(SessionService* s)
    {
        for (auto it = m_services.begin(); it != m_services.end(); ++it)
            if (it->get() == s) {
                m_services.erase(it);
                return;
            }
    }

    // The port the next host asks for (0: the default port, or any when taken).
    quint16 hostPort = 0;

private:
    SessionOptions m_options;
    std::vector<std::unique_ptr<SessionService>> m_services;
};

// A port that was free a moment ago.
inline quint16 freePort()
{
    for (;;) {
        QTcpServer probe;
        probe.listen(QHostAddress::AnyIPv4, 0);
        if (probe.serverPort() != wire::kDefaultPort)
            return probe.serverPort();
    }
}

// Lets events run for `ms` milliseconds.
inline void settle(int ms)
{
    QTest::qWait(ms);
}

}  // namespace zandle::nettest
