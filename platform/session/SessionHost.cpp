#include "platform/session/SessionHost.h"

#include "platform/session/Connection.h"
#include "platform/session/SessionDiscovery.h"
#include "platform/session/TokenBucket.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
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

// The network an address belongs to: its first kNetworkPrefixIPv4 (IPv4) or
// kNetworkPrefixIPv6 (IPv6) bits, the rest cleared.
QHostAddress networkOf(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4 & ~((quint32(1) << (32 - kNetworkPrefixIPv4)) - 1));
    Q_IPV6ADDR v6 = address.toIPv6Address();
    for (int bit = kNetworkPrefixIPv6; bit < 128; ++bit)
        v6[bit / 8] &= quint8(~(0x80u >> (bit % 8)));
    return QHostAddress(v6);
}

// What the session-wide budget of wrong-proof answers is made of.
SessionOptions::Allowance wrongProofAnswers()
{
    SessionOptions::Allowance a;
    a.messagesPerSecond = kWrongProofsPerSecond;
    a.messageBurst = kWrongProofBurst;
    a.bytesPerSecond = 1;
    a.byteBurst = 1;
    return a;
}

}  // namespace

struct SessionHost::Peer {
    Peer(const SessionOptions::Allowance& rate, qint64 now)
        : since(now), lastHeard(now), lastPing(now), allowance(rate, now)
    {
    }

    Connection* link = nullptr;
    QHostAddress address;
    QHostAddress network;   // networkOf(address)
    // Held: its proof is judged, and its answer waits for the network's
    // wrong-password delay, or (a wrong one) for the session's budget.
    // In this order a connection gets further towards a player.
    enum class Stage { Hello, Proof, Held, Member } stage = Stage::Hello;
    QByteArray nonce;
    bool judgedWrong = false;   // its proof was wrong (the answer may still wait)
    qint64 dueAt = 0;           // its answer waits until then at least
    qint64 heldSince = 0;
    PlayerId player = 0;
    bool resuming = false;    // said Hello to take a seat back
    const char* refusal = nullptr;   // a claim judged wrong: why
    bool resumable = false;   // its player holds a seat (it knows the frames that go with one)
    bool watching = false;    // said Hello to watch: it becomes a spectator, never a player
    qint64 since;       // connected, then admitted
    qint64 lastHeard;
    qint64 lastPing;
    TokenBucket allowance;
    qint64 overRate = 0;   // messages dropped for exceeding the allowance
    bool gone = false;
};

SessionHost::SessionHost(SessionState& state, const SessionOptions& options, QObject* parent)
    : QObject(parent), m_state(state), m_options(options), m_wrongAnswers(wrongProofAnswers(), 0)
{
    m_clock.start();
    m_moreConnections.setSingleShot(true);
    m_moreConnections.setInterval(0);
    connect(&m_moreConnections, &QTimer::timeout, this, &SessionHost::takeConnections);
    m_heldTimer.setSingleShot(true);
    connect(&m_heldTimer, &QTimer::timeout, this, &SessionHost::answerHeldProofs);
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
    // Room for a burst of connections waiting to be taken: when the system's
    // queue is full, a real player's connection attempt is lost and retried
    // only a second later.
    m_server->setListenBacklogSize(kListenBacklog);
    m_server->setMaxPendingConnections(kAcceptsPerStep);
    const quint16 preferred = preferredPort ? preferredPort : kDefaultPort;
    if (!m_server->listen(QHostAddress::AnyIPv4, preferred) && !m_server->listen(QHostAddress::AnyIPv4, 0)) {
        delete m_server;
        m_server = nullptr;
        return kErrFail;
    }
    // Taken from the event loop, not inside the server's own accepting: it
    // accepts for as long as connections keep coming.
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        if (!m_moreConnections.isActive())
            m_moreConnections.start();
    });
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
    if (m_options.resumable)
        session.flags |= kSessionResumable;
    else
        session.flags &= ~kSessionResumable;
    if (m_options.watchable)
        session.flags |= kSessionWatchable;
    else
        session.flags &= ~kSessionWatchable;
    if (m_options.watchable && m_options.resumable && m_options.spectatorSeats)
        session.flags |= kSessionSpectatorSeats;
    else
        session.flags &= ~kSessionSpectatorSeats;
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
    m_heldTimer.stop();
    m_moreConnections.stop();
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
    m_seats.clear();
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

int SessionHost::pendingPeers(const QHostAddress* address, const QHostAddress* network) const
{
    return int(std::count_if(m_peers.cbegin(), m_peers.cend(), [address, network](const auto& p) {
        return isPending(*p) && (!address || p->address == *address) && (!network || p->network == *network);
    }));
}

int SessionHost::advance(const Peer& peer)
{
    // A proof known to be wrong that only waits to be told so is worth least.
    return peer.judgedWrong ? -1 : int(peer.stage);
}

bool SessionHost::goesBefore(const Peer& a, const Peer& b)
{
    return advance(a) < advance(b) || (advance(a) == advance(b) && a.since < b.since);
}

SessionHost::Peer* SessionHost::leastAdvancedPending(const QHostAddress* address, const QHostAddress* network) const
{
    Peer* pick = nullptr;
    for (const auto& p : m_peers) {
        if (!isPending(*p) || (address && p->address != *address) || (network && p->network != *network))
            continue;
        if (!pick || goesBefore(*p, *pick))
            pick = p.get();
    }
    return pick;
}

bool SessionHost::makeRoomFor(const QHostAddress& address, const QHostAddress& network)
{
    // Within one address, then one network: the newcomer's own go first.
    while (pendingPeers(&address) >= kMaxPendingPerAddress)
        dropPeer(leastAdvancedPending(&address));
    while (pendingPeers(nullptr, &network) >= kMaxPendingPerNetwork) {
        // The address of that network holding the most.
        QHash<QHostAddress, int> held;
        for (const auto& p : m_peers)
            if (isPending(*p) && p->network == network)
                ++held[p->address];
        ++held[address];
        QHostAddress most = address;
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            if (it.value() > held.value(most))
                most = it.key();
        if (most == address && pendingPeers(&address) == 0)
            return false;   // only the newcomer itself stands out: it goes
        dropPeer(leastAdvancedPending(&most));
    }
    // In all: from the network, then the address, holding the most; never one
    // that holds a single one while another holds more. Ties go to the one
    // whose connections are least advanced and oldest.
    while (pendingPeers() >= kMaxPendingConnections) {
        QHash<QHostAddress, int> byNetwork;
        for (const auto& p : m_peers)
            if (isPending(*p))
                ++byNetwork[p->network];
        ++byNetwork[network];
        int most = 0;
        for (const int count : std::as_const(byNetwork))
            most = std::max(most, count);
        if (most >= 2) {
            Peer* pick = nullptr;
            for (const auto& p : m_peers) {
                if (!isPending(*p) || byNetwork.value(p->network) != most)
                    continue;
                if (!pick || goesBefore(*p, *pick))
                    pick = p.get();
            }
            if (!pick)
                return false;
            // Within that network, the address holding the most.
            QHash<QHostAddress, int> byAddress;
            for (const auto& p : m_peers)
                if (isPending(*p) && p->network == pick->network)
                    ++byAddress[p->address];
            if (pick->network == network)
                ++byAddress[address];
            QHostAddress fullest = pick->address;
            for (auto it = byAddress.cbegin(); it != byAddress.cend(); ++it)
                if (it.value() > byAddress.value(fullest))
                    fullest = it.key();
            if (fullest == address && pendingPeers(&address) == 0)
                return false;
            dropPeer(leastAdvancedPending(&fullest));
            continue;
        }
        // Every one is alone in its network: one whose proof is known to be
        // wrong goes, else the oldest that has said nothing yet; the newcomer
        // when every one has.
        Peer* least = leastAdvancedPending(nullptr);
        if (!least || advance(*least) > int(Peer::Stage::Hello))
            return false;
        dropPeer(least);
    }
    return true;
}

qint64 SessionHost::answerNoSoonerThan(const QHostAddress& network) const
{
    const auto it = m_strikes.constFind(network);
    if (it == m_strikes.cend() || it->wrong == 0)
        return 0;
    const int doublings = std::min(it->wrong - 1, 5);
    return it->last + std::min(qint64(kWrongPasswordDelayMs) << doublings, qint64(kMaxWrongPasswordDelayMs));
}

void SessionHost::noteWrongPassword(const QHostAddress& network)
{
    if (!m_strikes.contains(network) && m_strikes.size() >= kMaxThrottledNetworks) {
        // Forget the network that has been quiet longest.
        auto quietest = m_strikes.begin();
        for (auto it = m_strikes.begin(); it != m_strikes.end(); ++it)
            if (it->last < quietest->last)
                quietest = it;
        m_strikes.erase(quietest);
    }
    Strikes& s = m_strikes[network];
    ++s.wrong;
    s.last = now();
}

void SessionHost::takeConnections()
{
    // A few at a time, then what the connections already taken have sent is
    // read before more are taken: a crowd arriving all at once must not push
    // out connections whose hello is waiting to be read. (The server stops
    // accepting while kAcceptsPerStep wait to be taken.)
    for (int taken = 0; m_server && m_server->hasPendingConnections(); ++taken) {
        if (taken == kAcceptsPerStep) {
            m_moreConnections.start();
            break;
        }
        QTcpSocket* socket = m_server->nextPendingConnection();
        const QHostAddress address = plainIPv4(socket->peerAddress());
        const QHostAddress network = networkOf(address);
        // Newcomers make room by pushing out the pending connections of
        // whoever holds the most: a crowd of squatters cannot push out a real
        // player's one connection.
        if (!makeRoomFor(address, network)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto peer = std::make_unique<Peer>(m_options.allowance, now());
        peer->link = new Connection(socket, kMaxUnsentBytesPerPeer, this);
        peer->address = address;
        peer->network = network;
        Peer* raw = peer.get();
        m_peers.push_back(std::move(peer));
        connect(raw->link, &Connection::frameReceived, this,
                [this, raw](quint8 type, const QByteArray& payload) { onFrame(raw, type, payload); });
        // Closed by the other end's system (its program ended or was killed)
        // is a leave; only a silent connection is a lost one (see onTick).
        connect(raw->link, &Connection::closed, this, [this, raw] { dropPeer(raw); });
    }
    // Connections pushed out to make room go at once, not at the next tick:
    // a crowd churning through them must not leave thousands to look through.
    forgetGonePeers();
}

void SessionHost::forgetGonePeers()
{
    m_peers.erase(std::remove_if(m_peers.begin(), m_peers.end(), [](const auto& p) { return p->gone; }),
                  m_peers.end());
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
    // Nothing it does from now on reaches this host, so its entry may go.
    disconnect(peer->link, nullptr, this, nullptr);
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
    disconnect(peer->link, nullptr, this, nullptr);
    peer->link->abort();
    peer->link->deleteLater();
    if (peer->player != 0 && peer->watching) {
        m_seats.remove(peer->player);
        stopWatching(peer->player);
        return;
    }
    if (peer->player != 0) {
        // Said goodbye or broke the protocol: its seat goes with it.
        m_seats.remove(peer->player);
        removePlayer(peer->player);
    }
}

void SessionHost::loseConnection(Peer* peer)
{
    if (peer->gone)
        return;
    const auto seat = m_seats.find(peer->player);
    if (peer->player == 0 || seat == m_seats.end() || seat->peer != peer) {
        dropPeer(peer);
        return;
    }
    peer->gone = true;
    disconnect(peer->link, nullptr, this, nullptr);
    peer->link->abort();
    peer->link->deleteLater();
    seat->peer = nullptr;
    seat->awaySince = now();
    const int index = m_state.rosterIndex(peer->player);
    if (index < 0)
        return;
    Writer w;
    w.i32(peer->player);
    sendToResumable(FrameType::PlayerAway, w.bytes());
    m_state.noteAway(m_state.roster.at(index));
}

void SessionHost::stopWatching(PlayerId id)
{
    if (const int index = m_state.spectatorIndex(id); index >= 0) {
        const PlayerInfo gone = m_state.spectators.takeAt(index);
        m_state.noteDeparted(gone, true);
        m_state.noteStoppedWatching(gone);
    }
}

void SessionHost::releaseSeat(PlayerId id)
{
    const auto seat = m_seats.find(id);
    if (seat == m_seats.end())
        return;
    Peer* peer = seat->peer;
    const bool watching = seat->watching;
    m_seats.erase(seat);
    if (peer)
        dropPeer(peer);   // announces the leave
    else if (watching)
        stopWatching(id);
    else
        removePlayer(id);
}

HResult SessionHost::expel(PlayerId id)
{
    if (id == 0 || id == m_state.localPlayer || m_state.rosterIndex(id) < 0)
        return kErrInvalidPlayer;
    Peer* peer = nullptr;
    if (const auto seat = m_seats.find(id); seat != m_seats.end()) {
        // Its last token proves, once, that a copy asking for the seat is the removed one.
        m_removed.emplace_back(id, seat->token);
        if (m_removed.size() > size_t(kMaxRememberedRemovals))
            m_removed.pop_front();
        peer = seat->peer;
        m_seats.erase(seat);
    } else {
        for (const auto& p : m_peers)
            if (!p->gone && p->player == id && !p->watching)
                peer = p.get();
    }
    if (peer) {
        // No Bye: a copy that holds a seat asks for it back and hears why it
        // cannot have it. What was queued for it (the round's last word to
        // it) still goes.
        peer->gone = true;
        disconnect(peer->link, nullptr, this, nullptr);
        peer->link->finish();
        peer->link->deleteLater();
    }
    removePlayer(id);
    return kOk;
}

void SessionHost::sendToResumable(FrameType type, const QByteArray& payload, const Peer* except)
{
    for (const auto& p : m_peers)
        if (!p->gone && p->stage == Peer::Stage::Member && p->resumable && p.get() != except)
            p->link->send(type, payload);
}

void SessionHost::relayToSeat(PlayerId, Seat& seat, const QByteArray& relayed)
{
    if (seat.overflow)
        return;
    ++seat.sent;
    seat.unacked.push_back(relayed);
    seat.unackedBytes += relayed.size();
    if (seat.unackedBytes > kMaxUnackedBytesPerSeat) {
        // Released at the next tick, outside whatever is relaying now.
        seat.overflow = true;
        return;
    }
    if (seat.peer)
        seat.peer->link->send(FrameType::Relayed, relayed);
}

void SessionHost::refuseResume(Peer* peer, const char* why)
{
    ++m_refusedResumes;
    ++m_refusalsNotLogged;
    m_lastRefusal = QStringLiteral("from %1: %2").arg(peer->address.toString(), QLatin1String(why));
    logRefusedResumes();
    refuse(peer, kErrNoSessions);
}

void SessionHost::logRefusedResumes()
{
    // One line an interval at most, whatever a guesser tries: the first
    // refusal at once, those that follow as a count when the interval is over.
    if (m_refusalsNotLogged == 0 || (m_refusalsLoggedAt >= 0 && now() - m_refusalsLoggedAt < kRefusalLogIntervalMs))
        return;
    if (m_refusalsNotLogged == 1)
        qWarning("Session: a request to take a seat back was refused (%s)", qPrintable(m_lastRefusal));
    else
        qWarning("Session: %lld requests to take a seat back were refused in %d s (the last %s)",
                 m_refusalsNotLogged, int((now() - m_refusalsLoggedAt) / 1000), qPrintable(m_lastRefusal));
    m_refusalsNotLogged = 0;
    m_refusalsLoggedAt = now();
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
    m_state.noteDeparted(gone);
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
    // Names that look alike count as the same name: a Cyrillic "і" in place of
    // a Latin "i" must not pass one player off as another.
    QSet<QString> taken;
    for (const PlayerInfo& p : m_state.roster)
        taken.insert(nameSkeleton(p.shortName));
    for (const PlayerInfo& p : m_state.spectators)
        taken.insert(nameSkeleton(p.shortName));
    const QString base = name.isEmpty() ? QString::fromLatin1(kNamelessPlayer) : name;
    if (!taken.contains(nameSkeleton(base)))
        return base;
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        const QString candidate = cleanName(base, int(kMaxNameChars - suffix.size())) + suffix;
        if (!taken.contains(nameSkeleton(candidate)))
            return candidate;
    }
}

Result<PlayerId> SessionHost::createLocalPlayer(const QString& shortName, const QString& formalName)
{
    if (m_state.roster.size() >= m_state.session.maxPlayers)
        return fail(kErrSessionFull);
    const PlayerInfo player{m_state.newPlayerId(), uniqueName(shortName), formalName};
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
        if (peer->resuming)
            return FrameType(type) == FrameType::Resume && handleResume(peer, payload);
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
    const bool resume = purpose == quint8(HelloPurpose::Resume) && m_options.resumable;
    const bool watch = purpose == quint8(HelloPurpose::Watch) && m_options.watchable;
    if (purpose != quint8(HelloPurpose::Join) && !resume && !watch)
        return false;
    if (application != session.guidApplication || instance != session.guidInstance) {
        refuse(peer, kErrNoSessions);
        return true;
    }
    if (resume) {
        // A seat taken back needs no room: it is still the player's own. The
        // claim is answered as a proof is (handleResume).
        peer->resuming = true;
        peer->nonce.resize(kNonceBytes);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(peer->nonce.data()), kNonceBytes / 4);
        Writer w;
        w.raw(peer->nonce).i32(advertised().flags);
        peer->stage = Peer::Stage::Proof;
        peer->link->send(FrameType::Challenge, w.bytes());
        return true;
    }
    if (watch) {
        // A spectator takes no player's place: only the spectators' limit
        // applies; the password and its throttle apply as to everybody.
        if (spectatorCount() >= kMaxSpectators) {
            refuse(peer, kErrSpectatorsFull);
            return true;
        }
        peer->watching = true;
    } else if (session.joinDisabled()) {
        refuse(peer, kErrJoinDisabled);
        return true;
    } else if (occupiedSlots() >= session.maxPlayers) {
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
    if (m_joinKey.isEmpty()) {
        admitIfRoom(peer);
        return true;
    }
    // Judged at once, answered in its turn: after a wrong password from that
    // network its next answer waits, right or wrong, so the wait tells a
    // guesser nothing; a wrong one also waits for the session's budget.
    peer->dueAt = answerNoSoonerThan(peer->network);
    peer->judgedWrong = !proofIsRight(*peer, proof);
    if (now() >= peer->dueAt && (!peer->judgedWrong || m_wrongAnswers.take(now(), 0))) {
        answerProof(peer);
        return true;
    }
    peer->stage = Peer::Stage::Held;
    peer->heldSince = now();
    scheduleHeldProofs();
    return true;
}

bool SessionHost::proofIsRight(const Peer& peer, const QByteArray& proof) const
{
    const QByteArray expected = joinProofWithKey(m_joinKey, peer.nonce, m_state.session.guidInstance);
    // Compare without an early exit.
    quint8 diff = 0;
    for (int i = 0; i < kProofBytes; ++i)
        diff |= quint8(expected.at(i) ^ proof.at(i));
    return diff == 0;
}

void SessionHost::answerProof(Peer* peer)
{
    if (peer->judgedWrong) {
        // A wrong password counts once it is answered: a guess whose
        // connection goes before that taught the guesser nothing.
        noteWrongPassword(peer->network);
        if (peer->resuming)
            refuseResume(peer, peer->refusal);
        else
            refuse(peer, kErrInvalidPassword);
        return;
    }
    m_strikes.remove(peer->network);
    admitIfRoom(peer);
}

void SessionHost::admitIfRoom(Peer* peer)
{
    if (peer->watching) {
        if (spectatorCount() >= kMaxSpectators)
            refuse(peer, kErrSpectatorsFull);
        else
            admit(peer);
        return;
    }
    if (occupiedSlots() >= m_state.session.maxPlayers) {
        refuse(peer, kErrSessionFull);
        return;
    }
    admit(peer);
}

void SessionHost::answerHeldProofs()
{
    std::vector<Peer*> held;
    for (const auto& p : m_peers)
        if (!p->gone && p->stage == Peer::Stage::Held)
            held.push_back(p.get());
    std::sort(held.begin(), held.end(), [](const Peer* a, const Peer* b) { return a->heldSince < b->heldSince; });
    const qint64 t = now();
    bool budgetSpent = false;
    for (Peer* p : held) {
        if (p->gone || t < p->dueAt)
            continue;
        // Oldest first: once the budget is spent, later wrong answers wait too.
        if (p->judgedWrong && (budgetSpent || !m_wrongAnswers.take(t, 0))) {
            budgetSpent = true;
            continue;
        }
        answerProof(p);
    }
    scheduleHeldProofs();
}

void SessionHost::scheduleHeldProofs()
{
    const qint64 t = now();
    qint64 due = -1;
    for (const auto& p : m_peers) {
        if (p->gone || p->stage != Peer::Stage::Held)
            continue;
        const qint64 at = std::max(p->dueAt, p->judgedWrong ? t + m_wrongAnswers.msUntil(t, 0) : 0);
        due = due < 0 ? at : std::min(due, at);
    }
    if (due < 0) {
        m_heldTimer.stop();
        return;
    }
    const int wait = int(std::clamp<qint64>(due - t, 0, kMaxWrongPasswordDelayMs));
    if (!m_heldTimer.isActive() || m_heldTimer.remainingTime() > wait)
        m_heldTimer.start(wait);
}

void SessionHost::admit(Peer* peer)
{
    peer->stage = Peer::Stage::Member;
    peer->since = peer->lastHeard = now();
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
    case FrameType::CreatePlayer:
        return !peer->watching && createPlayerFor(peer, payload, false);
    case FrameType::ClaimSeat:
        return !peer->watching && m_options.resumable && createPlayerFor(peer, payload, true);
    case FrameType::Watch:
        return peer->watching && createSpectatorFor(peer, payload, false);
    case FrameType::WatchSeat:
        return peer->watching && (advertised().flags & kSessionSpectatorSeats) != 0
               && createSpectatorFor(peer, payload, true);
    case FrameType::Ack: {
        const quint32 received = r.u32();
        const auto seat = m_seats.find(peer->player);
        if (!r.finished() || !peer->resumable || seat == m_seats.end() || seat->peer != peer)
            return false;
        const quint32 firstUnacked = seat->sent - quint32(seat->unacked.size());
        if (received - firstUnacked > quint32(seat->unacked.size()))
            return false;   // acknowledges what was never sent
        for (quint32 n = firstUnacked; n != received; ++n) {
            seat->unackedBytes -= seat->unacked.front().size();
            seat->unacked.pop_front();
        }
        return true;
    }
    case FrameType::Data: {
        const PlayerId to = r.i32();
        const QByteArray body = r.rest();
        if (!r.ok() || peer->player == 0 || body.size() > kMaxMessageBytes)
            return false;   // one byte more would not fit into the frame that relays it
        if (peer->resumable) {
            const auto seat = m_seats.find(peer->player);
            if (seat != m_seats.end())
                ++seat->received;
        }
        if (!peer->allowance.take(now(), body.size())) {
            if (peer->overRate++ == 0)
                qWarning("Session: player %d sends faster than allowed; the excess is dropped", peer->player);
            return true;
        }
        if (peer->watching) {
            // A spectator speaks to the host's own player alone: nothing it
            // sends reaches a player's copy.
            if (m_state.localPlayer != 0)
                m_state.enqueue(peer->player, m_state.localPlayer, Message(body));
            return true;
        }
        route(peer->player, to, body);
        return true;
    }
    default:
        return false;
    }
}

bool SessionHost::createPlayerFor(Peer* peer, const QByteArray& payload, bool claimSeat)
{
    Reader r(payload);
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
    if (claimSeat) {
        peer->resumable = true;
        Seat seat;
        seat.token = newSeatToken();
        seat.peer = peer;
        peer->link->send(FrameType::SeatToken, seat.token);
        m_seats.insert(player.id, std::move(seat));
        // Who is away now, as the others were told.
        for (auto it = m_seats.cbegin(); it != m_seats.cend(); ++it) {
            if (it->peer || it->watching)
                continue;
            Writer away;
            away.i32(it.key());
            peer->link->send(FrameType::PlayerAway, away.bytes());
        }
    }
    addPlayer(player, peer);
    return true;
}

bool SessionHost::createSpectatorFor(Peer* peer, const QByteArray& payload, bool claimSeat)
{
    Reader r(payload);
    const QString shortName = cleanName(r.str());
    const QString formalName = cleanName(r.str());
    if (!r.finished() || peer->player != 0)
        return false;
    if (spectatorCount() >= kMaxSpectators) {
        Writer w;
        w.i32(kErrSpectatorsFull);
        peer->link->send(FrameType::Refused, w.bytes());
        return true;
    }
    const PlayerInfo spectator{m_state.newPlayerId(), uniqueName(shortName), formalName};
    peer->player = spectator.id;
    Writer w;
    w.i32(spectator.id).str(spectator.shortName);
    peer->link->send(FrameType::Watching, w.bytes());
    if (claimSeat) {
        // Its place is kept while its connection is lost, as a player's seat.
        peer->resumable = true;
        Seat seat;
        seat.token = newSeatToken();
        seat.peer = peer;
        seat.watching = true;
        peer->link->send(FrameType::SeatToken, seat.token);
        m_seats.insert(spectator.id, std::move(seat));
    }
    m_state.spectators.append(spectator);
    m_state.noteWatching(spectator);
    return true;
}

const char* SessionHost::judgeResume(const Peer& peer, PlayerId id, quint32 received, const QByteArray& proof) const
{
    const auto seat = m_seats.constFind(id);
    if (seat == m_seats.cend() || seat->overflow)
        return "no such seat";
    // The token itself never travels again: the proof binds it to this
    // connection's fresh nonce and to the seat, so neither a token of another
    // seat nor an answer seen before takes this one.
    if (!equalInConstantTime(proof, resumeProof(seat->token, peer.nonce, m_state.session.guidInstance, id)))
        return "wrong token";
    const quint32 firstUnacked = seat->sent - quint32(seat->unacked.size());
    if (received - firstUnacked > quint32(seat->unacked.size()))
        return "what it received does not match what was sent";
    return nullptr;
}

bool SessionHost::removedClaim(const Peer& peer, PlayerId id, const QByteArray& proof) const
{
    bool removed = false;
    for (const auto& [removedId, token] : m_removed)
        removed = removed
                  || (removedId == id
                      && equalInConstantTime(proof, resumeProof(token, peer.nonce, m_state.session.guidInstance, id)));
    return removed;
}

bool SessionHost::handleResume(Peer* peer, const QByteArray& payload)
{
    Reader r(payload);
    const PlayerId id = r.i32();
    const quint32 received = r.u32();
    const QByteArray proof = r.raw(kProofBytes);
    if (!r.finished())
        return false;
    // A claim with the seat's token is answered at once: the token cannot be
    // guessed, so its answer tells a guesser nothing, and a player behind the
    // same address as a guesser gets its seat back in time. A wrong claim is
    // answered as a wrong password is: after its network's delay and within
    // the session's budget of wrong answers, and it lengthens that delay.
    if (!m_seats.contains(id) && removedClaim(*peer, id, proof)) {
        // A player the host removed, proving it held the seat: told so at once.
        ++m_refusedResumes;
        qWarning("Session: player %d, removed by the host, asked for its seat back (refused)", id);
        refuse(peer, kErrRemoved);
        return true;
    }
    peer->refusal = judgeResume(*peer, id, received, proof);
    if (!peer->refusal) {
        takeSeatBack(peer, id, received);
        return true;
    }
    peer->judgedWrong = true;
    peer->dueAt = answerNoSoonerThan(peer->network);
    if (now() >= peer->dueAt && m_wrongAnswers.take(now(), 0)) {
        answerProof(peer);
        return true;
    }
    peer->stage = Peer::Stage::Held;
    peer->heldSince = now();
    scheduleHeldProofs();
    return true;
}

void SessionHost::takeSeatBack(Peer* peer, PlayerId id, quint32 received)
{
    const auto seat = m_seats.find(id);
    const quint32 firstUnacked = seat->sent - quint32(seat->unacked.size());
    for (quint32 n = firstUnacked; n != received; ++n) {
        seat->unackedBytes -= seat->unacked.front().size();
        seat->unacked.pop_front();
    }
    // A connection the host still holds for the seat (it has not noticed its
    // loss yet) goes without a word: the player never left.
    const bool wasAway = seat->peer == nullptr;
    if (Peer* old = seat->peer) {
        old->player = 0;
        dropPeer(old);
    }
    seat->peer = peer;
    seat->awaySince = 0;
    seat->token = newSeatToken();   // the one just used is spent
    peer->resuming = false;
    peer->resumable = true;
    peer->watching = seat->watching;
    peer->player = id;
    peer->stage = Peer::Stage::Member;
    peer->since = peer->lastHeard = now();

    Writer w;
    w.u32(seat->received).u16(quint16(m_state.roster.size()));
    for (const PlayerInfo& p : std::as_const(m_state.roster)) {
        const auto other = m_seats.constFind(p.id);
        const bool away = other != m_seats.cend() && other->peer == nullptr;
        w.i32(p.id).str(p.shortName).str(p.formalName).u8(away ? 1 : 0);
    }
    peer->link->send(FrameType::Resumed, w.bytes());
    peer->link->send(FrameType::SeatToken, seat->token);
    for (const QByteArray& relayed : seat->unacked)
        peer->link->send(FrameType::Relayed, relayed);
    if (wasAway && !seat->watching) {
        Writer back;
        back.i32(id);
        sendToResumable(FrameType::PlayerBack, back.bytes(), peer);
        const int index = m_state.rosterIndex(id);
        if (index >= 0)
            m_state.noteBack(m_state.roster.at(index));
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
        // Each connection once: through its seat when it has one (the seat
        // keeps what it sends for a resume), else directly. The connections
        // are a short list; walking the seats' hash costs as much as its
        // buckets, so it is walked only when a seat was not reached.
        qsizetype seatsReached = 0;
        for (const auto& p : m_peers) {
            if (p->gone || p->player == 0 || p->player == from)
                continue;
            const auto seat = m_seats.find(p->player);
            if (seat == m_seats.end()) {
                p->link->send(FrameType::Relayed, relayed);
            } else if (seat->peer == p.get()) {
                relayToSeat(p->player, *seat, relayed);
                ++seatsReached;
            }
        }
        // Seats get it also while their player is away, to take with it when back.
        if (seatsReached + (m_seats.contains(from) ? 1 : 0) < m_seats.size())
            for (auto it = m_seats.begin(); it != m_seats.end(); ++it) {
                const Peer* holder = it->peer;
                const bool reached = holder && !holder->gone && holder->player == it.key();
                if (it.key() != from && !reached)
                    relayToSeat(it.key(), *it, relayed);
            }
        if (local != 0 && local != from)
            m_state.enqueue(from, local, Message(body));
        return;
    }
    if (to == local && to != 0) {
        m_state.enqueue(from, to, Message(body));
        return;
    }
    if (const auto seat = m_seats.find(to); seat != m_seats.end()) {
        relayToSeat(to, *seat, relayed);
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
        if (p->stage == Peer::Stage::Held)
            continue;   // it did its part; answerHeldProofs() answers it in its turn
        if (isPending(*p)) {
            // Through the handshake, then to its player, within the time-out
            // each; pings do not count.
            if (t - p->since > m_options.handshakeTimeoutMs)
                dropPeer(p.get());
            continue;
        }
        if (t - p->lastHeard > m_options.peerTimeoutMs) {
            loseConnection(p.get());
            continue;
        }
        if (t - p->lastPing >= m_options.heartbeatIntervalMs) {
            p->lastPing = t;
            p->link->send(FrameType::Ping);
            if (p->resumable) {
                const auto seat = m_seats.constFind(p->player);
                if (seat != m_seats.cend()) {
                    Writer w;
                    w.u32(seat->received);
                    p->link->send(FrameType::Ack, w.bytes());
                }
            }
        }
    }
    // Seats not taken back in time, or that cannot be kept, are released.
    QList<PlayerId> release;
    for (auto it = m_seats.cbegin(); it != m_seats.cend(); ++it)
        if (it->overflow || (!it->peer && t - it->awaySince > m_options.resumeWindowMs))
            release << it.key();
    for (const PlayerId id : std::as_const(release))
        releaseSeat(id);
    forgetGonePeers();
    for (auto it = m_strikes.begin(); it != m_strikes.end();)
        it = t - it->last > kThrottleMemoryMs ? m_strikes.erase(it) : std::next(it);
    logRefusedResumes();
}

}  // namespace zandle::platform::session
