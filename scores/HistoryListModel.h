#pragma once

// The rounds of the history as a list for a view: newest first, only those
// the filter lets through, fetched a page at a time as the view scrolls
// (so a history of a hundred thousand rounds opens as fast as one of ten).

#include "scores/HistoryStore.h"

#include <QAbstractTableModel>
#include <QList>

namespace zandle::scores {

class HistoryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { StartedColumn, RulesColumn, PlayersColumn, ScoreColumn, WordsColumn, ShareColumn, ResultColumn,
                  ColumnCount };
    enum Role { IdRole = Qt::UserRole + 1, BoardKeyRole };
    // Rounds read from the store at a time.
    static constexpr int kPageSize = 200;

    // `store` must outlive the model. The first page is read at once; a
    // round recorded later is shown when it is stored.
    explicit HistoryListModel(const HistoryStore& store, QObject* parent = nullptr);

    // Shows only the rounds `filter` lets through, from the newest.
    void setFilter(const HistoryFilter& filter);
    const HistoryFilter& filter() const { return m_filter; }
    // Reads the list again from the newest (after rounds were added).
    void reload();

    // Rounds the filter lets through, fetched or not.
    int matchingCount() const { return m_matching; }
    const RoundSummary* summary(int row) const;
    // The row of round `id` among the fetched ones; -1 when it is not there.
    int rowOf(qint64 id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // "Single" / "3 players"; "You won" / "Won by Ann, Bo" / a score share.
    static QString playersText(const RoundSummary& round);
    static QString resultText(const RoundSummary& round);
    // The round's share of the possible points, "17%" ("–" when nothing was possible).
    static QString shareText(int score, int possible);

signals:
    // matchingCount() changed.
    void matchingCountChanged(int count);

private:
    const HistoryStore& m_store;
    HistoryFilter m_filter;
    QList<RoundSummary> m_rows;
    int m_matching = 0;
    bool m_exhausted = false;  // the last page read came back short
};

}  // namespace zandle::scores
