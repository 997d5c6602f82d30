#pragma once

// One copy's multi-player round, free of widgets: the phase the round is in,
// the players of the round with their acknowledgements and words (the
// ledger), the score card's columns, and the round model, clock and end it
// drives. The host, a player and a spectator are its roles (HostRole,
// PlayerRole, SpectatorRole): the controller keeps what they share, hands
// each click and each message of the round protocol to its role, by its
// type, and gives the role a RoundContext, the only way a role reaches the
// round (see RoundRole.h).
//
// Everything happens on the session's signals, the copy's clicks and the
// controller's own one-shot timers; nothing waits, nothing polls. The main
// window, the waiting windows, the Game Over notice and the score card
// render the phase (see SessionScreen) and turn clicks into the operations
// below.

#include "multiplayer/Protocol.h"
#include "multiplayer/RoundLedger.h"
#include "multiplayer/RoundRole.h"
#include "multiplayer/Scoring.h"
#include "platform/session/SessionService.h"
#include "platform/sound/GameSound.h"
#include "round/Board.h"
#include "round/GameRules.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace zandle::multiplayer {

class SessionLink;

class RoundController : public QObject, private RoundContext {
    Q_OBJECT
public:
    // A spectator watches the rounds: it follows the host's, files every
    // player's words as they come and builds the same card, and plays none.
    enum class Role { Host, Player, Spectator };

    RoundController(Role role, SessionLink& link, const Roster& roster, RoundModels models,
                    QObject* parent = nullptr);
    ~RoundController() override;

    // ---- Settings -------------------------------------------------------------
    // Received words are checked with it (unset: no word passes).
    void setWordCheck(std::function<bool(const QString&)> isWord) { m_isWord = std::move(isWord); }
    // The name this copy's player has in the session.
    void setLocalName(const QString& name);
    // Host: the round length the next start announces (the Timer menu), and
    // how a board is dealt (default: the game's dice).
    void setLengthSource(std::function<int()> seconds) { m_lengthSource = std::move(seconds); }
    void setDeal(std::function<round::Letters()> deal) { m_deal = std::move(deal); }
    void setTimings(const RoundTimings& timings);
    const RoundTimings& timings() const override { return m_timings; }
    // The languages besides English this copy can play (it has their
    // dictionaries), by code; a player or spectator tells the host at join.
    void setLanguages(const QStringList& codes) { m_languages = codes; }
    const QStringList& languages() const override { return m_languages; }
    // Whether this copy can play a round in the language `code` ("" is English).
    bool canPlayLanguage(QStringView code) const { return code.isEmpty() || m_languages.contains(code.toString()); }

    // ---- What the round is ---------------------------------------------------
    // (What is marked override here answers the role too.)
    Role role() const { return m_role; }
    bool isHost() const { return m_role == Role::Host; }
    bool isSpectator() const { return m_role == Role::Spectator; }
    RoundPhase phase() const override { return m_phase; }
    AbortReason abortReason() const { return m_abortReason; }
    BetweenRounds betweenRounds() const { return m_between; }
    // Player: the host has left the session; nothing more comes from it.
    bool hostGone() const override { return m_hostGone; }
    // Why: the host left, could not be reached again, or gave this copy's seat up.
    platform::session::SessionService::LostReason hostLoss() const { return m_hostLoss; }
    // Player: this copy's connection to the host is lost and it is trying to
    // get back into its seat (the round goes on meanwhile).
    bool reconnecting() const { return m_reconnecting; }
    // This copy takes part in rounds (a player that joined mid-round: not
    // until that round is over).
    bool inGame() const { return m_inGame; }
    // Player: the host ended this round ("GAME ENDED BY HOST!").
    bool endedByHost() const { return m_endedByHost; }
    // Player: the host left this copy out of the round under way, and why.
    LeftOutReason leftOut() const { return m_leftOut; }
    // The latest notice of the round's log (see RoundContext::note); the
    // host's status line shows it until the next start.
    QString latestNote() const { return m_note; }
    // A round is under way for this copy: from its start to its card.
    bool roundUnderWay() const override;
    QString localName() const override { return m_localName; }
    // The length of the round being started or played, in seconds.
    int roundSeconds() const;
    QString hostName() const { return m_hostName; }
    PlayerId self() const override;
    // Player or spectator: the language the host plays in, when this copy
    // cannot play it (it plays no round); empty otherwise.
    QString refusedLanguage() const override { return m_refusedLanguage; }

    const RoundLedger& ledger() const { return m_ledger; }
    RoundLedger& ledger() override { return m_ledger; }
    // The score card: the round's columns, scored once the round is over.
    const ScoreSheet& card() const { return m_card; }
    // The board the card belongs to ("QU" for the Qu face).
    round::Letters cardBoard() const;
    // Host: the status lines of the start under way.
    const QStringList& startLog() const { return m_startLog; }

    // ---- Operations ------------------------------------------------------------
    // The session is entered: the host waits for its Start; a player asks
    // the host whether a round runs.
    void enter();
    // Host: Start/ Restart (a start, or a restart while a round is on).
    void startPressed();
    // End This Round: the host ends the round for everybody (a round not yet
    // in play is called off); a player ends its own.
    void endPressed();
    // Player: the card was put away.
    void cardClosed();
    // A player left the session, or the session is lost.
    void playerLeft(PlayerId id);
    void sessionLost(platform::session::SessionService::LostReason why = {});
    // A player's connection is lost and its seat kept for it; it is back.
    void playerAway(PlayerId id);
    void playerBack(PlayerId id);
    // This copy's own connection to the host is lost (true) or back (false).
    void setReconnecting(bool reconnecting);
    // The copy leaves the session: every timer stops, nothing more is sent.
    void leave();
    // Host: player `id` is about to be removed from the session: the copies
    // that can read it are told.
    void removing(PlayerId id);
    // Player: the host said it removes this copy's player: that is why the
    // session will be lost, whatever the connection says.
    void removedByHost() { m_removedByHost = true; }

    // One message of the round protocol from `from`, handed to the role. A
    // message type without its RoundRole::on() does not compile here.
    template <typename RoundMessage>
    void handle(PlayerId from, const RoundMessage& m)
    {
        m_roleImpl->on(from, m);
    }
    // Every copy files every player's words, and notes every player's end.
    void handle(PlayerId from, const protocol::Word& m);
    void handle(PlayerId from, const protocol::Done& m);
    // Host: a spectator has gone.
    void spectatorLeft(PlayerId id);

    // The rules a RULES= message sets (a board of its sides, its shortest
    // word, its language, timed), and the message for the rules a round model plays.
    static round::GameRules rulesOf(const protocol::Rules& m);
    static protocol::Rules messageOf(const round::GameRules& rules);
    // Whether a copy of an older version can play `rules`: the standard
    // board and shortest word in English (the only ones it knows).
    static bool olderCopiesCanPlay(const round::GameRules& rules);
    // Whether every cell of `letters` (as DICE= and WATCH= carry them) is a
    // face of the language `code`.
    static bool boardOfLanguage(const round::Letters& letters, QStringView code);

signals:
    void phaseChanged(zandle::multiplayer::RoundPhase phase);
    // What the status line says changed without a new phase (host's name, notes).
    void statusChanged();
    // A notice for the main window's panel ("GAME STARTED BY HOST!", ...); empty: none any more.
    void noticePosted(const QString& text);
    // Host: the start's status lines changed.
    void startLogChanged();
    // The card: new columns, a column's words, scored.
    void cardReset();
    void cardChanged(int column);
    void cardScored();
    // A word was filed in a player's column (for the live list of who found what).
    void wordFiled(zandle::multiplayer::PlayerId player, const QString& name, const QString& word);
    // Player: the host has left; `hostName` for the box that says so.
    void hostLeft(const QString& hostName);
    // A notice for the round's log (see RoundContext::note): the chat shows it.
    void noted(const QString& text);
    // Host: a copy has not answered kUnansweredStartsToMark starts in a row
    // (true), or has answered one since (false).
    void playerUnanswering(zandle::multiplayer::PlayerId id, bool unanswering);
    // Player or spectator: the host plays in the language `code`, which this
    // copy cannot play (it has no dictionary for it); it plays no round.
    void languageRefused(const QString& code);
    void soundRequested(zandle::platform::GameSound sound);

private:
    // ---- What the role may do (RoundContext) ---------------------------------------
    const Roster& roster() const override { return m_roster; }
    bool fromHost(PlayerId id) const override;
    QString nameOf(PlayerId id) const override;
    bool isSpectator(PlayerId id) const override;
    void setPhase(RoundPhase phase) override;
    void setInGame(bool inGame) override { m_inGame = inGame; }
    void setBetweenRounds(BetweenRounds between) override;
    void setLeftOut(LeftOutReason reason) override;
    void setHostName(const QString& name) override { m_hostName = name; }
    bool markHostGone() override;
    RoundModels models() override { return m_models; }
    void send(const protocol::Message& message) override;
    void sendTo(PlayerId to, const protocol::Message& message) override;
    void whenDelivered(std::function<void()> then) override;
    void rejectMessage(PlayerId from, const protocol::Malformed& what) override;
    round::Letters deal() override;
    int nextRoundSeconds() override;
    void freshRound() override;
    void showBoard(const round::Letters& letters, int seconds) override;
    void prepareBoard(const round::Letters& letters, int seconds) override;
    void beginPlay() override;
    void endByHost() override;
    void abortRound(AbortReason reason) override;
    bool fileWord(PlayerId from, const QString& word) override;
    bool fileWord(PlayerId from, const QString& word, const RoundLedger::WordCheck& isWord);
    // A word this copy's player has just scored (the round model accepted
    // it): filed in its own column and announced.
    void ownWordAccepted(const QString& word);
    // The board and length are known: the card gets its columns, the board
    // is the card's (the Qu face widened back).
    void takeBoard(const round::Letters& letters, int seconds);
    void applyScoreCounts(const protocol::Score& score) override;
    void buildCard() override;
    bool acceptRules(const protocol::Rules& m) override;
    void clearStartLog() override;
    void addStartLog(const QString& line) override;
    void leaveOut(PlayerId id) override;
    void tellStatus() override { emit statusChanged(); }
    void postNotice(const QString& text) override { emit noticePosted(text); }
    void tellHostLeft() override;
    void note(const QString& text) override;
    void markUnanswering(PlayerId id, bool unanswering) override { emit playerUnanswering(id, unanswering); }
    void playSound(platform::GameSound sound) override { emit soundRequested(sound); }
    QTimer* makeTimer(const QString& name) override;

    void onPlayStopped();
    void onEndFinished();
    void onBeginPlayDue();

    Role m_role;
    SessionLink& m_link;
    const Roster& m_roster;
    RoundModels m_models;
    std::unique_ptr<RoundRole> m_roleImpl;
    RoundTimings m_timings;
    std::function<bool(const QString&)> m_isWord;
    std::function<int()> m_lengthSource;
    std::function<round::Letters()> m_deal;

    RoundPhase m_phase = RoundPhase::NoRound;
    AbortReason m_abortReason = AbortReason::None;
    BetweenRounds m_between = BetweenRounds::Joined;
    bool m_inGame = false;
    bool m_hostGone = false;
    platform::session::SessionService::LostReason m_hostLoss = {};
    bool m_removedByHost = false;
    bool m_reconnecting = false;
    bool m_endedByHost = false;
    LeftOutReason m_leftOut = LeftOutReason::None;
    QString m_note;
    QString m_localName;
    QString m_hostName;
    QStringList m_languages;       // this copy's, besides English
    QString m_refusedLanguage;     // the host's, when this copy cannot play it

    RoundLedger m_ledger;
    ScoreSheet m_card;
    round::Letters m_cardBoard;
    QStringList m_startLog;
    QTimer m_beginPlay;
};

}  // namespace zandle::multiplayer
