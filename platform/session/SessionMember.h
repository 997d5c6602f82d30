#pragma once

#include "platform/session/SessionService.h"
#include "platform/session/SessionState.h"
#include "platform/session/TokenBucket.h"

#include <QElapsedTimer>
#include <QObject>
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
    enum class Stage { Joining, Joined, Lost };

    SessionMember(SessionState& state, const SessionOptions& options, QObject* parent = nullptr);
    ~SessionMember() override;

    Stage stage() const { return m_stage; }

    // Connects to the host of `target` and offers target.password; joinFinished()
    // tells the outcome. The host gets options.connectTimeoutMs to answer, and
    // wire::kMaxWrongPasswordDelayMs more once the password proof is out (it
    // holds its answer after wrong passwords from this address).
    void startJoin(const SessionData& target);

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
    void loseHost();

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
};

}  // namespace zandle::platform::session
