#pragma once

// The multi-player score card window, "Zandle Multi-Player Score Card". Ten
// columns, two rows of five: a heading (the player's name, or "<NO PLAYER>"),
// a word list kept in alphabetical order and a total; under them the winner
// sentence, the legend and the "Close" button. The card owns the "Puzzle"
// window that repeats the board beside it.
//
// Lifetime: created once, owned by the main window, then only hidden and
// shown; its contents stay until the next resetScoreCard(), so "View Score
// Card" shows the last round's card at any time between rounds.
//
// Who calls what:
//  - round control (startRound on the host, onStart on a player), once the
//    letters are known: resetScoreCard(roster names);
//  - EnterWord with the local player's name, and the message layer's WORD=
//    dispatch with the sender's name: addPlayerWord(name, word);
//  - the Game Over notice's timer: buildScoreCard();
//  - the main window's "View Score Card" button: showCard();
//  - a new round begins: puzzle().hide(); leaving the session: hide both.
//
// What it needs from the rest of the program comes in as references (the
// session flags, the sound effects) and the hooks below; an unset hook does
// nothing.

#include "multiplayer/Scoring.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace zandle::platform {
class Definitions;
class DefinitionPane;
class SoundBoard;
}
namespace zandle::round {
struct SessionFlags;
}

namespace zandle::multiplayer {

class PuzzlePreview;

inline constexpr const char* kScoreCardCaption = "Zandle Multi-Player Score Card";
inline constexpr const char* kScoreCardLegend = "* - Denotes a word that was cancelled out by another player.";
inline constexpr const char* kCloseCaption = "Close";
inline constexpr const char* kAllWordsCaption = "&All Words";
inline constexpr const char* kTotalWhilePlaying = "-";

// What the Close button asks the main window to show on a player that does
// not host: the main window's game status line and its notice panel.
inline constexpr const char* kWaitingStatus = "Waiting for next game to start.";
inline constexpr const char* kWaitingNotice = "WAITING FOR NEW GAME";

class ScoreCard : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // The captions of the main window's sixteen cubes, in cell order.
        std::function<QStringList()> cubeCaptions;
        // Host, after scoring: enable the main window's "Start/ Restart".
        std::function<void()> enableStartButton;
        // After scoring: show the main window's "View Score Card".
        std::function<void()> showViewScoreButton;
        // Close on a copy that does not host: show kWaitingStatus in the game status line
        // and kWaitingNotice in the notice panel (shown, its age restarted).
        std::function<void()> waitingForNextGame;
        // "All Words": every word of the round's board, with who found it.
        // Unset: the button is not offered.
        std::function<void()> showAllWords;
    };

    // `flags` and `sound` must outlive the card.
    ScoreCard(round::SessionFlags& flags, platform::SoundBoard& sound, Hooks hooks, QWidget* owner = nullptr);
    ~ScoreCard() override;

    // The first (at most ten) roster names head the columns,
    // the rest read "<NO PLAYER>"; lists empty, totals "-", winner hidden.
    void resetScoreCard(const QStringList& rosterNames);

    // Files `word` in the first column headed by exactly
    // `playerName`. Returns the column (0-based) or -1 when it was dropped.
    // A word filed after the card was built shows undecorated and is not
    // counted.
    int addPlayerWord(const QString& playerName, const QString& word);
    // Files `word` in column `column` (0-based, the round's player order).
    int addWordToColumn(int column, const QString& word);
    // Takes a word out of a column again (the host relayed it too late).
    int removeWordFromColumn(int column, const QString& word);

    // Copies the board into the Puzzle window, scores the
    // card, shows the totals and the winner, enables Start/
    // Restart on the host, clears roundInProgress, shows "View Score Card",
    // then shows the card and the Puzzle window.
    void buildScoreCard();

    // Shows the card and the Puzzle window again (the "View Score Card" button).
    void showCard();

    // The Close button: click sound, the waiting notice on a non-host, then
    // hides the Puzzle window and the card.
    void closeCard();

    // What the card's words mean: each list takes the keyboard focus, and the
    // chosen word (a click or the arrow keys) shows its meanings in a pane
    // above the winner line; the mouse resting on a word shows them in a
    // tooltip. `definitions` must outlive the card.
    void showMeanings(platform::Definitions& definitions);
    const platform::DefinitionPane* meaningPane() const { return m_meaning; }

    const ScoreSheet& sheet() const { return m_sheet; }
    PuzzlePreview& puzzle() { return *m_puzzle; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Column {
        QWidget* panel = nullptr;
        QLabel* name = nullptr;
        QListWidget* list = nullptr;
        QLabel* totalCaption = nullptr;
        QLabel* total = nullptr;
    };

    void buildUi();
    void refreshList(int column);
    void setColumnState(int column, const char* state);
    void placeWindows();

    round::SessionFlags& m_flags;
    platform::SoundBoard& m_sound;
    Hooks m_hooks;
    ScoreSheet m_sheet;
    std::array<Column, kScoreColumns> m_columns;
    QLabel* m_winner = nullptr;
    QLabel* m_legend = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_allWords = nullptr;
    PuzzlePreview* m_puzzle = nullptr;
    platform::DefinitionPane* m_meaning = nullptr;
    bool m_placed = false;
};

}  // namespace zandle::multiplayer
