#pragma once

// Game > History: every kept round, newest first, filtered by when it was
// played, its rules, single or multi-player and its board (boards played
// more than once, by anybody whose rounds were imported, are offered as
// groups so friends can compare). The chosen round shows its board, every
// player's words (cancelled ones marked) and the words nobody found; a
// chosen word lights its path on the board. From a round: its challenge
// code (copyable), a replay, and Play This Board Again.

#include "scores/HistoryListModel.h"
#include "scores/RoundWordsModel.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;

namespace zandle::scores {
// A combo box that says when its list is about to open.
class OnDemandComboBox;
}
class QDateEdit;
class QLabel;
class QPushButton;
class QTreeView;

namespace zandle::round {
struct Challenge;
class PathBoard;
}

namespace zandle::scores {

class ReplayWindow;

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // What the filter's "Played" choice offers.
    enum class Period { AnyTime, Today, LastWeek, LastMonth, LastYear, Between };

    // Deals a board under its rules in the main window.
    using PlayBoard = std::function<void(const round::Challenge&)>;

    // `store` must outlive the window.
    HistoryWindow(HistoryStore& store, PlayBoard playBoard, QWidget* owner = nullptr);
    ~HistoryWindow() override;

    HistoryListModel& list() { return m_list; }
    RoundWordsModel& words() { return m_words; }
    QTreeView* roundsView() const { return m_roundsView; }
    QTreeView* wordsView() const { return m_wordsView; }
    const round::PathBoard* board() const { return m_board; }
    // The code of the chosen round as shown; empty when none is chosen.
    QString shownCode() const { return m_code; }
    ReplayWindow* replayWindow() const;

    // The filter a "Played" choice gives at `now` (local days), over `filter`.
    static HistoryFilter withPeriod(HistoryFilter filter, Period period, const QDateTime& now,
                                    const QDate& from = {}, const QDate& until = {});

    // Chooses round `id` in the list (when it is among the rounds fetched).
    void chooseRound(qint64 id);
    // Shows only the rounds of one board key (a challenge's rounds).
    void showBoard(const QString& boardKey);
    // Applies the filter choices as they are now.
    void applyFilter();

    // Replays the chosen round in its own window; Play This Board Again.
    void replayChosen();
    void playChosenAgain();
    void copyCode();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillChoices();
    // The boards played more than once: read when the Board list is first opened.
    void fillBoards();
    void roundChosen(const QModelIndex& current);
    void wordChosen(const QModelIndex& current);
    void updateCount(int matching);

    HistoryStore& m_store;
    PlayBoard m_playBoard;
    HistoryListModel m_list;
    RoundWordsModel m_words;
    HistoryFilter m_filter;
    Period m_period = Period::AnyTime;
    QString m_code;

    QComboBox* m_periodChoice = nullptr;
    QDateEdit* m_fromEdit = nullptr;
    QDateEdit* m_untilEdit = nullptr;
    QComboBox* m_rulesChoice = nullptr;
    QComboBox* m_playersChoice = nullptr;
    OnDemandComboBox* m_boardChoice = nullptr;
    bool m_boardsRead = false;
    QLabel* m_countLabel = nullptr;
    QTreeView* m_roundsView = nullptr;
    QLabel* m_roundTitle = nullptr;
    round::PathBoard* m_board = nullptr;
    QLabel* m_codeLabel = nullptr;
    QPushButton* m_copyButton = nullptr;
    QTreeView* m_wordsView = nullptr;
    QPushButton* m_sameBoardButton = nullptr;
    QPushButton* m_replayButton = nullptr;
    QPushButton* m_playAgainButton = nullptr;
    QPointer<ReplayWindow> m_replay;
    bool m_filling = false;
};

}  // namespace zandle::scores
