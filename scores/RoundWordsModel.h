#pragma once

// One kept round's words for a view: a group for each player (in score-card
// order) with the words they entered, in the order entered, each with its
// points, the second it was entered and whether the score card cancelled
// it; then a group of the words nobody found. Any word can be looked up on
// the board as a path of cubes.

#include "round/WordPath.h"
#include "scores/RoundRecord.h"

#include <QAbstractItemModel>
#include <QList>
#include <QStringList>

#include <optional>

namespace zandle::scores {

class RoundWordsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { WordColumn, PointsColumn, EnteredColumn, NoteColumn, ColumnCount };
    enum Role { CancelledRole = Qt::UserRole + 1, FoundRole };

    explicit RoundWordsModel(QObject* parent = nullptr);

    void setRound(const RoundRecord& record);
    void clear();
    const std::optional<RoundRecord>& round() const { return m_record; }

    // Groups: one per player, then "Nobody found" (always last).
    int groupCount() const { return int(m_groups.size()); }
    // The words of a group in their order, and the nobody-found words.
    QStringList wordsOf(int group) const;
    QStringList wordsNobodyFound() const;
    // The word of a word row; empty for a group row.
    QString wordAt(const QModelIndex& index) const;
    // Where the word of a word row lies on the board; nothing for a group row.
    std::optional<round::CubePath> pathAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        QString word;
        int points = 0;
        int second = -1;  // -1: not entered (nobody found it)
        bool cancelled = false;
    };
    struct Group {
        QString title;
        bool player = true;
        QList<Row> rows;
    };

    const Row* rowAt(const QModelIndex& index) const;

    std::optional<RoundRecord> m_record;
    QList<Group> m_groups;
};

}  // namespace zandle::scores
