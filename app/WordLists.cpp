/*
 * Builds the Words Entered panel with two stacked lists of the same words, one in entry order and
 * one kept sorted. Both are fed from the round model's wordAdded and wordsCleared signals. The
 * Sorted check swaps which list is visible and focusable. Spectators' lines and the current-item
 * highlighting go to both lists alike, and showMeanings attaches tooltips that map each list's
 * rows back to the round's words.
 */
#include "app/WordLists.h"

#include "app/Panel.h"
#include "words/ui/DefinitionTips.h"
#include "words/ui/WordPoints.h"
#include "round/Language.h"
#include "round/RoundModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zandle::app {

namespace {

// A word of the sorted list: in the order of the round's language.
class SortedWordItem : public QListWidgetItem {
public:
    SortedWordItem(const QString& word, const round::Language& language)
        : QListWidgetItem(word), m_language(language)
    {
    }
    // With sorting enabled on the list, Qt places each new item by this comparison, so the
    // language decides the order instead of plain text comparison.
    bool operator<(const QListWidgetItem& other) const override
    {
        return m_language.sortsBefore(text(), other.text());
    }

private:
    // Only a reference is kept, so the language object must outlive the item.
    const round::Language& m_language;
};

}  // namespace

WordLists::WordLists(const round::RoundModel& round, QWidget* parent) : QObject(parent), m_round(round)
{
    m_panel = app::panel(QStringLiteral(" Words Entered"), parent);
    auto* enteredLayout = new QVBoxLayout(m_panel);
    auto* lists = new QStackedLayout;
    // StackAll keeps both lists in the layout at once; which one shows is set by hiding one, here
    // and in sortedClicked.
    lists->setStackingMode(QStackedLayout::StackAll);
    m_wordList = new QListWidget(m_panel);
    m_wordList->setObjectName(QStringLiteral("List1"));
    m_wordList->setAccessibleName(QStringLiteral("Words entered"));
    m_sortedWordList = new QListWidget(m_panel);
    m_sortedWordList->setObjectName(QStringLiteral("List2"));
    m_sortedWordList->setAccessibleName(QStringLiteral("Words entered, sorted"));
    m_sortedWordList->setSortingEnabled(true);
    for (QListWidget* list : {m_wordList, m_sortedWordList})
        list->setItemDelegate(new words::WordPointsDelegate(list));
    lists->addWidget(m_wordList);
    lists->addWidget(m_sortedWordList);
    m_sortedWordList->hide();
    // The twin out of sight never takes the focus (a screen reader read the
    // sorted list while it was hidden).
    m_sortedWordList->setFocusPolicy(Qt::NoFocus);
    enteredLayout->addLayout(lists, 1);
    m_sortedCheck = new QCheckBox(QStringLiteral("Sorted"), m_panel);
    m_sortedCheck->setObjectName(QStringLiteral("SSCheck1"));
    m_allWordsButton = new QPushButton(QStringLiteral("&All Words"), m_panel);
    m_allWordsButton->setObjectName(QStringLiteral("allWordsBtn"));
    m_allWordsButton->setToolTip(QStringLiteral("Every word the board held: what you found and what you missed"));
    m_allWordsButton->hide();
    auto* underLists = new QHBoxLayout;
    underLists->addWidget(m_sortedCheck);
    underLists->addStretch(1);
    underLists->addWidget(m_allWordsButton);
    enteredLayout->addLayout(underLists);
    connect(m_sortedCheck, &QCheckBox::clicked, this, &WordLists::sortedClicked);

    // The lists follow the round's words.
    connect(&round, &round::RoundModel::wordAdded, this, &WordLists::addWord);
    connect(&round, &round::RoundModel::wordsCleared, this, &WordLists::clear);
}

void WordLists::clear()
{
    m_wordList->clear();
    m_sortedWordList->clear();
}

void WordLists::addWord(const round::FoundWord& found)
{
    // The word as it is, its points right-aligned beside it.
    const round::Language* language = round::languageByCode(m_round.rules().language);
    for (QListWidget* list : {m_wordList, m_sortedWordList}) {
        // Without a known language, the sorted list falls back to QListWidgetItem's text
        // comparison.
        auto* item = list == m_sortedWordList && language ? new SortedWordItem(found.word, *language)
                                                          : new QListWidgetItem(found.word);
        words::setWordPoints(item, found.points);
        list->addItem(item);
    }
    // The newest word is the last row in entry order, but in the sorted list it must be looked up
    // by its text. When a word appears more than once, the first exact match is taken.
    m_wordList->setCurrentRow(m_wordList->count() - 1);
    const QList<QListWidgetItem*> sorted = m_sortedWordList->findItems(found.word, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!sorted.isEmpty())
        m_sortedWordList->setCurrentItem(sorted.first());
}

void WordLists::addWatchedWord(const QString& player, const QString& word, int points)
{
    const QString line = player + QStringLiteral(": ") + word;
    for (QListWidget* list : {m_wordList, m_sortedWordList}) {
        // These are plain items, so in the sorted list watched lines order by the whole line,
        // player name first.
        auto* item = new QListWidgetItem(line);
        words::setWordPoints(item, points);
        list->addItem(item);
    }
    m_wordList->setCurrentRow(m_wordList->count() - 1);
}

void WordLists::showEarlierEntry(const QString& word)
{
    // Each list is searched separately because the word's row differs between entry and sorted
    // order. A list without the word keeps its current item.
    for (QListWidget* list : {m_wordList, m_sortedWordList}) {
        const QList<QListWidgetItem*> found = list->findItems(word, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!found.isEmpty())
            list->setCurrentItem(found.first());
    }
}

void WordLists::sortedClicked()
{
    const bool sorted = m_sortedCheck->isChecked();
    m_sortedWordList->setVisible(sorted);
    m_wordList->setVisible(!sorted);
    // Focus follows visibility, so Tab never lands on the hidden twin.
    m_sortedWordList->setFocusPolicy(sorted ? Qt::StrongFocus : Qt::NoFocus);
    m_wordList->setFocusPolicy(sorted ? Qt::NoFocus : Qt::StrongFocus);
}

void WordLists::setAllWordsOffered(bool offered) { m_allWordsButton->setVisible(offered); }

void WordLists::showMeanings(words::Definitions& definitions)
{
    // The words come from the round: the first list in the order entered,
    // the second in the order it sorts them. The meanings are those of
    // English words: a round in another language looks none up.
    new words::DefinitionTips(m_wordList, definitions, [this](const QModelIndex& index) {
        const QList<round::FoundWord>& words = m_round.words();
        if (!m_round.rules().language.isEmpty())
            return QString();
        // Rows past the round's words get no meaning, for example row 5 when the round holds 5
        // words.
        return index.row() < words.size() ? words[index.row()].word : QString();
    });
    new words::DefinitionTips(m_sortedWordList, definitions, [this](const QModelIndex& index) {
        if (!m_round.rules().language.isEmpty())
            return QString();
        QStringList words;
        for (const round::FoundWord& found : m_round.words())
            words << found.word;
        // QStringList::sort orders case-sensitively by character code, and row i of the list is
        // matched to the i-th word in that order.
        words.sort();
        return index.row() < words.size() ? words[index.row()] : QString();
    });
}

}  // namespace zandle::app
