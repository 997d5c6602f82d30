/*
 * Builds the main play window for a round on a letter board and keeps it in step with the round
 * model held in the services: model signals redraw the selection, word lists, score and word
 * count, while presses, typed keys and buttons call back into the model. A countdown created by
 * InitializeTimer ticks every half second, and every second tick takes one second off the round;
 * until that countdown exists, starting and stopping the clock does nothing. A round ends through
 * beginEnd on the model, then one or two timed steps on a single reusable single-shot timer, then
 * finishEnd. Multi-player and dialog actions go out through the optional hooks in m_hooks, each
 * checked before use, and the session flags decide which controls a host or guest gets. Closing
 * the window only requests it through closeRequested until haltForExit has run.
 */
#include "app/ZanPlay.h"

#include "app/BoardSurface.h"
#include "app/CubeButton.h"
#include "app/Version.h"
#include "app/WordButton.h"
#include "platform/countdown/Countdown.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "round/Rules.h"
#include "round/SpellModule.h"

#include <algorithm>

#include <QActionGroup>
#include <QKeyEvent>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace zandle::app {

using platform::WhenOff;

namespace {

// The countdown counts this much beyond the round as a safety margin; a tick
// that finds less than this left ends the round whatever the clock shows.
constexpr int kClockMarginSeconds = 6;
// Countdown tick period; Countdown1_Tick counts only every second tick, so the round loses one
// second per 1000 ms.
constexpr int kTickIntervalMs = 500;
// Length given to the countdown at creation; StartTimer replaces it with the seconds left plus the
// margin before each run.
constexpr int kInitialDurationMs = 180000;
// Notices stay up for this many clock seconds.
constexpr int kNoticeLifetimeSteps = 2;
// The window sits this far above the screen's centre (100 twips).
constexpr int kAboveCentrePx = 7;
// Thirty seconds for each of the two single-shot timers TimeOut and GOTimer.
constexpr int kHandshakeTimeoutMs = 30000;

// Gives the group box the object name the style sheet selects on, so every panel gets the same
// framed look; a caller may rename it, as JoinStat is, when the sheet also styles that name.
QGroupBox* panel(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QStringLiteral("panel"));
    return box;
}

}  // namespace

// Widgets and menus are built before the connections because the render slots use them; nothing
// here deals a board or starts the clock.
ZanPlay::ZanPlay(ZanPlayServices services, QWidget* parent) : QMainWindow(parent), m_s(services)
{
    setObjectName(QStringLiteral("ZanPlay"));
    setWindowTitle(programTitle());
    buildControls();
    buildMenus();

    // The window shows the round as the model has it.
    round::RoundModel* model = &m_s.round;
    // Each connection redraws only the part its signal names, so the model stays the one source of
    // selection, words and score.
    connect(model, &round::RoundModel::selectionChanged, this, &ZanPlay::renderSelection);
    connect(model, &round::RoundModel::wordAdded, this, &ZanPlay::renderWordAdded);
    connect(model, &round::RoundModel::scoreChanged, this, &ZanPlay::renderScore);
    connect(model, &round::RoundModel::wordCountChanged, this,
            [this](int count) { Wrds->setText(QString::number(count)); });
    // Both lists are cleared together so the unsorted and sorted views always hold the same words.
    connect(model, &round::RoundModel::wordsCleared, this, [this] {
        List1->clear();
        List2->clear();
    });
}

ZanPlay::~ZanPlay() = default;

void ZanPlay::buildControls()
{
    // Every control lives on this board surface; its style sheet reaches all child widgets and
    // keys on the object names set below.
    Picture1 = new BoardSurface(this);
    setCentralWidget(Picture1);
    Picture1->setStyleSheet(QStringLiteral(
        "QGroupBox#panel, QGroupBox#JoinStat { background: #F4EFE3; border: 1px solid #B9AE94; border-radius: 8px;"
        "  margin-top: 14px; padding: 10px 8px 6px 8px; font-weight: bold; color: #23343B; }"
        "QGroupBox#panel::title, QGroupBox#JoinStat::title { subcontrol-origin: margin; left: 8px; padding: 0 4px;"
        "  background: #F4EFE3; border: 1px solid #B9AE94; border-radius: 4px; }"
        "QLabel#Label4, QLabel#Wrds, QLabel#Scor { font-size: 22pt; font-weight: bold; color: #1F2A44; }"
        "QPushButton { padding: 6px 12px; border-radius: 6px; border: 1px solid #6C5A3A;"
        "  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #FFF9EA, stop:1 #E7DABC); color: #1F2A44; }"
        "QPushButton:hover { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #FFFFF6, stop:1 #F0E4C8); }"
        "QPushButton:pressed { background: #DCCDA8; }"
        "QPushButton:disabled { color: #8A8676; border-color: #A89F88; background: #E4DED0; }"
        "QPushButton#ReZanBtn { font-weight: bold; background: qlineargradient(x1:0,y1:0,x2:0,y2:1,"
        "  stop:0 #8FD694, stop:1 #4EA85A); color: #0D2E12; border-color: #2F6B36; }"
        "QPushButton#ReZanBtn:disabled { background: #C9D8C9; color: #6F7F6F; }"
        "QPushButton#WordEnter { font-size: 20pt; font-weight: bold; letter-spacing: 2px; min-height: 44px;"
        "  background: #FDF8E8; border: 2px solid #B8620E; color: #4A2200; }"
        "QLabel#Goof { background: #FFF3B0; color: #8A1C0C; border: 2px solid #C0392B; border-radius: 8px;"
        "  font-size: 15pt; font-weight: bold; padding: 6px 14px; }"
        "QListWidget { font-size: 11pt; background: #FFFDF6; border: 1px solid #B9AE94; }"
        "QCheckBox { color: #23343B; }"));

    auto* outer = new QHBoxLayout(Picture1);
    outer->setContentsMargins(28, 26, 18, 16);
    outer->setSpacing(28);

    // Left: the board, the word being built and the word buttons.
    auto* left = new QVBoxLayout;
    left->setSpacing(14);
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    // Cubes are numbered from 1 and laid out four to a row: cube k goes to row (k-1)/4, column
    // (k-1)%4, so cube 6 lands at row 1, column 1. The sample letters show until a board is dealt.
    for (int k = 1; k <= round::kCellCount; ++k) {
        auto* cube = new CubeButton(k, Picture1);
        cube->setText(QString::fromLatin1(round::SampleBoard[std::size_t(k - 1)]));
        connect(cube, &CubeButton::pressed, this, &ZanPlay::cubePressed);
        // The window filters each cube's events, so key presses reach keyboard play and moves of
        // the corner cubes reposition the notice.
        cube->installEventFilter(this);
        m_cubes[std::size_t(k - 1)] = cube;
        grid->addWidget(cube, (k - 1) / 4, (k - 1) % 4);
    }
    left->addLayout(grid, 1);
    left->addSpacing(8);

    // Its text is the word built so far; renderSelection keeps it matching the model.
    WordEnter = new WordButton(Picture1);
    WordEnter->setObjectName(QStringLiteral("WordEnter"));
    WordEnter->setToolTip(tr("The word being built: click it (or press the right mouse button) to enter it"));
    left->addWidget(WordEnter);

    auto* wordButtons = new QHBoxLayout;
    Back = new QPushButton(QStringLiteral("Back one cube"), Picture1);
    Back->setObjectName(QStringLiteral("Back"));
    Cancelbtn = new QPushButton(QStringLiteral("Cancel Entry"), Picture1);
    Cancelbtn->setObjectName(QStringLiteral("Cancelbtn"));
    wordButtons->addWidget(Back);
    wordButtons->addWidget(Cancelbtn);
    left->addLayout(wordButtons);
    outer->addLayout(left, 3);

    // Right: clock, words and score, the word lists and the round buttons.
    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    auto* counters = new QHBoxLayout;
    auto addCounter = [&](const QString& title, QLabel*& label, const char* name, const QString& text) {
        QGroupBox* box = panel(title, Picture1);
        auto* layout = new QVBoxLayout(box);
        label = new QLabel(text, box);
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        counters->addWidget(box);
    };
    // These starting texts are overwritten by readGameLengthAtLoad, renderScore and the word-count
    // signal.
    addCounter(QStringLiteral(" Timer"), Label4, "Label4", QStringLiteral("3:00"));
    addCounter(QStringLiteral(" Words"), Wrds, "Wrds", QStringLiteral("100"));
    addCounter(QStringLiteral(" Score"), Scor, "Scor", QStringLiteral("100 pts"));
    right->addLayout(counters);

    QGroupBox* entered = panel(QStringLiteral(" Words Entered"), Picture1);
    auto* enteredLayout = new QVBoxLayout(entered);
    // StackAll keeps both lists in one spot; sortedClicked shows one and hides the other, so List2
    // starts hidden.
    auto* lists = new QStackedLayout;
    lists->setStackingMode(QStackedLayout::StackAll);
    List1 = new QListWidget(entered);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(QStringLiteral("Words entered"));
    List2 = new QListWidget(entered);
    List2->setObjectName(QStringLiteral("List2"));
    List2->setAccessibleName(QStringLiteral("Words entered, sorted"));
    // Only List2 sorts, so List1 keeps the order in which words were entered.
    List2->setSortingEnabled(true);
    lists->addWidget(List1);
    lists->addWidget(List2);
    List2->hide();
    enteredLayout->addLayout(lists, 1);
    SSCheck1 = new QCheckBox(QStringLiteral("Sorted"), entered);
    SSCheck1->setObjectName(QStringLiteral("SSCheck1"));
    allWordsBtn = new QPushButton(QStringLiteral("&All Words"), entered);
    allWordsBtn->setObjectName(QStringLiteral("allWordsBtn"));
    allWordsBtn->setToolTip(QStringLiteral("Every word the board held: what you found and what you missed"));
    // Hidden until setAllWordsOffered shows it together with the matching menu item.
    allWordsBtn->hide();
    auto* underLists = new QHBoxLayout;
    underLists->addWidget(SSCheck1);
    underLists->addStretch(1);
    underLists->addWidget(allWordsBtn);
    enteredLayout->addLayout(underLists);
    right->addWidget(entered, 1);

    auto* roundButtons = new QGridLayout;
    ReZanBtn = new QPushButton(QStringLiteral("Start/ Restart"), Picture1);
    ReZanBtn->setObjectName(QStringLiteral("ReZanBtn"));
    PauseBtn = new QPushButton(QStringLiteral("Pause"), Picture1);
    PauseBtn->setObjectName(QStringLiteral("PauseBtn"));
    Command1 = new QPushButton(QStringLiteral("End This Round"), Picture1);
    Command1->setObjectName(QStringLiteral("Command1"));
    btnViewScore = new QPushButton(QStringLiteral("View Score Card"), Picture1);
    btnViewScore->setObjectName(QStringLiteral("btnViewScore"));
    roundButtons->addWidget(ReZanBtn, 0, 0, 1, 2);
    roundButtons->addWidget(PauseBtn, 1, 0);
    roundButtons->addWidget(Command1, 1, 1);
    roundButtons->addWidget(btnViewScore, 2, 0, 1, 2);
    right->addLayout(roundButtons);

    // Renamed from "panel" to its own name, which the style sheet styles the same way; the status
    // panel starts hidden.
    JoinStat = panel(QStringLiteral("Game Status Window"), Picture1);
    JoinStat->setObjectName(QStringLiteral("JoinStat"));
    auto* statusLayout = new QVBoxLayout(JoinStat);
    gStat = new QLabel(QStringLiteral("Game Status Window"), JoinStat);
    gStat->setObjectName(QStringLiteral("gStat"));
    gStat->setWordWrap(true);
    sHost = new QLabel(QStringLiteral("Session Host is ..."), JoinStat);
    sHost->setObjectName(QStringLiteral("sHost"));
    statusLayout->addWidget(gStat);
    statusLayout->addWidget(sHost);
    right->addWidget(JoinStat);
    JoinStat->hide();
    outer->addLayout(right, 2);

    // The notice label belongs to no layout: placeNotice positions it over the board, and it
    // passes mouse presses through to the cubes and board beneath.
    Goof = new QLabel(Picture1);
    Goof->setObjectName(QStringLiteral("Goof"));
    Goof->setAccessibleDescription(QStringLiteral("Notice"));
    Goof->setAlignment(Qt::AlignCenter);
    Goof->setAttribute(Qt::WA_TransparentForMouseEvents);
    Goof->hide();

    TimeOut = new QTimer(this);
    TimeOut->setObjectName(QStringLiteral("TimeOut"));
    TimeOut->setInterval(kHandshakeTimeoutMs);
    TimeOut->setSingleShot(true);
    GOTimer = new QTimer(this);
    GOTimer->setObjectName(QStringLiteral("GOTimer"));
    GOTimer->setInterval(kHandshakeTimeoutMs);
    GOTimer->setSingleShot(true);
    // One timer serves every timed step of a round's end; each user disconnects the previous
    // handler and connects its own before starting it.
    m_endStep = new QTimer(this);
    m_endStep->setObjectName(QStringLiteral("endStep"));
    m_endStep->setSingleShot(true);

    // Initial states.
    for (CubeButton* cube : m_cubes)
        cube->setEnabled(false);
    // No round is playing yet, so the cubes, Cancel, Back, Pause and End all start disabled and
    // the score-card button is hidden.
    Cancelbtn->setEnabled(false);
    Back->setEnabled(false);
    PauseBtn->setEnabled(false);
    Command1->setEnabled(false);
    btnViewScore->hide();

    // Presses on the board that no enabled cube takes arrive here with their position and button.
    connect(Picture1, &BoardSurface::pressed, this, &ZanPlay::backgroundPressed);
    connect(Picture1, &BoardSurface::doubleClicked, this, [this] { backgroundDoubleClicked(); });
    connect(WordEnter, &QPushButton::clicked, this, &ZanPlay::wordButtonClicked);
    // Any notice is hidden first so the take-back does not leave an old message over the board.
    connect(Back, &QPushButton::clicked, this, [this] {
        hideNotice();
        BackOneCube();
    });
    connect(Cancelbtn, &QPushButton::clicked, this, &ZanPlay::cancelEntry);
    connect(PauseBtn, &QPushButton::clicked, this, &ZanPlay::pauseClicked);
    connect(Command1, &QPushButton::clicked, this, &ZanPlay::endThisRoundClicked);
    connect(ReZanBtn, &QPushButton::clicked, this, &ZanPlay::startRestartClicked);
    connect(SSCheck1, &QCheckBox::clicked, this, &ZanPlay::sortedClicked);
    // Each hook may be empty; an empty hook makes its control do nothing.
    connect(btnViewScore, &QPushButton::clicked, this, [this] {
        if (m_hooks.viewScoreCard)
            m_hooks.viewScoreCard();
    });

    setMinimumSize(760, 560);
    resize(940, 660);
    // Keyboard play takes its keys before a focused list or button does.
    for (QWidget* child : Picture1->findChildren<QWidget*>())
        child->installEventFilter(this);
}

void ZanPlay::buildMenus()
{
    menu1 = menuBar()->addMenu(QStringLiteral("&Game"));
    menu1->setObjectName(QStringLiteral("menu1"));
    clockmen = menu1->addMenu(QStringLiteral("&Timer"));
    clockmen->setObjectName(QStringLiteral("clockmen"));
    // Exclusive, so checking one length unchecks the other two.
    auto* lengths = new QActionGroup(this);
    lengths->setExclusive(true);
    auto addLength = [&](const QString& caption, const char* name, const QKeySequence& key) {
        QAction* item = clockmen->addAction(caption);
        item->setObjectName(QLatin1String(name));
        item->setCheckable(true);
        item->setShortcut(key);
        lengths->addAction(item);
        // Choosing a length only changes the displayed clock; the round reads the checked item
        // when a board is dealt.
        connect(item, &QAction::triggered, this, [this, item] { chooseLength(item); });
        return item;
    };
    quicktime = addLength(QStringLiteral("&Quickie     1:30 "), "quicktime", QKeySequence(Qt::CTRL | Qt::Key_Q));
    normtime = addLength(QStringLiteral("&Normal      3:00"), "normtime", QKeySequence(Qt::CTRL | Qt::Key_N));
    exttime = addLength(QStringLiteral("&Extended  5:00"), "exttime", QKeySequence(Qt::CTRL | Qt::Key_E));
    // Normal is checked at start, so readGameLengthAtLoad and checkedLength both begin with it.
    normtime->setChecked(true);
    menu1->addSeparator();
    gms = menu1->addMenu(QStringLiteral("&Sound Effects"));
    gms->setObjectName(QStringLiteral("gms"));
    oops = gms->addAction(QStringLiteral("&Enable Sound Effects"));
    oops->setObjectName(QStringLiteral("oops"));
    oops->setCheckable(true);
    oops->setChecked(true);
    oops->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // The checkmark is the sound switch itself; the clock's warning sound also tests it.
    connect(oops, &QAction::toggled, this, [this](bool on) { m_s.sound.setEnabled(on); });
    menu1->addSeparator();
    // When checked, typedKey turns letters, Backspace, Return and Escape into play.
    typeWithKeyboard = menu1->addAction(QStringLiteral("Type &Words With Keyboard"));
    typeWithKeyboard->setObjectName(QStringLiteral("typeWithKeyboard"));
    typeWithKeyboard->setCheckable(true);
    typeWithKeyboard->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    menu1->addSeparator();
    hiscores = menu1->addAction(QStringLiteral("&High Scores"));
    hiscores->setObjectName(QStringLiteral("hiscores"));
    hiscores->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(hiscores, &QAction::triggered, this, [this] {
        if (m_hooks.showHighScores)
            m_hooks.showHighScores();
    });
    allWordsItem = menu1->addAction(QStringLiteral("&All Words"));
    allWordsItem->setObjectName(QStringLiteral("allWordsItem"));
    allWordsItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // Off until setAllWordsOffered enables it; this item and the All Words button call the same
    // hook.
    allWordsItem->setEnabled(false);
    const auto showAllWords = [this] {
        if (m_hooks.showAllWords)
            m_hooks.showAllWords();
    };
    connect(allWordsItem, &QAction::triggered, this, showAllWords);
    connect(allWordsBtn, &QPushButton::clicked, this, showAllWords);
    menu1->addSeparator();
    quit = menu1->addAction(QStringLiteral("E&xit"));
    quit->setObjectName(QStringLiteral("quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(quit, &QAction::triggered, this, [this] {
        if (m_hooks.exitProgram)
            m_hooks.exitProgram();
    });

    mp = menuBar()->addMenu(QStringLiteral("&Multi-Player"));
    mp->setObjectName(QStringLiteral("mp"));
    const char* captions[] = {"&Port Setting", "&Host Multi-Player Game Session", "&Join Multi-Player Game Session",
                              "&Leave Multi-Player Game Session"};
    // Each item passes its index, 0 to 3 in caption order, to the one multi-player hook.
    for (int i = 0; i < 4; ++i) {
        mpg[std::size_t(i)] = mp->addAction(QLatin1String(captions[i]));
        mpg[std::size_t(i)]->setObjectName(QStringLiteral("mpg%1").arg(i));
        connect(mpg[std::size_t(i)], &QAction::triggered, this, [this, i] {
            if (m_hooks.multiPlayerMenu)
                m_hooks.multiPlayerMenu(i);
        });
    }
    // The Leave item starts disabled.
    mpg[3]->setEnabled(false);

    gen = menuBar()->addMenu(QStringLiteral("&Help"));
    gen->setObjectName(QStringLiteral("gen"));
    Ins = gen->addAction(QStringLiteral("&Help &Contents"));
    Ins->setObjectName(QStringLiteral("Ins"));
    Ins->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(Ins, &QAction::triggered, this, [this] {
        if (m_hooks.showHelp)
            m_hooks.showHelp();
    });
    oForum = gen->addAction(QStringLiteral("Online Forum"));
    oForum->setObjectName(QStringLiteral("oForum"));
    connect(oForum, &QAction::triggered, this, [this] {
        if (m_hooks.openForum)
            m_hooks.openForum();
    });
    about = gen->addAction(QStringLiteral("&About"));
    about->setObjectName(QStringLiteral("about"));
    about->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(about, &QAction::triggered, this, [this] {
        if (m_hooks.showAbout)
            m_hooks.showAbout();
    });
}

// ---- Load sequence --------------------------------------------------------

void ZanPlay::centreOnScreen()
{
    // With no screen yet the window is left where it is.
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Uses the frame size but never less than the client size. Example: an available area of 1920
    // by 1040 at the origin and a 940 by 690 frame give x = 490 and y = (1040-690)/2 - 7 = 168;
    // the max keeps the top edge from rising above the area.
    const QSize frame = frameGeometry().size().expandedTo(size());
    move(area.x() + (area.width() - frame.width()) / 2,
         std::max(area.y(), area.y() + (area.height() - frame.height()) / 2 - kAboveCentrePx));
}

// If none of the three items is checked the model keeps its current length; the clock label shows
// that length either way.
void ZanPlay::readGameLengthAtLoad()
{
    // Normal first, then Extended, then Quickie.
    if (normtime->isChecked())
        m_s.round.setGameLength(round::kNormalSeconds);
    else if (exttime->isChecked())
        m_s.round.setGameLength(round::kExtendedSeconds);
    else if (quicktime->isChecked())
        m_s.round.setGameLength(round::kQuickieSeconds);
    Label4->setText(round::clockText(m_s.round.gameLength()));
}

// Tests in a different order than readGameLengthAtLoad and falls back to Quickie when nothing is
// checked.
round::GameLengthChoice ZanPlay::checkedLength() const
{
    if (exttime->isChecked())
        return round::GameLengthChoice::Extended;
    if (normtime->isChecked())
        return round::GameLengthChoice::Normal;
    return round::GameLengthChoice::Quickie;
}

void ZanPlay::setTimerMenuEnabled(bool enabled)
{
    // The items go too, so their shortcuts cannot change the length mid-round.
    clockmen->setEnabled(enabled);
    for (QAction* item : {quicktime, normtime, exttime})
        item->setEnabled(enabled);
}

// The clock label shows the chosen length at once; the round's own length is set from the checked
// item only in DealNewBoard.
void ZanPlay::chooseLength(QAction* item)
{
    item->setChecked(true);
    if (item == quicktime)
        Label4->setText(round::clockTextFor(round::GameLengthChoice::Quickie));
    else if (item == normtime)
        Label4->setText(round::clockTextFor(round::GameLengthChoice::Normal));
    else
        Label4->setText(round::clockTextFor(round::GameLengthChoice::Extended));
}

// Must run before any round: until it does, Countdown1 is null and StartTimer and StopTimer return
// at once. The countdown is parented to the window.
void ZanPlay::InitializeTimer(platform::TickSource* source)
{
    Countdown1 = new platform::Countdown(source, this);
    Countdown1->setDuration(kInitialDurationMs);
    Countdown1->setInterval(kTickIntervalMs);
    connect(Countdown1, &platform::Countdown::tick, this, &ZanPlay::Countdown1_Tick);
}

// ---- Helpers --------------------------------------------------------------

void ZanPlay::effect(const char* file, int slot, int level, WhenOff whenOff)
{
    // Forwards to the sound board with slot, level and whenOff unchanged.
    m_s.sound.effect(QLatin1String(file), slot, level, whenOff);
}

// Places the notice before showing it so it sits over the board at the current size, raises it
// above the cubes, and restarts its age so Countdown1_Tick hides it after kNoticeLifetimeSteps
// counted seconds.
void ZanPlay::postNotice(const QString& text)
{
    Goof->setText(text);
    placeNotice();
    Goof->show();
    Goof->raise();
    m_noticeAge = 0;
}

void ZanPlay::hideNotice() { Goof->hide(); }

// Tests visibility relative to the board surface, whether or not the window itself is shown.
bool ZanPlay::goofVisible() const { return Goof->isVisibleTo(Picture1); }

void ZanPlay::placeNotice()
{
    // The notice floats across the top of the board.
    const QRect first = Cube(1)->geometry();
    const QRect last = Cube(16)->geometry();
    // The board rectangle is the union of the first and last cubes' rectangles; the notice takes
    // its full width at its preferred height, centred on its middle.
    const QRect board = first.united(last);
    const int height = Goof->sizeHint().height();
    Goof->setGeometry(board.x(), board.y() + board.height() / 2 - height / 2, board.width(), height);
}

void ZanPlay::resizeEvent(QResizeEvent* event)
{
    // Base handling runs first so the cubes have their new geometry before the notice is placed.
    QMainWindow::resizeEvent(event);
    placeNotice();
}

bool ZanPlay::eventFilter(QObject* watched, QEvent* event)
{
    // Keys go to keyboard play first; any key it uses is eaten before the watched widget sees it.
    if (event->type() == QEvent::KeyPress && typedKey(*static_cast<QKeyEvent*>(event)))
        return true;
    // Only the first and last cubes define the board's extent, so only their moves and resizes
    // update the tray rectangle and the notice position.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && (watched == m_cubes.front() || watched == m_cubes.back())) {
        Picture1->setTrayRect(Cube(1)->geometry().united(Cube(16)->geometry()));
        placeNotice();
    }
    return QMainWindow::eventFilter(watched, event);
}

// Stores the live flag and lets renderSelection apply it, so picked cubes stay disabled even on a
// live board.
void ZanPlay::enableAllCubes(bool enabled)
{
    m_cubesLive = enabled;
    renderSelection();
}

// Clears only the lit look on the cubes; the model's selection is left as it is.
void ZanPlay::clearPicks()
{
    for (CubeButton* cube : m_cubes)
        cube->setPicked(false);
}

// Copies each cell's letter from the model, cell k to cube k.
void ZanPlay::renderBoard()
{
    for (int k = 1; k <= round::kCellCount; ++k)
        Cube(k)->setText(m_s.round.letter(k));
}

void ZanPlay::renderSelection()
{
    // A picked cube is lit and takes no presses until it is taken back; the
    // word button shows the word; Cancel and Back act while a cube is picked.
    const round::RoundModel& r = m_s.round;
    // Example: with cells 5 and 6 picked on a live board, those two cubes are lit and disabled and
    // every other cube stays enabled.
    for (int k = 1; k <= round::kCellCount; ++k) {
        const bool picked = r.isPicked(k);
        Cube(k)->setPicked(picked);
        Cube(k)->setEnabled(m_cubesLive && !picked);
    }
    WordEnter->setText(r.word());
    // With nothing picked, Cancel and Back are both disabled.
    const bool anyPicked = !r.pickedCells().isEmpty();
    Cancelbtn->setEnabled(anyPicked);
    Back->setEnabled(anyPicked);
}

void ZanPlay::renderWordAdded(const round::FoundWord& found, int)
{
    // List1 keeps entry order and selects the newest word at its end.
    List1->addItem(found.word);
    List1->setCurrentRow(List1->count() - 1);
    // List2 sorts itself, so the new word's row is found again by exact, case-sensitive text
    // before it is selected.
    List2->addItem(found.word);
    const QList<QListWidgetItem*> sorted = List2->findItems(found.word, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!sorted.isEmpty())
        List2->setCurrentItem(sorted.first());
}

void ZanPlay::renderScore(int score)
{
    // A fresh round reads "0 Pts"; a scored one "1 Pt", "2 Pts", ...
    Scor->setText(score == 0 ? QStringLiteral("0 Pts") : round::scoreLabel(score));
}

// Drops the word being built and makes the whole board live again.
void ZanPlay::resetSelectionControls()
{
    m_s.round.cancelWord();
    enableAllCubes(true);
}

// Takes play off the board: the model's word is dropped, every cube goes off through
// renderSelection, and Pause and End are disabled; Start/ Restart is left to updateStartButton.
void ZanPlay::disableRoundControls()
{
    m_cubesLive = false;
    m_s.round.cancelWord();
    renderSelection();
    PauseBtn->setEnabled(false);
    Command1->setEnabled(false);
}

void ZanPlay::updateStartButton()
{
    // While a round's end runs, a new round would be thrown away by it.
    const bool ending = m_s.round.phase() == round::Phase::Ending;
    const bool guest = m_s.session.MultiPlayer && !m_s.session.IsHost;
    // Outside the ending phase only single-player play turns the button on here; in a session,
    // host or guest, its state is left as it is for setStartEnabled.
    if (ending)
        ReZanBtn->setEnabled(false);
    else if (!guest && !m_s.session.MultiPlayer)
        ReZanBtn->setEnabled(true);
}

void ZanPlay::setHighlightedPath(const round::CubePath& path)
{
    // Lit as picked cubes are, each with its step number; an empty path puts
    // back what the round shows.
    m_highlighted = path;
    // Every cube is reset to no step and to the model's picked state before the path is drawn over
    // it.
    for (int k = 1; k <= round::kCellCount; ++k) {
        Cube(k)->setPathStep(0);
        Cube(k)->setPicked(m_s.round.isPicked(k));
    }
    // Steps number from 1: a path through cells 5, 6 and 10 gives those cubes steps 1, 2 and 3;
    // cells outside 1..kCellCount are skipped.
    for (int i = 0; i < path.length; ++i) {
        const int cell = path[i];
        if (cell >= 1 && cell <= round::kCellCount) {
            Cube(cell)->setPathStep(i + 1);
            Cube(cell)->setPicked(true);
        }
    }
}

// An empty path leaves each cube showing only the model's picks.
void ZanPlay::clearHighlightedPath() { setHighlightedPath({}); }

// ---- Start/ Restart and dealing ------------------------------------------

void ZanPlay::startRestartClicked()
{
    // A round whose end is under way finishes first; the button is off meanwhile.
    if (m_s.round.phase() == round::Phase::Ending)
        return;
    // Listeners hear of the new round before anything is cleared.
    emit roundStarting();
    hideNotice();
    effect("Wave6.wav", 3, 0, WhenOff::Silent);
    // An empty notice text also stops the notice ageing in Countdown1_Tick.
    Goof->setText(QString());
    clearHighlightedPath();
    m_s.round.clearRound();
    Wrds->setText(QStringLiteral("0"));
    renderScore(0);
    // Only single-player play turns the cubes and Pause on here; in a session the cubes stay off
    // until showBoard or enableAllCubes makes them live.
    if (!m_s.session.MultiPlayer) {
        m_cubesLive = true;
        PauseBtn->setEnabled(true);
    }
    renderSelection();
    Command1->setEnabled(true);
    List1->clear();
    List2->clear();
    // A session round already in progress is restarted through the hook; every other case deals a
    // new board here.
    if (m_s.session.MultiPlayer && m_s.session.RoundInProgress) {
        if (m_hooks.restartRound)
            m_hooks.restartRound();
    } else {
        DealNewBoard();
    }
}

void ZanPlay::DealNewBoard()
{
    round::RoundModel& r = m_s.round;
    r.setBoard(round::dealBoard(m_random));
    // A session host hands the fresh board to the startRound hook and stops: widenQu, drawing and
    // the clock are not reached here.
    if (m_s.session.MultiPlayer && m_s.session.IsHost) {
        if (m_hooks.startRound)
            m_hooks.startRound();
        return;
    }
    // For everyone else the dealt letters pass through widenQu, are stored again and then drawn.
    round::Letters letters = r.board();
    round::widenQu(letters);
    r.setBoard(letters);
    renderBoard();
    // The length comes from the checked Timer item at the moment of the deal, and the Timer menu
    // is then locked for the round.
    r.setGameLength(checkedLengthSeconds());
    Label4->setText(round::clockText(r.gameLength()));
    r.start();
    setTimerMenuEnabled(false);
    StartTimer();
}

// ---- Clock ----------------------------------------------------------------

void ZanPlay::StartTimer()
{
    if (!Countdown1)
        return;
    // The countdown runs from the seconds left (the full length at a round's
    // start, the second shown at a pause when carrying on), plus the margin.
    Countdown1->setDuration((qint64(m_s.round.secondsLeft()) + kClockMarginSeconds) * 1000);
    // With the flag cleared, the first tick after start is only a half, so the first second comes
    // off about 1000 ms after starting. Example: a 180-second round runs the countdown for 186000
    // ms.
    m_halfTick = false;
    Countdown1->start();
}

void ZanPlay::StopTimer()
{
    if (Countdown1)
        Countdown1->stop();
}

// Called on every tick with the countdown's remaining milliseconds. The first tick of each pair
// only sets m_halfTick; the second takes a second off the model, ages the notice and formats the
// clock. The round is forced to 0:00 once the model's seconds run out or fewer than the margin's
// 6000 ms remain on the countdown, whichever comes first. Example: 1:00 left shows 0:59 after the
// next counted tick.
void ZanPlay::Countdown1_Tick(qint32 remainingMs)
{
    round::RoundModel& r = m_s.round;
    QString text;
    int secondsShown = 0;
    // With no seconds left the half-tick pairing is skipped and the round goes straight to 0:00
    // and ends.
    if (r.secondsLeft() > 0) {
        if (!m_halfTick) {
            m_halfTick = true;
            return;
        }
        m_halfTick = false;
        // In a session each counted second first handles incoming messages through the hook.
        if (m_s.session.MultiPlayer && m_hooks.receiveMessage) {
            m_hooks.receiveMessage();
            // The message may have ended or restarted the round.
            if (!Countdown1 || !Countdown1->isRunning())
                return;
        }
        r.setSecondsLeft(r.secondsLeft() - 1);
        // A notice with text ages one step per counted second and is emptied and hidden once its
        // age reaches kNoticeLifetimeSteps.
        if (!Goof->text().isEmpty()) {
            ++m_noticeAge;
            if (m_noticeAge >= kNoticeLifetimeSteps) {
                Goof->setText(QString());
                Goof->hide();
            }
        }
        text = round::clockText(r.secondsLeft());
        secondsShown = round::clockSecondsPart(r.secondsLeft());
    }
    // Example: if ticks run late and the countdown reports 5500 ms while the model still has 3
    // seconds, the round is cut to 0:00 here.
    if (r.secondsLeft() <= 0 || remainingMs < kClockMarginSeconds * 1000) {
        text = QStringLiteral("0:00");
        r.setSecondsLeft(0);
    }
    Label4->setText(text);
    // The warning sound plays on each such tick once under a minute is left and the seconds value
    // from clockSecondsPart is below 11; a forced 0:00 with nothing counted on this tick leaves
    // that value at 0.
    if (m_s.sound.enabled() && r.secondsLeft() < 60 && secondsShown < 11)
        effect("Wave5.wav", 5, 0, WhenOff::Silent);
    if (r.secondsLeft() <= 0)
        clockRanOut();
}

// The clock's own end: stops the clock, locks the round controls and, after kClockEndPauseMs, runs
// endRoundSteps. When the model is already ending, beginEnd fails and nothing after the clock stop
// happens.
void ZanPlay::clockRanOut()
{
    StopTimer();
    hideNotice();
    // From here the round is ending: presses, Pause, End and Start wait for it.
    if (!m_s.round.beginEnd())
        return;
    updateStartButton();
    PauseBtn->setEnabled(false);
    Command1->setEnabled(false);
    m_cubesLive = false;
    renderSelection();
    // Dropping the earlier handler leaves exactly one timeout action; in single-player the round
    // is marked no longer in progress just before the steps run.
    m_endStep->disconnect();
    connect(m_endStep, &QTimer::timeout, this, [this] {
        if (!m_s.session.MultiPlayer)
            m_s.session.RoundInProgress = false;
        endRoundSteps();
    });
    m_endStep->start(kClockEndPauseMs);
}

void ZanPlay::EndRound()
{
    // A second end (the clock's own, already under way, or another message)
    // does nothing. A session's round may end before its play has begun.
    if (!m_s.round.beginEnd(m_s.session.MultiPlayer))
        return;
    // Runs the end steps at once, without the clock's first pause.
    endRoundSteps();
}

// Shared tail of every timed end: shows 0:00, stops the clock, locks the board and, after
// kEndRoundPauseMs, shows the result. A session host's Start/ Restart goes off first; the Timer
// menu comes back for single-player and for the host only.
void ZanPlay::endRoundSteps()
{
    round::SessionFlags& session = m_s.session;
    Label4->setText(QStringLiteral("0:00"));
    StopTimer();
    if (session.MultiPlayer && session.IsHost)
        ReZanBtn->setEnabled(false);
    updateStartButton();
    // The "GAME ENDED BY HOST!" notice text is kept; any other text is emptied so it stops ageing.
    if (Goof->text() != QLatin1String("GAME ENDED BY HOST!"))
        Goof->setText(QString());
    disableRoundControls();
    if (!session.MultiPlayer || session.IsHost)
        setTimerMenuEnabled(true);
    m_endStep->disconnect();
    connect(m_endStep, &QTimer::timeout, this, [this] {
        // The result: the high-score question, or the end sound.
        if (!m_s.session.MultiPlayer) {
            emit roundOver();
            // Without the hook the bar is 0, so any positive score goes to the high-score dialog
            // when showNewHighScore is set.
            const int lowest = m_hooks.lowestHighScore ? m_hooks.lowestHighScore() : 0;
            if (m_s.round.score() > lowest && m_hooks.showNewHighScore) {
                // finishEnd runs before the high-score dialog so the round has left its ending
                // phase and Start/ Restart is back while the dialog is up; no end sound plays on
                // this path.
                finishEnd();
                m_hooks.showNewHighScore();
                return;
            }
        }
        effect("Wave4.wav", 4, 0, WhenOff::Beep);
        finishEnd();
        // In a session the hook hears of the end only after the end sound and finishEnd.
        if (m_s.session.MultiPlayer && m_hooks.roundEndedInSession)
            m_hooks.roundEndedInSession();
    });
    m_endStep->start(kEndRoundPauseMs);
}

// Moves the model out of the ending phase, then lets updateStartButton turn Start/ Restart back on
// for single-player.
void ZanPlay::finishEnd()
{
    m_s.round.finishEnd();
    updateStartButton();
}

// The player's own end: no timed steps, the whole end runs within this call.
void ZanPlay::endThisRoundClicked()
{
    round::SessionFlags& session = m_s.session;
    if (session.MultiPlayer && session.IsHost) {
        // The host's end goes to everybody and comes back here through EndRound().
        if (m_hooks.endRoundForAll)
            m_hooks.endRoundForAll();
        return;
    }
    // Pressed while the round's end already runs (the clock just reached
    // 0:00): that end is the one end of this round.
    if (!m_s.round.beginEnd())
        return;
    hideNotice();
    setTimerMenuEnabled(true);
    StopTimer();
    Label4->setText(QStringLiteral("0:00"));
    if (!Goof->text().isEmpty())
        Goof->setText(QString());
    disableRoundControls();
    updateStartButton();
    // No pauses here: the player asked for the end.
    const int lowest = m_hooks.lowestHighScore ? m_hooks.lowestHighScore() : 0;
    // The end completes before roundOver and the result, so listeners and the high-score dialog
    // see a finished round.
    finishEnd();
    if (!session.MultiPlayer)
        emit roundOver();
    // A session player reaching this point always gets the end sound; the high-score dialog is
    // single-player only.
    if (m_s.round.score() > lowest && !session.MultiPlayer && m_hooks.showNewHighScore)
        m_hooks.showNewHighScore();
    else
        effect("Wave4.wav", 4, 0, WhenOff::Beep);
}

// Pauses only when the model agrees. The window hides while a modal box shows the clock, word
// count and score, and play resumes once the box closes.
void ZanPlay::pauseClicked()
{
    if (!m_s.round.pause())
        return;
    StopTimer();
    effect("Wave6.wav", 3, 0, WhenOff::Silent);
    hide();
    // QChar(13) carriage returns split the box's text into lines, giving for example "Time
    // remaining: 1:23", then "12 Words, 34 Pts".
    const QString text = QStringLiteral("Game Paused... Click OK To Continue") + QChar(13) + QChar(13)
        + QStringLiteral("Time remaining: ") + Label4->text() + QChar(13) + Wrds->text() + QStringLiteral(" Words, ")
        + Scor->text();
    // The guard tells whether the window was destroyed while the box ran its own event loop.
    QPointer<ZanPlay> self(this);
    m_s.dialogs.messageBox(nullptr, {text, programTitle(), platform::MsgIcon::Information, platform::MsgButtons::Ok});
    // The program may have been told to end while the box was up.
    if (!self || m_unloading)
        return;
    effect("Wave6.wav", 3, 0, WhenOff::Silent);
    show();
    // The clock carries on from the second on display, a full second before
    // its next step.
    if (m_s.round.resume())
        StartTimer();
}

// ---- Cube selection -------------------------------------------------------

void ZanPlay::middlePress()
{
    // A middle press restarts only for a single player or a session host, and only while Start/
    // Restart is enabled, so it obeys the same locks as the button.
    const round::SessionFlags& session = m_s.session;
    if ((!session.MultiPlayer || session.IsHost) && ReZanBtn->isEnabled())
        startRestartClicked();
}

void ZanPlay::cubePressed(int index, Qt::MouseButton button)
{
    // Disabled cubes, which include every picked cube, ignore all buttons.
    CubeButton* cube = Cube(index);
    if (!cube->isEnabled())
        return;
    switch (button) {
    case Qt::LeftButton:
        // A left press asks the model to pick the cube; a cube not next to the last pick gets the
        // not-connected notice and sound.
        switch (m_s.round.pick(index)) {
        case round::PickOutcome::Picked:
            effect("Wave6.wav", 3, 0, WhenOff::Silent);
            break;
        case round::PickOutcome::NotConnected:
            ShowNotConnected();
            break;
        case round::PickOutcome::AlreadyPicked:
        case round::PickOutcome::NotPlaying:
            break;
        }
        break;
    case Qt::RightButton:
        // A right press enters the word once it is longer than two letters; shorter words keep
        // building.
        if (WordEnter->text().size() > 2)
            EnterWord();
        break;
    case Qt::MiddleButton:
        middlePress();
        break;
    default:
        break;
    }
}

void ZanPlay::backgroundPressed(QPoint at, Qt::MouseButton button)
{
    const round::RoundModel& r = m_s.round;
    switch (button) {
    case Qt::LeftButton: {
        // A left press takes back a cube only while Back is enabled and some cube is picked, and
        // only strictly inside the last picked cube's rectangle; a press on its edge or anywhere
        // else does nothing.
        if (!Back->isEnabled() || r.lastCube() < 1)
            return;
        const QRect cube = Cube(r.lastCube())->geometry();
        const int left = cube.x();
        const int top = cube.y();
        if (left < at.x() && at.x() < left + cube.width() && top < at.y() && at.y() < top + cube.height()) {
            hideNotice();
            BackOneCube();
        }
        break;
    }
    case Qt::RightButton:
        hideNotice();
        if (WordEnter->text().size() > 2)
            EnterWord();
        break;
    case Qt::MiddleButton:
        middlePress();
        break;
    default:
        break;
    }
}

void ZanPlay::backgroundDoubleClicked()
{
    // A double-click cancels only a non-empty word while Cancel is enabled.
    if (!WordEnter->text().isEmpty() && Cancelbtn->isEnabled())
        cancelEntry();
}

void ZanPlay::ShowNotConnected()
{
    const QString text = QStringLiteral("LETTER NOT CONNECTED!");
    Goof->setText(text);
    // The warning sound plays and the notice is posted, which restarts its age.
    effect("Wave2.wav", 2, -200, WhenOff::Beep);
    postNotice(text);
}

void ZanPlay::BackOneCube()
{
    effect("Wave9.wav", 3, 0, WhenOff::Silent);
    // The model drops the last pick; the cubes and the word button follow through its selection
    // signal.
    m_s.round.takeBack();
}

void ZanPlay::cancelEntry()
{
    hideNotice();
    effect("Wave6.wav", 3, 0, WhenOff::Silent);
    // The model drops the whole word; the display follows through its selection signal.
    m_s.round.cancelWord();
}

// ---- Word entry -----------------------------------------------------------

void ZanPlay::wordButtonClicked()
{
    // Only while the clock runs (not while a session's restart or start holds it).
    if (WordEnter->text().size() > 2 && m_s.round.isRunning() && Countdown1 && Countdown1->isRunning()) {
        hideNotice();
        EnterWord();
    }
}

// Hands the built word to the model and answers its verdict: accepted words play the accept sound
// and, in a session, go to the wordAccepted hook; repeats highlight the earlier entry; words the
// model rejects as not a word get a "? word ?" notice; too-short words and words outside play
// change nothing here.
void ZanPlay::EnterWord()
{
    const round::WordEntry entry = m_s.round.enterWord();
    switch (entry.outcome) {
    case round::WordOutcome::Accepted:
        // The lists, score and word count follow the model's signals.
        effect("Wave1.wav", 1, -600, WhenOff::Silent);
        if (m_s.session.MultiPlayer && m_hooks.wordAccepted)
            m_hooks.wordAccepted(entry.word);
        break;
    case round::WordOutcome::Repeated:
        ShowAlreadyInList(entry.word);
        break;
    case round::WordOutcome::NotAWord:
        effect("Wave8.wav", 2, -1600, WhenOff::Beep);
        postNotice(QStringLiteral("? ") + entry.word + QStringLiteral(" ?"));
        break;
    case round::WordOutcome::TooShort:
    case round::WordOutcome::NotPlaying:
        break;
    }
}

void ZanPlay::ShowAlreadyInList(const QString& word)
{
    const QString text = QStringLiteral("WORD ALREADY IN LIST!");
    postNotice(text);
    effect("Wave3.wav", 2, 0, WhenOff::Beep);
    postNotice(text);
    // The earlier entry is highlighted in both lists.
    for (QListWidget* list : {List1, List2}) {
        const QList<QListWidgetItem*> found = list->findItems(word, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!found.isEmpty())
            list->setCurrentItem(found.first());
    }
}

// The checkbox picks which of the two stacked lists is shown; both always hold the same words.
void ZanPlay::sortedClicked()
{
    const bool sorted = SSCheck1->isChecked();
    List2->setVisible(sorted);
    List1->setVisible(!sorted);
}

// ---- Keyboard play ----------------------------------------------------------
// Typed letters pick cubes as presses would: the board lights a path that
// spells the word so far, with the same sounds, notices and scoring.

void ZanPlay::keyPressEvent(QKeyEvent* event)
{
    // Keys that keyboard play uses are accepted; the rest go to the usual main-window handling.
    if (typedKey(*event))
        event->accept();
    else
        QMainWindow::keyPressEvent(event);
}

bool ZanPlay::picksAllowed() const
{
    // Cubes can be picked while the round runs (picked cubes are disabled,
    // so a full board still counts through the word).
    if (!m_s.round.isRunning())
        return false;
    // A word under way counts even when no cube is left enabled.
    if (!m_s.round.word().isEmpty())
        return true;
    // With no word yet, some cube must be enabled, which never holds while the board is not live.
    return std::any_of(m_cubes.begin(), m_cubes.end(), [](const CubeButton* c) { return c->isEnabled(); });
}

bool ZanPlay::typedKey(const QKeyEvent& event)
{
    // Keyboard play is off unless the menu option exists and is checked.
    if (!typeWithKeyboard || !typeWithKeyboard->isChecked())
        return false;
    // Any modifier besides Shift or keypad leaves the key alone, so Ctrl shortcuts still reach the
    // menus.
    if (event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    switch (event.key()) {
    case Qt::Key_Backspace:
        // Each editing key returns false while its button is disabled, letting the key pass on to
        // the focused widget; otherwise it acts as that button would and calls forgetQ on the
        // typed-word tracker.
        if (!Back->isEnabled())
            return false;
        hideNotice();
        BackOneCube();
        m_typed.forgetQ();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!picksAllowed())
            return false;
        // Return enters the word exactly as the word button would; the tracker forgets only when
        // the model's word is empty afterwards.
        wordButtonClicked();
        if (m_s.round.word().isEmpty())
            m_typed.forgetQ();
        return true;
    case Qt::Key_Escape:
        if (!Cancelbtn->isEnabled())
            return false;
        cancelEntry();
        m_typed.forgetQ();
        return true;
    default:
        break;
    }
    // Only a single character that upper-cases into A..Z becomes a letter; digits, punctuation and
    // other text fall through unused.
    const QString text = event.text();
    if (text.size() != 1 || !picksAllowed())
        return false;
    const QChar letter = text.at(0).toUpper();
    if (letter < u'A' || letter > u'Z')
        return false;
    typeLetter(letter);
    return true;
}

void ZanPlay::typeLetter(QChar letter)
{
    const round::RoundModel& r = m_s.round;
    // The tracker works from the model's board and current path and returns the outcome together
    // with the path to show.
    const round::TypedWord::Step step = m_typed.type(r.board(), r.path(), letter);
    switch (step.outcome) {
    case round::TypedWord::Outcome::Extended:
        effect("Wave6.wav", 3, 0, WhenOff::Silent);
        // An extended path replaces the selection through the model.
        showPath(step.path);
        break;
    case round::TypedWord::Outcome::NotConnected:
        ShowNotConnected();
        break;
    case round::TypedWord::Outcome::Absorbed:
    case round::TypedWord::Outcome::Ignored:
        break;
    }
}

void ZanPlay::showPath(const round::CubePath& path)
{
    // The model lights the path through its selection signal.
    m_s.round.pickPath(path);
}

// ---- What the multi-player round control changes ----------------------------

void ZanPlay::setAllWordsOffered(bool offered)
{
    // The button and the menu item always share one state.
    allWordsBtn->setVisible(offered);
    allWordsItem->setEnabled(offered);
}

// Fresh display for a session round: listeners hear roundStarting first, then the model is
// cleared, the counters zeroed and the board taken off play; the word lists are kept unless
// clearWordLists is set.
void ZanPlay::resetRoundDisplay(bool clearWordLists)
{
    emit roundStarting();
    m_s.round.clearRound();
    renderScore(0);
    Wrds->setText(QStringLiteral("0"));
    m_cubesLive = false;
    renderSelection();
    if (clearWordLists) {
        List1->clear();
        List2->clear();
    }
}

// Draws the model's letters and makes every unpicked cube pressable.
void ZanPlay::showBoard()
{
    renderBoard();
    enableAllCubes(true);
}

void ZanPlay::clearWord() { m_s.round.cancelWord(); }

void ZanPlay::setGameStatus(const QString& text) { gStat->setText(text); }

void ZanPlay::setHostLine(const QString& text) { sHost->setText(text); }

// Resets the age as well, so a later notice starts its lifetime fresh.
void ZanPlay::clearNotice()
{
    Goof->setText(QString());
    Goof->hide();
    m_noticeAge = 0;
}

QString ZanPlay::noticeText() const { return Goof->text(); }

void ZanPlay::setClockText(const QString& text) { Label4->setText(text); }

void ZanPlay::setStartEnabled(bool enabled) { ReZanBtn->setEnabled(enabled); }

void ZanPlay::setViewScoreVisible(bool visible) { btnViewScore->setVisible(visible); }

// Seconds for whichever length checkedLength reports, Quickie when nothing is checked.
int ZanPlay::checkedLengthSeconds() const { return round::secondsFor(checkedLength()); }

// Captions come in cube order, cube 1 first.
QStringList ZanPlay::cubeCaptions() const
{
    QStringList captions;
    for (const CubeButton* cube : m_cubes)
        captions << cube->text();
    return captions;
}

void ZanPlay::focusMain()
{
    raise();
    activateWindow();
}

// ---- Closing ---------------------------------------------------------------

void ZanPlay::haltForExit()
{
    // The flag is set first so closeEvent accepts and pauseClicked stops after its box; then the
    // clock and any pending end step are halted.
    m_unloading = true;
    StopTimer();
    m_endStep->stop();
}

void ZanPlay::unloadForExit()
{
    haltForExit();
    close();
    // Asked from inside a close request, close() is a no-op: hide it anyway.
    hide();
}

// Until haltForExit has run, a close is refused and reported through closeRequested, leaving the
// decision to whoever listens.
void ZanPlay::closeEvent(QCloseEvent* event)
{
    if (m_unloading) {
        event->accept();
        return;
    }
    event->ignore();
    emit closeRequested();
}

}  // namespace zandle::app
