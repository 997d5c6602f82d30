/*
 * Shows an AllWordsList as a three-column table, lights the chosen word's path cube by cube, and
 * shows that word's meaning. AllWordsTable holds the list and answers the view; FindersDelegate
 * draws the Found column; AllWordsWindow ties the table, the PathBoard, the meaning pane and a
 * timer together. setList puts the board back, loads the board letters and resets the table. A
 * change of current row calls rowChosen, which stores the row's path and lights its first cube.
 * Each timer tick then lights one more cube on both the PathBoard and the m_light callback, and
 * hiding the window puts everything back.
 */
#include "app/AllWordsWindow.h"

#include "multiplayer/ui/ScoreCardLook.h"
#include "words/Definitions.h"
#include "words/ui/DefinitionPane.h"
#include "words/ui/DefinitionTips.h"
#include "look/Palette.h"
#include "look/ui/Look.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

namespace zandle::app {

AllWordsTable::AllWordsTable(QObject* parent) : QAbstractTableModel(parent) {}

void AllWordsTable::setList(round::AllWordsList list)
{
    // The reset brackets the swap so attached views drop every index into the old rows before the
    // new list is in place.
    beginResetModel();
    m_list = std::move(list);
    endResetModel();
}

int AllWordsTable::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows, so a valid parent gets 0 and QTreeView shows
    // no children under any row.
    return parent.isValid() ? 0 : int(m_list.rows().size());
}

int AllWordsTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

words::DefinitionLookup AllWordsTable::definition(int row) const
{
    // Gives an empty lookup when meanings are off (no source, or a list with a language set) or
    // the row is out of range, e.g. row 5 of a 5-row list.
    if (!hasDefinitions() || row < 0 || row >= rowCount())
        return {};
    return m_definitions->lookup(m_list.rows()[row].word);
}

QString AllWordsTable::foundText(const round::AllWordsRow& row, bool session)
{
    // In a session the text comes from the finders: finders "P1" and "P2" with cancelled set give
    // "P1, P2 (cancelled)"; an empty finders list gives "nobody".
    if (!session)
        return row.found ? QStringLiteral("found") : QStringLiteral("missed");
    if (row.finders.isEmpty())
        return QStringLiteral("nobody");
    QString text = row.finders.join(QStringLiteral(", "));
    if (row.cancelled)
        text += QStringLiteral(" (cancelled)");
    return text;
}

QVariant AllWordsTable::data(const QModelIndex& index, int role) const
{
    // Rows past the end return nothing; negative rows are already ruled out by isValid.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const round::AllWordsRow& row = m_list.rows()[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case WordColumn:
            return row.word;
        case PointsColumn:
            return row.points;
        case FoundColumn:
            return foundText(row, m_list.isSession());
        default:
            return {};
        }
    case Qt::ToolTipRole:
        // With meanings off, a Word cell falls through to the Found test, fails it, and gets no
        // tooltip.
        if (index.column() == WordColumn && hasDefinitions())
            return words::DefinitionTips::tooltipHtml(definition(index.row()));
        // Every finder, however narrow the column.
        if (index.column() == FoundColumn && m_list.isSession() && !row.finders.isEmpty())
            return foundText(row, true);
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == PointsColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                              : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
        // Bold marks a found row in every column; italic marks a cancelled row, but only in the
        // Found cell unless the row was also found.
        if (row.found || (index.column() == FoundColumn && row.cancelled)) {
            QFont font;
            font.setBold(row.found);
            font.setItalic(row.cancelled);
            return font;
        }
        return {};
    case Qt::ForegroundRole: {
        // Colour repeats what the text and the font already say.
        const look::Palette& colours = look::applicationPalette();
        // Order matters: cancelled wins over found. A session row that has finders but is neither
        // cancelled nor found keeps the view's default colour.
        if (row.cancelled)
            return QBrush(colours.cancelled.text);
        if (row.found)
            return QBrush(colours.found.text);
        if (!m_list.isSession() || row.finders.isEmpty())
            return QBrush(colours.missed.text);
        return {};
    }
    default:
        return {};
    }
}

QVariant AllWordsTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case WordColumn:
        return QStringLiteral("Word");
    case PointsColumn:
        return QStringLiteral("Points");
    case FoundColumn:
        // The header wording follows the list kind; the model reset in setList makes the view ask
        // again.
        return m_list.isSession() ? QStringLiteral("Found by") : QStringLiteral("You");
    default:
        return {};
    }
}

FindersDelegate::FindersDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QString FindersDelegate::fitted(const QString& text, const QFontMetrics& metrics, int width)
{
    // Example: width 100 px with " (cancelled)" taking 60 px leaves the names 40 px; when the
    // column is narrower than the mark, the names get 0 px.
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // The names give way; the mark stays whole.
    const QString mark = QStringLiteral(" (cancelled)");
    // Texts without the mark, such as an uncancelled session row, are elided as a whole.
    if (!text.endsWith(mark))
        return metrics.elidedText(text, Qt::ElideRight, width);
    const QString names = text.chopped(mark.size());
    return metrics.elidedText(names, Qt::ElideRight, std::max(0, width - metrics.horizontalAdvance(mark))) + mark;
}

void FindersDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Fitting to the text rectangle less 3 px on each side, together with ElideNone below, keeps
    // the style from eliding again and cutting off the kept mark.
    const QRect textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).adjusted(3, 0, -3, 0);
    cell.text = fitted(cell.text, QFontMetrics(cell.font), textArea.width());
    cell.textElideMode = Qt::ElideNone;
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
}

// Qt::Window makes this a separate top-level window that is still a child of `owner`, so it is
// deleted with it.
AllWordsWindow::AllWordsWindow(LightPath light, QWidget* owner)
    : QWidget(owner, Qt::Window), m_light(std::move(light))
{
    setObjectName(QStringLiteral("AllWords"));
    setWindowTitle(QStringLiteral("All Words"));
    // Sizes and fonts only: the colours come from the theme.
    setStyleSheet(multiplayer::scoreCardStyleSheet() + QStringLiteral(
        "QLabel#allWordsSummary { border-radius: 8px; font-size: 12pt; font-weight: bold; padding: 6px 12px; }"
        "QLabel#allWordsLegend { font-style: italic; }"
        "QTreeView { font-size: 10pt; border-radius: 4px; }"
        "QTextBrowser#allWordsDefinition { font-size: 10pt; border-radius: 4px; padding: 2px; }"
        "QHeaderView::section { font-weight: bold; padding: 3px 6px; }"));

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("allWordsSummary"));
    look::setLook(m_summary, look::Role::Summary);
    m_summary->setAlignment(Qt::AlignCenter);
    m_summary->setWordWrap(true);

    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("allWordsList"));
    m_view->setAccessibleName(QStringLiteral("All words on the board"));
    // m_table is a member, so the model lives exactly as long as the window. setModel must come
    // before the currentRowChanged connection below, which needs the view's selection model.
    m_view->setModel(&m_table);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setUniformRowHeights(true);
    m_view->setAlternatingRowColors(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->header()->setStretchLastSection(true);
    // The delegate is parented to the view and applies only to the Found column.
    m_view->setItemDelegateForColumn(AllWordsTable::FoundColumn, new FindersDelegate(m_view));
    m_view->header()->setSectionsMovable(false);
    m_view->setMinimumSize(360, 320);

    m_legend = new QLabel(this);
    m_legend->setObjectName(QStringLiteral("allWordsLegend"));
    look::setLook(m_legend, look::Role::Quiet);
    m_legend->setWordWrap(true);

    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("allWordsClose"));
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    m_board = new round::PathBoard(this);
    m_definition = new words::DefinitionPane(this);
    m_definition->setObjectName(QStringLiteral("allWordsDefinition"));
    // A fixed width keeps long meanings from widening the board column; the pane shows only when
    // hasDefinitions holds.
    m_definition->setFixedWidth(280);
    m_definition->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_legend, 1);
    buttons->addWidget(m_close);
    auto* middle = new QHBoxLayout;
    auto* boardColumn = new QVBoxLayout;
    boardColumn->addWidget(m_board, 0, Qt::AlignHCenter);
    boardColumn->addWidget(m_definition, 1);
    boardColumn->addStretch(0);
    middle->addLayout(boardColumn);
    middle->addWidget(m_view, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(m_summary);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    // Tab goes from the list to the chosen word's meaning, then to Close.
    setTabOrder(m_view, m_definition);
    setTabOrder(m_definition, m_close);

    // The chosen word is the current row: the mouse or the arrow keys.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { rowChosen(current.isValid() ? current.row() : -1); });

    // A repeating timer: each timeout lights one more cube, kPathStepMs apart.
    m_step.setInterval(kPathStepMs);
    connect(&m_step, &QTimer::timeout, this, &AllWordsWindow::lightNextCube);
    resize(640, 520);
}

AllWordsWindow::~AllWordsWindow() = default;

void AllWordsWindow::setList(round::AllWordsList list, const round::BoardGeometry& geometry,
                             const round::Letters& letters)
{
    // Putting back first clears any path lit from the old list, and tells the light callback,
    // before the rows change under it.
    putBoardBack();
    m_board->setLetters(geometry, letters);
    m_table.setList(std::move(list));
    const round::AllWordsList& shown = m_table.list();
    m_summary->setText(shown.summary());
    // Meanings depend on the new list's language too, so the pane's visibility is decided again
    // for each list.
    m_definition->setVisible(m_table.hasDefinitions());
    if (shown.isSession())
        m_legend->setText(QStringLiteral("A word found by two or more players is cancelled: it scores for nobody."));
    else if (m_table.hasDefinitions())
        m_legend->setText(QStringLiteral("Choose a word to see where it lies on the board and what it means."));
    else
        m_legend->setText(QStringLiteral("Choose a word to see where it lies on the board."));
    m_view->resizeColumnToContents(AllWordsTable::WordColumn);
    // The Word column hugs its contents but is never under 150 px; the Found column takes the rest
    // as the stretched last section.
    m_view->setColumnWidth(AllWordsTable::WordColumn, std::max(m_view->columnWidth(AllWordsTable::WordColumn), 150));
    m_view->resizeColumnToContents(AllWordsTable::PointsColumn);
}

QString AllWordsWindow::summaryText() const
{
    return m_summary->text();
}

void AllWordsWindow::setDefinitions(words::Definitions* definitions)
{
    m_table.setDefinitions(definitions);
    m_definition->setVisible(m_table.hasDefinitions());
    // Meanings need room: the window grows to at least 780×560 and never shrinks here.
    if (definitions)
        resize(std::max(width(), 780), std::max(height(), 560));
}

void AllWordsWindow::rowChosen(int row)
{
    putBoardBack();
    // An invalid current index arrives as -1 and clears the meaning pane; the board stays put
    // back.
    if (row < 0 || row >= int(list().rows().size())) {
        m_definition->showNothing();
        return;
    }
    if (m_table.hasDefinitions())
        m_definition->showLookup(m_table.definition(row));
    m_litRow = row;
    // The first cube is lit at once; the timer started in lightNextCube lights the rest.
    m_path = list().rows()[row].path;
    lightNextCube();
}

// One more cube of the chosen word's path; the whole path stays lit once done.
void AllWordsWindow::lightNextCube()
{
    // Example with a 4-cube path: the call from rowChosen lights 1 and starts the timer, ticks
    // light 2, 3 and 4, and at 4 the timer stops. The m_litRow test stops a tick that comes after
    // putBoardBack.
    if (m_litRow < 0 || m_litCubes >= m_path.length) {
        m_step.stop();
        return;
    }
    ++m_litCubes;
    // A copy cut to the first m_litCubes cubes, so the path grows from its start in spelling
    // order.
    round::CubePath part = m_path;
    part.length = m_litCubes;
    m_board->setPath(part);
    if (m_light)
        m_light(part);
    if (m_litCubes < m_path.length) {
        if (!m_step.isActive())
            m_step.start();
    } else {
        m_step.stop();
    }
}

void AllWordsWindow::putBoardBack()
{
    m_step.stop();
    // The callback hears an empty path only if something was lit, so repeated put-backs (setList,
    // then hide) send it once.
    const bool wasLit = m_litRow >= 0;
    m_litRow = -1;
    m_litCubes = 0;
    m_path = {};
    m_board->setPath({});
    if (wasLit && m_light)
        m_light({});
}

void AllWordsWindow::showEvent(QShowEvent* event)
{
    // Opening the window chooses the word worth most, so its place shows at once.
    QWidget::showEvent(event);
    // Only when no row is current, and hideEvent clears the current row, so every opening chooses
    // row 0 and lights its path through currentRowChanged.
    if (!m_view->currentIndex().isValid() && m_table.rowCount() > 0)
        m_view->selectionModel()->setCurrentIndex(m_table.index(0, 0), QItemSelectionModel::ClearAndSelect
                                                                           | QItemSelectionModel::Rows);
}

void AllWordsWindow::hideEvent(QHideEvent* event)
{
    // Closing the window puts the board back; opening it again starts afresh.
    m_view->selectionModel()->clearCurrentIndex();
    m_view->clearSelection();
    putBoardBack();
    QWidget::hideEvent(event);
}

}  // namespace zandle::app
