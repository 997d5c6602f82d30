#include "platform/session/SessionHost.h"

#include "platform/session/Connection.h"
#include "platform/session/SessionDiscovery.h"
#include "platform/session/TokenBucket.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace zandle::platform::session {

using namespace wire;

namespace {

QHostAddress plainIPv4(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

}  // namespace

struct SessionHost::Peer {
    Peer(const SessionOptions::Allowance& rate, qint64 now)
        : since(now), lastHeard(now), lastPing(now), allowance(rate, now)
    {
    }

    Connection* link = nullptr;
    QHostAddress address;
    // Held: its proof waits for the address's wrong-password delay.
    enum class Stage { Hello, Proof, Held, Member } stage = Stage::Hello;
    QByteArray nonce;
    QByteArray heldProof;
    PlayerId player = 0;
    qint64 since;       // connected, then admitted
    qint64 lastHeard;
    qint64 lastPing;
    TokenBucket allowance;
    qint64 overRate = 0;   // messages dropped for exceeding the allowance
    bool gone = false;
};

SessionHost::SessionHost(SessionState& state, const SessionOptions& options, QObject* parent)
    : QObject(parent), m_state(state), m_options(options)
{
    m_clock.start();
    const int shortest = std::min({options.heartbeatIntervalMs, options.handshakeTimeoutMs, options.peerTimeoutMs});
    m_tick.setInterval(std::clamp(shortest / 4, 10, 500));
    connect(&m_tick, &QTimer::timeout, this, &SessionHost::onTick);
}

SessionHost::~SessionHost() { close(); }

HResult SessionHost::open(SessionData& requested, quint16 preferredPort)
{
    if (requested.maxPlayers < 1 || requested.maxPlayers > kMaxPlayers)
        return kErrInvalidParams;
    m_server = new QTcpServer(this);
    const quint16 preferred = preferredPort ? preferredPort : kDefaultPort;
    if (!m_server->listen(QHostAddress::AnyIPv4, preferred) && !m_server->listen(QHostAddress::AnyIPv4, 0)) {
        delete m_server;
        m_server = nullptr;
        return kErrFail;
    }
    connect(m_server, &QTcpServer::newConnection, this, &SessionHost::onNewConnection);
    const auto describe = [this] { return advertised(); };
    m_discovery = DiscoveryResponder::listen(m_options.discoveryPort, describe);
    if (m_server->serverPort() != m_options.discoveryPort)
        m_discoveryOwnPort = DiscoveryResponder::listen(m_server->serverPort(), describe);

    SessionData& session = m_state.session;
    session = requested;
    session.guidInstance = QUuid::createUuid();
    session.sessionName = cleanName(requested.sessionName);
    session.password = requested.password.left(kMaxPasswordChars);
    if (session.password.isEmpty())
        session.flags &= ~kSessionPasswordRequired;
    else
        session.flags |= kSessionPasswordRequired;
    session.currentPlayers = 0;
    m_joinKey = session.password.isEmpty() ? QByteArray() : joinKey(session.password, session.guidInstance);
    session.hostAddress = QHostAddress(QHostAddress::LocalHost);
    session.hostPort = m_server->serverPort();

    requested.guidInstance = session.guidInstance;
    requested.flags = session.flags;
    requested.hostPort = session.hostPort;
    requested.hostAddress = session.hostAddress;
    requested.currentPlayers = 0;
    m_tick.start();
    return kOk;
}

void SessionHost::close()
{
    m_tick.stop();
    for (auto& p : m_peers) {
        if (p->gone)
            continue;
        p->gone = true;
        if (p->stage == Peer::Stage::Member)
            p->link->send(FrameType::Bye);
        p->link->finish();
        p->link->deleteLater();
    }
    m_peers.clear();
    delete m_server;
    m_server = nullptr;
    m_discovery.reset();
    m_discoveryOwnPort.reset();
}

SessionData SessionHost::advertised() const
{
    SessionData s = m_state.session;
    s.password.clear();
    s.currentPlayers = int(m_state.roster.size());
    s.hostPort = port();
    return s;
}

quint16 SessionHost::port() const { return m_server ? m_server->serverPort() : 0; }

int SessionHost::connectionCount() const
{
    return int(std::count_if(m_peers.cbegin(), m_peers.cend(), [](const auto& p) { return !p->gone; }));
}

int SessionHost::occupiedSlots() const
{
    // Only created players hold places; the host's own place is kept for it
    // until its player exists.
    return int(m_state.roster.size()) + (m_state.localPlayer == 0 ? 1 : 0);
}

bool SessionHost::isPending(const Peer& peer)
{
    return !peer.gone && (peer.stage != Peer::Stage::Member || peer.player == 0);
}

int SessionHost::pendingPeers(const QHostAddress* from) const
{
    return int(std::count_if(m_peers.cbegin(), m_peers.cend(), [from](const auto& p) {
        return isPending(*p) && (!from || p->address == *from);
    }));
}

void SessionHost::dropOldestPending(const QHostAddress* from)
{
    Peer* oldest = nullptr;
    for (const auto& p : m_peers)
        if (isPending(*p) && (!from || p->address == *from) && (!oldest || p->since < oldest->since))
            oldest = p.get();
    if (oldest)
        dropPeer(oldest);
}

qint64 SessionHost::answerNoSoonerThan(const QHostAddress& address) const
{
    const auto it = m_strikes.constFind(address);
    if (it == m_strikes.cend() || it->wrong == 0)
        return 0;
    const int doublings = std::min(it->wrong - 1, 5);
    return it->last + std::min(qint64(kWrongPasswordDelayMs) << doublings, qint64(kMaxWrongPasswordDelayMs));
}

void SessionHost::noteWrongPassword(const QHostAddress& address)
{
    if (!m_strikes.contains(address) && m_strikes.size() >= kMaxThrottledAddresses) {
        // Forget the address that has been quiet longest.
        auto quietest = m_strikes.begin();
        for (auto it = m_strikes.begin(); it != m_strikes.end(); ++it)
            if (it->last < quietest->last)
                quietest = it;
        m_strikes.erase(quietest);
    }
    Strikes& s = m_strikes[address];
    ++s.wrong;
    s.last = now();
}

void SessionHost::onNewConnection()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        const QHostAddress address = plainIPv4(socket->peerAddress());
        // Newcomers make room by pushing out the longest-waiting pending
        // connections: squatters cannot keep a real player out.
        while (pendingPeers(&address) >= kMaxPendingPerAddress)
            dropOldestPending(&address);
        while (pendingPeers() >= kMaxPendingConnections)
            dropOldestPending(nullptr);
        auto peer = std::make_unique<Peer>(m_options.allowance, now());
        peer->link = new Connection(socket, kMaxUnsentBytesPerPeer, this);
        peer->address = address;
        Peer* raw = peer.get();
        m_peers.push_back(std::move(peer));
        connect(raw->link, &Connection::frameReceived, this,
                [this, raw](quint8 type, const QByteArray& payload) { onFrame(raw, type, payload); });
        connect(raw->link, &Connection::closed, this, [this, raw] { dropPeer(raw); });
    }
}

void SessionHost::onFrame(Peer* peer, quint8 type, const QByteArray& payload)
{
    if (peer->gone)
        return;
    if (!handleFrame(peer, type, payload))
        dropPeer(peer);
}

void SessionHost::answerAndClose(Peer* peer, FrameType type, const QByteArray& payload)
{
    peer->gone = true;
    peer->link->send(type, payload);
    peer->link->finish();
    peer->link->deleteLater();
}

void SessionHost::refuse(Peer* peer, HResult code)
{
    Writer w;
    w.i32(code);
    answerAndClose(peer, FrameType::Refused, w.bytes());
}

void SessionHost::dropPeer(Peer* peer)
{
    if (peer->gone)
        return;
    peer->gone = true;
    peer->link->abort();
    peer->link->deleteLater();
    if (peer->player != 0)
        removePlayer(peer->player);
}

void SessionHost::sendToMembers(FrameType type, const QByteArray& payload, const Peer* except)
{
    for (const auto& p : m_peers)
        if (!p->gone && p->stage == Peer::Stage::Member && p.get() != except)
            p->link->send(type, payload);
}

void SessionHost::removePlayer(PlayerId id)
{
    const int index = m_state.rosterIndex(id);
    if (index < 0)
        return;
    const PlayerInfo gone = m_state.roster.takeAt(index);
    m_state.departed.insert(gone.id, gone);
    Writer w;
    w.i32(gone.id).i32(int(m_state.roster.size()));
    sendToMembers(FrameType::PlayerLeft, w.bytes());
    m_state.noteLeft(gone, int(m_state.roster.size()));
}

void SessionHost::addPlayer(const PlayerInfo& player, Peer* creator)
{
    m_state.roster.append(player);
    Writer w;
    w.i32(player.id).str(player.shortName).str(player.formalName).i32(int(m_state.roster.size()));
    sendToMembers(FrameType::PlayerJoined, w.bytes(), creator);
    if (creator)
        m_state.noteJoined(player, int(m_state.roster.size()));
}

QString SessionHost::uniqueName(const QString& name) const
{
    auto taken = [this](const QString& candidate) {
        for (const PlayerInfo& p : m_state.roster)
            if (p.shortName == candidate)
                return true;
        return false;
    };
    if (!taken(name))
        return name;
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        const QString candidate = cleanName(name, int(kMaxNameChars - suffix.size())) + suffix;
        if (!taken(candidate))
            return candidate;
    }
}

Result<PlayerId> SessionHost::createLocalPlayer(const QString& shortName, const QString& formalName)
{
    if (m_state.roster.size() >= m_state.session.maxPlayers)
        return fail(kErrSessionFull);
    const PlayerInfo player{m_state.newPlayerId(), shortName, formalName};
    m_state.localPlayer = player.id;
    addPlayer(player, nullptr);
    return player.id;
}

void SessionHost::send(PlayerId from, PlayerId to, const QByteArray& body) { route(from, to, body); }

bool SessionHost::handleFrame(Peer* peer, quint8 type, const QByteArray& payload)
{
    switch (peer->stage) {
    case Peer::Stage::Hello:
        return FrameType(type) == FrameType::Hello && handleHello(peer, payload);
    case Peer::Stage::Proof:
        return FrameType(type) == FrameType::Proof && handleProof(peer, payload);
    case Peer::Stage::Held:
        return false;   // it has nothing to say until it is answered
    case Peer::Stage::Member:
        break;
    }
    return handleMemberFrame(peer, type, payload);
}

bool SessionHost::handleHello(Peer* peer, const QByteArray& payload)
{
    const SessionData& session = m_state.session;
    Reader r(payload);
    if (r.raw(4) != QByteArray(kStreamMagic, 4) || r.u16() != kProtocolVersion)
        return false;
    const quint8 purpose = r.u8();
    const QUuid application = r.guid();
    const QUuid instance = r.guid();
    if (!r.finished())
        return false;
    if (purpose == quint8(HelloPurpose::Describe)) {
        if (!application.isNull() && application != session.guidApplication) {
            refuse(peer, kErrNoSessions);
            return true;
        }
        Writer w;
        writeSession(w, advertised());
        answerAndClose(peer, FrameType::Description, w.bytes());
        return true;
    }
    if (purpose != quint8(HelloPurpose::Join))
        return false;
    if (application != session.guidApplication || instance != session.guidInstance) {
        refuse(peer, kErrNoSessions);
        return true;
    }
    if (session.joinDisabled()) {
        refuse(peer, kErrJoinDisabled);
        return true;
    }
    if (occupiedSlots() >= session.maxPlayers) {
        refuse(peer, kErrSessionFull);
        return true;
    }
    peer->nonce.resize(kNonceBytes);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(peer->nonce.data()), kNonceBytes / 4);
    Writer w;
    w.raw(peer->nonce).i32(advertised().flags);
    peer->stage = Peer::Stage::Proof;
    peer->link->send(FrameType::Challenge, w.bytes());
    return true;
}

bool SessionHost::handleProof(Peer* peer, const QByteArray& payload)
{
    Reader r(payload);
    const QByteArray proof = r.raw(kProofBytes);
    if (!r.finished())
        return false;
    if (!m_joinKey.isEmpty() && now() < answerNoSoonerThan(peer->address)) {
        // A wrong password came from there lately: this answer waits (onTick).
        peer->stage = Peer::Stage::Held;
        peer->heldProof = proof;
        return true;
    }
    judgeProof(peer, proof);
    return true;
}

void SessionHost::judgeProof(Peer* peer, const QByteArray& proof)
{
    const SessionData& session = m_state.session;
    if (!m_joinKey.isEmpty()) {
        const QByteArray expected = joinProofWithKey(m_joinKey, peer->nonce, session.guidInstance);
        // Compare without an early exit.
        quint8 diff = 0;
        for (int i = 0; i < kProofBytes; ++i)
            diff |= quint8(expected.at(i) ^ proof.at(i));
        if (diff != 0) {
            noteWrongPassword(peer->address);
            refuse(peer, kErrInvalidPassword);
            return;
        }
        m_strikes.remove(peer->address);
    }
    if (occupiedSlots() >= session.maxPlayers) {
        refuse(peer, kErrSessionFull);
        return;
    }
    admit(peer);
}

void SessionHost::admit(Peer* peer)
{
    peer->stage = Peer::Stage::Member;
    peer->since = peer->lastHeard = now();
    peer->heldProof.clear();
    Writer w;
    writeSession(w, advertised());
    w.u16(quint16(m_state.roster.size()));
    for (const PlayerInfo& p : std::as_const(m_state.roster))
        w.i32(p.id).str(p.shortName).str(p.formalName);
    peer->link->send(FrameType::Welcome, w.bytes());
}

bool SessionHost::handleMemberFrame(Peer* peer, quint8 type, const QByteArray& payload)
{
    Reader r(payload);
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
        if (int(m_state.roster.size()) >= m_state.session.maxPlayers) {
            Writer w;
            w.i32(kErrSessionFull);
            peer->link->send(FrameType::Refused, w.bytes());
            return true;
        }
        // Every player of the session goes by a name of its own; the member
        // learns the one it got from PlayerCreated.
        const PlayerInfo player{m_state.newPlayerId(), uniqueName(shortName), formalName};
        peer->player = player.id;
        Writer w;
        w.i32(player.id).str(player.shortName).str(player.formalName);
        peer->link->send(FrameType::PlayerCreated, w.bytes());
        addPlayer(player, peer);
        return true;
    }
    case FrameType::Data: {
        const PlayerId to = r.i32();
        const QByteArray body = r.rest();
        if (!r.ok() || peer->player == 0 || body.size() > kMaxMessageBytes)
            return false;   // one byte more would not fit into the frame that relays it
        if (!peer->allowance.take(now(), body.size())) {
            if (peer->overRate++ == 0)
                qWarning("Session: player %d sends faster than allowed; the excess is dropped", peer->player);
            return true;
        }
        route(peer->player, to, body);
        return true;
    }
    default:
        return false;
    }
}

// Delivers a message from `from` (stamped here, never taken from the sender).
void SessionHost::route(PlayerId from, PlayerId to, const QByteArray& body)
{
    Writer w;
    w.i32(from).i32(to).raw(body);
    const QByteArray relayed = w.bytes();
    const PlayerId local = m_state.localPlayer;
    if (to == kAllPlayers) {
        for (const auto& p : m_peers)
            if (!p->gone && p->player != 0 && p->player != from)
                p->link->send(FrameType::Relayed, relayed);
        if (local != 0 && local != from)
            m_state.enqueue(from, local, Message(body));
        return;
    }
    if (to == local && to != 0) {
        m_state.enqueue(from, to, Message(body));
        return;
    }
    for (const auto& p : m_peers)
        if (!p->gone && p->player == to) {
            p->link->send(FrameType::Relayed, relayed);
            return;
        }
    // Unknown receiver (it may have just left): nothing to deliver.
}

void SessionHost::onTick()
{
    const qint64 t = now();
    for (const auto& p : m_peers) {
        if (p->gone)
            continue;
        if (p->stage == Peer::Stage::Held) {
            // It did its part; only the wrong-password delay holds it.
            if (t >= answerNoSoonerThan(p->address))
                judgeProof(p.get(), p->heldProof);
            continue;
        }
        if (isPending(*p)) {
            // Through the handshake, then to its player, within the time-out
            // each; pings do not count.
            if (t - p->since > m_options.handshakeTimeoutMs)
                dropPeer(p.get());
            continue;
        }
        if (t - p->lastHeard > m_options.peerTimeoutMs) {
            dropPeer(p.get());
            continue;
        }
        if (t - p->lastPing >= m_options.heartbeatIntervalMs) {
            p->lastPing = t;
            p->link->send(FrameType::Ping);
        }
    }
    m_peers.erase(std::remove_if(m_peers.begin(), m_peers.end(), [](const auto& p) { return p->gone; }),
                  m_peers.end());
    for (auto it = m_strikes.begin(); it != m_strikes.end();)
        it = t - it->last > kThrottleMemoryMs ? m_strikes.erase(it) : std::next(it);
}

}  // namespace zandle::platform::session
