#include "app/AllWordsWindow.h"

#include "multiplayer/ScoreCardLook.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

namespace zandle::app {

AllWordsTable::AllWordsTable(QObject* parent) : QAbstractTableModel(parent) {}

void AllWordsTable::setList(round::AllWordsList list)
{
    beginResetModel();
    m_list = std::move(list);
    endResetModel();
}

int AllWordsTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_list.rows().size());
}

int AllWordsTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString AllWordsTable::foundText(const round::AllWordsRow& row, bool session)
{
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
    case Qt::TextAlignmentRole:
        return index.column() == PointsColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                              : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
        if (row.found || (index.column() == FoundColumn && row.cancelled)) {
            QFont font;
            font.setBold(row.found);
            font.setItalic(row.cancelled);
            return font;
        }
        return {};
    case Qt::ForegroundRole:
        if (row.cancelled)
            return QBrush(QColor(0x8A, 0x82, 0x70));
        if (row.found)
            return QBrush(QColor(0x1E, 0x6B, 0x2E));
        if (!m_list.isSession() || row.finders.isEmpty())
            return QBrush(QColor(0x6B, 0x3A, 0x00));
        return {};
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
        return m_list.isSession() ? QStringLiteral("Found by") : QStringLiteral("You");
    default:
        return {};
    }
}

AllWordsWindow::AllWordsWindow(LightPath light, QWidget* owner)
    : QWidget(owner, Qt::Window), m_light(std::move(light))
{
    setObjectName(QStringLiteral("AllWords"));
    setWindowTitle(QStringLiteral("All Words"));
    setStyleSheet(multiplayer::scoreCardStyleSheet() + QStringLiteral(
        "QWidget#AllWords { background: #EFE6D2; }"
        "QLabel#allWordsSummary { background: #FFF3B0; color: #6B3A00; border: 2px solid #D9A21B;"
        "  border-radius: 8px; font-size: 12pt; font-weight: bold; padding: 6px 12px; }"
        "QLabel#allWordsLegend { color: #5E5A4E; font-style: italic; }"
        "QTreeView { font-size: 10pt; background: #FFFDF6; alternate-background-color: #F7F0DF;"
        "  border: 1px solid #B9AE94; border-radius: 4px; }"
        "QTreeView::item:selected { background: #3D557A; color: #FFFFFF; }"
        "QHeaderView::section { background: #3D557A; color: #FFFFFF; font-weight: bold; padding: 3px 6px;"
        "  border: none; }"));

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("allWordsSummary"));
    m_summary->setAlignment(Qt::AlignCenter);
    m_summary->setWordWrap(true);

    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("allWordsList"));
    m_view->setAccessibleName(QStringLiteral("All words on the board"));
    m_view->setModel(&m_table);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setUniformRowHeights(true);
    m_view->setAlternatingRowColors(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->header()->setStretchLastSection(true);
    m_view->header()->setSectionsMovable(false);
    m_view->setMinimumSize(360, 320);

    m_legend = new QLabel(this);
    m_legend->setObjectName(QStringLiteral("allWordsLegend"));
    m_legend->setWordWrap(true);

    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("allWordsClose"));
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_legend, 1);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(m_summary);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    // The chosen word is the current row: the mouse or the arrow keys.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { rowChosen(current.isValid() ? current.row() : -1); });

    m_step.setInterval(kPathStepMs);
    connect(&m_step, &QTimer::timeout, this, &AllWordsWindow::lightNextCube);
    resize(430, 520);
}

AllWordsWindow::~AllWordsWindow() = default;

void AllWordsWindow::setList(round::AllWordsList list)
{
    putBoardBack();
    m_table.setList(std::move(list));
    const round::AllWordsList& shown = m_table.list();
    m_summary->setText(shown.summary());
    m_legend->setText(shown.isSession()
                          ? QStringLiteral("A word found by two or more players is cancelled: it scores for nobody.")
                          : QStringLiteral("Choose a word to see where it lies on the board."));
    m_view->resizeColumnToContents(AllWordsTable::WordColumn);
    m_view->setColumnWidth(AllWordsTable::WordColumn, std::max(m_view->columnWidth(AllWordsTable::WordColumn), 150));
    m_view->resizeColumnToContents(AllWordsTable::PointsColumn);
}

QString AllWordsWindow::summaryText() const
{
    return m_summary->text();
}

void AllWordsWindow::rowChosen(int row)
{
    putBoardBack();
    if (row < 0 || row >= int(list().rows().size()))
        return;
    m_litRow = row;
    m_path = list().rows()[row].path;
    lightNextCube();
}

// One more cube of the chosen word's path; the whole path stays lit once done.
void AllWordsWindow::lightNextCube()
{
    if (m_litRow < 0 || m_litCubes >= m_path.length) {
        m_step.stop();
        return;
    }
    ++m_litCubes;
    round::CubePath part = m_path;
    part.length = m_litCubes;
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
    const bool wasLit = m_litRow >= 0;
    m_litRow = -1;
    m_litCubes = 0;
    m_path = {};
    if (wasLit && m_light)
        m_light({});
}

void AllWordsWindow::showEvent(QShowEvent* event)
{
    // Opening the window chooses the word worth most, so its place shows at once.
    QWidget::showEvent(event);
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
