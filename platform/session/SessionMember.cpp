#include "platform/session/SessionMember.h"

#include "platform/session/Connection.h"

#include <algorithm>

namespace zandle::platform::session {

using namespace wire;

SessionMember::SessionMember(SessionState& state, const SessionOptions& options, QObject* parent)
    : QObject(parent), m_state(state), m_options(options)
{
    m_clock.start();
    const int shortest = std::min({options.heartbeatIntervalMs, options.handshakeTimeoutMs, options.peerTimeoutMs});
    m_tick.setInterval(std::clamp(shortest / 4, 10, 500));
    connect(&m_tick, &QTimer::timeout, this, &SessionMember::onTick);
    m_paceTimer.setSingleShot(true);
    m_paceTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_paceTimer, &QTimer::timeout, this, &SessionMember::sendPaced);
    m_joinTimer.setSingleShot(true);
    connect(&m_joinTimer, &QTimer::timeout, this, &SessionMember::onJoinTimeout);
    m_playerTimer.setSingleShot(true);
    connect(&m_playerTimer, &QTimer::timeout, this, [this] {
        // No answer in time: the host is unusable for us.
        if (m_playerPending)
            loseHost();
    });
}

SessionMember::~SessionMember() { abandon(); }

void SessionMember::startJoin(const SessionData& target)
{
    m_stage = Stage::Joining;
    m_handshake = Handshake::Hello;
    m_joinFinished = false;
    m_joinTimeExtended = false;
    m_password = target.password.left(kMaxPasswordChars);
    m_target = target;
    // Slow on purpose; done before the connection's clock starts.
    m_joinKey = target.requiresPassword() || !m_password.isEmpty() ? joinKey(m_password, target.guidInstance)
                                                                  : QByteArray();
    m_link = new Connection(kMaxUnsentBytesPerPeer, this);
    connect(m_link, &Connection::connected, this, [this] {
        m_link->send(FrameType::Hello,
                     helloPayload(HelloPurpose::Join, m_target.guidApplication, m_target.guidInstance));
    });
    connect(m_link, &Connection::frameReceived, this, &SessionMember::onFrame);
    connect(m_link, &Connection::closed, this, &SessionMember::loseHost);
    m_link->connectTo(target.hostAddress, target.hostPort);
    m_joinTimer.start(m_options.connectTimeoutMs);
}

void SessionMember::onJoinTimeout()
{
    if (m_joinFinished)
        return;
    if (m_handshake == Handshake::Proof && !m_joinTimeExtended) {
        // The host holds its answer after wrong passwords from this address.
        m_joinTimeExtended = true;
        m_joinTimer.start(kMaxWrongPasswordDelayMs + m_options.connectTimeoutMs);
        return;
    }
    finishJoin(kErrNoSessions);
    dropLink();
}

void SessionMember::finishJoin(HResult outcome)
{
    if (m_joinFinished)
        return;
    m_joinFinished = true;
    m_joinTimer.stop();
    emit joinFinished(outcome);
}

void SessionMember::answerPlayer(HResult outcome)
{
    if (!m_playerPending)
        return;
    m_playerPending = false;
    m_playerTimer.stop();
    emit playerAnswered(outcome);
}

void SessionMember::requestPlayer(const QString& shortName, const QString& formalName)
{
    Writer w;
    w.str(shortName).str(formalName);
    m_playerPending = true;
    m_playerTimer.start(m_options.connectTimeoutMs);
    if (m_link)
        m_link->send(FrameType::CreatePlayer, w.bytes());
}

void SessionMember::send(PlayerId to, const QByteArray& body)
{
    if (!m_link)
        return;
    Writer w;
    w.i32(to).raw(body);
    if (!m_pace) {
        m_link->send(FrameType::Data, w.bytes());
        return;
    }
    if (m_outgoingBytes + body.size() > kMaxUnsentBytesPerPeer) {
        if (!m_backlogWarned)
            qWarning("Session: this player sends far faster than the host relays; the excess is dropped");
        m_backlogWarned = true;
        return;
    }
    m_outgoing.push_back(w.bytes());
    m_outgoingBytes += body.size();
    if (!m_paceTimer.isActive())
        sendPaced();
}

void SessionMember::sendPaced()
{
    constexpr qsizetype kToBytes = 4;   // the receiver in front of the message
    while (m_link && m_pace && !m_outgoing.empty()) {
        const qsizetype bytes = m_outgoing.front().size() - kToBytes;
        const qint64 wait = m_pace->msUntil(now(), bytes);
        if (wait > 0) {
            // A message that never fits the host would drop: it goes now and
            // the host decides.
            if (wait < TokenBucket::kNever) {
                m_paceTimer.start(int(std::min<qint64>(wait, 60000)));
                return;
            }
        } else {
            m_pace->take(now(), bytes);
        }
        m_link->send(FrameType::Data, m_outgoing.front());
        m_outgoingBytes -= bytes;
        m_outgoing.pop_front();
    }
    if (m_outgoing.empty())
        m_backlogWarned = false;
}

void SessionMember::dropLink()
{
    m_paceTimer.stop();
    m_outgoing.clear();
    m_outgoingBytes = 0;
    if (!m_link)
        return;
    m_link->abort();
    m_link->deleteLater();
    m_link = nullptr;
}

void SessionMember::leave()
{
    m_tick.stop();
    // What the allowance lets through now still goes; the rest is dropped with the player.
    m_paceTimer.stop();
    sendPaced();
    m_paceTimer.stop();
    m_outgoing.clear();
    m_outgoingBytes = 0;
    if (!m_link)
        return;
    m_link->send(FrameType::Bye);
    m_link->finish();
    m_link->deleteLater();
    m_link = nullptr;
}

void SessionMember::abandon()
{
    m_tick.stop();
    m_joinTimer.stop();
    m_playerTimer.stop();
    // Whoever abandons the link no longer waits for an answer: no signal.
    m_joinFinished = true;
    m_playerPending = false;
    dropLink();
}

void SessionMember::loseHost()
{
    if (m_stage == Stage::Joining) {
        dropLink();
        finishJoin(kErrNoSessions);
        return;
    }
    if (m_stage != Stage::Joined)
        return;
    m_stage = Stage::Lost;
    dropLink();
    const PlayerId self = m_state.localPlayer;
    QList<PlayerInfo> remaining;
    for (const PlayerInfo& p : std::as_const(m_state.roster)) {
        if (p.id == self) {
            remaining.append(p);
            continue;
        }
        m_state.departed.insert(p.id, p);
    }
    int current = int(m_state.roster.size());
    for (const PlayerInfo& p : std::as_const(m_state.roster)) {
        if (p.id == self)
            continue;
        m_state.noteLeft(p, --current);
    }
    m_state.roster = remaining;
    m_state.noteLost();
    m_tick.stop();
    answerPlayer(kErrConnectionLost);
}

void SessionMember::onFrame(quint8 type, const QByteArray& payload)
{
    m_lastHeard = now();
    const bool ok = m_stage == Stage::Joining ? handleJoinFrame(type, payload) : handleFrame(type, payload);
    if (!ok)
        loseHost();
}

bool SessionMember::handleJoinFrame(quint8 type, const QByteArray& payload)
{
    Reader r(payload);
    switch (FrameType(type)) {
    case FrameType::Challenge: {
        if (m_handshake != Handshake::Hello)
            return false;
        const QByteArray nonce = r.raw(kNonceBytes);
        const qint32 flags = r.i32();
        if (!r.finished())
            return false;
        if (m_joinKey.isEmpty() && (flags & kSessionPasswordRequired))
            m_joinKey = joinKey(m_password, m_target.guidInstance);
        m_link->send(FrameType::Proof, joinProofWithKey(m_joinKey, nonce, m_target.guidInstance));
        m_handshake = Handshake::Proof;
        return true;
    }
    case FrameType::Refused: {
        const HResult code = r.i32();
        if (!r.finished())
            return false;
        const bool known = code == kErrInvalidPassword || code == kErrNoSessions || code == kErrSessionFull
                           || code == kErrJoinDisabled;
        dropLink();
        finishJoin(known ? code : kErrFail);
        return true;
    }
    case FrameType::Welcome: {
        if (m_handshake != Handshake::Proof)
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
        s.hostAddress = m_target.hostAddress;
        s.hostPort = m_target.hostPort;
        s.password = m_password;
        m_state.session = s;
        m_state.roster = players;
        m_stage = Stage::Joined;
        m_handshake = Handshake::Done;
        m_lastPing = now();
        m_tick.start();
        // The host's allowance for this connection has been full since it
        // took the connection; ours starts full now, and a tenth smaller.
        m_pace.emplace(pacedAllowance(m_options.allowance), now());
        finishJoin(kOk);
        return true;
    }
    default:
        return false;
    }
}

bool SessionMember::handleFrame(quint8 type, const QByteArray& payload)
{
    if (m_stage != Stage::Joined)
        return true;
    Reader r(payload);
    switch (FrameType(type)) {
    case FrameType::Ping:
        return payload.isEmpty();
    case FrameType::Bye:
        loseHost();
        return true;
    case FrameType::Relayed: {
        const PlayerId from = r.i32();
        const PlayerId to = r.i32();
        const QByteArray body = r.rest();
        if (!r.ok() || from == 0)
            return false;
        m_state.enqueue(from, to == kAllPlayers ? m_state.localPlayer : to, Message(body));
        return true;
    }
    case FrameType::PlayerCreated: {
        PlayerInfo p;
        p.id = r.i32();
        p.shortName = r.str();
        p.formalName = r.str();
        if (!r.finished() || !m_playerPending || p.id == 0)
            return false;
        m_state.localPlayer = p.id;
        m_state.roster.append(p);
        answerPlayer(kOk);
        return true;
    }
    case FrameType::Refused: {
        const HResult code = r.i32();
        if (!r.finished() || !m_playerPending)
            return false;
        answerPlayer(code == kErrSessionFull ? code : kErrFail);
        return true;
    }
    case FrameType::PlayerJoined: {
        PlayerInfo p;
        p.id = r.i32();
        p.shortName = cleanName(r.str());
        p.formalName = cleanName(r.str());
        const int current = r.i32();
        if (!r.finished() || p.id == 0 || m_state.rosterIndex(p.id) >= 0)
            return false;
        m_state.roster.append(p);
        m_state.noteJoined(p, current);
        return true;
    }
    case FrameType::PlayerLeft: {
        const PlayerId id = r.i32();
        const int current = r.i32();
        if (!r.finished())
            return false;
        const int index = m_state.rosterIndex(id);
        if (index < 0 || id == m_state.localPlayer)
            return true;
        const PlayerInfo gone = m_state.roster.takeAt(index);
        m_state.departed.insert(gone.id, gone);
        m_state.noteLeft(gone, current);
        return true;
    }
    default:
        return false;
    }
}

void SessionMember::onTick()
{
    if (m_stage != Stage::Joined)
        return;
    const qint64 t = now();
    if (t - m_lastHeard > m_options.peerTimeoutMs) {
        loseHost();
        return;
    }
    if (t - m_lastPing >= m_options.heartbeatIntervalMs) {
        m_lastPing = t;
        if (m_link)
            m_link->send(FrameType::Ping);
    }
}

}  // namespace zandle::platform::session
