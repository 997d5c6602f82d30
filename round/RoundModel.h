#pragma once

// One round of play as a plain model: the board, the word being built with
// the cubes it uses, the words found (each with its cube path), the score and
// word count, the seconds left on the clock and the round's phase. Every rule
// is an operation that answers what happened and emits what changed; windows
// render the model and turn its answers into sounds and notices.

#include "round/Board.h"
#include "round/GameRules.h"
#include "round/WordPath.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace zandle::round {

enum class Phase {
    Idle,     // no round has been played since the board was last reset
    Running,  // the clock runs and cubes can be picked
    Paused,   // the clock is stopped until the player carries on
    Ending,   // the end of the round is under way (its pauses and its question)
    Ended,    // the round is over; board, words and score stay on display
};

enum class PickOutcome {
    Picked,         // the cube was added to the word
    NotConnected,   // it does not touch the last picked cube
    AlreadyPicked,  // it is already part of the word
    NotPlaying,     // no round is running, or no such cube
};

enum class WordOutcome {
    Accepted,    // scored and added to the words found
    Repeated,    // found earlier in this round; nothing changes
    NotAWord,    // the dictionary does not know it
    TooShort,    // shorter than the rules' minimum: nothing happens, the word stays
    NotPlaying,  // no round is running: nothing happens
};

struct FoundWord {
    QString word;
    CubePath path;
    int points = 0;
};

// What entering the word did.
struct WordEntry {
    WordOutcome outcome = WordOutcome::NotPlaying;
    QString word;
    CubePath path;
    int points = 0;   // for an accepted word
    int index = -1;   // in words(): the new word, or the earlier one a repeat matches
};

class RoundModel : public QObject {
    Q_OBJECT
public:
    using WordCheck = std::function<bool(const QString& word)>;

    explicit RoundModel(QObject* parent = nullptr);

    // The dictionary that judges entered words; unset knows no word.
    void setWordCheck(WordCheck check) { m_wordCheck = std::move(check); }

    // The rules the next round is played under (the board's shape, the
    // shortest word, the points); the standard rules until set. Set between
    // rounds: the board is emptied when its shape changes.
    const GameRules& rules() const { return m_rules; }
    void setRules(const GameRules& rules);
    const BoardGeometry& geometry() const { return m_rules.geometry; }

    // ---- Board --------------------------------------------------------------
    // Cells 1..geometry().cellCount() at [cell - 1]; after a deal a "Q" stays
    // a single "Q" until widenFaces().
    const Letters& board() const { return m_board; }
    QString letter(int cell) const;
    void setBoard(const Letters& letters);
    void clearBoard();

    // ---- The word being built -------------------------------------------------
    QString word() const { return m_word; }
    // The picked cells in picking order.
    CubePath path() const;
    const QList<int>& pickedCells() const { return m_path; }
    int lastCube() const { return m_path.isEmpty() ? 0 : m_path.back(); }
    bool isPicked(int cell) const { return m_path.contains(cell); }
    // Whether `cell` may extend the word: any cell for the first letter,
    // then only a neighbour of the last picked cube.
    bool touchesLast(int cell) const;

    PickOutcome pick(int cell);
    // Puts a whole path in place of the word being built (keyboard play
    // finds one that spells the typed letters). False, and nothing changes,
    // unless the round runs and the path's cubes touch in turn, none twice.
    bool pickPath(const CubePath& path);
    // Removes the last picked cube (one letter, two for "QU"); answers its
    // index, 0 when nothing was picked.
    int takeBack();
    // Drops the whole word; false when nothing was picked.
    bool cancelWord();
    // Judges the word being built. In every outcome but TooShort and
    // NotPlaying the selection is emptied afterwards.
    WordEntry enterWord();

    // ---- Words found ------------------------------------------------------------
    const QList<FoundWord>& words() const { return m_words; }
    int indexOf(const QString& word) const;
    int score() const { return m_score; }
    int wordCount() const { return int(m_words.size()); }

    // ---- Words to find (Find Them All) ------------------------------------------
    // Every word the board holds under the rules, as the solver found them
    // (upper case); set after the deal. A round of the Find Them All mode
    // ends when none is left (allWordsFound). Emptied by clearRound().
    void setWordsToFind(const QStringList& words);
    int wordsToFind() const { return int(m_toFind.size()); }
    // Those not found yet.
    int wordsLeft() const { return m_wordsLeft; }

    // ---- Clock and phase ----------------------------------------------------------
    Phase phase() const { return m_phase; }
    bool isRunning() const { return m_phase == Phase::Running; }
    // Running or paused: the round can still be ended.
    bool isUnderWay() const { return m_phase == Phase::Running || m_phase == Phase::Paused; }
    int gameLength() const { return m_gameLength; }
    int secondsLeft() const { return m_secondsLeft; }
    void setGameLength(int seconds) { m_gameLength = seconds; }
    void setSecondsLeft(int seconds);

    // Empties score, words and the word being built; the phase becomes Idle.
    void clearRound();
    // The clock starts at the full length: seconds left = game length, Running.
    void start();
    // One clock second passes (Running only); answers the seconds left.
    int countDown();
    bool pause();
    bool resume();
    // Starts the one end of this round: false when the round is not under
    // way (already ending, ended or never started), so an end runs once.
    // `evenBeforePlay` also ends a round that was set up but has not begun
    // play (a session's round ended during its start handshake).
    bool beginEnd(bool evenBeforePlay = false);
    // The end has run its course.
    void finishEnd();
    // A round that is abandoned rather than ended (a session's abort, a host
    // leaving): no end runs, the phase becomes Ended.
    void abandon();

signals:
    void boardChanged();
    void selectionChanged();
    void wordAdded(const zandle::round::FoundWord& word, int index);
    void wordsCleared();
    void scoreChanged(int score);
    void wordCountChanged(int count);
    void secondsLeftChanged(int seconds);
    void phaseChanged(zandle::round::Phase phase);
    // The rules were changed (setRules with other rules).
    void rulesChanged();
    void wordsLeftChanged(int left);
    // Find Them All: the word just accepted was the last one left.
    void allWordsFound();

private:
    void setPhase(Phase phase);
    void clearSelection();

    WordCheck m_wordCheck;
    GameRules m_rules = GameRules::standard();
    Letters m_board;
    QString m_word;
    QList<int> m_path;
    QList<FoundWord> m_words;
    int m_score = 0;
    QSet<QString> m_toFind;
    int m_wordsLeft = 0;
    int m_gameLength = 180;
    int m_secondsLeft = 0;
    Phase m_phase = Phase::Idle;
};

}  // namespace zandle::round
