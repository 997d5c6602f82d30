#pragma once

// The roles of a multi-player round and what they may do with it.
//
// A round is played by one of three roles (HostRole, PlayerRole,
// SpectatorRole): the role decides what this copy does with each message
// and each click. The round's state (its phase, the ledger, the score card,
// the round's models) is the RoundController's; a role sees none of it
// directly. It is given a RoundContext: the few things a role may read and
// the steps it may take (set the phase, send, prepare the board, begin play,
// abort, file a word, build the card ...), and nothing more.
//
// Every message of the round protocol has an on() here that does nothing
// (but WORD=, which the controller files itself): a role overrides those it
// acts on, so a new message touches only the roles that answer it. A message
// without its on() here does not compile where the controller hands it on.

#include "multiplayer/Protocol.h"
#include "multiplayer/RoundLedger.h"
#include "platform/sound/GameSound.h"
#include "round/Board.h"

#include <QString>
#include <QStringList>

#include <functional>

class QTimer;

namespace zandle::round {
class RoundClock;
class RoundEnd;
class RoundModel;
}  // namespace zandle::round

namespace zandle::multiplayer {

class Roster;

// Where this copy's round stands.
enum class RoundPhase {
    NoRound,         // no round under way (none yet, or the last one's card was put away)
    AskingState,     // player: the host was asked whether a round runs
    Spectating,      // player: a round runs that this copy is not in
    StartStep,       // start step 1: START out (host) or answered (player)
    LengthStep,      // start step 2: the round length
    BoardStep,       // start step 3: the board
    Restarting,      // RESTART out (host) or answered (player): a new start follows
    Countdown,       // everybody has the board: the pause before play
    Playing,
    Ending,          // this copy's own end of the round is under way
    AwaitingScores,  // this copy's round is over; the others' ends (host) or the SCORE (player) awaited
    Scored,          // the card is built
    Aborted,         // the round was called off: nobody plays it and no card comes
};

enum class AbortReason {
    None,
    TimeOut,          // a player did not acknowledge a start step in time (an older host)
    EndedBeforePlay,  // the host ended the round before play began
    HostLeft,         // the host left while the round was under way
    NoAnswer,         // host: every other player of the round was left out of its start
};

// Player: why this copy was left out of the round being started.
enum class LeftOutReason {
    None,
    NoAnswer,   // it did not answer the host's start in time
    Away,       // its connection to the host was lost as the round started
};

// What a player that is between rounds was last told.
enum class BetweenRounds {
    Joined,          // joined with no round running: in the next one
    GameJustEnded,   // was watching a round that has just ended
    WaitingForNext,  // put its card away
};

// The round's models a controller drives.
struct RoundModels {
    round::RoundModel& round;
    round::RoundClock& clock;
    round::RoundEnd& end;
};

// Time-outs and pauses of the round (tests shorten them).
struct RoundTimings {
    int handshakeTimeoutMs = protocol::kStartStepAnswerMs;   // each start step, or a restart, acknowledged
    int beginPlayDelayMs = 1500;      // from the last start step to play
    int scoreLimitMs = 30000;         // host: from its own end to SCORE at the latest
    int restartSettleMs = 300;        // host: from the restart's last answer to the new start
};

// What a role may read of its round and the steps it may take. The
// controller gives one to its role and keeps it as long as the role lives.
class RoundContext {
public:
    // ---- Who is who ----------------------------------------------------------
    virtual PlayerId self() const = 0;
    // The session's players in join order, and which of them hosts.
    virtual const Roster& roster() const = 0;
    // `id` is the session's host (and not nobody).
    virtual bool fromHost(PlayerId id) const = 0;
    // A player's name in the session, also after it left; empty when the
    // session never knew it.
    virtual QString nameOf(PlayerId id) const = 0;
    // Host: `id` watches the session, or did.
    virtual bool isSpectator(PlayerId id) const = 0;
    // This copy's player's name, and the languages besides English it has
    // dictionaries for.
    virtual QString localName() const = 0;
    virtual const QStringList& languages() const = 0;
    // The host's language, when this copy cannot play it; empty otherwise.
    virtual QString refusedLanguage() const = 0;
    virtual const RoundTimings& timings() const = 0;

    // ---- The round's state ---------------------------------------------------
    virtual RoundPhase phase() const = 0;
    virtual void setPhase(RoundPhase phase) = 0;
    // From the round's start to its card.
    virtual bool roundUnderWay() const = 0;
    // This copy takes part in rounds from now on (or, false, not until told).
    virtual void setInGame(bool inGame) = 0;
    virtual void setBetweenRounds(BetweenRounds between) = 0;
    // Player: this copy is left out of the round being started, and why
    // (None: it is not, or no longer).
    virtual void setLeftOut(LeftOutReason reason) = 0;
    // Player: the host's name as the status line shows it.
    virtual void setHostName(const QString& name) = 0;
    // Player: the host has gone, nothing more comes from it. markHostGone()
    // notes it and is false when it was noted before.
    virtual bool hostGone() const = 0;
    virtual bool markHostGone() = 0;
    virtual RoundModels models() = 0;
    virtual RoundLedger& ledger() = 0;

    // ---- Messages ------------------------------------------------------------
    // To everybody, and to one player.
    virtual void send(const protocol::Message& message) = 0;
    virtual void sendTo(PlayerId to, const protocol::Message& message) = 0;
    // `then` runs once everything that has arrived so far has been acted on.
    virtual void whenDelivered(std::function<void()> then) = 0;
    // A message that decoded but does not fit the round (a board with faces
    // of another language): counted and reported as a malformed one.
    virtual void rejectMessage(PlayerId from, const protocol::Malformed& what) = 0;

    // ---- The round's steps ---------------------------------------------------
    // Host: the board and the length the next start announces.
    virtual round::Letters deal() = 0;
    virtual int nextRoundSeconds() = 0;
    // A new round begins on this copy: nothing of how the last one ended
    // stays (its abort reason, an end by the host), no pause before play runs.
    virtual void freshRound() = 0;
    // The board and length are known: the board goes on this copy's own (the
    // Qu face widened back), the card gets its columns.
    virtual void showBoard(const round::Letters& letters, int seconds) = 0;
    // As showBoard(), but the board goes on this copy's own when play
    // begins; first the pause before play (Countdown), at whose end the
    // role's beginPlayDue() comes.
    virtual void prepareBoard(const round::Letters& letters, int seconds) = 0;
    // Play begins (after the Countdown only): the board shows, the clock starts.
    virtual void beginPlay() = 0;
    // The host ended the round for everybody: it stops here at once, and
    // the notice says so.
    virtual void endByHost() = 0;
    // The round is called off on this copy.
    virtual void abortRound(AbortReason reason) = 0;
    // Files a word of player `from` on this copy's card; false when it does not count.
    virtual bool fileWord(PlayerId from, const QString& word) = 0;
    // The host's SCORE counts: words it filed only after them count nowhere,
    // so they come off this copy's card too; words relayed after this are
    // late on every copy.
    virtual void applyScoreCounts(const protocol::Score& score) = 0;
    // Scores the card from what is filed and shows it.
    virtual void buildCard() = 0;
    // Player or spectator: the host's rules, unless their language cannot be
    // played here (then the box says so once, and the rules stay as they were).
    virtual bool acceptRules(const protocol::Rules& m) = 0;
    // Host: the status lines of the start under way.
    virtual void clearStartLog() = 0;
    virtual void addStartLog(const QString& line) = 0;
    // A player of the round is left out of it before play (see
    // RoundLedger::leaveOut); a card already set out loses its column.
    virtual void leaveOut(PlayerId id) = 0;

    // ---- What the windows are told -------------------------------------------
    // The status line changed without a new phase.
    virtual void tellStatus() = 0;
    // The main window's notice ("GAME STARTED BY HOST!"); empty: none any more.
    virtual void postNotice(const QString& text) = 0;
    // Player: the host has left (the status changed too).
    virtual void tellHostLeft() = 0;
    // A notice in the round's log: what happened to whom (a copy left out of
    // a start, one that cannot play the rules ...), for the chat and, on the
    // host, the status line until the next start. Never a box: the board
    // stays live. An empty text takes the status line's notice away.
    virtual void note(const QString& text) = 0;
    // Host: the copy `id` has not answered kUnansweredStartsToMark starts in
    // a row (or, false, has answered one since): marked in the list of players.
    virtual void markUnanswering(PlayerId id, bool unanswering) = 0;
    virtual void playSound(platform::GameSound sound) = 0;

    // A one-shot timer that lives as long as the round (tests find it by its name).
    virtual QTimer* makeTimer(const QString& name) = 0;

protected:
    ~RoundContext() = default;
};

// One role's side of the round: the controller's operations and the
// messages of the round protocol, as this role carries them out. What a
// role does not override, it does nothing for.
class RoundRole {
public:
    explicit RoundRole(RoundContext& round) : c(round) {}
    virtual ~RoundRole() = default;
    RoundRole(const RoundRole&) = delete;
    RoundRole& operator=(const RoundRole&) = delete;

    // The session is entered.
    virtual void enter() = 0;
    // This copy's own round is over (its end has run).
    virtual void ownRoundOver() = 0;
    virtual void startPressed() {}
    virtual void endPressed() {}
    virtual void playerLeft(PlayerId) {}
    virtual void sessionLost() {}
    virtual void playerAway(PlayerId) {}
    virtual void playerBack(PlayerId) {}
    virtual void spectatorLeft(PlayerId) {}
    // Host: the host removes player `id` from the session; the copies that
    // can read it are told before the session lets it go.
    virtual void removing(PlayerId) {}
    // The pause before play is over.
    virtual void beginPlayDue() {}
    // Every timer of the role stops (leaving, or the round's end).
    virtual void stop() {}

    virtual void on(PlayerId, const protocol::StateRequest&) {}
    virtual void on(PlayerId, const protocol::StateAnswer&) {}
    virtual void on(PlayerId, const protocol::Start&) {}
    virtual void on(PlayerId, const protocol::RoundLength&) {}
    virtual void on(PlayerId, const protocol::Board&) {}
    virtual void on(PlayerId, const protocol::Ready&) {}
    virtual void on(PlayerId, const protocol::Play&) {}
    virtual void on(PlayerId, const protocol::Done&) {}
    virtual void on(PlayerId, const protocol::EndGame&) {}
    virtual void on(PlayerId, const protocol::Score&) {}
    virtual void on(PlayerId, const protocol::Restart&) {}
    virtual void on(PlayerId, const protocol::Abort&) {}
    virtual void on(PlayerId, const protocol::Rules&) {}
    virtual void on(PlayerId, const protocol::Watch&) {}
    virtual void on(PlayerId, const protocol::Languages&) {}
    virtual void on(PlayerId, const protocol::Features&) {}
    virtual void on(PlayerId, const protocol::LeftOut&) {}
    // Spectator: a word or an end that came before the round's view; kept
    // for it (true), or not.
    virtual bool keepForView(PlayerId, const protocol::Word&) { return false; }
    virtual bool keepForView(PlayerId, const protocol::Done&) { return false; }

protected:
    RoundContext& c;
};

}  // namespace zandle::multiplayer
