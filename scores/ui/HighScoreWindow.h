#pragma once

// The high-score table window. Loaded hidden at start-up and only
// hidden between uses, so its rows, width and word panel stay as they were.
// Show it modally with exec(): from the "High Scores" menu item as it is, or
// through the end-of-round window after a new entry.

#include "scores/HighScoreTable.h"

#include <QDialog>
#include <QStringList>

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

namespace zandle::platform {
class Dialogs;
class SoundBoard;
}  // namespace zandle::platform
namespace zandle::words {
class Definitions;
}  // namespace zandle::words

namespace zandle::round {
struct Language;
}

namespace zandle::scores {

class HighScoreBoard;

// A set of rules the window's chooser offers: the key naming its table, and
// how the player reads it.
struct RuleSetChoice {
    QString key;
    QString caption;
};

class HighScoreWindow : public QDialog {
    Q_OBJECT
public:
    enum class Width { Narrow, Wide };

    HighScoreWindow(HighScoreTable& table, platform::Dialogs& dialogs, platform::SoundBoard& sound,
                    QWidget* parent = nullptr);

    // Start-up: creates the file when it is missing, reads the lowest high
    // score and fills the rows. At most one reading-error box is shown (the
    // first failure met); the lowest high score is then 0.
    void startUp();

    // Reads the file into the table and the rows; a failure shows the
    // reading-error box naming the step reached and leaves the rows as they were.
    bool loadHighScores();

    // Sets the width (narrow hides the word panel) and centres the window.
    void sizeHighScoreWindow(Width width);
    Width currentWidth() const { return m_width; }

    // Fills both word lists from slot `slot` (1..10) and makes the window wide.
    void showWordList(int slot);

    // What the entries' words mean: a tooltip on each word of the word
    // lists, Shift+F1 for the current one, and its description for a screen
    // reader. `definitions` must outlive the window.
    void showMeanings(words::Definitions& definitions);

    // The highlight frame: moved onto row `slot` (1..10) and shown.
    void highlightSlot(int slot);
    void hideHighlight();
    // The highlighted row, or 0 when the highlight is hidden.
    int highlightedSlot() const;

    // The screen rectangle of row `slot`, in the window's coordinates.
    QRect rowRect(int slot) const;

    HighScoreTable& table() { return *m_table; }
    // Shows another table (the rules chosen, or those of the round just
    // played): narrow, no highlight, its rows.
    void setTable(HighScoreTable& table);
    // The chooser's entries, `shownKey` selected. Choosing one emits
    // ruleSetChosen(); the owner then shows that table (setTable).
    void setRuleSets(const QList<RuleSetChoice>& choices, const QString& shownKey);
    QString shownRuleSet() const;

signals:
    void ruleSetChosen(const QString& key);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The language of the table shown (its rules' key says it).
    const round::Language& shownLanguage() const;
    void buildUi();
    void fillRows();
    void chooseRow(int slot);
    void clearScores();
    void exitScores();
    void showSorted(bool sorted);
    void placeHighlight();
    void centreOnScreen();
    void clickSound();

    HighScoreTable* m_table;
    QMetaObject::Connection m_tableConnection;
    QComboBox* m_ruleSets = nullptr;
    platform::Dialogs& m_dialogs;
    platform::SoundBoard& m_sound;

    struct Row {
        QLabel* slot = nullptr;
        QLabel* name = nullptr;
        QLabel* date = nullptr;
        QLabel* timer = nullptr;
        QLabel* words = nullptr;
        QLabel* points = nullptr;
        QLabel* pts = nullptr;
    };
    std::array<Row, kHighScoreSlots> m_rows;
    HighScoreBoard* m_board = nullptr;
    QFrame* m_highlightFrame = nullptr;
    int m_highlight = 0;
    QStringList m_shownWords;  // the words in the word lists, in the entry's order
    QWidget* m_wordPanel = nullptr;
    QListWidget* m_wordList = nullptr;
    QListWidget* m_sortedWordList = nullptr;
    QCheckBox* m_sorted = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_exit = nullptr;
    Width m_width = Width::Narrow;
};

}  // namespace zandle::scores
