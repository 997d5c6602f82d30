#pragma once

// One copy's rounds alone, free of widgets: the deal, the clock, the pause,
// the player's end of the round, the round's length (the Timer menu) and the
// rules of the board (those in force, and the player's own to go back to after
// a board played from a challenge code or the history). It drives the round
// model, its clock and its end; the main window renders them from their
// signals and turns clicks into the operations below.
//
// While a session is open its round is the session's (multiplayer's
// RoundController): every operation here does nothing then.

#include "round/Board.h"
#include "round/GameRules.h"
#include "round/RoundState.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace zandle::round {

class RoundClock;
class RoundEnd;
class RoundModel;

// A Find Them All board must hold a word: one without is dealt again, this
// often at most (rare on 4×4, never seen on the larger cube sets).
inline constexpr int kRedealsForWords = 20;

class SinglePlayerController : public QObject {
    Q_OBJECT
public:
    // Every word a board holds under the rules (Find Them All counts them down).
    using WordsOnBoard = std::function<QStringList(const GameRules& rules, const Letters& board)>;
    // A board under the rules, its two-letter faces not yet widened.
    using Deal = std::function<Letters(const GameRules& rules)>;

    SinglePlayerController(RoundModel& round, RoundClock& clock, RoundEnd& end, const SessionFlags& session,
                           QObject* parent = nullptr);
    ~SinglePlayerController() override;

    // Unset: a Find Them All board has nothing to find.
    void setWordsOnBoard(WordsOnBoard words) { m_wordsOnBoard = std::move(words); }
    // Unset: the rules' cubes rolled, seeded from the clock at every deal.
    void setDeal(Deal deal) { m_deal = std::move(deal); }

    // ---- The round's length -----------------------------------------------------
    // The length chosen for timed rounds (Normal until chosen); a deal reads
    // it under the rules then in force.
    GameLengthChoice length() const { return m_length; }
    void chooseLength(GameLengthChoice choice);
    int lengthSeconds() const;

    // ---- The rules -----------------------------------------------------------------
    // The rules the player plays by: those in force, or, while a played
    // board's are, the ones from before it (unless the player chose those
    // board's rules since). What the next Start/ Restart deals under, what
    // the Game menu shows and what a hosted session plays.
    GameRules ownRules() const;
    // Whether rules may be chosen now: no round under way or ending.
    bool canChooseRules() const;
    // The player's choice: in force from now on, and their own (a played
    // board's rules are forgotten, even when the choice is the same rules).
    bool chooseRules(const GameRules& rules);
    // Whether the Game menu's rules and the round's length can be chosen
    // (out of a session; a session says so itself). Closed by a deal, open
    // again once the round's play has stopped.
    bool choiceOpen() const { return m_choiceOpen; }
    // A session begins (it plays the host's rules: a played board's are
    // over) and ends (a round it left in play goes on alone).
    void sessionEntered();
    void sessionLeft();
    // A session is open: its round is not this controller's.
    bool inSession() const { return m_session.multiPlayer; }

    // ---- Rounds ---------------------------------------------------------------------
    // Start/ Restart: the player's own rules back, the last round's words
    // gone, a fresh deal, the clock running. False, and nothing happens, in a
    // session or while a round's end runs.
    bool canStart() const;
    bool start();
    // Whether `board` under `rules` can be played now (cubes for its shape,
    // out of a session, no round under way or ending) and, when it can, a
    // round with exactly that board (cell letters, "Q" or "QU" for the QU
    // face) for `seconds` (a timed round; Find Them All plays the chosen
    // length). The next start deals under the player's own rules again.
    bool canPlayBoard(const GameRules& rules) const;
    bool playBoard(const GameRules& rules, int seconds, const Letters& board);
    // Whether the board on show was given (a challenge code's or the
    // history's, by playBoard()) rather than dealt: from playBoard() until
    // the next start or session.
    bool isGivenBoard() const { return m_givenBoard; }
    // The pause: the round stops (false, and nothing changes, unless it
    // runs) and carries on from the second on display.
    bool pause();
    bool resume();
    // "End This Round": everything at once (false unless a round alone is
    // under way; an end already running is the one end).
    bool canEnd() const;
    bool end();
    // Shutdown: the clock and any pending step of a round's end stop for good.
    void halt();

signals:
    // A round is about to be dealt: what the last one showed goes.
    void roundStarting();
    // The board is dealt and the clock runs.
    void roundStarted();
    void lengthChosen(zandle::round::GameLengthChoice choice);
    // What ownRules() answers may have changed without the rules in force changing.
    void ownRulesChanged();
    void choiceOpenChanged(bool open);
    void givenBoardChanged(bool given);

private:
    bool isAlone() const { return !inSession(); }
    Letters deal(const GameRules& rules);
    // A fresh round on `board` (widened here) for `seconds`, `toFind` its words.
    void begin(const Letters& board, int seconds, const QStringList& toFind);
    void setChoiceOpen(bool open);
    void setGivenBoard(bool given);
    void playStopped();

    RoundModel& m_round;
    RoundClock& m_clock;
    RoundEnd& m_end;
    const SessionFlags& m_session;
    WordsOnBoard m_wordsOnBoard;
    Deal m_deal;
    BoardRandom m_random;
    GameLengthChoice m_length = GameLengthChoice::Normal;
    bool m_choiceOpen = true;
    bool m_halted = false;
    bool m_givenBoard = false;
    // The rules in force before a board was played from a code or the
    // history, and that board's: put back at the next start unless the
    // player chose rules since.
    std::optional<GameRules> m_rulesBeforeBoard;
    GameRules m_rulesOfBoard;
};

}  // namespace zandle::round
