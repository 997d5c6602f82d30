/*
 * Builds a two-level item model from one RoundRecord. The top rows are groups: one for each
 * player, then a last group of the words no player entered. Their children are word rows with four
 * columns. Internal ids tell the levels apart: 0 marks a group row, and a word row carries its
 * group's index plus one, which parent() and rowAt() turn back into the group. setRound() and
 * clear() rebuild everything inside a model reset, so indexes taken before either must not be used
 * after.
 */
#include "scores/RoundWordsModel.h"

#include "round/GameRules.h"

#include <QFont>
#include <QSet>

#include <algorithm>

namespace zandle::scores {

namespace {

// Internal id of every group row; word rows carry group index + 1, so theirs is never 0.
constexpr quintptr kGroupRow = 0;

QString minutesSeconds(int seconds)
{
    // Minutes unpadded, seconds padded to two digits: 75 gives "1:15", 605 gives "10:05".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

RoundWordsModel::RoundWordsModel(QObject* parent) : QAbstractItemModel(parent) {}

void RoundWordsModel::clear()
{
    beginResetModel();
    m_record.reset();
    m_groups.clear();
    endResetModel();
}

void RoundWordsModel::setRound(const RoundRecord& record)
{
    beginResetModel();
    m_record = record;
    m_groups.clear();
    QSet<QString> found;
    for (const RecordedPlayer& player : record.players) {
        Group group;
        QString name = player.name;
        // The "(you)" mark is only added in multi-player rounds, where several names are listed.
        if (player.self && record.multiPlayer)
            name += QStringLiteral(" (you)");
        group.title = QStringLiteral("%1: %2 points, %3 words").arg(name).arg(player.score).arg(player.words.size());
        for (const RecordedWord& word : player.words) {
            group.rows.append({word.word, word.points, word.second, word.cancelled});
            // Every player's words count as found, cancelled ones included, so none of them
            // appears in the nobody-found group.
            found.insert(word.word);
        }
        m_groups.append(group);
    }
    Group nobody;
    nobody.player = false;
    int missedPoints = 0;
    for (const QString& word : record.possibleWords) {
        if (found.contains(word))
            continue;
        // Points of a missed word are worked out from the word by the game's scoring; the record
        // keeps none for it.
        const int points = round::GameRules::points(word);
        // A second of -1 marks the row as never entered: its Entered column stays blank and
        // FoundRole gives false.
        nobody.rows.append({word, points, -1, false});
        missedPoints += points;
    }
    // Highest points first, then alphabetical within equal points: rows B 2, C 1, A 2 end as A 2,
    // B 2, C 1.
    std::stable_sort(nobody.rows.begin(), nobody.rows.end(), [](const Row& a, const Row& b) {
        return a.points != b.points ? a.points > b.points : a.word < b.word;
    });
    nobody.title = QStringLiteral("Nobody found: %1 words, %2 points").arg(nobody.rows.size()).arg(missedPoints);
    // Appended even when it holds no rows, so after setRound() it is always the last group, which
    // wordsNobodyFound() relies on.
    m_groups.append(nobody);
    endResetModel();
}

QStringList RoundWordsModel::wordsOf(int group) const
{
    QStringList words;
    if (group >= 0 && group < m_groups.size())
        for (const Row& row : m_groups[group].rows)
            words << row.word;
    return words;
}

QStringList RoundWordsModel::wordsNobodyFound() const
{
    // Empty before any round is set or after clear(); otherwise the words of the last group.
    return m_groups.isEmpty() ? QStringList() : wordsOf(int(m_groups.size()) - 1);
}

const RoundWordsModel::Row* RoundWordsModel::rowAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == kGroupRow)
        return nullptr;
    // Undoes the + 1 of index(): id 1 is group 0, id 2 is group 1.
    const int group = int(index.internalId() - 1);
    if (group >= m_groups.size() || index.row() >= m_groups[group].rows.size())
        return nullptr;
    return &m_groups[group].rows[index.row()];
}

QString RoundWordsModel::wordAt(const QModelIndex& index) const
{
    const Row* row = rowAt(index);
    return row ? row->word : QString();
}

std::optional<round::CubePath> RoundWordsModel::pathAt(const QModelIndex& index) const
{
    const Row* row = rowAt(index);
    if (!row || !m_record)
        return std::nullopt;
    // The path is searched on the kept board under the kept geometry each time it is asked for;
    // nothing is cached.
    return round::findWordPath(m_record->rules.geometry, m_record->board, row->word);
}

QModelIndex RoundWordsModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_groups.size() ? createIndex(row, column, kGroupRow) : QModelIndex();
    // Only a group row within range can be a parent; a word row as parent yields no index.
    if (parent.internalId() != kGroupRow || parent.row() >= m_groups.size()
        || row >= m_groups[parent.row()].rows.size())
        return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex RoundWordsModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kGroupRow)
        return {};
    // A word row's parent is its group's row, in column 0.
    return createIndex(int(child.internalId() - 1), 0, kGroupRow);
}

int RoundWordsModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_groups.size());
    // Only column 0 of a group row reports children, so views nest the words under the first
    // column.
    if (parent.internalId() == kGroupRow && parent.column() == 0 && parent.row() < m_groups.size())
        return int(m_groups[parent.row()].rows.size());
    return 0;
}

int RoundWordsModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant RoundWordsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.internalId() == kGroupRow) {
        if (index.row() >= m_groups.size())
            return {};
        // The title fills only the Word column, but the bold font is returned for every column of
        // a group row.
        if (role == Qt::DisplayRole && index.column() == WordColumn)
            return m_groups[index.row()].title;
        if (role == Qt::FontRole) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    }
    const Row* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case WordColumn: return row->word;
        case PointsColumn: return row->points;
        case EnteredColumn: return row->second >= 0 ? minutesSeconds(row->second) : QString();
        case NoteColumn: return row->cancelled ? QStringLiteral("cancelled") : QString();
        default: return {};
        }
    case Qt::FontRole:
        if (row->cancelled) {
            QFont font;
            font.setItalic(true);
            // Cancelled words are italic in every column and struck through only in the Word
            // column.
            font.setStrikeOut(index.column() == WordColumn);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == PointsColumn || index.column() == EnteredColumn
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    // Custom roles let a view or delegate style a row without reading the display text.
    case CancelledRole:
        return row->cancelled;
    case FoundRole:
        return row->second >= 0;
    default:
        return {};
    }
}

QVariant RoundWordsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case WordColumn: return QStringLiteral("Word");
    case PointsColumn: return QStringLiteral("Points");
    case EnteredColumn: return QStringLiteral("Entered");
    case NoteColumn: return QString();
    default: return {};
    }
}

}  // namespace zandle::scores
