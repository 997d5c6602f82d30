/*
 * Builds a top-level window that lists stored rounds through a HistoryListModel narrowed by a row
 * of filter choices, and shows the chosen round's board, words and challenge code beside the list.
 * Each user choice goes through applyFilter, which builds a HistoryFilter, keeps it in m_filter
 * and hands it to the list model. When the model resets, its first row is chosen. roundChosen then
 * reads the full record from the store and fills the words model, the board, the title and the
 * buttons. fillChoices rebuilds the rules and board lists from the store and restores the choices
 * kept in m_filter; m_filling makes applyFilter return while it runs. The list of repeated boards
 * is read only once the Board list is first opened.
 */
#include "scores/ui/HistoryWindow.h"

#include "look/ui/Look.h"
#include "platform/ui/ScreenFit.h"
#include "round/ChallengeCode.h"
#include "round/ui/PathBoard.h"
#include "scores/RoundChallenge.h"
#include "scores/ui/ReplayWindow.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace zandle::scores {

// Runs beforePopup and only then opens the popup, so items added by the callback already appear in
// the list that opens.
class OnDemandComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Left empty, the popup opens with whatever items the box already holds.
    std::function<void()> beforePopup;

    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

namespace {

// Turns a UTC time into local time in the locale's long format, for the round title.
QString fullDate(const QDateTime& utc)
{
    return QLocale().toString(utc.toLocalTime(), QLocale::LongFormat);
}

}  // namespace

// Builds the filter row, a splitter with the rounds list on one side and the chosen round on the
// other, and a Close row. It then wires the signals, fills the choices and chooses the first
// round, and only after that sizes the window to the screen.
HistoryWindow::HistoryWindow(HistoryStore& store, PlayBoard playBoard, QWidget* owner)
    : QWidget(owner, Qt::Window), m_store(store), m_playBoard(std::move(playBoard)), m_list(store)
{
    setObjectName(QStringLiteral("historyWindow"));
    setWindowTitle(QStringLiteral("History"));

    auto* layout = new QVBoxLayout(this);

    // The filter.
    auto* filters = new QHBoxLayout;
    // The label is the control's buddy, so its "&" letter moves focus to the control.
    auto addChoice = [&](const QString& caption, QWidget* control) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(control);
        filters->addWidget(label);
        filters->addWidget(control);
    };
    m_periodChoice = new QComboBox(this);
    m_periodChoice->setObjectName(QStringLiteral("periodChoice"));
    // The order of these items must match Period, because the activated handler casts the index
    // straight to Period.
    m_periodChoice->addItems({QStringLiteral("Any time"), QStringLiteral("Today"), QStringLiteral("The last 7 days"),
                              QStringLiteral("The last 30 days"), QStringLiteral("The last 365 days"),
                              QStringLiteral("Between...")});
    addChoice(QStringLiteral("&Played:"), m_periodChoice);
    // The range defaults to the last 30 days. Both date edits stay hidden until "Between..." is
    // chosen.
    m_fromEdit = new QDateEdit(QDate::currentDate().addDays(-30), this);
    m_fromEdit->setObjectName(QStringLiteral("fromDate"));
    m_fromEdit->setAccessibleName(QStringLiteral("From"));
    m_fromEdit->setCalendarPopup(true);
    m_untilEdit = new QDateEdit(QDate::currentDate(), this);
    m_untilEdit->setObjectName(QStringLiteral("untilDate"));
    m_untilEdit->setAccessibleName(QStringLiteral("Until"));
    m_untilEdit->setCalendarPopup(true);
    filters->addWidget(m_fromEdit);
    filters->addWidget(m_untilEdit);
    m_fromEdit->hide();
    m_untilEdit->hide();
    // Filled by fillChoices from the store's rule sets; each item's data is a rule-set key, and
    // empty data means every rule set.
    m_rulesChoice = new QComboBox(this);
    m_rulesChoice->setObjectName(QStringLiteral("rulesChoice"));
    m_rulesChoice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    addChoice(QStringLiteral("R&ules:"), m_rulesChoice);
    m_playersChoice = new QComboBox(this);
    m_playersChoice->setObjectName(QStringLiteral("playersChoice"));
    // applyFilter casts this index to HistoryFilter::Players, so this order must match that enum.
    m_playersChoice->addItems({QStringLiteral("Single and multi-player"), QStringLiteral("Single-player"),
                               QStringLiteral("Multi-player")});
    addChoice(QStringLiteral("P&layers:"), m_playersChoice);
    // Each item's data is a board key; the first item, with empty data, means every board.
    m_boardChoice = new OnDemandComboBox(this);
    // Grouping every round by its board takes a while in a long history, so
    // the groups are read when the list is first opened, not with the window.
    m_boardChoice->beforePopup = [this] {
        if (!m_boardsRead)
            fillBoards();
    };
    m_boardChoice->setObjectName(QStringLiteral("boardChoice"));
    m_boardChoice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    addChoice(QStringLiteral("B&oard:"), m_boardChoice);
    filters->addStretch(1);
    layout->addLayout(filters);

    auto* splitter = new QSplitter(this);
    layout->addWidget(splitter, 1);

    // The rounds.
    auto* listSide = new QWidget(splitter);
    auto* listLayout = new QVBoxLayout(listSide);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_roundsView = new QTreeView(listSide);
    m_roundsView->setObjectName(QStringLiteral("roundsView"));
    m_roundsView->setAccessibleName(QStringLiteral("Rounds"));
    m_roundsView->setRootIsDecorated(false);
    m_roundsView->setUniformRowHeights(true);
    m_roundsView->setAlternatingRowColors(true);
    m_roundsView->setModel(&m_list);
    // Every column stays in sight: the numbers keep their widths and the
    // three texts (rules, players, result) share the rest, shortened with
    // "..." when the window is narrow (the whole text is the row's tooltip).
    m_roundsView->header()->setStretchLastSection(false);
    for (int column : {HistoryListModel::RulesColumn, HistoryListModel::PlayersColumn, HistoryListModel::ResultColumn})
        m_roundsView->header()->setSectionResizeMode(column, QHeaderView::Stretch);
    // The longest date and rules this locale writes fit their columns.
    const QFontMetrics metrics(m_roundsView->font());
    // The padding added to each fixed column, also recomputed in fillChoices for the rules column.
    // For example, a header margin of 4 px gives 3*4+8 = 20 px.
    const int margin = 3 * m_roundsView->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
    // A sample date and time in the locale's short format; two extra digits of width are added as
    // slack.
    const QString longestDate =
        QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
    m_roundsView->setColumnWidth(HistoryListModel::StartedColumn,
                                 metrics.horizontalAdvance(longestDate + QStringLiteral("00")) + margin);

    // A number column as wide as its heading or its widest figure.
    const auto numberColumn = [&](int column, const QString& widest) {
        // The column takes the wider of its heading and its widest figure. A heading that is wider
        // than its figure, for example, sets the width.
        const QString heading = m_list.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        m_roundsView->setColumnWidth(column, std::max(metrics.horizontalAdvance(heading),
                                                      metrics.horizontalAdvance(widest)) + margin);
    };
    numberColumn(HistoryListModel::ScoreColumn, QStringLiteral("0000"));
    numberColumn(HistoryListModel::WordsColumn, QStringLiteral("000"));
    numberColumn(HistoryListModel::ShareColumn, QStringLiteral("100%"));
    listLayout->addWidget(m_roundsView, 1);
    m_countLabel = new QLabel(listSide);
    m_countLabel->setObjectName(QStringLiteral("roundCount"));
    look::setLook(m_countLabel, look::Role::Quiet);
    listLayout->addWidget(m_countLabel);

    // The chosen round.
    auto* roundSide = new QWidget(splitter);
    auto* roundLayout = new QVBoxLayout(roundSide);
    roundLayout->setContentsMargins(0, 0, 0, 0);
    m_roundTitle = new QLabel(roundSide);
    m_roundTitle->setObjectName(QStringLiteral("roundTitle"));
    m_roundTitle->setWordWrap(true);
    QFont bold = m_roundTitle->font();
    bold.setBold(true);
    m_roundTitle->setFont(bold);
    roundLayout->addWidget(m_roundTitle);
    auto* boardRow = new QHBoxLayout;
    // A fixed side of 230 for the board drawing.
    m_board = new round::PathBoard(roundSide);
    m_board->setSide(230);
    m_board->setObjectName(QStringLiteral("historyBoard"));
    boardRow->addWidget(m_board, 0, Qt::AlignTop);
    auto* roundButtons = new QVBoxLayout;
    m_replayButton = new QPushButton(QStringLiteral("&Replay"), roundSide);
    m_replayButton->setObjectName(QStringLiteral("replayButton"));
    m_playAgainButton = new QPushButton(QStringLiteral("Play This Board &Again"), roundSide);
    m_playAgainButton->setObjectName(QStringLiteral("playAgainButton"));
    m_sameBoardButton = new QPushButton(QStringLiteral("Rounds of This Boar&d"), roundSide);
    m_sameBoardButton->setObjectName(QStringLiteral("sameBoardButton"));
    m_sameBoardButton->setToolTip(QStringLiteral("Every round played on this board under these rules"));
    for (QPushButton* b : {m_replayButton, m_playAgainButton, m_sameBoardButton})
        roundButtons->addWidget(b);
    roundButtons->addSpacing(10);
    auto* codeCaption = new QLabel(QStringLiteral("Challenge code:"), roundSide);
    look::setLook(codeCaption, look::Role::Quiet);
    roundButtons->addWidget(codeCaption);
    m_codeLabel = new QLabel(roundSide);
    m_codeLabel->setObjectName(QStringLiteral("challengeCode"));
    // The code can be selected with the mouse as well as copied with the button.
    m_codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_codeLabel->setWordWrap(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setBold(true);
    m_codeLabel->setFont(mono);
    roundButtons->addWidget(m_codeLabel);
    m_copyButton = new QPushButton(QStringLiteral("&Copy Code"), roundSide);
    m_copyButton->setObjectName(QStringLiteral("copyCodeButton"));
    roundButtons->addWidget(m_copyButton);
    roundButtons->addStretch(1);
    boardRow->addLayout(roundButtons, 1);
    roundLayout->addLayout(boardRow);
    m_wordsView = new QTreeView(roundSide);
    m_wordsView->setObjectName(QStringLiteral("roundWordsView"));
    m_wordsView->setAccessibleName(QStringLiteral("Words of the round"));
    m_wordsView->setModel(&m_words);
    m_wordsView->setUniformRowHeights(true);
    m_wordsView->setColumnWidth(RoundWordsModel::WordColumn, 200);
    m_wordsView->setColumnWidth(RoundWordsModel::PointsColumn, 55);
    m_wordsView->setColumnWidth(RoundWordsModel::EnteredColumn, 65);
    // Makes the model's first top-level row span every column; roundChosen does this again for
    // each group once a round is loaded.
    m_wordsView->setFirstColumnSpanned(0, {}, true);
    roundLayout->addWidget(m_wordsView, 1);

    splitter->addWidget(listSide);
    splitter->addWidget(roundSide);
    // When the window is resized, the extra width is shared 3:2 between the list and the round.
    // The window opens with 700 and 520.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({700, 520});

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    bottom->addWidget(close);
    layout->addLayout(bottom);
    // A plain QWidget window has no built-in Escape handling, so a shortcut closes it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    // activated is emitted only for user choices, not for the clear() and setCurrentIndex() calls
    // in fillChoices.
    connect(m_periodChoice, &QComboBox::activated, this, [this](int index) {
        // Casts the index to Period, which relies on the item order.
        m_period = Period(index);
        m_fromEdit->setVisible(m_period == Period::Between);
        m_untilEdit->setVisible(m_period == Period::Between);
        applyFilter();
    });
    // dateChanged is emitted on every change to a date, so the list is filtered again each time.
    connect(m_fromEdit, &QDateEdit::dateChanged, this, [this] { applyFilter(); });
    connect(m_untilEdit, &QDateEdit::dateChanged, this, [this] { applyFilter(); });
    for (QComboBox* choice : {m_rulesChoice, m_playersChoice, static_cast<QComboBox*>(m_boardChoice)})
        connect(choice, &QComboBox::activated, this, [this] { applyFilter(); });
    connect(&m_list, &HistoryListModel::matchingCountChanged, this, &HistoryWindow::updateCount);
    // Also runs when a new round refreshes the list, so the first row is chosen again, or the
    // round side is cleared when nothing matches.
    connect(&m_list, &QAbstractItemModel::modelReset, this, [this] {
        // The list was read again (a filter, a new round): choose its first round.
        if (m_list.rowCount() > 0)
            m_roundsView->setCurrentIndex(m_list.index(0, 0));
        else
            roundChosen({});
    });
    // currentRowChanged ignores a move between columns of the same row, so the round is not read
    // again in that case.
    connect(m_roundsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { roundChosen(current); });
    connect(m_wordsView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { wordChosen(current); });
    connect(m_replayButton, &QPushButton::clicked, this, &HistoryWindow::replayChosen);
    connect(m_playAgainButton, &QPushButton::clicked, this, &HistoryWindow::playChosenAgain);
    connect(m_copyButton, &QPushButton::clicked, this, &HistoryWindow::copyCode);
    // Does nothing when no round is loaded; otherwise it narrows the list to the loaded round's
    // board key.
    connect(m_sameBoardButton, &QPushButton::clicked, this, [this] {
        if (m_words.round())
            showBoard(boardKey(*m_words.round()));
    });
    // Each change to the store rebuilds the rules and board lists while keeping the current
    // choices.
    connect(&m_store, &HistoryStore::roundAdded, this, [this] { fillChoices(); });
    connect(&m_store, &HistoryStore::roundsImported, this, [this] { fillChoices(); });
    connect(&m_store, &HistoryStore::setAside, this, [this] { fillChoices(); });

    // The start-up sequence: the choices are filled, the count is shown and the first round is
    // chosen.
    fillChoices();
    updateCount(m_list.matchingCount());
    if (m_list.rowCount() > 0)
        m_roundsView->setCurrentIndex(m_list.index(0, 0));
    else
        roundChosen({});
    // As large as a 1280x1024 screen takes well; smaller on a smaller one.
    platform::fitOnScreen(this, {1180, 820}, owner);
}

HistoryWindow::~HistoryWindow() = default;

// Null when no replay has been opened, or when the opened one has been destroyed, because QPointer
// clears itself then.
ReplayWindow* HistoryWindow::replayWindow() const
{
    return m_replay;
}

void HistoryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Gives the rounds list focus on each show, so the arrow keys move through the rounds straight
    // away.
    m_roundsView->setFocus();
}

// Keeps every other field of `filter` and replaces only its time bounds, both given as UTC. A null
// `from` or `until` leaves that side open. For example, LastWeek at 15:00 local on day D starts at
// local midnight of D−6, which covers seven days counting today.
HistoryFilter HistoryWindow::withPeriod(HistoryFilter filter, Period period, const QDateTime& now, const QDate& from,
                                        const QDate& until)
{
    const QDate today = now.toLocalTime().date();
    // QDateTime built from a date and time is local, so this gives local midnight of `day` as a
    // UTC instant.
    auto startOf = [](const QDate& day) { return QDateTime(day, QTime(0, 0)).toUTC(); };
    filter.from = {};
    filter.until = {};
    switch (period) {
    case Period::AnyTime: break;
    case Period::Today: filter.from = startOf(today); break;
    case Period::LastWeek: filter.from = startOf(today.addDays(-6)); break;
    case Period::LastMonth: filter.from = startOf(today.addDays(-29)); break;
    case Period::LastYear: filter.from = startOf(today.addDays(-364)); break;
    case Period::Between:
        if (from.isValid())
            filter.from = startOf(from);
        if (until.isValid())
            filter.until = startOf(until.addDays(1));  // the whole last day
        break;
    }
    return filter;
}

void HistoryWindow::fillChoices()
{
    // The rule sets and the boards played more than once, as the history has them now.
    m_filling = true;
    // The keys to restore come from m_filter, not from the combo boxes, so showBoard can set a
    // board key before calling this.
    const QString rules = m_filter.ruleSetKey;
    const QString board = m_filter.boardKey;
    m_rulesChoice->clear();
    m_rulesChoice->addItem(QStringLiteral("Every rule set"), QString());
    for (const RuleSetCount& set : m_store.ruleSets()) {
        const std::optional<RuleSet> parsed = parseRuleSetKey(set.ruleSetKey);
        m_rulesChoice->addItem(parsed ? parsed->description() : set.ruleSetKey, set.ruleSetKey);
    }
    // findData returns −1 when the earlier rule set is no longer in the history; max(0, …) then
    // falls back to "Every rule set".
    m_rulesChoice->setCurrentIndex(std::max(0, m_rulesChoice->findData(rules)));
    // The rules column as wide as the longest rules the history holds.
    const QFontMetrics metrics(m_roundsView->font());
    // A sample rules text sets the minimum width when the history holds only short descriptions or
    // none at all.
    int rulesWidth = metrics.horizontalAdvance(QStringLiteral("4\u00d74, 3 letters, 3:00"));
    for (int i = 1; i < m_rulesChoice->count(); ++i)
        rulesWidth = std::max(rulesWidth, metrics.horizontalAdvance(m_rulesChoice->itemText(i)));
    m_roundsView->setColumnWidth(HistoryListModel::RulesColumn,
                                 rulesWidth + 3 * m_roundsView->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8);

    m_boardChoice->clear();
    m_boardChoice->addItem(QStringLiteral("Every board"), QString());
    // Until the Board list has been opened, it holds only "Every board" plus, possibly, the chosen
    // board.
    if (m_boardsRead) {
        for (const BoardGroup& group : m_store.repeatedBoards()) {
            const QString code = challengeCodeOfBoardKey(group.boardKey);
            // Boards without a challenge code are named after the last ';'-separated part of their
            // key; for example, "x;y;z" is shown as "z".
            const QString name = code.isEmpty() ? group.boardKey.section(QLatin1Char(';'), -1) : code;
            m_boardChoice->addItem(
                QStringLiteral("%1 (%2 rounds, best %3)").arg(name).arg(group.rounds).arg(group.bestScore),
                group.boardKey);
        }
    }
    // The chosen board is not among the listed groups when it was played once or the groups have
    // not been read yet. It is added alone so that the choice survives.
    if (!board.isEmpty() && m_boardChoice->findData(board) < 0) {
        // A board played once, chosen from its round: offered all the same.
        const QString code = challengeCodeOfBoardKey(board);
        m_boardChoice->addItem(code.isEmpty() ? board.section(QLatin1Char(';'), -1) : code, board);
    }
    m_boardChoice->setCurrentIndex(std::max(0, m_boardChoice->findData(board)));
    m_filling = false;
}

void HistoryWindow::fillBoards()
{
    // Set before fillChoices is called, because fillChoices reads the repeated boards only when
    // this flag is true.
    m_boardsRead = true;
    fillChoices();
}

// Reads every choice again from the controls and the current UTC time, stores the result in
// m_filter for fillChoices, and hands it to the list model.
void HistoryWindow::applyFilter()
{
    if (m_filling)
        return;
    HistoryFilter filter;
    filter.ruleSetKey = m_rulesChoice->currentData().toString();
    filter.boardKey = m_boardChoice->currentData().toString();
    filter.players = HistoryFilter::Players(m_playersChoice->currentIndex());
    filter = withPeriod(filter, m_period, QDateTime::currentDateTimeUtc(), m_fromEdit->date(), m_untilEdit->date());
    m_filter = filter;
    m_list.setFilter(filter);
}

void HistoryWindow::showBoard(const QString& key)
{
    // Stored first so that fillChoices selects this board, adding it if needed. applyFilter then
    // reads it back from the box, while the other choices stay as they are.
    m_filter.boardKey = key;
    fillChoices();
    applyFilter();
}

void HistoryWindow::chooseRound(qint64 id)
{
    // A negative row means the round is not among the rows the model has; the current choice then
    // stays as it is.
    const int row = m_list.rowOf(id);
    if (row >= 0)
        m_roundsView->setCurrentIndex(m_list.index(row, 0));
}

void HistoryWindow::updateCount(int matching)
{
    const QString count = QLocale().toString(matching);
    // The number is written with the locale's digit grouping. Exactly one round gives the singular
    // text.
    m_countLabel->setText(matching == 1 ? QStringLiteral("1 round") : QStringLiteral("%1 rounds").arg(count));
}

// Resolves the row to a summary and the summary's id to a full record from the store. If either is
// missing, the round side is cleared and its buttons are disabled.
void HistoryWindow::roundChosen(const QModelIndex& current)
{
    const RoundSummary* summary = current.isValid() ? m_list.summary(current.row()) : nullptr;
    const std::optional<RoundRecord> record = summary ? m_store.round(summary->id) : std::nullopt;
    // Everything is first enabled or disabled together; the replay, play-again and copy buttons
    // are narrowed further below when a record exists.
    for (QPushButton* b : {m_replayButton, m_playAgainButton, m_sameBoardButton, m_copyButton})
        b->setEnabled(record.has_value());
    if (!record) {
        m_words.clear();
        m_board->setLetters(round::BoardGeometry(), round::Letters{});
        // The message appears only when nothing matches the filter. A missing record for an
        // existing row leaves the title blank.
        m_roundTitle->setText(m_list.matchingCount() == 0 ? QStringLiteral("No rounds to show.") : QString());
        m_code.clear();
        m_codeLabel->setText(QString());
        return;
    }
    m_words.setRound(*record);
    m_wordsView->expandAll();
    // Group rows sit at the top level, and each one spans every column.
    for (int g = 0; g < m_words.groupCount(); ++g)
        m_wordsView->setFirstColumnSpanned(g, {}, true);
    m_board->setLetters(record->rules.geometry, record->board);
    // Clears the path lit for a word of the previously chosen round.
    m_board->setPath({});
    const std::optional<RuleSet> rules = parseRuleSetKey(ruleSetKey(*record));
    // For example, a multi-player round with three players reads "3 players".
    const QString kind = record->multiPlayer ? QStringLiteral("%1 players").arg(record->players.size())
                                             : QStringLiteral("single player");
    m_roundTitle->setText(QStringLiteral("%1\n%2, %3").arg(fullDate(record->started),
                                                           rules ? rules->description() : QString(), kind));
    m_code = challengeCodeOf(*record);
    m_codeLabel->setText(m_code.isEmpty() ? QStringLiteral("(none for these rules)") : m_code);
    m_copyButton->setEnabled(!m_code.isEmpty());
    // Needs both a play callback and rules that can deal a board.
    m_playAgainButton->setEnabled(bool(m_playBoard) && record->rules.canDeal());
    // Replay needs at least one player with a word; a round with no words at all leaves it
    // disabled.
    m_replayButton->setEnabled(std::any_of(record->players.begin(), record->players.end(),
                                           [](const RecordedPlayer& p) { return !p.words.isEmpty(); }));
}

void HistoryWindow::wordChosen(const QModelIndex& current)
{
    // A group row, or no word, gives no path, and the empty path clears the lit letters.
    const std::optional<round::CubePath> path = m_words.pathAt(current);
    m_board->setPath(path.value_or(round::CubePath{}));
}

void HistoryWindow::replayChosen()
{
    if (!m_words.round())
        return;
    // A replay window that has already been destroyed leaves m_replay null, so this is skipped.
    if (m_replay)
        m_replay->close();  // one replay at a time; closing ends it
    // The replay window is a child of this window and is given a copy of the loaded round's
    // record.
    m_replay = new ReplayWindow(*m_words.round(), this);
    m_replay->show();
    m_replay->raise();
    m_replay->activateWindow();
}

void HistoryWindow::playChosenAgain()
{
    if (!m_words.round() || !m_playBoard)
        return;
    // Sends the loaded round's challenge to the main window's callback.
    m_playBoard(challengeOf(*m_words.round()));
}

void HistoryWindow::copyCode()
{
    // Puts the code on the system clipboard.
    if (!m_code.isEmpty())
        QGuiApplication::clipboard()->setText(m_code);
}

}  // namespace zandle::scores
