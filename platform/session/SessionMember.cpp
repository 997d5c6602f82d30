/*
 * Runs a joining copy's side of a session against a remote host: it connects, answers the host's
 * challenge with a password proof, takes the Welcome's roster, then asks for a player or spectator
 * place and exchanges Data and Relayed frames. Outgoing messages are paced by a token bucket built
 * from the allowance. On a resumable seat, each Data payload is numbered and kept until the host's
 * Ack or Resumed count covers it. When a joined link breaks while a seat token is held, the member
 * retries with doubling delays until the resume window ends, then reconciles the roster and
 * resends what the host never got. The stage (Joining, Joined, Reconnecting, Lost) picks which
 * handler reads each frame, and a frame the handler rejects loses the host.
 */
#include "platform/session/SessionMember.h"

#include "platform/session/Connection.h"

#include <algorithm>

namespace zandle::platform::session {

using namespace wire;

// Only wires up the timers; nothing is sent until startJoin. Every timer except the tick is
// single-shot, so the step that needs it must start it again.
SessionMember::SessionMember(SessionState& state, const SessionOptions& options, QObject* parent)
    : QObject(parent), m_state(state), m_options(options)
{
    m_clock.start();
    // The tick is a quarter of the shortest period it serves, kept between 10 and 500 ms. A
    // shortest period of 1000 ms gives 250 ms, 20 ms gives 10 ms, and 4000 ms gives 500 ms.
    const int shortest = std::min({options.heartbeatIntervalMs, options.handshakeTimeoutMs, options.peerTimeoutMs});
    m_tick.setInterval(std::clamp(shortest / 4, 10, 500));
    connect(&m_tick, &QTimer::timeout, this, &SessionMember::onTick);
    m_paceTimer.setSingleShot(true);
    // A precise timer, so the wait that the token bucket asks for is neither stretched nor cut
    // short by timer coalescing.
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
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &SessionMember::tryToResume);
    m_attemptTimer.setSingleShot(true);
    connect(&m_attemptTimer, &QTimer::timeout, this, &SessionMember::onResumeAttemptOver);
    // This timer bounds the whole resume, across all of its attempts; when it fires, the host
    // counts as unreachable.
    m_resumeDeadline.setSingleShot(true);
    connect(&m_resumeDeadline, &QTimer::timeout, this, [this] { loseHost(LostReason::HostUnreachable); });
}

// No Bye is sent: the link is aborted, and no join or player signal follows.
SessionMember::~SessionMember() { abandon(); }

void SessionMember::startJoin(const SessionData& target, bool watch)
{
    m_stage = Stage::Joining;
    m_handshake = Handshake::Hello;
    m_joinFinished = false;
    m_watching = watch;
    if (watch && !target.watchable()) {
        // An older host drops a hello it does not know: it is not asked at all.
        QTimer::singleShot(0, this, [this] { finishJoin(kErrNotWatchable); });
        return;
    }
    m_joinTimeExtended = false;
    // The key is derived from the cut password, so a longer password proves the same as its first
    // kMaxPasswordChars characters.
    m_password = target.password.left(kMaxPasswordChars);
    m_target = target;
    // Slow on purpose; done before the connection's clock starts.
    m_joinKey = target.requiresPassword() || !m_password.isEmpty() ? joinKey(m_password, target.guidInstance)
                                                                  : QByteArray();
    m_link = new Connection(kMaxUnsentBytesPerPeer, this);
    // The Hello waits until the socket is connected; its purpose tells the host whether a player
    // or a spectator is coming.
    connect(m_link, &Connection::connected, this, [this] {
        m_link->send(FrameType::Hello, helloPayload(m_watching ? HelloPurpose::Watch : HelloPurpose::Join,
                                                    m_target.guidApplication, m_target.guidInstance));
    });
    connect(m_link, &Connection::frameReceived, this, &SessionMember::onFrame);
    connect(m_link, &Connection::closed, this, &SessionMember::connectionBroke);
    m_link->connectTo(target.hostAddress, target.hostPort);
    // One deadline covers connecting and the whole handshake; onJoinTimeout may extend it once
    // while the proof is being judged.
    m_joinTimer.start(m_options.connectTimeoutMs);
}

void SessionMember::onJoinTimeout()
{
    if (m_joinFinished)
        return;
    // Example: with the proof sent, the first expiry becomes one more wait of
    // kMaxWrongPasswordDelayMs plus the connect timeout. Any later expiry, or one at another step,
    // fails the join as kErrNoSessions.
    if (m_handshake == Handshake::Proof && !m_joinTimeExtended) {
        // The host holds its answer after wrong passwords from this address.
        m_joinTimeExtended = true;
        m_joinTimer.start(kMaxWrongPasswordDelayMs + m_options.connectTimeoutMs);
        return;
    }
    finishJoin(kErrNoSessions);
    dropLink();
}

// Emits joinFinished once per join, so a later outcome (a timeout racing a Refused, say) is
// dropped; the first outcome stops the join timer.
void SessionMember::finishJoin(HResult outcome)
{
    if (m_joinFinished)
        return;
    m_joinFinished = true;
    m_joinTimer.stop();
    emit joinFinished(outcome);
}

// The same once-only rule for a player request; this stops the timer that requestPlayer started.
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
    // All four request frames carry the same payload, the two names; only the frame type differs,
    // chosen by the two flags fixed at the Challenge.
    Writer w;
    w.str(shortName).str(formalName);
    m_playerPending = true;
    m_playerTimer.start(m_options.connectTimeoutMs);
    // A host that offers seats to take back gets a claim to one (a
    // spectator's place, when it offers those too).
    if (m_link)
        m_link->send(m_watching    ? (m_resumable ? FrameType::WatchSeat : FrameType::Watch)
                     : m_resumable ? FrameType::ClaimSeat
                                   : FrameType::CreatePlayer,
                     w.bytes());
}

void SessionMember::send(PlayerId to, const QByteArray& body)
{
    // While the seat is being taken back, what is sent waits here for it.
    if (!m_link && m_stage != Stage::Reconnecting)
        return;
    Writer w;
    // Each message is framed as the 32-bit receiver followed by the body. Without a pace (it is
    // set at the Welcome), the message goes straight to transmit.
    w.i32(to).raw(body);
    if (!m_pace) {
        transmit(w.bytes());
        return;
    }
    // Once the queued bodies reach kMaxUnsentBytesPerPeer, the new message is the one dropped, not
    // older ones. The warning appears once, until the queue has emptied again.
    if (m_outgoingBytes + body.size() > kMaxUnsentBytesPerPeer) {
        if (!m_backlogWarned)
            qWarning("Session: this player sends far faster than the host relays; the excess is dropped");
        m_backlogWarned = true;
        return;
    }
    m_outgoing.push_back(w.bytes());
    m_outgoingBytes += body.size();
    // A running pace timer means earlier messages are waiting, so this one only queues behind them
    // and the order is kept.
    if (!m_paceTimer.isActive())
        sendPaced();
}

void SessionMember::sendPaced()
{
    // The allowance is charged for the body only, matching what send added to m_outgoingBytes.
    constexpr qsizetype kToBytes = 4;   // the receiver in front of the message
    // Only over a joined connection: one that is still taking the seat back
    // says nothing before the host has given it back.
    while (m_link && m_stage == Stage::Joined && m_pace && !m_outgoing.empty()) {
        const qsizetype bytes = m_outgoing.front().size() - kToBytes;
        const qint64 wait = m_pace->msUntil(now(), bytes);
        // Example: a wait of 120 ms arms the timer for 120 ms. A wait of 90 s arms it for the 60 s
        // cap, after which the loop asks the bucket again.
        if (wait > 0) {
            // A message that never fits the host would drop: it goes now and
            // the host decides.
            if (wait < TokenBucket::kNever) {
                m_paceTimer.start(int(std::min<qint64>(wait, 60000)));
                return;
            }
        } else {
            // Tokens are taken only for a message that fits now; one that can never fit goes
            // without taking any.
            m_pace->take(now(), bytes);
        }
        transmit(m_outgoing.front());
        m_outgoingBytes -= bytes;
        m_outgoing.pop_front();
    }
    if (m_outgoing.empty())
        m_backlogWarned = false;
}

void SessionMember::transmit(const QByteArray& data)
{
    // Cut off: kept for the resume like anything the host did not acknowledge.
    if (m_link && m_stage == Stage::Joined)
        m_link->send(FrameType::Data, data);
    // On a resumable seat every Data payload is numbered by m_dataSent, whether sent now or not,
    // so the host's count of received frames can be matched in acknowledge.
    if (!m_resumable)
        return;
    ++m_dataSent;
    if (!m_keeping)
        return;   // the seat could not be kept (see below): nothing is held any more
    m_unacked.push_back(data);
    m_unackedBytes += data.size();
    if (m_unackedBytes > kMaxUnackedBytesPerSeat) {
        // The host acknowledges nothing: this seat cannot be taken back whole.
        m_keeping = false;
        m_token.clear();
        m_unacked.clear();
        m_unackedBytes = 0;
    }
}

bool SessionMember::acknowledge(quint32 received)
{
    // first is the number of the oldest payload still held, and received is the host's count of
    // Data frames. Payloads from first up to received are dropped, and unsigned arithmetic stays
    // right across wraparound. Example: 10 sent and 3 held give first = 7; received 9 drops two.
    // Received 5 or 11 lies outside 7..10, so a seat still keeping returns false, and the caller
    // loses the host.
    const quint32 first = m_dataSent - quint32(m_unacked.size());
    if (received - first > quint32(m_unacked.size()))
        return !m_keeping;   // only a seat that gave up keeping may hear of what it no longer holds
    for (quint32 n = first; n != received; ++n) {
        m_unackedBytes -= m_unacked.front().size();
        m_unacked.pop_front();
    }
    return true;
}

void SessionMember::noteAwayOnce(PlayerId id, bool away)
{
    // m_away records who was reported away, so repeated Away or Back notices give at most one
    // noteAway and one noteBack per absence. Unknown ids and this copy's own player are ignored.
    const int index = m_state.rosterIndex(id);
    if (index < 0 || id == m_state.localPlayer)
        return;
    if (away && !m_away.contains(id)) {
        m_away.insert(id);
        m_state.noteAway(m_state.roster.at(index));
    } else if (!away && m_away.remove(id)) {
        m_state.noteBack(m_state.roster.at(index));
    }
}

void SessionMember::connectionBroke()
{
    // Reached from the link's closed signal and from a silent host in onTick; the stage decides
    // what a break means.
    switch (m_stage) {
    case Stage::Joining:
        // A link lost during the join fails the join with kErrNoSessions, through loseHost.
        loseHost();
        return;
    case Stage::Reconnecting:
        onResumeAttemptOver();
        return;
    case Stage::Lost:
        return;
    case Stage::Joined:
        break;
    }
    // Without a seat token nothing can be taken back: the seat is not resumable, no SeatToken has
    // arrived yet, or keeping was given up. A player request still waiting also loses the host.
    if (m_token.isEmpty() || m_playerPending) {
        loseHost(LostReason::HostUnreachable);
        return;
    }
    m_stage = Stage::Reconnecting;
    m_tick.stop();
    m_paceTimer.stop();   // what waits to be sent stays, for when the seat is back
    if (m_link) {
        m_link->abort();
        // deleteLater, because this may run inside the link's own closed signal.
        m_link->deleteLater();
        m_link = nullptr;
    }
    // Each break restarts the backoff from the first delay.
    m_retryDelayMs = m_options.reconnectFirstDelayMs;
    m_resumeDeadline.start(m_options.resumeWindowMs);
    m_state.noteInterrupted();
    m_retryTimer.start(m_retryDelayMs);
}

void SessionMember::tryToResume()
{
    if (m_stage != Stage::Reconnecting)
        return;
    // Each attempt uses a fresh Connection and a Resume hello. The handshake restarts at Hello, so
    // handleResumeFrame accepts one Challenge per attempt.
    m_handshake = Handshake::Hello;
    m_link = new Connection(kMaxUnsentBytesPerPeer, this);
    connect(m_link, &Connection::connected, this, [this] {
        m_link->send(FrameType::Hello,
                     helloPayload(HelloPurpose::Resume, m_target.guidApplication, m_target.guidInstance));
    });
    connect(m_link, &Connection::frameReceived, this, &SessionMember::onFrame);
    connect(m_link, &Connection::closed, this, &SessionMember::connectionBroke);
    m_link->connectTo(m_target.hostAddress, m_target.hostPort);
    // An attempt gets at most kResumeAttemptTimeoutMs, or the connect timeout if that is shorter;
    // its end, like a closed link, leads to onResumeAttemptOver.
    m_attemptTimer.start(std::min(m_options.connectTimeoutMs, kResumeAttemptTimeoutMs));
}

void SessionMember::onResumeAttemptOver()
{
    // Example: a first delay of 250 ms and a maximum of 4000 ms give waits of 500, 1000, 2000,
    // 4000, 4000 ms and so on, until m_resumeDeadline fires.
    if (m_stage != Stage::Reconnecting)
        return;
    m_attemptTimer.stop();
    if (m_link) {
        m_link->abort();
        m_link->deleteLater();
        m_link = nullptr;
    }
    // Backing off: a host that is down is not pressed, one that is back is found soon.
    m_retryDelayMs = std::min(m_retryDelayMs * 2, m_options.reconnectMaxDelayMs);
    m_retryTimer.start(m_retryDelayMs);
}

bool SessionMember::handleResumeFrame(quint8 type, const QByteArray& payload)
{
    Reader r(payload);
    switch (FrameType(type)) {
    case FrameType::Challenge: {
        if (m_handshake != Handshake::Hello)
            return false;
        const QByteArray nonce = r.raw(kNonceBytes);
        (void)r.i32();
        if (!r.finished())
            return false;
        const PlayerId self = m_state.localPlayer;
        Writer w;
        // The proof binds the token to this nonce, session instance and player id.
        // m_relayedReceived tells the host how many Relayed frames this copy got.
        w.i32(self).u32(m_relayedReceived).raw(resumeProof(m_token, nonce, m_target.guidInstance, self));
        m_link->send(FrameType::Resume, w.bytes());
        m_handshake = Handshake::Proof;
        return true;
    }
    case FrameType::Refused: {
        // No seat to take back any more: the host removed its player, or
        // released the seat (or is another host now).
        const HResult code = r.i32();
        loseHost(r.finished() && code == kErrRemoved ? LostReason::Removed : LostReason::SeatReleased);
        return true;
    }
    case FrameType::Resumed: {
        if (m_handshake != Handshake::Proof)
            return false;
        const quint32 received = r.u32();
        const int count = r.u16();
        QList<PlayerInfo> players;
        QSet<PlayerId> away;
        for (int i = 0; i < count && r.ok(); ++i) {
            PlayerInfo p;
            p.id = r.i32();
            p.shortName = cleanName(r.str());
            p.formalName = cleanName(r.str());
            if (r.u8() != 0)
                away.insert(p.id);
            players.append(p);
        }
        // acknowledge runs last, only on a well-formed frame, and drops the payloads the host
        // already has.
        if (!r.finished() || count > kMaxPlayers || !acknowledge(received))
            return false;
        // Who came and went meanwhile is told as if it had been seen.
        const PlayerId self = m_state.localPlayer;
        QSet<PlayerId> present;
        for (const PlayerInfo& p : std::as_const(players))
            present.insert(p.id);
        // current starts at the old roster size and moves by one with each change, so each notice
        // carries the size after it. Example: self, A, B, C against self, A, D gives B left at 3,
        // C left at 2, D joined at 3.
        const QList<PlayerInfo> before = m_state.roster;
        int current = int(before.size());
        for (const PlayerInfo& p : before) {
            if (p.id == self || present.contains(p.id))
                continue;
            m_state.roster.removeAt(m_state.rosterIndex(p.id));
            m_state.noteDeparted(p);
            m_away.remove(p.id);
            m_state.noteLeft(p, --current);
        }
        for (const PlayerInfo& p : std::as_const(players)) {
            if (p.id == self || m_state.rosterIndex(p.id) >= 0)
                continue;
            m_state.roster.append(p);
            m_state.noteJoined(p, ++current);
        }
        m_stage = Stage::Joined;
        m_handshake = Handshake::Done;
        m_attemptTimer.stop();
        m_retryTimer.stop();
        m_resumeDeadline.stop();
        // The timestamps restart so the tick does not count the silence from before the resume.
        m_lastHeard = m_lastPing = now();
        m_tick.start();
        // Who is away is told while this copy still counts as cut off
        // itself: it cannot tell whose link it was (the host's own, as likely).
        for (const PlayerInfo& p : std::as_const(m_state.roster))
            noteAwayOnce(p.id, away.contains(p.id));
        m_state.noteResumed();
        // What the host did not get goes again, in order, then what waited.
        for (const QByteArray& data : m_unacked)
            m_link->send(FrameType::Data, data);
        sendPaced();
        return true;
    }
    default:
        return false;
    }
}

void SessionMember::dropLink()
{
    // Only the paced queue goes with the link; unacknowledged payloads and the token stay.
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
    // The stage is left unchanged. Whatever the bucket allows right now is flushed before the Bye.
    m_tick.stop();
    m_retryTimer.stop();
    m_attemptTimer.stop();
    m_resumeDeadline.stop();
    // What the allowance lets through now still goes; the rest is dropped with the player.
    m_paceTimer.stop();
    sendPaced();
    // sendPaced may have armed the timer again for the next message; stopping it keeps anything
    // from following the Bye.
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
    m_retryTimer.stop();
    m_attemptTimer.stop();
    m_resumeDeadline.stop();
    m_joinTimer.stop();
    m_playerTimer.stop();
    // Whoever abandons the link no longer waits for an answer: no signal.
    m_joinFinished = true;
    m_playerPending = false;
    dropLink();
}

void SessionMember::loseHost(LostReason reason)
{
    // During the join the reason does not matter: the join fails with kErrNoSessions. Otherwise
    // this acts once, because a second call finds the stage Lost.
    if (m_stage == Stage::Joining) {
        dropLink();
        finishJoin(kErrNoSessions);
        return;
    }
    if (m_stage != Stage::Joined && m_stage != Stage::Reconnecting)
        return;
    m_stage = Stage::Lost;
    m_lostReason = reason;
    m_retryTimer.stop();
    m_attemptTimer.stop();
    m_resumeDeadline.stop();
    // Clearing the token ends any chance of a resume.
    m_token.clear();
    dropLink();
    const PlayerId self = m_state.localPlayer;
    QList<PlayerInfo> remaining;
    int current = int(m_state.roster.size());
    // Each other player is reported departed and left, counting down from the roster size; only
    // this copy's own player stays.
    for (const PlayerInfo& p : std::as_const(m_state.roster)) {
        if (p.id == self) {
            remaining.append(p);
            continue;
        }
        m_state.noteDeparted(p);
        m_state.noteLeft(p, --current);
    }
    m_state.roster = remaining;
    m_state.noteLost();
    m_tick.stop();
    answerPlayer(kErrConnectionLost);
}

void SessionMember::onFrame(quint8 type, const QByteArray& payload)
{
    // Any frame, valid or not, counts as hearing from the host for the silence check in onTick.
    m_lastHeard = now();
    const bool ok = m_stage == Stage::Joining        ? handleJoinFrame(type, payload)
                    : m_stage == Stage::Reconnecting ? handleResumeFrame(type, payload)
                                                     : handleFrame(type, payload);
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
        // Returning true ends the watch cleanly, instead of treating the frame as broken.
        if (m_watching && (flags & kSessionWatchable) == 0) {
            dropLink();
            finishJoin(kErrNotWatchable);
            return true;
        }
        if (m_joinKey.isEmpty() && (flags & kSessionPasswordRequired))
            m_joinKey = joinKey(m_password, m_target.guidInstance);
        // A host of this version offers a seat this copy can take back; a
        // spectator's place when it says so too.
        m_resumable = m_options.resumable && (flags & kSessionResumable) != 0
                      && (!m_watching || (m_options.spectatorSeats && (flags & kSessionSpectatorSeats) != 0));
        // Keeping starts on for a resumable seat; only transmit turns it off.
        m_keeping = m_resumable;
        m_link->send(FrameType::Proof, joinProofWithKey(m_joinKey, nonce, m_target.guidInstance));
        m_handshake = Handshake::Proof;
        return true;
    }
    case FrameType::Refused: {
        const HResult code = r.i32();
        if (!r.finished())
            return false;
        // Codes the caller knows pass through, and any other becomes kErrFail. kErrSpectatorsFull
        // counts only for a spectator.
        const bool known = code == kErrInvalidPassword || code == kErrNoSessions || code == kErrSessionFull
                           || code == kErrJoinDisabled || (m_watching && code == kErrSpectatorsFull);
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
        // The address, port and password come from the target this copy reached, not from the
        // host's description of itself.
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
    // Outside Joined, frames are ignored rather than treated as errors.
    if (m_stage != Stage::Joined)
        return true;
    Reader r(payload);
    switch (FrameType(type)) {
    case FrameType::Ping:
        // A Ping with a payload is a protocol error.
        return payload.isEmpty();
    case FrameType::Bye:
        loseHost(LostReason::HostLeft);
        return true;
    case FrameType::SeatToken:
        // A token is taken only if the seat is resumable, this copy has a player, and the token is
        // exactly kSeatTokenBytes long. A seat that gave up keeping ignores it.
        if (!m_resumable || payload.size() != kSeatTokenBytes || m_state.localPlayer == 0)
            return false;
        if (m_keeping)
            m_token = payload;
        return true;
    case FrameType::Ack: {
        const quint32 received = r.u32();
        return r.finished() && m_resumable && acknowledge(received);
    }
    case FrameType::PlayerAway:
    case FrameType::PlayerBack: {
        const PlayerId id = r.i32();
        if (!r.finished() || !m_resumable)
            return false;
        noteAwayOnce(id, FrameType(type) == FrameType::PlayerAway);
        return true;
    }
    case FrameType::Relayed: {
        const PlayerId from = r.i32();
        const PlayerId to = r.i32();
        const QByteArray body = r.rest();
        if (!r.ok() || from == 0)
            return false;
        // This count goes into the Ack sent from onTick and into the Resume claim.
        ++m_relayedReceived;
        // A message to everyone is queued as addressed to this copy's player.
        m_state.enqueue(from, to == kAllPlayers ? m_state.localPlayer : to, Message(body));
        return true;
    }
    case FrameType::PlayerCreated: {
        PlayerInfo p;
        p.id = r.i32();
        p.shortName = r.str();
        p.formalName = r.str();
        // Accepted only as the answer to a pending player request, never for a spectator.
        if (!r.finished() || !m_playerPending || m_watching || p.id == 0)
            return false;
        m_state.localPlayer = p.id;
        m_state.roster.append(p);
        answerPlayer(kOk);
        return true;
    }
    case FrameType::Watching: {
        PlayerInfo p;
        p.id = r.i32();
        p.shortName = cleanName(r.str());
        if (!r.finished() || !m_watching || !m_playerPending || p.id == 0)
            return false;
        // A spectator is in no roster, its own included.
        m_state.localPlayer = p.id;
        m_state.spectators = {p};
        answerPlayer(kOk);
        return true;
    }
    case FrameType::Refused: {
        const HResult code = r.i32();
        if (!r.finished() || !m_playerPending)
            return false;
        answerPlayer(code == kErrSessionFull || (m_watching && code == kErrSpectatorsFull) ? code : kErrFail);
        return true;
    }
    case FrameType::PlayerJoined: {
        PlayerInfo p;
        p.id = r.i32();
        p.shortName = cleanName(r.str());
        p.formalName = cleanName(r.str());
        const int current = r.i32();
        // A join of an id already in the roster is a protocol error.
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
        // A leave of an unknown id or of this copy's own player is ignored, not treated as an
        // error.
        if (index < 0 || id == m_state.localPlayer)
            return true;
        const PlayerInfo gone = m_state.roster.takeAt(index);
        m_state.noteDeparted(gone);
        m_away.remove(gone.id);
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
    // A host silent for longer than peerTimeoutMs is handled like a closed link, so a held seat is
    // taken back.
    if (t - m_lastHeard > m_options.peerTimeoutMs) {
        connectionBroke();
        return;
    }
    if (t - m_lastPing >= m_options.heartbeatIntervalMs) {
        m_lastPing = t;
        if (m_link) {
            m_link->send(FrameType::Ping);
            // Each heartbeat on a resumable seat also acknowledges the Relayed frames received,
            // letting the host drop what it keeps for a resume.
            if (m_resumable) {
                Writer w;
                w.u32(m_relayedReceived);
                m_link->send(FrameType::Ack, w.bytes());
            }
        }
    }
}

}  // namespace zandle::platform::session
