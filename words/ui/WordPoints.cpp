/*
 * Stores a word's points in a row under kWordPointsRole, with a spoken form as its accessible
 * text, and draws such rows. The delegate lets the style paint the row without its text, then
 * draws the word, elided to leave room, and the points figure at the right. sizeHint widens the
 * row by the width that paint reserves. Rows without points are left entirely to
 * QStyledItemDelegate.
 */
#include "words/ui/WordPoints.h"

#include "look/Palette.h"

#include <QApplication>
#include <QListWidgetItem>
#include <QPainter>

namespace zandle::words {

namespace {

constexpr int kFigureMargin = 6;

}  // namespace

void setWordPoints(QListWidgetItem* item, int points)
{
    item->setData(kWordPointsRole, points);
    // Built from the item's text at the time of the call, so the word must already be set: "QUIT"
    // with 2 gives "QUIT, 2 points", and with 1 gives "QUIT, 1 point".
    item->setData(Qt::AccessibleTextRole,
                  QStringLiteral("%1, %2 %3").arg(item->text()).arg(points).arg(points == 1 ? "point" : "points"));
}

void WordPointsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant points = index.data(kWordPointsRole);
    if (!points.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &row, widget);
    const QString word = row.text;
    // The row's background, selection and focus as usual, without its text.
    row.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const look::Palette& colours = look::applicationPalette();
    const QString figure = QString::number(points.toInt());
    // For "12", this is the figure's advance plus 12 pixels, cut from the right of the word's area
    // so an elided word stops short of the figure.
    const int figureWidth = option.fontMetrics.horizontalAdvance(figure) + 2 * kFigureMargin;
    const QRect wordArea = textArea.adjusted(0, 0, -figureWidth, 0);
    painter->save();
    painter->setFont(row.font);
    painter->setPen(selected ? colours.selection.text : colours.field.text);
    painter->drawText(wordArea, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(word, Qt::ElideRight, wordArea.width()));
    painter->setPen(selected ? colours.selection.text : colours.points.text);
    // Aligned to the whole row's right edge rather than the text area's, so figures line up down
    // the list.
    painter->drawText(option.rect.adjusted(0, 0, -kFigureMargin, 0), Qt::AlignRight | Qt::AlignVCenter, figure);
    painter->restore();
}

QSize WordPointsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QVariant points = index.data(kWordPointsRole);
    if (points.isValid())
        size.rwidth() += option.fontMetrics.horizontalAdvance(QString::number(points.toInt())) + 2 * kFigureMargin;
    return size;
}

}  // namespace zandle::words
