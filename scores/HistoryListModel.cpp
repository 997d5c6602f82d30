/*
 * Shows the history store's rounds as a table, newest first as the store orders them, holding only
 * the pages fetched so far. reload() drops the rows, reads the first page of up to kPageSize
 * rounds and recounts the matching rounds; fetchMore() appends the next page, read at the offset
 * of the rows already held. The store's change signals and setFilter() both lead to reload().
 * data() turns each held summary into column texts, tooltips, alignment and the id and board-key
 * roles.
 */
#include "scores/HistoryListModel.h"

#include <QLocale>

namespace zandle::scores {

HistoryListModel::HistoryListModel(const HistoryStore& store, QObject* parent)
    : QAbstractTableModel(parent), m_store(store)
{
    // Every change the store announces resets the list to the first page, so the offset
    // fetchMore() uses always counts from the newest round.
    connect(&store, &HistoryStore::roundAdded, this, &HistoryListModel::reload);
    connect(&store, &HistoryStore::roundsImported, this, &HistoryListModel::reload);
    connect(&store, &HistoryStore::setAside, this, &HistoryListModel::reload);
    reload();
}

void HistoryListModel::setFilter(const HistoryFilter& filter)
{
    m_filter = filter;
    reload();
}

void HistoryListModel::reload()
{
    beginResetModel();
    m_rows = m_store.rounds(m_filter, 0, kPageSize);
    // A short first page already holds every match, so no COUNT query is needed: 37 rows (under
    // 200) gives a count of 37. A full page asks the store for the count.
    m_exhausted = m_rows.size() < kPageSize;
    endResetModel();
    const int matching = m_exhausted ? int(m_rows.size()) : m_store.roundCount(m_filter);
    // The signal goes out only when the count really changes, not on every reload.
    if (matching != m_matching) {
        m_matching = matching;
        emit matchingCountChanged(m_matching);
    }
}

const RoundSummary* HistoryListModel::summary(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
}

int HistoryListModel::rowOf(qint64 id) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].id == id)
            return row;
    return -1;
}

int HistoryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int HistoryListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

bool HistoryListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_exhausted;
}

void HistoryListModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_exhausted)
        return;
    // The next page after the last round shown. Rounds recorded meanwhile
    // come in through reload(), so the offset still points past the rows held.
    const QList<RoundSummary> page = m_store.rounds(m_filter, int(m_rows.size()), kPageSize);
    // A short page, even an empty one, ends fetching. With 400 rows held and 450 matching, 50 rows
    // are added as rows 400..449 and canFetchMore() then returns false.
    m_exhausted = page.size() < kPageSize;
    if (page.isEmpty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + page.size() - 1));
    m_rows.append(page);
    endInsertRows();
}

QString HistoryListModel::playersText(const RoundSummary& round)
{
    if (!round.multiPlayer)
        return QStringLiteral("Single");
    return QStringLiteral("%1 players").arg(round.playerCount);
}

QString HistoryListModel::shareText(int score, int possible)
{
    // When no points were possible, the share would divide by zero, so a dash is shown.
    if (possible <= 0)
        return QStringLiteral("\u2013");
    // 45 points of 180 possible gives qRound(25.0), shown as "25%".
    return QStringLiteral("%1%").arg(qRound(100.0 * score / possible));
}

QString HistoryListModel::resultText(const RoundSummary& round)
{
    if (!round.multiPlayer)
        return QStringLiteral("%1 of %2 words").arg(round.selfWords).arg(round.possibleWords);
    // The tie test comes before the win test, so a shared first place that includes the player
    // lists every winner. A tie the player is not in falls through to "Won by".
    if (round.winners.size() > 1 && round.winners.contains(round.selfName))
        return QStringLiteral("Tied: %1").arg(round.winners.join(QStringLiteral(", ")));
    if (round.winners.contains(round.selfName))
        return QStringLiteral("You won");
    return QStringLiteral("Won by %1").arg(round.winners.join(QStringLiteral(", ")));
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const
{
    // An invalid index, or a row past the held pages, gives an empty value for every role.
    const RoundSummary* round = index.isValid() ? summary(index.row()) : nullptr;
    if (!round)
        return {};
    switch (role) {
    case Qt::ToolTipRole:
        // The texts a narrow window shortens, whole.
        if (index.column() == RulesColumn || index.column() == PlayersColumn || index.column() == ResultColumn)
            return data(index, Qt::DisplayRole);
        return {};
    case Qt::DisplayRole:
        switch (index.column()) {
        case StartedColumn:
            // Start times are stored in UTC and shown in local time in the locale's short format.
            return QLocale().toString(round->started.toLocalTime(), QLocale::ShortFormat);
        case RulesColumn: {
            const std::optional<RuleSet> set = parseRuleSetKey(round->ruleSetKey);
            // A key that does not parse as a rule set is shown as it is stored.
            return set ? set->description() : round->ruleSetKey;
        }
        case PlayersColumn:
            return playersText(*round);
        case ScoreColumn:
            return round->selfScore;
        case WordsColumn:
            return round->selfWords;
        case ShareColumn:
            return shareText(round->selfScore, round->possiblePoints);
        case ResultColumn:
            return resultText(*round);
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        // The three number columns are right-aligned and the text columns are left-aligned.
        return index.column() == ScoreColumn || index.column() == WordsColumn || index.column() == ShareColumn
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case IdRole:
        return round->id;
    case BoardKeyRole:
        return round->boardKey;
    default:
        return {};
    }
}

QVariant HistoryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case StartedColumn: return QStringLiteral("Played");
    case RulesColumn: return QStringLiteral("Rules");
    case PlayersColumn: return QStringLiteral("Players");
    case ScoreColumn: return QStringLiteral("Score");
    case WordsColumn: return QStringLiteral("Words");
    case ShareColumn: return QStringLiteral("Of possible");
    case ResultColumn: return QStringLiteral("Result");
    default: return {};
    }
}

}  // namespace zandle::scores
