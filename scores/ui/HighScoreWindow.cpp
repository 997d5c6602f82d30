/*
 * Shows one high-score table as a fixed-size modal dialog: ten ranked rows over a custom-painted
 * board, a rule-set chooser, Clear and Exit buttons, and a word panel that opens beside the table.
 * Clicks on the row and header labels pass through this window's event filter. It reads the slot
 * stored as a property on each row label and calls chooseRow(), which plays the click, frames the
 * row and fills the word lists. setTable() can swap the table, and that table's rowsChanged signal
 * refills the labels. The window switches between a narrow and a wide width; each switch resizes
 * it, centres it on its screen and places the highlight frame again.
 */
#include "scores/ui/HighScoreWindow.h"

#include "round/GameRules.h"
#include "round/Language.h"

#include <algorithm>

#include "words/ui/DefinitionTips.h"
#include "platform/sound/SoundBoard.h"
#include "look/Palette.h"
#include "platform/ui/Dialogs.h"
#include "look/ui/Look.h"
#include "words/ui/WordPoints.h"
#include "round/GameRules.h"
#include "round/Rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zandle::scores {

namespace {

// Indexed by slot - 1, one text for each of the kHighScoreSlots rows.
const char* const kRankTexts[kHighScoreSlots] = {"1st", "2nd", "3rd", "4th", "5th",
                                                 "6th", "7th", "8th", "9th", "10th"};
const char* const kRowTip = "Click for word list";
// Dynamic property holding each row label's slot, 1 to kHighScoreSlots; header labels lack it,
// which is how the event filter tells them apart.
const char* const kSlotProperty = "zandleSlot";

// Rank badges: gold, silver and bronze for the podium, plain after.
look::Role badgeRole(int slot)
{
    switch (slot) {
    case 1: return look::Role::Gold;
    case 2: return look::Role::Silver;
    case 3: return look::Role::Bronze;
    default: return look::Role::Rank;
    }
}

}  // namespace

// The table area: draws the header band and the row stripes behind the labels.
class HighScoreBoard : public QWidget {
public:
    explicit HighScoreBoard(QWidget* parent) : QWidget(parent) {}

    // First and last label of each row, the rank badge and the "pts" label, filled by buildUi();
    // stripe() spans the rows between them.
    std::array<QWidget*, kHighScoreSlots> rowFirst{};
    std::array<QWidget*, kHighScoreSlots> rowLast{};
    // Null until buildUi() sets it; while null no header band is painted.
    QWidget* headerFirst = nullptr;

    // `index` is 0-based and both of its labels must be set. The stripe runs the board's width
    // less 4 pixels on the left and 5 on the right, from 3 pixels above the higher label to 3
    // below the lower one.
    QRect stripe(int index) const
    {
        const QRect first = rowFirst[index]->geometry();
        const QRect last = rowLast[index]->geometry();
        const int top = std::min(first.top(), last.top()) - 3;
        const int bottom = std::max(first.bottom(), last.bottom()) + 3;
        return QRect(QPoint(4, top), QPoint(width() - 5, bottom));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the antialiased one-pixel edge inside the widget.
        const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const look::Palette& colours = look::applicationPalette();
        p.setPen(colours.field.edge);
        p.setBrush(colours.field.fill);
        p.drawRoundedRect(outer, 8, 8);
        if (headerFirst) {
            const QRect h = headerFirst->geometry();
            p.setPen(Qt::NoPen);
            p.setBrush(colours.heading.fill);
            QPainterPath band;
            // The band is a rounded rectangle reaching just below the header labels. The plain
            // rectangle over its bottom 8 pixels squares the lower corners, so only the top
            // corners show round, matching the board's outline.
            band.addRoundedRect(QRectF(1, 1, width() - 2, h.bottom() + 3), 7, 7);
            p.drawPath(band);
            p.drawRect(QRectF(1, h.bottom() - 4, width() - 2, 8));
        }
        for (int i = 0; i < kHighScoreSlots; ++i) {
            // Only odd indexes, the 2nd, 4th and following rows, get a stripe, giving alternating
            // rows; rows not yet built are skipped.
            if (!rowFirst[i] || i % 2 == 0)
                continue;
            p.setPen(Qt::NoPen);
            p.setBrush(colours.fieldAlternate.fill);
            p.drawRoundedRect(stripe(i), 5, 5);
        }
    }
};

HighScoreWindow::HighScoreWindow(HighScoreTable& table, platform::Dialogs& dialogs,
                                 platform::SoundBoard& sound, QWidget* parent)
    : QDialog(parent), m_table(&table), m_dialogs(dialogs), m_sound(sound)
{
    setObjectName(QStringLiteral("hscores"));
    setWindowTitle(QString::fromLatin1(platform::kProgramTitle) + QStringLiteral(" - High Scores"));
    setModal(true);
    // The labels must exist before fillRows() writes into them and before sizing places the
    // highlight.
    buildUi();
    fillRows();
    // The connection is kept so setTable() can drop it when another table is shown.
    m_tableConnection = connect(m_table, &HighScoreTable::rowsChanged, this, &HighScoreWindow::fillRows);
    sizeHighScoreWindow(Width::Narrow);
}

void HighScoreWindow::buildUi()
{
    // Sizes only: the colours come from the theme.
    setStyleSheet(QStringLiteral(
        "QListWidget { border-radius: 6px; }"
        "QListWidget::item { padding: 1px 4px; }"
        "QLabel[look=\"gold\"], QLabel[look=\"silver\"], QLabel[look=\"bronze\"], QLabel[look=\"rank\"] {"
        " border-radius: 6px; font-weight: bold; padding: 2px 6px; }"
        "QFrame#HiLiter { border-radius: 7px; }"));

    auto* root = new QVBoxLayout(this);
    // A fixed-size constraint makes the dialog take its layout's size, so adjustSize() shrinks it
    // again when the word panel hides.
    root->setSizeConstraint(QLayout::SetFixedSize);
    root->setContentsMargins(14, 14, 14, 14);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(14);
    root->addLayout(columns);

    auto* left = new QVBoxLayout;
    left->setSpacing(12);
    columns->addLayout(left);

    m_board = new HighScoreBoard(this);
    m_board->setObjectName(QStringLiteral("board"));
    auto* grid = new QGridLayout(m_board);
    grid->setContentsMargins(14, 8, 14, 10);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(7);
    left->addWidget(m_board);

    QFont rowFont = font();
    rowFont.setPointSizeF(rowFont.pointSizeF() * 1.15);
    QFont headerFont = font();
    headerFont.setBold(true);

    const QStringList headers = {QStringLiteral("Rank"),          QStringLiteral("Player's Name"),
                                 QStringLiteral("Date"),          QStringLiteral("Timer Setting"),
                                 QStringLiteral("# Words"),       QStringLiteral("Score")};
    const int headerColumn[] = {0, 1, 2, 3, 4, 5};
    const Qt::Alignment headerAlign[] = {Qt::AlignCenter, Qt::AlignLeft, Qt::AlignCenter,
                                         Qt::AlignCenter, Qt::AlignCenter, Qt::AlignCenter};
    for (int c = 0; c < headers.size(); ++c) {
        auto* h = new QLabel(headers[c], m_board);
        // Header labels are named Header1 to Header6, numbered from 1.
        h->setObjectName(QStringLiteral("Header%1").arg(c + 1));
        h->setFont(headerFont);
        // On the header band, which is drawn in the heading's fill.
        look::setLook(h, look::Role::BandText);
        h->setAlignment(headerAlign[c] | Qt::AlignVCenter);
        // Headers are filtered too, so a click on a column heading gives the click sound.
        h->installEventFilter(this);
        // The Score header spans columns 5 and 6 so it sits over both the points and the "pts"
        // labels.
        grid->addWidget(h, 0, headerColumn[c], 1, c == 5 ? 2 : 1);
        if (c == 0)
            m_board->headerFirst = h;
    }
    // Row 0 is kept tall enough for the header band painted behind it.
    grid->setRowMinimumHeight(0, QFontMetrics(headerFont).height() + 8);

    const QFontMetrics fm(rowFont);
    for (int i = 0; i < kHighScoreSlots; ++i) {
        const int slot = i + 1;
        Row& row = m_rows[i];
        auto make = [&](const QString& name, Qt::Alignment align) {
            auto* label = new QLabel(m_board);
            label->setObjectName(name + QString::number(slot));
            label->setFont(rowFont);
            label->setAlignment(align | Qt::AlignVCenter);
            label->setToolTip(QString::fromLatin1(kRowTip));
            label->setCursor(Qt::PointingHandCursor);
            // Every label of a row carries the same slot, so a click anywhere on the row chooses
            // it.
            label->setProperty(kSlotProperty, slot);
            label->installEventFilter(this);
            return label;
        };
        row.slot = make(QStringLiteral("Slot"), Qt::AlignCenter);
        row.slot->setText(QString::fromLatin1(kRankTexts[i]));
        look::setLook(row.slot, badgeRole(slot));
        // Wide enough for the longest rank text plus the badge's padding.
        row.slot->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("10th")) + 22);
        row.name = make(QStringLiteral("HSname"), Qt::AlignLeft);
        // Room for about 13 wide letters keeps the name column from shrinking with short names.
        row.name->setMinimumWidth(fm.horizontalAdvance(QLatin1Char('M')) * 13);
        QFont nameFont = rowFont;
        nameFont.setBold(true);
        row.name->setFont(nameFont);
        row.date = make(QStringLiteral("HSdate"), Qt::AlignCenter);
        row.timer = make(QStringLiteral("HStimer"), Qt::AlignCenter);
        row.words = make(QStringLiteral("HSwords"), Qt::AlignCenter);
        row.points = make(QStringLiteral("HSpoints"), Qt::AlignRight);
        row.points->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("00000")));
        QFont pointsFont = rowFont;
        pointsFont.setBold(true);
        row.points->setFont(pointsFont);
        row.pts = make(QStringLiteral("Label13_"), Qt::AlignLeft);
        row.pts->setText(QStringLiteral("pts"));
        look::setLook(row.pts, look::Role::FieldQuiet);

        // Grid row 0 holds the headers, so slot n goes in grid row n.
        const int r = slot;
        grid->addWidget(row.slot, r, 0);
        grid->addWidget(row.name, r, 1);
        grid->addWidget(row.date, r, 2);
        grid->addWidget(row.timer, r, 3);
        grid->addWidget(row.words, r, 4);
        grid->addWidget(row.points, r, 5);
        grid->addWidget(row.pts, r, 6);
        m_board->rowFirst[i] = row.slot;
        m_board->rowLast[i] = row.pts;
    }
    // Only the name column takes extra width.
    grid->setColumnStretch(1, 1);

    m_highlightFrame = new QFrame(m_board);
    m_highlightFrame->setObjectName(QStringLiteral("HiLiter"));
    // The frame lets clicks pass through to the row labels beneath it.
    m_highlightFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
    look::setLook(m_highlightFrame, look::Role::Chosen);
    m_highlightFrame->hide();

    auto* buttons = new QHBoxLayout;
    // Which rules' table is shown: every set of rules has its own.
    auto* chooserRow = new QHBoxLayout;
    auto* chooserLabel = new QLabel(QStringLiteral("&Rules:"), this);
    m_ruleSets = new QComboBox(this);
    m_ruleSets->setObjectName(QStringLiteral("ruleSetChooser"));
    m_ruleSets->setAccessibleName(QStringLiteral("Rules of the table shown"));
    chooserLabel->setBuddy(m_ruleSets);
    chooserRow->addWidget(chooserLabel);
    chooserRow->addWidget(m_ruleSets, 1);
    left->addLayout(chooserRow);
    // QComboBox emits activated only on the user's choice, not on setRuleSets() setting the
    // current index, so refilling the chooser emits no ruleSetChosen().
    connect(m_ruleSets, &QComboBox::activated, this, [this](int index) {
        clickSound();
        emit ruleSetChosen(m_ruleSets->itemData(index).toString());
    });

    m_clear = new QPushButton(QStringLiteral("Clear High Scores"), this);
    m_clear->setObjectName(QStringLiteral("Command12"));
    m_exit = new QPushButton(QStringLiteral("Exit High Scores"), this);
    m_exit->setObjectName(QStringLiteral("Command11"));
    for (QPushButton* b : {m_clear, m_exit}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(QFontMetrics(font()).height() * 2);
        b->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(b->text()) + 40);
    }
    m_exit->setDefault(true);
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    buttons->addWidget(m_exit);
    left->addLayout(buttons);
    connect(m_clear, &QPushButton::clicked, this, &HighScoreWindow::clearScores);
    connect(m_exit, &QPushButton::clicked, this, &HighScoreWindow::exitScores);

    m_wordPanel = new QWidget(this);
    m_wordPanel->setObjectName(QStringLiteral("wordPanel"));
    auto* panel = new QVBoxLayout(m_wordPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(8);
    m_wordList = new QListWidget(m_wordPanel);
    m_wordList->setObjectName(QStringLiteral("HiSc"));
    m_wordList->setAccessibleName(QStringLiteral("Words of the chosen entry"));
    m_sortedWordList = new QListWidget(m_wordPanel);
    m_sortedWordList->setObjectName(QStringLiteral("HiScSorted"));
    m_sortedWordList->setAccessibleName(QStringLiteral("Words of the chosen entry, sorted"));
    // Sorting uses each item's operator<, which SortedWordItem replaces with the language's order.
    m_sortedWordList->setSortingEnabled(true);
    // Both lists get the same fixed width, room for about 13 wide letters.
    const int listWidth = QFontMetrics(rowFont).horizontalAdvance(QLatin1Char('W')) * 13;
    for (QListWidget* list : {m_wordList, m_sortedWordList}) {
        list->setItemDelegate(new words::WordPointsDelegate(list));
        list->setFont(rowFont);
        list->setFixedWidth(listWidth);
        list->setSelectionMode(QAbstractItemView::NoSelection);
        list->setFocusPolicy(Qt::NoFocus);
        panel->addWidget(list, 1);
    }
    // The list in entry order shows first; the check box swaps which of the two is visible.
    m_sortedWordList->hide();
    m_sorted = new QCheckBox(QStringLiteral("Sorted (Alphabetized)"), m_wordPanel);
    m_sorted->setObjectName(QStringLiteral("SSCheck1"));
    panel->addWidget(m_sorted);
    connect(m_sorted, &QCheckBox::toggled, this, &HighScoreWindow::showSorted);
    columns->addWidget(m_wordPanel);
}

void HighScoreWindow::fillRows()
{
    for (int i = 0; i < kHighScoreSlots; ++i) {
        // shownRow() takes slots from 1, so index i is slot i + 1.
        const HighScoreFields fields = m_table->shownRow(i + 1);
        m_rows[i].name->setText(fields.name);
        m_rows[i].date->setText(fields.date);
        m_rows[i].timer->setText(fields.gameLength);
        m_rows[i].words->setText(fields.words);
        m_rows[i].points->setText(fields.points);
        // Unused slots recede so the real entries stand out.
        const bool unused = fields == splitHighScoreRecord(kEmptyRecord);
        for (QLabel* label : {m_rows[i].name, m_rows[i].date, m_rows[i].timer, m_rows[i].words,
                              m_rows[i].points}) {
            look::setLook(label, look::Role::FieldText, unused ? "empty" : "");
        }
    }
}

void HighScoreWindow::setTable(HighScoreTable& table)
{
    // The same table needs no reconnecting, resizing or refilling.
    if (&table == m_table)
        return;
    disconnect(m_tableConnection);
    m_table = &table;
    m_tableConnection = connect(m_table, &HighScoreTable::rowsChanged, this, &HighScoreWindow::fillRows);
    // The highlight and word list belonged to the old table, so the frame is hidden and the panel
    // closed before the new rows are filled.
    hideHighlight();
    sizeHighScoreWindow(Width::Narrow);
    fillRows();
}

void HighScoreWindow::setRuleSets(const QList<RuleSetChoice>& choices, const QString& shownKey)
{
    m_ruleSets->clear();
    for (const RuleSetChoice& choice : choices) {
        // Each key is kept as item data; shownRuleSet() reads it back.
        m_ruleSets->addItem(choice.caption, choice.key);
        // When no key matches, the first item, made current when it was added to the emptied box,
        // stays current.
        if (choice.key == shownKey)
            m_ruleSets->setCurrentIndex(m_ruleSets->count() - 1);
    }
}

QString HighScoreWindow::shownRuleSet() const { return m_ruleSets->currentData().toString(); }

void HighScoreWindow::startUp()
{
    // A missing file is created first, so the reads below always have a file to open.
    if (!m_table->fileExists())
        m_table->createHighScoreFile();
    // Both reads run even when the first fails. One message is shown, naming the lowest-score
    // read's step when it failed and otherwise the load's.
    const ReadResult lowest = m_table->readLowestHighScore();
    const ReadResult loaded = m_table->loadHighScores();
    // One box for one broken file: the first step that failed.
    if (!lowest || !loaded) {
        const ReadStep step = !lowest ? lowest.step : loaded.step;
        m_dialogs.messageBox(this, {highScoreReadingErrorText(readStepText(step)),
                                    QString::fromLatin1(platform::kProgramTitle),
                                    platform::MsgIcon::Critical, platform::MsgButtons::Ok});
    }
}

bool HighScoreWindow::loadHighScores()
{
    const ReadResult result = m_table->loadHighScores();
    if (!result) {
        m_dialogs.messageBox(this, {highScoreReadingErrorText(readStepText(result.step)),
                                    QString::fromLatin1(platform::kProgramTitle),
                                    platform::MsgIcon::Critical, platform::MsgButtons::Ok});
    }
    // The message has already been shown, so callers only learn whether the load worked.
    return result.ok;
}

void HighScoreWindow::centreOnScreen()
{
    // Uses the window's own screen, then the primary screen; with neither, the window stays where
    // it is.
    QScreen* screen = this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame size includes the title bar, so the whole window is centred, not only its
    // contents.
    const QSize frame = frameGeometry().size();
    move(area.x() + (area.width() - frame.width()) / 2,
         area.y() + (area.height() - frame.height()) / 2);
}

void HighScoreWindow::sizeHighScoreWindow(Width width)
{
    m_width = width;
    m_wordPanel->setVisible(width == Width::Wide);
    // Activating the layout first makes adjustSize() work from the panel's new visibility.
    layout()->activate();
    adjustSize();
    centreOnScreen();
    // Resizing and centring move the board, so the frame is placed again.
    placeHighlight();
}

namespace {

// A word of the sorted list, in the order of the table's language.
class SortedWordItem : public QListWidgetItem {
public:
    SortedWordItem(const QString& word, const round::Language& language) : QListWidgetItem(word), m_language(language) {}
    bool operator<(const QListWidgetItem& other) const override
    {
        // Compares by the language's order instead of the default text comparison.
        return m_language.sortsBefore(text(), other.text());
    }

private:
    // A reference to a language held elsewhere, which must outlive the item.
    const round::Language& m_language;
};

}  // namespace

const round::Language& HighScoreWindow::shownLanguage() const
{
    // The chooser's key is read as game rules; when it does not parse or names an unknown
    // language, English is used.
    const std::optional<round::GameRules> rules = round::GameRules::fromKey(shownRuleSet());
    const round::Language* language = round::languageByCode(rules ? rules->language : QString());
    return language ? *language : round::english();
}

void HighScoreWindow::showWordList(int slot)
{
    m_wordList->clear();
    m_sortedWordList->clear();
    // The words are kept so the definition tips can map a list row back to its word.
    m_shownWords = splitWordList(m_table->words(slot));
    // Each word with its points beside it (an empty line, of a slot never
    // used, has none); the sorted list as the table's language sorts.
    const round::Language& language = shownLanguage();
    for (QListWidget* list : {m_wordList, m_sortedWordList}) {
        for (const QString& word : m_shownWords) {
            // Only items of the sorted list use the language's order; the other list keeps the
            // order of entry.
            auto* item = list == m_sortedWordList ? new SortedWordItem(word, language) : new QListWidgetItem(word);
            // Empty lines get no points beside them.
            if (!word.isEmpty())
                words::setWordPoints(item, round::GameRules::points(word));
            list->addItem(item);
        }
    }
    // Opening the word panel widens the window, which then centres again.
    sizeHighScoreWindow(Width::Wide);
}

void HighScoreWindow::showMeanings(words::Definitions& definitions)
{
    // Each tip source is created with its list, and it looks the hovered row's word up in the
    // shown words.
    new words::DefinitionTips(m_wordList, definitions, [this](const QModelIndex& index) {
        return index.row() < m_shownWords.size() ? m_shownWords[index.row()] : QString();
    });
    new words::DefinitionTips(m_sortedWordList, definitions, [this](const QModelIndex& index) {
        // The sorted list orders its rows by the language, so the same stable sort is redone on
        // each lookup to turn a row into its word.
        QStringList sorted = m_shownWords;
        const round::Language& language = shownLanguage();
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&language](const QString& a, const QString& b) { return language.sortsBefore(a, b); });
        return index.row() < sorted.size() ? sorted[index.row()] : QString();
    });
}

void HighScoreWindow::highlightSlot(int slot)
{
    m_highlight = slot;
    placeHighlight();
    m_highlightFrame->show();
    // Raised so the frame is drawn over the row labels and stripes.
    m_highlightFrame->raise();
}

void HighScoreWindow::hideHighlight()
{
    m_highlightFrame->hide();
}

int HighScoreWindow::highlightedSlot() const
{
    // 0 means no row is framed, even when a slot was framed before.
    return m_highlightFrame->isHidden() ? 0 : m_highlight;
}

QRect HighScoreWindow::rowRect(int slot) const
{
    // The stripe of a slot counted from 1, moved from board to window coordinates.
    const QRect stripe = m_board->stripe(slot - 1);
    return QRect(m_board->mapTo(this, stripe.topLeft()), stripe.size());
}

void HighScoreWindow::placeHighlight()
{
    // Slots start at 1; before any row is chosen there is nothing to place.
    if (m_highlight < 1)
        return;
    // The board's layout is activated first so the labels' geometry, and with it the stripe, is up
    // to date.
    m_board->layout()->activate();
    // Two pixels wider and one taller than the stripe on each side.
    m_highlightFrame->setGeometry(m_board->stripe(m_highlight - 1).adjusted(-2, -1, 2, 1));
}

void HighScoreWindow::clickSound()
{
    m_sound.play(platform::GameSound::ButtonPressed);
}

void HighScoreWindow::chooseRow(int slot)
{
    clickSound();
    highlightSlot(slot);
    showWordList(slot);
}

void HighScoreWindow::showSorted(bool sorted)
{
    m_sortedWordList->setVisible(sorted);
    m_wordList->setVisible(!sorted);
}

void HighScoreWindow::clearScores()
{
    clickSound();
    const platform::MsgResult answer = m_dialogs.messageBox(
        this, {QStringLiteral("Retain 1st Place Score?"), QStringLiteral("Clear High Scores"),
               platform::MsgIcon::Question, platform::MsgButtons::YesNoCancel});
    // A second click sound follows the answer to the question.
    clickSound();
    // Cancel, or closing the box, leaves the table untouched; Yes keeps the first place, No clears
    // every slot.
    if (answer != platform::MsgResult::Yes && answer != platform::MsgResult::No)
        return;
    hideHighlight();
    if (!m_table->clearHighScores(answer == platform::MsgResult::Yes)) {
        m_dialogs.messageBox(this, {highScoreWriteErrorText(),
                                    QStringLiteral("Clear High Scores"),
                                    platform::MsgIcon::Critical, platform::MsgButtons::Ok});
    }
    // The window narrows and the table is read again even when the write failed, so the rows show
    // what the file holds.
    sizeHighScoreWindow(Width::Narrow);
    loadHighScores();
}

void HighScoreWindow::exitScores()
{
    clickSound();
    sizeHighScoreWindow(Width::Narrow);
    hide();
    // The highlight is hidden after the window so the next opening starts with no row framed.
    hideHighlight();
}

void HighScoreWindow::closeEvent(QCloseEvent* event)
{
    // The title bar's close only hides: no sound, the width stays.
    hideHighlight();
    hide();
    // Ignoring the event keeps the dialog open as an object after it has been hidden.
    event->ignore();
}

void HighScoreWindow::reject()
{
    // Escape acts like the title bar's close.
    close();
}

bool HighScoreWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* label = qobject_cast<QLabel*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left-button release inside the label counts, so moving off a label before
        // releasing chooses nothing.
        if (label && mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
            const QVariant slot = label->property(kSlotProperty);
            if (slot.isValid())
                chooseRow(slot.toInt());
            else
                clickSound();  // a column heading
            // The release is consumed so the label does not handle it further.
            return true;
        }
    } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize)
               && m_highlightFrame && m_highlightFrame->isVisible()) {
        // A watched label that moves or resizes shifts the rows, so a visible frame is placed
        // again to follow them.
        placeHighlight();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace zandle::scores
