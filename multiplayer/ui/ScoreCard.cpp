/*
 * Shows a round's score sheet as kScoreColumns player columns, five to a row, each with a heading,
 * a list of word rows and a total. Below them sit a winner sentence, an optional All Words button
 * and Close, and beside the card a separate PuzzlePreview window shows the finished board.
 * Everything is read from the referenced ScoreSheet. showColumns and showScored only mark the card
 * stale, and render rewrites every column when the card is shown, or at once if it is already
 * visible. showColumn refreshes a single list only when the card is visible and nothing is
 * pending. showMeanings adds a definition pane on demand and makes the lists selectable. Close and
 * the close box both hide the puzzle too; only Close plays the sound and calls the closed hook.
 */
#include "multiplayer/ui/ScoreCard.h"

#include "words/Definitions.h"
#include "words/ui/DefinitionPane.h"
#include "words/ui/DefinitionTips.h"

#include "multiplayer/ui/PuzzlePreview.h"
#include "multiplayer/ui/ScoreCardLook.h"
#include "look/Palette.h"
#include "look/ui/Look.h"
#include "platform/sound/SoundBoard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace zandle::multiplayer {

namespace {

// Column i goes in grid row i / 5 and grid column i % 5; kGroupGap is the pixel gap between the
// card and the puzzle window when they are placed side by side.
constexpr int kColumnWidth = 138;
constexpr int kListHeight = 176;
constexpr int kColumnsPerRow = 5;
constexpr int kGroupGap = 8;

// A column heading that shortens a long name with "..." instead of cutting
// it; text() keeps the whole name and the tooltip shows it.
class HeadingLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &p, this);
        // Seven pixels of padding on each side of the heading text.
        const QRect area = rect().adjusted(7, 0, -7, 0);
        // The style sheet's colour for the heading's state; the winner's name
        // also carries a star, so it is not told by colour alone.
        p.setPen(palette().color(QPalette::WindowText));
        // The state property is the one setColumnState sets on the heading.
        const bool winner = property("state").toString() == QLatin1String("winner");
        const QString shown = winner ? QStringLiteral("\u2605 ") + text() : text();
        // A heading a little too wide ("<NO PLAYER>" in a wide font) is set a
        // little smaller rather than cut; only a long name is shortened.
        QFont heading = font();
        // A font set in pixels reports a point size of -1, so the shrinking follows whichever unit
        // the font actually uses.
        const bool inPoints = heading.pointSizeF() > 0;
        const qreal full = inPoints ? heading.pointSizeF() : heading.pixelSize();
        // Shrinks in 5% steps while the text is too wide, stopping once the size is no longer
        // above 80%: from 10 pt it tries 9.5, 9, 8.5 and 8, at most four steps, and then elides
        // whatever still does not fit.
        for (qreal size = full; QFontMetrics(heading).horizontalAdvance(shown) > area.width() && size > full * 0.8;) {
            size -= full * 0.05;
            if (inPoints)
                heading.setPointSizeF(size);
            else
                heading.setPixelSize(std::max(1, qRound(size)));
        }
        p.setFont(heading);
        p.drawText(area, Qt::AlignCenter, QFontMetrics(heading).elidedText(shown, Qt::ElideRight, area.width()));
    }
};

// Draws a scored row as the word on the left and its mark on the right, so
// the marks line up down the column: a muted struck-through word with a red
// star when cancelled, the points in green when scored. The item text stays
// exactly the row ("CAT    *", "RABBIT   (4)").
class ScoreRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The text is taken out before the style draws the item, so the style paints only the
        // background and selection; the word and the mark are then drawn by hand.
        const QString row = opt.text;
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        QString word = row;
        QString mark;
        bool cancelled = false;
        // A scored row ends in three spaces and a bracketed number: "RABBIT   (4)" gives the word
        // "RABBIT" and the mark "(4)". A row matching neither form is drawn whole with no mark.
        static const QRegularExpression scored(QStringLiteral("^(.*)   \\((\\d+)\\)$"));
        // A row ending in kCancelledSuffix is checked first; it loses the suffix and shows a star
        // instead.
        if (row.endsWith(QLatin1String(kCancelledSuffix))) {
            word = row.chopped(int(qstrlen(kCancelledSuffix)));
            mark = QStringLiteral("*");
            cancelled = true;
        } else if (const auto match = scored.match(row); match.hasMatch()) {
            word = match.captured(1);
            mark = QLatin1Char('(') + match.captured(2) + QLatin1Char(')');
        }

        const QRect area = opt.rect.adjusted(6, 0, -6, 0);
        const look::Palette& colours = look::applicationPalette();
        painter->save();
        QFont font = opt.font;
        const QFontMetrics metrics(font);
        // Eight pixels are reserved between word and mark, and the word area is narrowed by this
        // width, so a long word is elided before it reaches the mark.
        const int markWidth = mark.isEmpty() ? 0 : metrics.horizontalAdvance(mark) + 8;
        if (!mark.isEmpty()) {
            QFont markFont = font;
            markFont.setBold(true);
            painter->setFont(markFont);
            painter->setPen(cancelled ? colours.cancelMark.text : colours.points.text);
            painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter, mark);
        }
        // Strike-out is set only after the mark has been drawn with its own font copy, so the mark
        // itself is never struck through.
        font.setStrikeOut(cancelled);
        painter->setFont(font);
        painter->setPen(cancelled ? colours.cancelled.text : colours.field.text);
        const QRect wordArea = area.adjusted(0, 0, -markWidth, 0);
        painter->drawText(wordArea, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(word, Qt::ElideRight, wordArea.width()));
        // save and restore keep these pen and font changes from leaking into the next item's
        // painting.
        painter->restore();
    }
};

// Adds card-specific rules, keyed by object names and by the role, look and state properties, to
// the shared score card sheet; state rules only take effect when a widget is repolished, which
// setColumnState does.
QString cardStyleSheet()
{
    // Sizes and fonts only: the colours come from the theme.
    return scoreCardStyleSheet() + QStringLiteral(
        "QFrame#column { border-radius: 8px; }"
        "QLabel[role=\"heading\"], QLabel[look=\"heading\"] { border-radius: 5px; font-weight: bold; min-height: 24px; }"
        "QLabel[look=\"heading\"][state=\"unused\"] { font-style: italic; font-weight: normal; }"
        "QLabel[role=\"totalCaption\"] { font-size: 9pt; }"
        "QLabel[role=\"total\"] { font-size: 13pt; font-weight: bold; }"
        "QTextBrowser#scoreCardMeaning { font-size: 10pt; border-radius: 6px; padding: 2px; }"
        "QLabel#Winner { border-radius: 8px; font-size: 15pt; font-weight: bold; padding: 6px 16px; }"
        "QLabel#Label1 { font-style: italic; }");
}

}  // namespace

// Either hook may be empty; each one is checked before it is called.
ScoreCard::ScoreCard(const ScoreSheet& sheet, platform::SoundBoard& sound, Hooks hooks, QWidget* owner)
    : QWidget(owner, Qt::Window), m_sheet(sheet), m_sound(sound), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("ScoreCard"));
    setWindowTitle(QString::fromLatin1(kScoreCardCaption));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(cardStyleSheet());
    buildUi();

    // Made after buildUi, with the card as its owner, yet shown as a window of its own.
    m_puzzle = new PuzzlePreview(this);

    // Only marks the card stale; the card is not visible yet, so nothing is drawn until it is
    // first shown.
    showColumns();
}

ScoreCard::~ScoreCard() = default;

void ScoreCard::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setSizeConstraint(QLayout::SetFixedSize);
    root->setContentsMargins(14, 14, 14, 12);
    root->setSpacing(10);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    root->addLayout(grid);

    // One delegate, parented to the card, paints the rows of every list.
    auto* delegate = new ScoreRowDelegate(this);
    for (int i = 0; i < kScoreColumns; ++i) {
        const int n = i + 1;
        Column& column = m_columns[std::size_t(i)];

        auto* panel = new QFrame(this);
        panel->setObjectName(QStringLiteral("column"));
        look::setLook(panel, look::Role::Column);
        panel->setFixedWidth(kColumnWidth);
        column.panel = panel;
        auto* box = new QVBoxLayout(panel);
        box->setContentsMargins(5, 5, 5, 5);
        box->setSpacing(5);

        column.name = new HeadingLabel(panel);
        column.name->setObjectName(QStringLiteral("PName%1").arg(n));
        look::setLook(column.name, look::Role::Heading);
        box->addWidget(column.name);

        column.list = new QListWidget(panel);
        column.list->setObjectName(QStringLiteral("List1_%1").arg(n));
        column.list->setAccessibleName(QStringLiteral("Words of player %1").arg(n));
        column.list->setFixedHeight(kListHeight);
        column.list->setSelectionMode(QAbstractItemView::NoSelection);
        // Lists take neither focus nor a selection until showMeanings turns both on.
        column.list->setFocusPolicy(Qt::NoFocus);
        column.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        column.list->setItemDelegate(delegate);
        box->addWidget(column.list);

        auto* footer = new QHBoxLayout;
        footer->setContentsMargins(4, 0, 4, 0);
        column.totalCaption = new QLabel(QStringLiteral("Total"), panel);
        column.totalCaption->setProperty("role", QStringLiteral("totalCaption"));
        look::setLook(column.totalCaption, look::Role::FieldQuiet);
        column.total = new QLabel(panel);
        column.total->setObjectName(QStringLiteral("Pts%1").arg(n));
        column.total->setProperty("role", QStringLiteral("total"));
        look::setLook(column.total, look::Role::FieldText);
        column.total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Retaining size when hidden keeps unused columns, whose totals are hidden, the same
        // height as used ones.
        for (QLabel* label : {column.totalCaption, column.total}) {
            QSizePolicy policy = label->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            label->setSizePolicy(policy);
        }
        footer->addWidget(column.totalCaption);
        footer->addStretch(1);
        footer->addWidget(column.total);
        box->addLayout(footer);

        grid->addWidget(panel, i / kColumnsPerRow, i % kColumnsPerRow);
    }

    m_winner = new QLabel(this);
    m_winner->setObjectName(QStringLiteral("Winner"));
    look::setLook(m_winner, look::Role::Summary);
    m_winner->setAlignment(Qt::AlignCenter);
    m_winner->setWordWrap(true);
    {
        QSizePolicy policy = m_winner->sizePolicy();
        // Likewise the card keeps its height when the winner sentence appears or disappears, which
        // matters under the fixed-size layout.
        policy.setRetainSizeWhenHidden(true);
        m_winner->setSizePolicy(policy);
    }
    root->addWidget(m_winner);

    auto* bottom = new QHBoxLayout;
    m_legend = new QLabel(QString::fromLatin1(kScoreCardLegend), this);
    m_legend->setObjectName(QStringLiteral("Label1"));
    look::setLook(m_legend, look::Role::Quiet);
    bottom->addWidget(m_legend, 1);
    m_allWords = new QPushButton(QString::fromLatin1(kAllWordsCaption), this);
    m_allWords->setObjectName(QStringLiteral("allWordsBtn"));
    m_allWords->setToolTip(QStringLiteral("Every word the board held, and who found each"));
    // The button exists only when a showAllWords hook was given, and it stays disabled until
    // render sees a scored sheet.
    m_allWords->setVisible(bool(m_hooks.showAllWords));
    m_allWords->setEnabled(false);
    connect(m_allWords, &QPushButton::clicked, this, [this] {
        if (m_hooks.showAllWords)
            m_hooks.showAllWords();
    });
    bottom->addWidget(m_allWords);
    m_close = new QPushButton(QString::fromLatin1(kCloseCaption), this);
    m_close->setObjectName(QStringLiteral("Command1"));
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &ScoreCard::closeCard);
    bottom->addWidget(m_close);
    root->addLayout(bottom);
}

void ScoreCard::showMeanings(words::Definitions& definitions)
{
    // Runs once only; a later call with other definitions is ignored and the first ones stay in
    // use.
    if (m_meaning)
        return;
    m_meaning = new words::DefinitionPane(this);
    m_meaning->setObjectName(QStringLiteral("scoreCardMeaning"));
    m_meaning->setFixedHeight(120);
    auto* root = static_cast<QVBoxLayout*>(layout());
    // The pane goes just above the winner line.
    root->insertWidget(root->indexOf(m_winner), m_meaning);
    // The definitions are captured by reference below, so they must stay alive as long as the card
    // does.
    QWidget* previous = nullptr;
    for (int i = 0; i < kScoreColumns; ++i) {
        QListWidget* list = m_columns[std::size_t(i)].list;
        list->setFocusPolicy(Qt::StrongFocus);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        // Maps a list row to the sheet's plain word, not to the row text with its marks; a row
        // beyond the sheet's words gives an empty string. The sheet is read at call time, so the
        // lookup follows the current sheet.
        const auto wordAt = [this, i](const QModelIndex& index) {
            const QStringList words = m_sheet.words(i);
            return index.row() < words.size() ? words[index.row()] : QString();
        };
        new words::DefinitionTips(list, definitions, wordAt);
        // One chosen word on the whole card: choosing one in a column lets
        // go of the others'.
        connect(list, &QListWidget::currentRowChanged, this, [this, i, list, wordAt, &definitions](int row) {
            // currentRowChanged sends -1 when the list has no current row, for example after it is
            // emptied; nothing is looked up then.
            if (row < 0)
                return;
            for (int other = 0; other < kScoreColumns; ++other)
                if (other != i)
                    m_columns[std::size_t(other)].list->clearSelection();
            m_meaning->showLookup(definitions.lookup(wordAt(list->model()->index(row, 0))));
        });
        // Pressing a row that is already current emits no currentRowChanged, so this shows its
        // meaning again after another column's choice has replaced it.
        connect(list, &QListWidget::itemPressed, this, [this, list, wordAt, &definitions](QListWidgetItem* item) {
            m_meaning->showLookup(definitions.lookup(wordAt(list->indexFromItem(item))));
        });
        if (previous)
            setTabOrder(previous, list);
        previous = list;
    }
    // Tab runs through the lists in column order and ends at the meaning pane.
    setTabOrder(previous, m_meaning);
}

// The column index is not checked; it must be in 0..kScoreColumns-1.
void ScoreCard::setColumnState(int column, const char* state)
{
    const Column& c = m_columns[std::size_t(column)];
    // Polishing again is slow: only on a change.
    if (c.panel->property("state").toString() == QLatin1String(state))
        return;
    // Both the panel and the heading carry the state, and both are unpolished and polished again
    // because a style sheet selector on a dynamic property is not re-evaluated by itself.
    for (QWidget* widget : {static_cast<QWidget*>(c.panel), static_cast<QWidget*>(c.name)}) {
        widget->setProperty("state", QString::fromLatin1(state));
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}

void ScoreCard::showColumns()
{
    // Drawn when the card is shown: a hidden card costs nothing while a round runs.
    m_renderDue = true;
    // Clears the pane so it does not keep showing a word from the previous sheet.
    if (m_meaning)
        m_meaning->showNothing();
    if (isVisible())
        render();
}

void ScoreCard::showColumn(int column)
{
    // While the card is hidden, or a full render is already pending, a single-column change only
    // keeps the card stale; the full render on show covers it.
    if (!isVisible() || m_renderDue) {
        m_renderDue = true;
        return;
    }
    // Columns out of range are ignored.
    if (column >= 0 && column < kScoreColumns)
        refreshList(column);
}

void ScoreCard::render()
{
    m_renderDue = false;
    // Until the sheet is scored, every used column shows kTotalWhilePlaying instead of a number,
    // and no column can be the winner.
    const bool scored = m_sheet.isScored();
    for (int i = 0; i < kScoreColumns; ++i) {
        Column& column = m_columns[std::size_t(i)];
        const bool used = m_sheet.isUsed(i);
        column.name->setText(m_sheet.columnName(i));
        column.name->setToolTip(used ? m_sheet.columnName(i) : QString());
        refreshList(i);
        column.list->setEnabled(used);
        column.total->setText(scored && used ? QString::number(m_sheet.result().totals[i])
                                             : QString::fromLatin1(kTotalWhilePlaying));
        column.total->setVisible(used);
        column.totalCaption->setVisible(used);
        // Every used column whose total equals highestTotal is a winner, so a tie marks several
        // columns.
        const bool winner = scored && used && m_sheet.result().totals[i] == m_sheet.result().highestTotal;
        setColumnState(i, winner ? "winner" : used ? "used" : "unused");
    }
    const QString sentence = scored ? m_sheet.result().sentence : QString();
    m_winner->setText(sentence);
    m_winner->setVisible(!sentence.isEmpty());
    m_allWords->setEnabled(scored);
}

// Rewrites the list's rows in place from the sheet; rows are never re-sorted
// by the list itself.
void ScoreCard::refreshList(int column)
{
    QListWidget* list = m_columns[std::size_t(column)].list;
    const QStringList rows = m_sheet.rows(column);
    // Extra items are trimmed from the end: a list of 5 items showing a sheet of 3 rows loses
    // items 4 and 5. takeItem hands the item back, so it must be deleted here.
    while (list->count() > rows.size())
        delete list->takeItem(list->count() - 1);
    for (int r = 0; r < rows.size(); ++r) {
        if (r < list->count()) {
            // Only rows whose text changed are set again, with the tooltip kept in step; new rows
            // are appended at the end.
            if (list->item(r)->text() != rows[r]) {
                list->item(r)->setText(rows[r]);
                list->item(r)->setToolTip(rows[r]);  // long words are shortened on screen
            }
        } else {
            list->addItem(rows[r]);
            list->item(r)->setToolTip(rows[r]);
        }
    }
}

void ScoreCard::showScored(const round::BoardGeometry& geometry, const round::Letters& board)
{
    // The board's own cells only: the letters array is as long as the largest board.
    QStringList letters;
    // board must hold at least cellCount entries for the geometry given.
    for (int i = 0; i < geometry.cellCount(); ++i)
        letters << board[std::size_t(i)];
    m_puzzle->setBoard(geometry, letters);
    // Forces a full render even when the card is already visible, because showCard renders only
    // when one is due.
    m_renderDue = true;
    showCard();
}

void ScoreCard::placeWindows()
{
    adjustSize();
    m_puzzle->adjustSize();
    // Falls back to the primary screen, and to a fixed 1024 by 768 area if there is no screen at
    // all.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Frame sizes include the window decorations, so the fit test covers the whole windows.
    const QSize card = frameGeometry().size();
    const QSize puzzle = m_puzzle->frameGeometry().size();
    const int group = card.width() + kGroupGap + puzzle.width();
    if (group <= area.width()) {
        // Card and puzzle side by side, the pair centred, a little above the middle.
        const int left = area.x() + (area.width() - group) / 2;
        // Example: a 1920 by 1040 area with a 760 px card, a 220 px puzzle and the 8 px gap gives
        // a group 988 px wide, so the card's left edge is at 466 and the puzzle's at 1234; the top
        // is clamped so it never rises above the area.
        const int top = std::max(area.y(), area.y() + (area.height() - card.height()) / 2 - kRaiseAboveMiddlePx);
        move(left, top);
        m_puzzle->move(left + card.width() + kGroupGap, top);
    } else {
        // When the pair is too wide, each window is centred on its own, so they may overlap.
        centreAboveMiddle(*this);
        centreAboveMiddle(*m_puzzle);
    }
}

void ScoreCard::showCard()
{
    if (m_renderDue)
        render();
    // Windows are placed only on the first show; later shows keep wherever the user moved them.
    if (!m_placed) {
        m_placed = true;
        placeWindows();
    }
    show();
    raise();
    activateWindow();
    m_puzzle->show();
    m_puzzle->raise();
}

void ScoreCard::putAway()
{
    // The puzzle is hidden together with the card.
    m_puzzle->hide();
    hide();
}

void ScoreCard::closeCard()
{
    m_sound.play(platform::GameSound::ButtonPressed);
    putAway();
    // The hook runs after both windows are already hidden.
    if (m_hooks.closed)
        m_hooks.closed();
}

void ScoreCard::closeEvent(QCloseEvent* event)
{
    // The close box only puts the card away, like Close but without the
    // sound and the waiting notice; View Score Card brings it back.
    m_puzzle->hide();
    // Accepting lets Qt hide the card itself.
    event->accept();
}

}  // namespace zandle::multiplayer
