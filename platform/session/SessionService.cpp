#include "platform/session/SessionService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <deque>
#include <vector>

namespace zandle::platform::session {

using namespace wire;

namespace {

// A search drops answers beyond this many sessions (a flood of forged replies).
constexpr int kMaxFoundSessions = 256;
// A background search that nobody asked for results this long stops by itself.
constexpr int kAsyncSearchIdleMs = 10000;
// A socket closed politely gets this long to deliver its last bytes.
constexpr int kGracefulCloseMs = 5000;
// Read at most this much per step so that a flooding peer cannot grow our buffers.
constexpr qint64 kReadChunkBytes = 64 * 1024;

QHostAddress plainIPv4(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

Message joinNotice(const PlayerInfo& player, int currentPlayers)
{
    Message m;
    m.writeLong(kNoticePlayerJoined);
    m.writeLong(1);   // player type: a player, not a group
    m.writeLong(player.id);
    m.writeLong(currentPlayers);
    m.writeLong(0);   // parent id
    m.writeLong(0);   // flags
    m.writeLong(0);   // data size
    m.writeLong(0);   // reserved
    m.writeString(player.shortName);
    m.writeString(player.formalName);
    return m;
}

Message leaveNotice(const PlayerInfo& player, int currentPlayers)
{
    Message m;
    m.writeLong(kNoticePlayerLeft);
    m.writeLong(1);
    m.writeLong(player.id);
    m.writeLong(currentPlayers);
    m.writeLong(0);   // parent id
    m.writeLong(0);   // flags
    m.writeLong(0);   // data size
    m.writeLong(0);   // local data size
    m.writeLong(0);   // reserved
    m.writeString(player.shortName);
    m.writeString(player.formalName);
    return m;
}

// Lets the socket deliver what it still holds, then frees it, even after its
// owner is gone.
void closeGracefully(QTcpSocket* socket)
{
    if (!socket)
        return;
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->setParent(nullptr);
    socket->flush();
    socket->readAll();   // unread input would turn the close into a reset
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kGracefulCloseMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

void dropSocket(QTcpSocket* socket)
{
    if (!socket)
        return;
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->abort();
    socket->deleteLater();
}

enum class Role { Idle, Hosting, Joining, Member, Lost };

struct Peer {
    QTcpSocket* socket = nullptr;
    FrameBuffer in;
    enum class Stage { Hello, Proof, Member, Closing } stage = Stage::Hello;
    QByteArray nonce;
    PlayerId player = 0;
    qint64 since = 0;
    qint64 lastHeard = 0;
    qint64 lastPing = 0;
    bool dead = false;
};

struct Search {
    QUuid application;
    bool async = false;
    bool directed = false;
    QHostAddress target;
    quint16 port = 0;
    quint32 queryId = 0;
    QPointer<QUdpSocket> udp;
    QPointer<QTcpSocket> tcp;
    QPointer<QTimer> resend;
    FrameBuffer tcpIn;
    bool tcpAnswered = false;
    QList<SessionData> found;
    qint64 lastPoll = 0;
};

}  // namespace

struct SessionService::Impl {
    SessionService* q;
    SessionOptions opt;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    QElapsedTimer clock;
    QRandomGenerator rng{QRandomGenerator::system()->generate()};

    bool initialized = false;
    NetAddress address;
    Role role = Role::Idle;
    SessionData session;
    QList<PlayerInfo> roster;
    QHash<PlayerId, PlayerInfo> departed;
    std::deque<ReceivedMessage> inbox;
    QTimer tick;

    // Hosting.
    QTcpServer* server = nullptr;
    QUdpSocket* udpShared = nullptr;
    QUdpSocket* udpOwn = nullptr;
    std::vector<std::unique_ptr<Peer>> peers;

    // Member.
    QTcpSocket* link = nullptr;
    FrameBuffer linkIn;
    qint64 linkLastHeard = 0;
    qint64 linkLastPing = 0;
    enum class JoinStage { Hello, Proof, Done } joinStage = JoinStage::Hello;
    bool joinFinished = false;
    HResult joinOutcome = kOk;
    QString joinPassword;
    SessionData joinTarget;
    bool createWaiting = false;
    HResult createOutcome = kOk;

    // Searching.
    std::unique_ptr<Search> search;
    QHash<QString, QHostAddress> resolved;

    explicit Impl(SessionService* owner, SessionOptions options) : q(owner), opt(std::move(options))
    {
        clock.start();
        tick.setParent(q);
        const int shortest = std::min({opt.heartbeatIntervalMs, opt.handshakeTimeoutMs, opt.peerTimeoutMs});
        tick.setInterval(std::clamp(shortest / 4, 10, 500));
        QObject::connect(&tick, &QTimer::timeout, q, [this] { onTick(); });
    }

    qint64 now() const { return clock.elapsed(); }

    // ---- Waiting ------------------------------------------------------------
    enum class Pump { Done, TimedOut, Destroyed };

    // Lets events run until `done` answers true or `timeoutMs` pass. Returns
    // Destroyed when the service object was deleted meanwhile: the caller must
    // then return without touching it.
    Pump pumpUntil(const std::function<bool()>& done, int timeoutMs)
    {
        const std::weak_ptr<bool> token = alive;
        QDeadlineTimer deadline(std::max(timeoutMs, 0));
        for (;;) {
            if (done())
                return Pump::Done;
            if (deadline.hasExpired())
                return Pump::TimedOut;
            {
                QTimer wake;
                wake.setSingleShot(true);
                wake.start(int(std::clamp<qint64>(deadline.remainingTime(), 1, 20)));
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            }
            if (token.expired())
                return Pump::Destroyed;
        }
    }

    // ---- Shared helpers -----------------------------------------------------
    PlayerId newPlayerId()
    {
        for (;;) {
            const PlayerId id = qint32(rng.generate());
            if (id == 0 || id == 1 || id == -1 || departed.contains(id))
                continue;
            if (std::none_of(roster.cbegin(), roster.cend(), [id](const PlayerInfo& p) { return p.id == id; }))
                return id;
        }
    }

    int rosterIndex(PlayerId id) const
    {
        for (int i = 0; i < roster.size(); ++i)
            if (roster.at(i).id == id)
                return i;
        return -1;
    }

    void enqueue(PlayerId from, PlayerId to, Message message)
    {
        inbox.push_back(ReceivedMessage{from, to, std::move(message)});
    }

    void resetSession()
    {
        roster.clear();
        departed.clear();
        inbox.clear();
        session = SessionData{};
        q->m_localPlayer = 0;
        createWaiting = false;
        tick.stop();
    }

    // ---- Hosting ------------------------------------------------------------
    SessionData advertised() const
    {
        SessionData s = session;
        s.password.clear();
        s.currentPlayers = int(roster.size());
        s.hostPort = server ? server->serverPort() : 0;
        return s;
    }

    int occupiedSlots() const
    {
        // The host always holds one place; every admitted connection holds one.
        int n = 1;
        for (const auto& p : peers)
            if (!p->dead && p->stage == Peer::Stage::Member)
                ++n;
        return n;
    }

    int pendingPeers() const
    {
        return int(std::count_if(peers.cbegin(), peers.cend(), [](const auto& p) {
            return !p->dead && p->stage != Peer::Stage::Member;
        }));
    }

    QUdpSocket* bindDiscovery(quint16 port)
    {
        auto* udp = new QUdpSocket(q);
        if (!udp->bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
            delete udp;
            return nullptr;
        }
        QObject::connect(udp, &QUdpSocket::readyRead, q, [this, udp] { onDiscoveryQuery(udp); });
        return udp;
    }

    HResult host(SessionData& requested)
    {
        if (requested.maxPlayers < 1 || requested.maxPlayers > kMaxPlayers)
            return kErrInvalidParams;
        server = new QTcpServer(q);
        const quint16 preferred = q->m_hostPort ? q->m_hostPort : kDefaultPort;
        if (!server->listen(QHostAddress::AnyIPv4, preferred) && !server->listen(QHostAddress::AnyIPv4, 0)) {
            delete server;
            server = nullptr;
            return kErrFail;
        }
        QObject::connect(server, &QTcpServer::newConnection, q, [this] { onNewConnection(); });
        udpShared = bindDiscovery(opt.discoveryPort);
        if (server->serverPort() != opt.discoveryPort)
            udpOwn = bindDiscovery(server->serverPort());

        session = requested;
        session.guidInstance = QUuid::createUuid();
        session.sessionName = cleanName(requested.sessionName);
        session.password = requested.password.left(kMaxPasswordChars);
        if (session.password.isEmpty())
            session.flags &= ~kSessionPasswordRequired;
        else
            session.flags |= kSessionPasswordRequired;
        session.currentPlayers = 0;
        session.hostAddress = QHostAddress(QHostAddress::LocalHost);
        session.hostPort = server->serverPort();

        requested.guidInstance = session.guidInstance;
        requested.flags = session.flags;
        requested.hostPort = session.hostPort;
        requested.hostAddress = session.hostAddress;
        requested.currentPlayers = 0;
        role = Role::Hosting;
        tick.start();
        return kOk;
    }

    void stopHosting()
    {
        for (auto& p : peers) {
            if (p->dead)
                continue;
            p->dead = true;
            if (p->stage == Peer::Stage::Member)
                p->socket->write(frame(FrameType::Bye));
            closeGracefully(p->socket);
            p->socket = nullptr;
        }
        peers.clear();
        delete server;
        server = nullptr;
        delete udpShared;
        udpShared = nullptr;
        delete udpOwn;
        udpOwn = nullptr;
    }

    void onDiscoveryQuery(QUdpSocket* udp)
    {
        while (udp->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = udp->receiveDatagram(kQueryDatagramBytes + 1);
            if (role != Role::Hosting || !datagram.isValid())
                continue;
            const auto query = parseQuery(datagram.data());
            if (!query)
                continue;
            if (!query->application.isNull() && query->application != session.guidApplication)
                continue;
            udp->writeDatagram(replyDatagram(query->queryId, advertised()), datagram.senderAddress(),
                               quint16(datagram.senderPort()));
        }
    }

    void onNewConnection()
    {
        while (server && server->hasPendingConnections()) {
            QTcpSocket* socket = server->nextPendingConnection();
            if (pendingPeers() >= kMaxPendingConnections || role != Role::Hosting) {
                dropSocket(socket);
                continue;
            }
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            auto peer = std::make_unique<Peer>();
            peer->socket = socket;
            peer->since = peer->lastHeard = peer->lastPing = now();
            Peer* raw = peer.get();
            peers.push_back(std::move(peer));
            QObject::connect(socket, &QTcpSocket::readyRead, q, [this, raw] { onPeerReadable(raw); });
            QObject::connect(socket, &QTcpSocket::disconnected, q, [this, raw] { dropPeer(raw); });
            QObject::connect(socket, &QTcpSocket::errorOccurred, q, [this, raw] { dropPeer(raw); });
        }
    }

    void writeToPeer(Peer* peer, const QByteArray& bytes)
    {
        if (peer->dead || !peer->socket)
            return;
        peer->socket->write(bytes);
        if (peer->socket->bytesToWrite() > kMaxUnsentBytesPerPeer) {
            // It stopped reading; holding ever more for it would hurt everybody else.
            QTimer::singleShot(0, q, [this, peer] {
                if (std::any_of(peers.cbegin(), peers.cend(), [peer](const auto& p) { return p.get() == peer; }))
                    dropPeer(peer);
            });
        }
    }

    // Ends a connection. A connection that held a player is announced as left.
    void dropPeer(Peer* peer)
    {
        if (peer->dead)
            return;
        peer->dead = true;
        dropSocket(peer->socket);
        peer->socket = nullptr;
        if (peer->player != 0)
            removePlayer(peer->player);
    }

    void removePlayer(PlayerId id)
    {
        const int index = rosterIndex(id);
        if (index < 0)
            return;
        const PlayerInfo gone = roster.takeAt(index);
        departed.insert(gone.id, gone);
        Writer w;
        w.i32(gone.id).i32(int(roster.size()));
        const QByteArray left = frame(FrameType::PlayerLeft, w.bytes());
        for (const auto& p : peers)
            if (!p->dead && p->stage == Peer::Stage::Member)
                writeToPeer(p.get(), left);
        enqueue(kSystemSender, q->m_localPlayer, leaveNotice(gone, int(roster.size())));
    }

    void addPlayer(const PlayerInfo& player, Peer* creator)
    {
        roster.append(player);
        Writer w;
        w.i32(player.id).str(player.shortName).str(player.formalName).i32(int(roster.size()));
        const QByteArray joined = frame(FrameType::PlayerJoined, w.bytes());
        for (const auto& p : peers)
            if (!p->dead && p->stage == Peer::Stage::Member && p.get() != creator)
                writeToPeer(p.get(), joined);
        if (creator)
            enqueue(kSystemSender, q->m_localPlayer, joinNotice(player, int(roster.size())));
    }

    void refusePeer(Peer* peer, HResult code)
    {
        Writer w;
        w.i32(code);
        peer->socket->write(frame(FrameType::Refused, w.bytes()));
        peer->stage = Peer::Stage::Closing;
        peer->socket->flush();
        peer->socket->disconnectFromHost();
    }

    void onPeerReadable(Peer* peer)
    {
        while (!peer->dead && peer->socket && peer->socket->bytesAvailable() > 0) {
            peer->in.append(peer->socket->read(kReadChunkBytes));
            quint8 type = 0;
            QByteArray payload;
            for (;;) {
                const FrameBuffer::Next next = peer->in.next(type, payload);
                if (next == FrameBuffer::Next::NeedMore)
                    break;
                if (next == FrameBuffer::Next::Bad || !handlePeerFrame(peer, type, payload)) {
                    dropPeer(peer);
                    return;
                }
                if (peer->dead)
                    return;
            }
        }
    }

    // False: the peer broke the protocol and is dropped.
    bool handlePeerFrame(Peer* peer, quint8 type, const QByteArray& payload)
    {
        Reader r(payload);
        switch (peer->stage) {
        case Peer::Stage::Hello: {
            if (FrameType(type) != FrameType::Hello)
                return false;
            if (r.raw(4) != QByteArray(kStreamMagic, 4) || r.u16() != kProtocolVersion)
                return false;
            const quint8 purpose = r.u8();
            const QUuid application = r.guid();
            const QUuid instance = r.guid();
            if (!r.finished())
                return false;
            if (purpose == quint8(HelloPurpose::Describe)) {
                if (!application.isNull() && application != session.guidApplication) {
                    refusePeer(peer, kErrNoSessions);
                    return true;
                }
                Writer w;
                writeSession(w, advertised());
                peer->socket->write(frame(FrameType::Description, w.bytes()));
                peer->stage = Peer::Stage::Closing;
                peer->socket->flush();
                peer->socket->disconnectFromHost();
                return true;
            }
            if (purpose != quint8(HelloPurpose::Join))
                return false;
            if (application != session.guidApplication || instance != session.guidInstance) {
                refusePeer(peer, kErrNoSessions);
                return true;
            }
            if (session.joinDisabled()) {
                refusePeer(peer, kErrJoinDisabled);
                return true;
            }
            if (occupiedSlots() >= session.maxPlayers) {
                refusePeer(peer, kErrSessionFull);
                return true;
            }
            peer->nonce.resize(kNonceBytes);
            QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(peer->nonce.data()),
                                                  kNonceBytes / 4);
            Writer w;
            w.raw(peer->nonce).i32(advertised().flags);
            peer->socket->write(frame(FrameType::Challenge, w.bytes()));
            peer->stage = Peer::Stage::Proof;
            return true;
        }
        case Peer::Stage::Proof: {
            if (FrameType(type) != FrameType::Proof)
                return false;
            const QByteArray proof = r.raw(kProofBytes);
            if (!r.finished())
                return false;
            if (!session.password.isEmpty()) {
                const QByteArray expected = joinProof(session.password, peer->nonce, session.guidInstance);
                // Compare without an early exit.
                quint8 diff = 0;
                for (int i = 0; i < kProofBytes; ++i)
                    diff |= quint8(expected.at(i) ^ proof.at(i));
                if (diff != 0) {
                    refusePeer(peer, kErrInvalidPassword);
                    return true;
                }
            }
            if (occupiedSlots() >= session.maxPlayers) {
                refusePeer(peer, kErrSessionFull);
                return true;
            }
            peer->stage = Peer::Stage::Member;
            peer->lastHeard = now();
            Writer w;
            writeSession(w, advertised());
            w.u16(quint16(roster.size()));
            for (const PlayerInfo& p : roster)
                w.i32(p.id).str(p.shortName).str(p.formalName);
            writeToPeer(peer, frame(FrameType::Welcome, w.bytes()));
            return true;
        }
        case Peer::Stage::Closing:
            // It was told no (or got its answer); whatever it says now is ignored.
            return true;
        case Peer::Stage::Member:
            break;
        }

        peer->lastHeard = now();
        switch (FrameType(type)) {
        case FrameType::Ping:
            return payload.isEmpty();
        case FrameType::Bye:
            dropPeer(peer);
            return true;
        case FrameType::CreatePlayer: {
            const QString shortName = cleanName(r.str());
            const QString formalName = cleanName(r.str());
            if (!r.finished() || peer->player != 0)
                return false;
            if (int(roster.size()) >= session.maxPlayers) {
                Writer w;
                w.i32(kErrSessionFull);
                writeToPeer(peer, frame(FrameType::Refused, w.bytes()));
                return true;
            }
            const PlayerInfo player{newPlayerId(), shortName, formalName};
            peer->player = player.id;
            Writer w;
            w.i32(player.id).str(player.shortName).str(player.formalName);
            writeToPeer(peer, frame(FrameType::PlayerCreated, w.bytes()));
            addPlayer(player, peer);
            return true;
        }
        case FrameType::Data: {
            const PlayerId to = r.i32();
            const QByteArray body = r.rest();
            if (!r.ok() || peer->player == 0)
                return false;
            route(peer->player, to, body);
            return true;
        }
        default:
            return false;
        }
    }

    // Delivers a message from `from` (stamped here, never taken from the sender).
    void route(PlayerId from, PlayerId to, const QByteArray& body)
    {
        Writer w;
        w.i32(from).i32(to).raw(body);
        const QByteArray relayed = frame(FrameType::Relayed, w.bytes());
        if (to == kAllPlayers) {
            for (const auto& p : peers)
                if (!p->dead && p->player != 0 && p->player != from)
                    writeToPeer(p.get(), relayed);
            if (q->m_localPlayer != 0 && q->m_localPlayer != from)
                enqueue(from, q->m_localPlayer, Message(body));
            return;
        }
        if (to == q->m_localPlayer && to != 0) {
            enqueue(from, to, Message(body));
            return;
        }
        for (const auto& p : peers)
            if (!p->dead && p->player == to) {
                writeToPeer(p.get(), relayed);
                return;
            }
        // Unknown receiver (it may have just left): nothing to deliver.
    }

    void hostTick()
    {
        const qint64 t = now();
        for (const auto& p : peers) {
            if (p->dead)
                continue;
            if (p->stage != Peer::Stage::Member) {
                if (t - p->since > opt.handshakeTimeoutMs)
                    dropPeer(p.get());
                continue;
            }
            if (t - p->lastHeard > opt.peerTimeoutMs) {
                dropPeer(p.get());
                continue;
            }
            if (t - p->lastPing >= opt.heartbeatIntervalMs) {
                p->lastPing = t;
                writeToPeer(p.get(), frame(FrameType::Ping));
            }
        }
        peers.erase(std::remove_if(peers.begin(), peers.end(), [](const auto& p) { return p->dead; }),
                    peers.end());
    }

    // ---- Member -------------------------------------------------------------
    void writeLink(const QByteArray& bytes)
    {
        if (link && link->state() == QAbstractSocket::ConnectedState)
            link->write(bytes);
    }

    HResult join(SessionData& target)
    {
        if (target.hostAddress.isNull() || target.hostPort == 0)
            return kErrInvalidParams;
        role = Role::Joining;
        joinStage = JoinStage::Hello;
        joinFinished = false;
        joinOutcome = kErrNoSessions;
        joinPassword = target.password.left(kMaxPasswordChars);
        joinTarget = target;
        linkIn = FrameBuffer{};
        link = new QTcpSocket(q);
        QObject::connect(link, &QTcpSocket::connected, q, [this] {
            link->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            writeLink(frame(FrameType::Hello,
                            helloPayload(HelloPurpose::Join, joinTarget.guidApplication, joinTarget.guidInstance)));
        });
        QObject::connect(link, &QTcpSocket::readyRead, q, [this] { onLinkReadable(); });
        QObject::connect(link, &QTcpSocket::disconnected, q, [this] { onLinkLost(); });
        QObject::connect(link, &QTcpSocket::errorOccurred, q, [this] { onLinkLost(); });
        link->connectToHost(target.hostAddress, target.hostPort);

        const Pump pumped = pumpUntil([this] { return joinFinished; }, opt.connectTimeoutMs);
        if (pumped == Pump::Destroyed)
            return kErrFail;
        if (!joinFinished || joinOutcome != kOk) {
            const HResult outcome = joinFinished ? joinOutcome : kErrNoSessions;
            dropSocket(link);
            link = nullptr;
            role = Role::Idle;
            resetSession();
            return outcome;
        }
        target.currentPlayers = session.currentPlayers;
        target.maxPlayers = session.maxPlayers;
        target.flags = session.flags;
        target.sessionName = session.sessionName;
        return kOk;
    }

    void finishJoin(HResult outcome)
    {
        if (joinFinished)
            return;
        joinFinished = true;
        joinOutcome = outcome;
    }

    void onLinkReadable()
    {
        while (link && link->bytesAvailable() > 0) {
            linkIn.append(link->read(kReadChunkBytes));
            quint8 type = 0;
            QByteArray payload;
            for (;;) {
                const FrameBuffer::Next next = linkIn.next(type, payload);
                if (next == FrameBuffer::Next::NeedMore)
                    break;
                if (next == FrameBuffer::Next::Bad || !handleLinkFrame(type, payload)) {
                    onLinkLost();
                    return;
                }
                if (!link)
                    return;
            }
        }
    }

    bool handleLinkFrame(quint8 type, const QByteArray& payload)
    {
        Reader r(payload);
        linkLastHeard = now();
        if (role == Role::Joining) {
            switch (FrameType(type)) {
            case FrameType::Challenge: {
                if (joinStage != JoinStage::Hello)
                    return false;
                const QByteArray nonce = r.raw(kNonceBytes);
                r.i32();
                if (!r.finished())
                    return false;
                writeLink(frame(FrameType::Proof, joinProof(joinPassword, nonce, joinTarget.guidInstance)));
                joinStage = JoinStage::Proof;
                return true;
            }
            case FrameType::Refused: {
                const HResult code = r.i32();
                if (!r.finished())
                    return false;
                const bool known = code == kErrInvalidPassword || code == kErrNoSessions
                                   || code == kErrSessionFull || code == kErrJoinDisabled;
                finishJoin(known ? code : kErrFail);
                dropSocket(link);
                link = nullptr;
                return true;
            }
            case FrameType::Welcome: {
                if (joinStage != JoinStage::Proof)
                    return false;
                SessionData s = readSession(r);
                s.sessionName = cleanName(s.sessionName);
                const int count = r.u16();
                QList<PlayerInfo> players;
                for (int i = 0; i < count && r.ok(); ++i) {
                    PlayerInfo p;
                    p.id = r.i32();
                    p.shortName = cleanName(r.str());
                    p.formalName = cleanName(r.str());
                    players.append(p);
                }
                if (!r.finished() || count > kMaxPlayers)
                    return false;
                s.hostAddress = joinTarget.hostAddress;
                s.hostPort = joinTarget.hostPort;
                s.password = joinPassword;
                session = s;
                roster = players;
                role = Role::Member;
                joinStage = JoinStage::Done;
                linkLastPing = now();
                tick.start();
                finishJoin(kOk);
                return true;
            }
            default:
                return false;
            }
        }
        if (role != Role::Member)
            return true;

        switch (FrameType(type)) {
        case FrameType::Ping:
            return payload.isEmpty();
        case FrameType::Bye:
            onLinkLost();
            return true;
        case FrameType::Relayed: {
            const PlayerId from = r.i32();
            const PlayerId to = r.i32();
            const QByteArray body = r.rest();
            if (!r.ok() || from == kSystemSender)
                return false;
            enqueue(from, to == kAllPlayers ? q->m_localPlayer : to, Message(body));
            return true;
        }
        case FrameType::PlayerCreated: {
            PlayerInfo p;
            p.id = r.i32();
            p.shortName = r.str();
            p.formalName = r.str();
            if (!r.finished() || !createWaiting || p.id == 0)
                return false;
            q->m_localPlayer = p.id;
            roster.append(p);
            createWaiting = false;
            createOutcome = kOk;
            return true;
        }
        case FrameType::Refused: {
            const HResult code = r.i32();
            if (!r.finished() || !createWaiting)
                return false;
            createWaiting = false;
            createOutcome = code == kErrSessionFull ? code : kErrFail;
            return true;
        }
        case FrameType::PlayerJoined: {
            PlayerInfo p;
            p.id = r.i32();
            p.shortName = cleanName(r.str());
            p.formalName = cleanName(r.str());
            const int current = r.i32();
            if (!r.finished() || p.id == 0 || rosterIndex(p.id) >= 0)
                return false;
            roster.append(p);
            enqueue(kSystemSender, q->m_localPlayer, joinNotice(p, current));
            return true;
        }
        case FrameType::PlayerLeft: {
            const PlayerId id = r.i32();
            const int current = r.i32();
            if (!r.finished())
                return false;
            const int index = rosterIndex(id);
            if (index < 0 || id == q->m_localPlayer)
                return true;
            const PlayerInfo gone = roster.takeAt(index);
            departed.insert(gone.id, gone);
            enqueue(kSystemSender, q->m_localPlayer, leaveNotice(gone, current));
            return true;
        }
        default:
            return false;
        }
    }

    // The host is gone (or broke the protocol): everybody else has left for us.
    void onLinkLost()
    {
        if (role == Role::Joining) {
            finishJoin(kErrNoSessions);
            dropSocket(link);
            link = nullptr;
            return;
        }
        if (role != Role::Member)
            return;
        role = Role::Lost;
        dropSocket(link);
        link = nullptr;
        createWaiting = false;
        createOutcome = kErrConnectionLost;
        QList<PlayerInfo> remaining;
        for (const PlayerInfo& p : std::as_const(roster)) {
            if (p.id == q->m_localPlayer) {
                remaining.append(p);
                continue;
            }
            departed.insert(p.id, p);
        }
        int current = int(roster.size());
        for (const PlayerInfo& p : std::as_const(roster)) {
            if (p.id == q->m_localPlayer)
                continue;
            enqueue(kSystemSender, q->m_localPlayer, leaveNotice(p, --current));
        }
        roster = remaining;
        tick.stop();
    }

    void memberTick()
    {
        const qint64 t = now();
        if (t - linkLastHeard > opt.peerTimeoutMs) {
            onLinkLost();
            return;
        }
        if (t - linkLastPing >= opt.heartbeatIntervalMs) {
            linkLastPing = t;
            writeLink(frame(FrameType::Ping));
        }
    }

    void onTick()
    {
        if (role == Role::Hosting)
            hostTick();
        else if (role == Role::Member)
            memberTick();
    }

    // ---- Searching ----------------------------------------------------------
    struct Target {
        bool directed = false;
        QHostAddress address;
        quint16 port = 0;
    };

    HResult resolveTarget(Target& target)
    {
        if (address.isNone())
            return kOk;
        if (address.port < 0 || address.port > 65535)
            return kErrInvalidParams;
        target.directed = true;
        target.port = address.port ? quint16(address.port) : opt.discoveryPort;
        const QString host = address.host.trimmed();
        QHostAddress literal;
        switch (classifyHostText(host, &literal)) {
        case HostTextKind::Malformed:
            return kErrInvalidParams;
        case HostTextKind::ReservedInvalid:
            return kErrUnexpected;
        case HostTextKind::Literal:
            target.address = literal;
            return kOk;
        case HostTextKind::Name:
            break;
        }
        const QString key = host.toLower();
        if (resolved.contains(key)) {
            target.address = resolved.value(key);
            return kOk;
        }
        bool answered = false;
        QHostAddress found;
        auto context = std::make_unique<QObject>();
        const int lookupId = QHostInfo::lookupHost(host, context.get(), [&](const QHostInfo& info) {
            answered = true;
            const QList<QHostAddress> addresses = info.addresses();
            for (const QHostAddress& a : addresses)
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    found = a;
                    return;
                }
            if (!addresses.isEmpty())
                found = addresses.first();
        });
        const Pump pumped = pumpUntil([&] { return answered; }, opt.resolveTimeoutMs);
        if (pumped == Pump::Destroyed)
            return kErrFail;
        if (!answered)
            QHostInfo::abortHostLookup(lookupId);
        if (found.isNull())
            return kErrUnexpected;
        resolved.insert(key, found);
        target.address = found;
        return kOk;
    }

    QList<QHostAddress> broadcastTargets() const
    {
        if (!opt.broadcastAddresses.isEmpty())
            return opt.broadcastAddresses;
        QList<QHostAddress> out;
        const auto interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& nic : interfaces) {
            const auto flags = nic.flags();
            if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning))
                continue;
            for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
                if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                    continue;
                QHostAddress broadcast = entry.broadcast();
                if (broadcast.isNull() && flags.testFlag(QNetworkInterface::IsLoopBack))
                    broadcast = QHostAddress(QStringLiteral("127.255.255.255"));
                if (!broadcast.isNull() && !out.contains(broadcast))
                    out.append(broadcast);
            }
        }
        return out;
    }

    void stopSearch()
    {
        if (!search)
            return;
        if (search->udp) {
            QObject::disconnect(search->udp, nullptr, q, nullptr);
            search->udp->deleteLater();
        }
        if (search->tcp)
            dropSocket(search->tcp);
        if (search->resend) {
            search->resend->stop();
            search->resend->deleteLater();
        }
        search.reset();
    }

    void sendQueries(Search* s)
    {
        if (!s->udp)
            return;
        const QByteArray query = queryDatagram(s->queryId, s->application);
        if (s->directed) {
            s->udp->writeDatagram(query, s->target, s->port);
            return;
        }
        for (const QHostAddress& broadcast : broadcastTargets())
            s->udp->writeDatagram(query, broadcast, opt.discoveryPort);
    }

    void addFound(Search* s, SessionData found)
    {
        if (found.guidInstance.isNull() || found.hostPort == 0)
            return;
        found.sessionName = cleanName(found.sessionName);
        for (SessionData& known : s->found) {
            if (known.guidInstance == found.guidInstance) {
                // Keep the first address it answered from, take the fresher counts.
                known.currentPlayers = found.currentPlayers;
                known.maxPlayers = found.maxPlayers;
                known.flags = found.flags;
                known.sessionName = found.sessionName;
                return;
            }
        }
        if (s->found.size() < kMaxFoundSessions)
            s->found.append(std::move(found));
    }

    void onSearchDatagrams(Search* s)
    {
        while (s->udp && s->udp->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = s->udp->receiveDatagram(kQueryDatagramBytes + 1);
            const auto reply = parseReply(datagram.data());
            if (!reply || reply->queryId != s->queryId)
                continue;
            SessionData found = reply->session;
            found.hostAddress = plainIPv4(datagram.senderAddress());
            addFound(s, std::move(found));
        }
    }

    void onSearchTcpReadable(Search* s)
    {
        if (!s->tcp)
            return;
        s->tcpIn.append(s->tcp->read(kReadChunkBytes));
        quint8 type = 0;
        QByteArray payload;
        const FrameBuffer::Next next = s->tcpIn.next(type, payload);
        if (next == FrameBuffer::Next::NeedMore)
            return;
        if (next == FrameBuffer::Next::Frame && FrameType(type) == FrameType::Description) {
            Reader r(payload);
            SessionData found = readSession(r);
            if (r.finished()) {
                found.hostAddress = plainIPv4(s->target);
                // Answers over TCP come first: they name the host at this very port.
                Search probe;
                addFound(&probe, found);
                if (!probe.found.isEmpty()) {
                    s->found.erase(std::remove_if(s->found.begin(), s->found.end(),
                                                  [&](const SessionData& d) {
                                                      return d.guidInstance == found.guidInstance;
                                                  }),
                                   s->found.end());
                    s->found.prepend(probe.found.first());
                }
            }
        }
        s->tcpAnswered = true;
        dropSocket(s->tcp);
        s->tcp = nullptr;
    }

    void askOverTcp(Search* s)
    {
        auto* tcp = new QTcpSocket(q);
        s->tcp = tcp;
        s->tcpIn = FrameBuffer{};
        QObject::connect(tcp, &QTcpSocket::connected, q, [s, tcp] {
            tcp->write(frame(FrameType::Hello, helloPayload(HelloPurpose::Describe, s->application, QUuid())));
        });
        QObject::connect(tcp, &QTcpSocket::readyRead, q, [this, s] { onSearchTcpReadable(s); });
        QObject::connect(tcp, &QTcpSocket::errorOccurred, q, [s, tcp] {
            s->tcpAnswered = true;
            dropSocket(tcp);
        });
        QTimer::singleShot(opt.connectTimeoutMs, tcp, [this, s, tcp] {
            if (search.get() == s)
                s->tcpAnswered = true;
            dropSocket(tcp);
        });
        tcp->connectToHost(s->target, s->port);
    }

    void startSearch(const Target& target, const QUuid& application, bool async)
    {
        stopSearch();
        search = std::make_unique<Search>();
        Search* s = search.get();
        s->application = application;
        s->async = async;
        s->directed = target.directed;
        s->target = target.address;
        s->port = target.port;
        s->queryId = rng.generate() | 1u;
        s->lastPoll = now();
        s->udp = new QUdpSocket(q);
        s->udp->bind(QHostAddress::AnyIPv4, 0);
        QObject::connect(s->udp, &QUdpSocket::readyRead, q, [this, s] { onSearchDatagrams(s); });
        if (s->directed)
            askOverTcp(s);
        sendQueries(s);
        if (async) {
            s->resend = new QTimer(q);
            QObject::connect(s->resend, &QTimer::timeout, q, [this, s] {
                if (now() - s->lastPoll > kAsyncSearchIdleMs) {
                    stopSearch();
                    return;
                }
                sendQueries(s);
            });
            s->resend->start(std::max(opt.enumResendMs, 10));
        }
    }

    static bool wanted(const SessionData& s, const SessionData& filter, qint32 flags)
    {
        if (!filter.guidApplication.isNull() && s.guidApplication != filter.guidApplication)
            return false;
        if (s.requiresPassword() && !(flags & kEnumPasswordRequired))
            return false;
        if (!(flags & kEnumAll) && (s.joinDisabled() || s.isFull()))
            return false;
        return true;
    }

    static SessionList pick(const QList<SessionData>& found, const SessionData& filter, qint32 flags)
    {
        QList<SessionData> out;
        for (const SessionData& s : found)
            if (wanted(s, filter, flags))
                out.append(s);
        return SessionList(out);
    }
};

SessionService::SessionService(SessionOptions options, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(this, std::move(options)))
{
}

SessionService::~SessionService()
{
    close();
    d->stopSearch();
    d->alive.reset();
}

HResult SessionService::initializeConnection(const NetAddress& address)
{
    if (d->role == Role::Hosting || d->role == Role::Member || d->role == Role::Joining)
        return kErrFail;
    if (d->role == Role::Lost)
        close();
    d->stopSearch();
    d->address = address;
    d->initialized = true;
    return kOk;
}

Result<SessionList> SessionService::enumSessions(const SessionData& filter, int timeoutMs, qint32 flags)
{
    if (flags & kEnumStopAsync) {
        d->stopSearch();
        return SessionList{};
    }
    if (!d->initialized || d->role != Role::Idle)
        return fail(kErrFail);

    const std::weak_ptr<bool> token = d->alive;
    Impl::Target target;
    const HResult resolvedOk = d->resolveTarget(target);
    if (token.expired())
        return fail(kErrFail);
    if (resolvedOk != kOk)
        return fail(resolvedOk);

    if (flags & kEnumAsync) {
        Search* s = d->search.get();
        const bool same = s && s->async && s->application == filter.guidApplication
                          && s->directed == target.directed && s->target == target.address
                          && s->port == target.port;
        if (!same)
            d->startSearch(target, filter.guidApplication, true);
        d->search->lastPoll = d->now();
        QCoreApplication::processEvents();
        if (token.expired() || !d->search)
            return fail(kErrFail);
        return Impl::pick(d->search->found, filter, flags);
    }

    d->startSearch(target, filter.guidApplication, false);
    Search* s = d->search.get();
    const int wait = timeoutMs > 0 ? timeoutMs : d->opt.enumWaitMs;
    const auto pumped = d->pumpUntil(
        [this, s] { return d->search.get() != s || (s->directed && s->tcpAnswered && !s->found.isEmpty()); },
        wait);
    if (pumped == Impl::Pump::Destroyed)
        return fail(kErrFail);
    if (d->search.get() != s)
        return fail(kErrFail);
    const SessionList out = Impl::pick(s->found, filter, flags);
    d->stopSearch();
    return out;
}

HResult SessionService::open(SessionData& session, qint32 flags)
{
    if (!d->initialized || d->role != Role::Idle)
        return kErrFail;
    d->stopSearch();
    d->resetSession();
    if (flags == kOpenCreate) {
        if (session.guidApplication.isNull())
            return kErrInvalidParams;
        return d->host(session);
    }
    if (flags == kOpenJoin)
        return d->join(session);
    return kErrInvalidParams;
}

Result<PlayerId> SessionService::createPlayer(const QString& friendlyName, const QString& formalName)
{
    if (d->role == Role::Lost)
        return fail(kErrConnectionLost);
    if ((d->role != Role::Hosting && d->role != Role::Member) || m_localPlayer != 0 || d->createWaiting)
        return fail(kErrFail);
    const QString shortName = cleanName(friendlyName);
    const QString formal = cleanName(formalName);
    if (d->role == Role::Hosting) {
        if (d->roster.size() >= d->session.maxPlayers)
            return fail(kErrSessionFull);
        const PlayerInfo player{d->newPlayerId(), shortName, formal};
        m_localPlayer = player.id;
        d->addPlayer(player, nullptr);
        return player.id;
    }

    Writer w;
    w.str(shortName).str(formal);
    d->createWaiting = true;
    d->createOutcome = kErrFail;
    d->writeLink(frame(FrameType::CreatePlayer, w.bytes()));
    const auto pumped = d->pumpUntil([this] { return !d->createWaiting; }, d->opt.connectTimeoutMs);
    if (pumped == Impl::Pump::Destroyed)
        return fail(kErrFail);
    if (d->createWaiting) {
        // No answer in time: the host is unusable for us.
        d->onLinkLost();
        return fail(kErrConnectionLost);
    }
    if (d->createOutcome != kOk)
        return fail(d->createOutcome);
    return m_localPlayer;
}

Result<PlayerList> SessionService::enumPlayers() const
{
    if (d->role != Role::Hosting && d->role != Role::Member && d->role != Role::Lost)
        return fail(kErrFail);
    return PlayerList(d->roster);
}

Result<QString> SessionService::playerFriendlyName(PlayerId id) const
{
    const int index = d->rosterIndex(id);
    if (index >= 0)
        return d->roster.at(index).shortName;
    if (d->departed.contains(id))
        return d->departed.value(id).shortName;
    return fail(kErrInvalidPlayer);
}

HResult SessionService::send(PlayerId from, PlayerId to, const Message& message, qint32 flags)
{
    Q_UNUSED(flags);   // every send is guaranteed and ordered
    if (d->role == Role::Lost)
        return kErrConnectionLost;
    if (d->role != Role::Hosting && d->role != Role::Member)
        return kErrFail;
    if (from == 0 || from != m_localPlayer)
        return kErrInvalidPlayer;
    if (message.size() > kMaxMessageBytes)
        return kErrInvalidParams;
    if (to != kAllPlayers && d->rosterIndex(to) < 0)
        return kErrInvalidPlayer;
    if (d->role == Role::Hosting) {
        d->route(from, to, message.bytes());
        return kOk;
    }
    Writer w;
    w.i32(to).raw(message.bytes());
    d->writeLink(frame(FrameType::Data, w.bytes()));
    return kOk;
}

std::optional<ReceivedMessage> SessionService::receive(qint32 flags)
{
    Q_UNUSED(flags);
    if (d->inbox.empty())
        return std::nullopt;
    ReceivedMessage next = std::move(d->inbox.front());
    d->inbox.pop_front();
    return next;
}

HResult SessionService::close()
{
    switch (d->role) {
    case Role::Hosting:
        d->stopHosting();
        break;
    case Role::Member:
        if (d->link) {
            d->writeLink(frame(FrameType::Bye));
            closeGracefully(d->link);
            d->link = nullptr;
        }
        break;
    case Role::Joining:
        d->finishJoin(kErrFail);
        dropSocket(d->link);
        d->link = nullptr;
        break;
    case Role::Lost:
    case Role::Idle:
        break;
    }
    d->role = Role::Idle;
    d->resetSession();
    return kOk;
}

bool SessionService::isOpen() const { return d->role == Role::Hosting || d->role == Role::Member; }
bool SessionService::isHost() const { return d->role == Role::Hosting; }
bool SessionService::connectionLost() const { return d->role == Role::Lost; }

SessionData SessionService::currentSession() const
{
    if (d->role == Role::Hosting)
        return d->advertised();
    SessionData s = d->session;
    s.currentPlayers = int(d->roster.size());
    return s;
}

quint16 SessionService::listeningPort() const { return d->server ? d->server->serverPort() : 0; }
int SessionService::pendingMessages() const { return int(d->inbox.size()); }

int SessionService::connectionCount() const
{
    return int(std::count_if(d->peers.cbegin(), d->peers.cend(), [](const auto& p) { return !p->dead; }));
}

}  // namespace zandle::platform::session
