#pragma once

// Small helpers shared by the session tests: services with short time-outs,
// hosting and joining in one call (waiting for the signals), and an inbox
// that keeps what a service handed out.

#include "platform/session/SessionService.h"
#include "tests/net/SessionSteps.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <optional>
#include <utility>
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

// Everything one service has handed out by its signals, kept in order for a
// test to look at when it likes.
struct Heard {
    enum class Kind { Message, Joined, Left, Lost };
    Kind kind = Kind::Message;
    PlayerId from = 0;
    PlayerId to = 0;
    Message message;
    PlayerInfo player;
    int currentPlayers = 0;

    bool isNotice() const { return kind != Kind::Message; }
};

class Inbox : public QObject {
public:
    explicit Inbox(SessionService& service) : QObject(&service)
    {
        setObjectName(QStringLiteral("testInbox"));
        connect(&service, &SessionService::messageReceived, this,
                [this](PlayerId from, PlayerId to, const Message& message) {
                    Heard h;
                    h.from = from;
                    h.to = to;
                    h.message = message;
                    m_heard.append(h);
                });
        connect(&service, &SessionService::playerJoined, this, [this](const PlayerInfo& p, int current) {
            note(Heard::Kind::Joined, p, current);
        });
        connect(&service, &SessionService::playerLeft, this, [this](const PlayerInfo& p, int current) {
            note(Heard::Kind::Left, p, current);
        });
        connect(&service, &SessionService::sessionLost, this, [this] { note(Heard::Kind::Lost, {}, 0); });
    }

    int pending() const { return int(m_heard.size()); }
    std::optional<Heard> take()
    {
        if (m_heard.isEmpty())
            return std::nullopt;
        return m_heard.takeFirst();
    }
    QList<Heard> drain() { return std::exchange(m_heard, {}); }

private:
    void note(Heard::Kind kind, const PlayerInfo& player, int current)
    {
        Heard h;
        h.kind = kind;
        h.player = player;
        h.currentPlayers = current;
        m_heard.append(h);
    }

    QList<Heard> m_heard;
};

// The inbox of `service`, made (and listening from now on) the first time.
inline Inbox& inbox(SessionService& service)
{
    if (auto* found = service.findChild<QObject*>(QStringLiteral("testInbox"), Qt::FindDirectChildrenOnly))
        return *static_cast<Inbox*>(found);
    return *new Inbox(service);
}

// Everything that has arrived at `s` so far, once it has been handed out; the
// inbox is empty afterwards.
inline QList<Heard> drain(SessionService& s)
{
    bool through = false;
    QObject guard;
    s.whenDelivered(&guard, [&through] { through = true; });
    if (!QTest::qWaitFor([&through] { return through; }, 5000))
        qWarning("drain: the service did not hand out what had arrived within 5 s");
    return inbox(s).drain();
}

// A join or leave notice: who, and by what name.
struct Notice {
    Heard::Kind kind = Heard::Kind::Message;
    PlayerId player = 0;
    QString name;
};
inline Notice readNotice(const Heard& h) { return Notice{h.kind, h.player.id, h.player.shortName}; }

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
        inbox(*m_services.back());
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
        if (openAndWait(*s, session, kOpenCreate) != kOk)
            return nullptr;
        if (!createPlayerAndWait(*s, playerName, playerName + QStringLiteral("7")))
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
        const HResult opened = openAndWait(*s, target, kOpenJoin);
        if (error)
            *error = opened;
        if (opened != kOk)
            return nullptr;
        const auto id = createPlayerAndWait(*s, playerName, playerName + QStringLiteral("3"));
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
