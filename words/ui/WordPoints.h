#pragma once

#include <QStyledItemDelegate>

class QListWidgetItem;

namespace zandle::words {

// The item data role that holds a word's points in a word list.
inline constexpr int kWordPointsRole = Qt::UserRole + 40;

// Gives a word list's row its points: drawn right-aligned beside the word
// (by WordPointsDelegate) and read out with it ("QUIT, 2 points"); the row's
// text stays the word alone, so sorting and finding rows are unchanged.
void setWordPoints(QListWidgetItem* item, int points);

// Draws a row as usual with, at its right, the row's points (kWordPointsRole)
// as a figure in the theme's colour for points.
class WordPointsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace zandle::words
