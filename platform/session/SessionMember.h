#pragma once

#include "platform/session/SessionService.h"
#include "platform/session/SessionState.h"
#include "platform/session/TokenBucket.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <deque>
#include <optional>

namespace zandle::platform::session {

class Connection;

// A member's side of a session: the one connection to the host, the join
// handshake, creating this copy's player, and everything the host relays.
class SessionMember : public QObject {
    Q_OBJECT
public:
    // Reconnecting: the connection to the host is lost and this copy tries to
    // take its seat back; it still counts as in the session.
    enum class Stage { Joining, Joined, Reconnecting, Lost };
    enum class LostReason { None, HostLeft, HostUnreachable, SeatReleased, Removed };

    SessionMember(SessionState& state, const SessionOptions& options, QObject* parent = nullptr);
    ~SessionMember() override;

    Stage stage() const { return m_stage; }
    LostReason lostReason() const { return m_lostReason; }
    // The host gave this copy a seat it can take back.
    bool holdsSeat() const { return !m_token.isEmpty(); }

    // Connects to the host of `target` and offers target.password; joinFinished()
    // tells the outcome. The host gets options.connectTimeoutMs to answer, and
    // wire::kMaxWrongPasswordDelayMs more once the password proof is out (it
    // holds its answer after wrong passwords from this address).
    // `watch`: as a spectator (the host must offer it: kErrNotWatchable otherwise).
    void startJoin(const SessionData& target, bool watch = false);
    bool watching() const { return m_watching; }

    // Asks the host for this copy's player; playerAnswered() tells the outcome.
    // Without an answer within options.connectTimeoutMs the host is taken for lost.
    void requestPlayer(const QString& shortName, const QString& formalName);
    bool playerPending() const { return m_playerPending; }

    // Sends through the host, paced to stay inside the host's allowance:
    // what would go beyond it waits here (in order) until it fits, so no
    // message of an honest member is dropped at the host. Only a backlog
    // beyond wire::kMaxUnsentBytesPerPeer is dropped.
    void send(PlayerId to, const QByteArray& body);
    // Messages waiting for the allowance.
    int pacedBacklog() const { return int(m_outgoing.size()); }

    // Says goodbye and lets the connection deliver its last bytes.
    void leave();
    // Drops the connection at once, without a word.
    void abandon();
    // The host is gone (or broke the protocol): everybody else has left for us.
    void loseHost(LostReason reason = LostReason::HostUnreachable);

signals:
    // The join ended: kOk (this copy is in the session), or why not. Once per startJoin.
    void joinFinished(zandle::platform::session::HResult outcome);
    // The host answered the player request (kOk: the id is in the state's
    // localPlayer), or the host was lost meanwhile. Once per requestPlayer.
    void playerAnswered(zandle::platform::session::HResult outcome);

private:
    void onFrame(quint8 type, const QByteArray& payload);
    bool handleJoinFrame(quint8 type, const QByteArray& payload);
    bool handleFrame(quint8 type, const QByteArray& payload);
    void finishJoin(HResult outcome);
    void onJoinTimeout();
    void answerPlayer(HResult outcome);
    void dropLink();
    void onTick();
    void sendPaced();
    // Sends one Data payload, and keeps it until the host acknowledges it.
    void transmit(const QByteArray& data);
    // The connection broke: take the seat back if there is one, else the session is lost.
    void connectionBroke();
    void tryToResume();
    void onResumeAttemptOver();
    bool handleResumeFrame(quint8 type, const QByteArray& payload);
    bool acknowledge(quint32 received);
    void noteAwayOnce(PlayerId id, bool away);
    qint64 now() const { return m_clock.elapsed(); }

    SessionState& m_state;
    const SessionOptions& m_options;
    QElapsedTimer m_clock;
    QTimer m_tick;
    Connection* m_link = nullptr;
    Stage m_stage = Stage::Joining;
    qint64 m_lastHeard = 0;
    qint64 m_lastPing = 0;

    enum class Handshake { Hello, Proof, Done } m_handshake = Handshake::Hello;
    bool m_joinFinished = true;
    bool m_watching = false;
    QTimer m_joinTimer;
    bool m_joinTimeExtended = false;
    QString m_password;
    QByteArray m_joinKey;
    SessionData m_target;

    // Pacing: the allowance this member sends by (from joining on), and what waits for it.
    std::optional<TokenBucket> m_pace;
    std::deque<QByteArray> m_outgoing;   // Data payloads: to, then the message
    qint64 m_outgoingBytes = 0;
    QTimer m_paceTimer;
    bool m_backlogWarned = false;

    bool m_playerPending = false;
    QTimer m_playerTimer;

    // Taking the seat back (see Wire.h, RESUMING).
    LostReason m_lostReason = LostReason::None;
    bool m_resumable = false;            // the host offers seats that can be taken back
    bool m_keeping = false;              // what the host has not acknowledged is kept
    QByteArray m_token;                  // this seat's secret; never shown or written anywhere
    quint32 m_relayedReceived = 0;       // Relayed frames received
    quint32 m_dataSent = 0;              // Data frames sent
    std::deque<QByteArray> m_unacked;    // the newest Data payloads the host has not acknowledged
    qint64 m_unackedBytes = 0;
    QSet<PlayerId> m_away;               // players the host said were away
    QTimer m_retryTimer;                 // the next attempt to take the seat back
    QTimer m_attemptTimer;               // one attempt's limit
    QTimer m_resumeDeadline;             // the end of the resume window
    int m_retryDelayMs = 0;
    QByteArray m_resumeNonce;
};

}  // namespace zandle::platform::session
