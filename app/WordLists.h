#pragma once

#include <QObject>
#include <QString>

class QCheckBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QWidget;

namespace zandle::words {
class Definitions;
}
namespace zandle::round {
class RoundModel;
struct FoundWord;
}  // namespace zandle::round

namespace zandle::app {

// The main window's "Words Entered" panel: the words in the order entered
// and, when "Sorted" is checked, as the round's language sorts them, each
// with its points; and "All Words" once a round is over. The lists follow
// the round model's words; the one out of sight never takes the focus.
class WordLists : public QObject {
    Q_OBJECT
public:
    // Builds the panel on `parent`; `round` must outlive it.
    WordLists(const round::RoundModel& round, QWidget* parent);

    QGroupBox* panel() const { return m_panel; }
    // Pressed: the Game menu's "All Words".
    QPushButton* allWordsButton() const { return m_allWordsButton; }

    // Both lists empty (a round starts).
    void clear();
    // A spectator's line "who: WORD" with its points, in both lists.
    void addWatchedWord(const QString& player, const QString& word, int points);
    // A word entered again: its earlier entry is made current in both lists.
    void showEarlierEntry(const QString& word);
    void setAllWordsOffered(bool offered);
    // What the entered words mean, as a tooltip on each (English rounds).
    void showMeanings(words::Definitions& definitions);

private:
    void addWord(const round::FoundWord& found);
    void sortedClicked();

    const round::RoundModel& m_round;
    QGroupBox* m_panel = nullptr;
    QListWidget* m_wordList = nullptr;
    QListWidget* m_sortedWordList = nullptr;
    QCheckBox* m_sortedCheck = nullptr;
    QPushButton* m_allWordsButton = nullptr;
};

}  // namespace zandle::app
