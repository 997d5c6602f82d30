#pragma once

// The multi-player score card window, "Zandle Multi-Player Score Card". Ten
// columns, two rows of five: a heading (the player's name, or "<NO PLAYER>"),
// a word list kept in alphabetical order and a total; under them the winner
// sentence, the legend and the "Close" button. The card owns the "Puzzle"
// window that repeats the board beside it.
//
// It shows a ScoreSheet that the round controller keeps: the columns when a
// round gets its board, each column's words as they are filed, and the
// scored card at the end. Its contents stay until the next round's columns,
// so "View Score Card" shows the last round's card at any time between rounds.

#include "multiplayer/Scoring.h"
#include "round/Board.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace zandle::platform {
class SoundBoard;
}
namespace zandle::words {
class Definitions;
class DefinitionPane;
}

namespace zandle::multiplayer {

class PuzzlePreview;

inline constexpr const char* kScoreCardCaption = "Zandle Multi-Player Score Card";
inline constexpr const char* kScoreCardLegend = "* - Denotes a word that was cancelled out by another player.";
inline constexpr const char* kCloseCaption = "Close";
inline constexpr const char* kAllWordsCaption = "&All Words";
inline constexpr const char* kTotalWhilePlaying = "-";

class ScoreCard : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // The Close button put the card away.
        std::function<void()> closed;
        // "All Words": every word of the round's board, with who found it.
        // Unset: the button is not offered.
        std::function<void()> showAllWords;
    };

    // `sheet` and `sound` must outlive the card.
    ScoreCard(const ScoreSheet& sheet, platform::SoundBoard& sound, Hooks hooks, QWidget* owner = nullptr);
    ~ScoreCard() override;

    // The sheet has new columns: headings, empty lists, totals "-", no winner.
    // (A hidden card is drawn when it is shown.)
    void showColumns();
    // A column's words changed.
    void showColumn(int column);
    // The sheet is scored: decorated rows, totals, the winner; the Puzzle
    // window gets the round's board. Then the card and the Puzzle window show.
    void showScored(const round::BoardGeometry& geometry, const round::Letters& board);

    // Shows the card and the Puzzle window again (the "View Score Card" button).
    void showCard();
    // Puts both away (a new round begins, the session is left).
    void putAway();

    // The Close button: click sound, both windows hidden, then `closed`.
    void closeCard();

    // What the card's words mean: each list takes the keyboard focus, and the
    // chosen word (a click or the arrow keys) shows its meanings in a pane
    // above the winner line; the mouse resting on a word shows them in a
    // tooltip. `definitions` must outlive the card.
    void showMeanings(words::Definitions& definitions);
    const words::DefinitionPane* meaningPane() const { return m_meaning; }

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
    // Everything from the sheet: headings, words, totals, the winner.
    void render();
    void refreshList(int column);
    void setColumnState(int column, const char* state);
    void placeWindows();

    const ScoreSheet& m_sheet;
    platform::SoundBoard& m_sound;
    Hooks m_hooks;
    std::array<Column, kScoreColumns> m_columns;
    QLabel* m_winner = nullptr;
    QLabel* m_legend = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_allWords = nullptr;
    PuzzlePreview* m_puzzle = nullptr;
    words::DefinitionPane* m_meaning = nullptr;
    bool m_placed = false;
    bool m_renderDue = true;
};

}  // namespace zandle::multiplayer
