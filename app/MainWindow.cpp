#include "app/MainWindow.h"

#include "app/BoardArea.h"
#include "app/BoardSurface.h"
#include "app/ChallengeChip.h"
#include "app/CubeBoard.h"
#include "app/CubeButton.h"
#include "app/GameMenu.h"
#include "app/HelpMenu.h"
#include "app/Panel.h"
#include "app/RoundCounters.h"
#include "app/Version.h"
#include "app/WordLists.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Announcer.h"
#include "platform/ui/Dialogs.h"
#include "look/ui/Look.h"
#include "round/RoundClock.h"
#include "round/RoundEnd.h"
#include "round/RoundModel.h"
#include "round/Rules.h"
#include "round/SinglePlayerController.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace zandle::app {

using platform::GameSound;

namespace {
// The window sits this far above the screen's centre.
constexpr int kAboveCentrePx = 7;
}  // namespace

MainWindow::MainWindow(MainWindowServices services, QWidget* parent) : QMainWindow(parent), m_s(services)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(programTitle());
    buildControls();
    buildMenus();

    // The round as the model, its clock, its end and the controller have it.
    connect(&m_s.roundEnd, &round::RoundEnd::ending, this, &MainWindow::renderEnding);
    connect(&m_s.roundEnd, &round::RoundEnd::playStopped, this, &MainWindow::renderPlayStopped);
    connect(&m_s.roundEnd, &round::RoundEnd::finished, this, &MainWindow::updateStartButton);
    round::SinglePlayerController* single = &m_s.single;
    connect(single, &round::SinglePlayerController::roundStarting, this, [this] {
        prepareForRound();
        showFreshRound();
    });
    connect(single, &round::SinglePlayerController::roundStarted, this, &MainWindow::renderRoundStarted);
    connect(single, &round::SinglePlayerController::lengthChosen, this,
            [this](round::GameLengthChoice choice) { m_counters->setClockText(round::clockTextFor(choice)); });
    connect(single, &round::SinglePlayerController::givenBoardChanged, this, &MainWindow::renderGivenBoard);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls()
{
    m_board = new BoardSurface(this);
    setCentralWidget(m_board);
    // Sizes and fonts only: the colours come from the theme (look::Look).
    m_board->setStyleSheet(QStringLiteral(
        "QGroupBox#panel, QGroupBox#JoinStat { border-radius: 8px; margin-top: 14px; padding: 10px 8px 6px 8px;"
        "  font-weight: bold; }"
        "QGroupBox#panel::title, QGroupBox#JoinStat::title { subcontrol-origin: margin; left: 8px; padding: 0 4px;"
        "  border-radius: 4px; }"
        "QLabel#Label4, QLabel#Wrds, QLabel#Scor { font-size: 22pt; font-weight: bold; }"
        "QPushButton { padding: 6px 12px; }"
        "QPushButton#ReZanBtn { font-weight: bold; }"
        "QPushButton#WordEnter { font-size: 20pt; font-weight: bold; letter-spacing: 2px; min-height: 44px; }"
        "QLabel#Goof { border-radius: 8px; font-size: 15pt; font-weight: bold; padding: 6px 14px; }"
        "QListWidget { font-size: 11pt; }"
        "QListWidget::item { padding: 1px 4px; }"));

    auto* outer = new QHBoxLayout(m_board);
    outer->setContentsMargins(28, 26, 18, 16);
    outer->setSpacing(28);

    m_announcer = new platform::Announcer(m_board);

    // Left: the board, the word being built and the word buttons, and under
    // them the last round's challenge code.
    m_boardArea = new BoardArea(m_s.round, m_s.clock, m_s.sound, *m_announcer, m_board);
    m_cubes = m_boardArea->cubes();
    m_challengeChip = new ChallengeChip(m_board);
    m_boardArea->layout()->addWidget(m_challengeChip);
    outer->addLayout(m_boardArea->layout(), 3);

    // Right: clock, words and score, the word lists and the round buttons.
    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    m_counters = new RoundCounters(m_s.round, m_s.clock, *m_announcer, m_board);
    right->addLayout(m_counters->layout());
    m_lists = new WordLists(m_s.round, m_board);
    right->addWidget(m_lists->panel(), 1);

    auto* roundButtons = new QGridLayout;
    m_startButton = new QPushButton(QStringLiteral("Start/ Restart"), m_board);
    m_startButton->setObjectName(QStringLiteral("ReZanBtn"));
    look::setLook(m_startButton, look::Role::Start);
    m_pauseButton = new QPushButton(QStringLiteral("Pause"), m_board);
    m_pauseButton->setObjectName(QStringLiteral("PauseBtn"));
    m_endRoundButton = new QPushButton(QStringLiteral("End This Round"), m_board);
    m_endRoundButton->setObjectName(QStringLiteral("Command1"));
    m_viewScoreButton = new QPushButton(QStringLiteral("View Score Card"), m_board);
    m_viewScoreButton->setObjectName(QStringLiteral("btnViewScore"));
    roundButtons->addWidget(m_startButton, 0, 0, 1, 2);
    roundButtons->addWidget(m_pauseButton, 1, 0);
    roundButtons->addWidget(m_endRoundButton, 1, 1);
    roundButtons->addWidget(m_viewScoreButton, 2, 0, 1, 2);
    right->addLayout(roundButtons);

    m_gameStatusPanel = panel(QStringLiteral("Game Status Window"), m_board);
    m_gameStatusPanel->setObjectName(QStringLiteral("JoinStat"));
    auto* statusLayout = new QVBoxLayout(m_gameStatusPanel);
    m_gameStatusLabel = new QLabel(QStringLiteral("Game Status Window"), m_gameStatusPanel);
    m_gameStatusLabel->setObjectName(QStringLiteral("gStat"));
    m_gameStatusLabel->setWordWrap(true);
    m_hostLabel = new QLabel(QStringLiteral("Session Host is ..."), m_gameStatusPanel);
    m_hostLabel->setObjectName(QStringLiteral("sHost"));
    statusLayout->addWidget(m_gameStatusLabel);
    statusLayout->addWidget(m_hostLabel);
    right->addWidget(m_gameStatusPanel);
    m_gameStatusPanel->hide();
    outer->addLayout(right, 2);

    m_boardArea->addNotice();

    // The time left, told to a screen reader whenever the player asks.
    auto* timeLeft = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this);
    timeLeft->setObjectName(QStringLiteral("timeLeftKey"));
    connect(timeLeft, &QShortcut::activated, m_counters, &RoundCounters::announceTimeLeft);

    // The status line, shown while a board from a challenge code or the history is on show.
    m_challengeMark = new QLabel(QStringLiteral("Challenge"), this);
    m_challengeMark->setObjectName(QStringLiteral("challengeMark"));
    m_challengeMark->setToolTip(QStringLiteral("A board from a challenge code or the history, under its own rules"));
    look::setLook(m_challengeMark, look::Role::Summary);
    statusBar()->addPermanentWidget(m_challengeMark);
    statusBar()->setSizeGripEnabled(false);
    statusBar()->hide();

    // Initial states.
    m_pauseButton->setEnabled(false);
    m_endRoundButton->setEnabled(false);
    m_viewScoreButton->hide();

    connect(m_cubes, &CubeBoard::laidOut, this, &MainWindow::fitBoard);
    connect(m_boardArea, &BoardArea::middlePressed, this, [this] {
        if (m_startButton->isEnabled())
            startPressed();
    });
    connect(m_boardArea, &BoardArea::repeatedWord, m_lists, &WordLists::showEarlierEntry);
    connect(m_pauseButton, &QPushButton::clicked, this, &MainWindow::pausePressed);
    connect(m_endRoundButton, &QPushButton::clicked, this, &MainWindow::endPressed);
    connect(m_startButton, &QPushButton::clicked, this, &MainWindow::startPressed);
    connect(m_viewScoreButton, &QPushButton::clicked, this, &MainWindow::scoreCardRequested);

    // Wide enough for a 6×6 board's challenge code on one line with its Copy button.
    setMinimumSize(800, 560);
    resize(940, 660);
    // Keyboard play takes its keys before a focused list or button does.
    for (QWidget* child : m_board->findChildren<QWidget*>())
        watchKeys(child);
}

void MainWindow::buildMenus()
{
    m_gameMenu = new GameMenu(m_s.round, m_s.single, m_s.spell, menuBar());
    menuBar()->addMenu(m_gameMenu);
    connect(m_gameMenu->enableSoundAction(), &QAction::toggled, this, [this](bool on) { m_s.sound.setEnabled(on); });
    connect(m_gameMenu->keyboardPlayAction(), &QAction::toggled, this, [this](bool on) {
        m_boardArea->setKeyboardPlay(on);
        emit keyboardPlayToggled(on);
    });
    connect(m_lists->allWordsButton(), &QPushButton::clicked, m_gameMenu->allWordsAction(), &QAction::trigger);
    m_multiPlayerMenu = menuBar()->addMenu(QStringLiteral("&Multi-Player"));
    m_multiPlayerMenu->setObjectName(QStringLiteral("mp"));
    m_helpMenu = new HelpMenu(menuBar());
    menuBar()->addMenu(m_helpMenu);
}

void MainWindow::watchKeys(QWidget* widget) { widget->installEventFilter(this); }

// ---- Window -----------------------------------------------------------------

void MainWindow::centreOnScreen()
{
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = frameGeometry().size().expandedTo(size());
    move(area.x() + (area.width() - frame.width()) / 2,
         std::max(area.y(), area.y() + (area.height() - frame.height()) / 2 - kAboveCentrePx));
}

void MainWindow::setKeyboardPlay(bool on) { m_gameMenu->keyboardPlayAction()->setChecked(on); }

void MainWindow::setTheme(look::Theme theme) { m_gameMenu->setTheme(theme); }

void MainWindow::dictionariesChanged() { m_gameMenu->render(); }

void MainWindow::showNothingPlayed()
{
    m_counters->showNothingScored();
    m_cubes->setLive(false);
}

void MainWindow::setAllWordsOffered(bool offered)
{
    m_lists->setAllWordsOffered(offered);
    m_gameMenu->allWordsAction()->setEnabled(offered);
}

void MainWindow::setChallengeCode(const QString& groupedCode) { m_challengeChip->setCode(groupedCode); }

QString MainWindow::challengeCode() const { return m_challengeChip->code(); }

bool MainWindow::challengeMarkShown() const { return statusBar()->isVisible(); }

void MainWindow::renderGivenBoard(bool given)
{
    if (given) {
        const round::GameRules& rules = m_s.round.rules();
        statusBar()->showMessage(QStringLiteral("%1 board, words of %2 letters or more")
                                     .arg(rules.geometry.name())
                                     .arg(rules.minWordLength));
    }
    statusBar()->setVisible(given);
}

void MainWindow::showMeanings(words::Definitions& definitions) { m_lists->showMeanings(definitions); }

void MainWindow::setHighlightedPath(const round::CubePath& path) { m_cubes->setHighlightedPath(path); }

void MainWindow::clearHighlightedPath() { setHighlightedPath({}); }

round::CubePath MainWindow::highlightedPath() const { return m_cubes->highlightedPath(); }

const round::RoundClock& MainWindow::roundClock() const { return m_s.clock; }

CubeButton* MainWindow::cube(int index) const { return m_cubes->cube(index); }

int MainWindow::cubeCount() const { return m_cubes->cubeCount(); }

void MainWindow::focusMain()
{
    raise();
    activateWindow();
}

// ---- The round's buttons -------------------------------------------------------

void MainWindow::startPressed()
{
    // A round whose end is under way finishes first; the button is off meanwhile.
    if (m_s.round.phase() == round::Phase::Ending)
        return;
    play(GameSound::ButtonPressed);
    // Alone, a fresh deal (the controller says when a round starts);
    // otherwise the session's round decides: a start, or a restart.
    if (m_s.single.start())
        return;
    prepareForRound();
    emit startRequested();
}

void MainWindow::endPressed()
{
    if (m_s.single.canEnd()) {
        hideNotice();
        m_s.single.end();
        return;
    }
    // The host's end goes to everybody, a player's is its own; either comes
    // back through the round's end.
    emit endRequested();
}

void MainWindow::pausePressed()
{
    if (!m_s.single.pause())
        return;
    play(GameSound::ButtonPressed);
    hide();
    const QString text = QStringLiteral("Game Paused... Click OK To Continue") + QChar(13) + QChar(13)
                         + m_counters->pauseSummary();
    QPointer<MainWindow> self(this);
    m_s.dialogs.messageBox(nullptr, {text, programTitle(), platform::MsgIcon::Information, platform::MsgButtons::Ok});
    // The program may have been told to end while the box was up.
    if (!self || m_unloading)
        return;
    play(GameSound::ButtonPressed);
    show();
    // The clock carries on from the second on display, a full second before
    // its next step.
    m_s.single.resume();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (m_boardArea->typedKey(*event))
        event->accept();
    else
        QMainWindow::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Keyboard play takes its keys before a focused list or button does.
    if (event->type() == QEvent::KeyPress && m_boardArea->typedKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// ---- Rendering the round -------------------------------------------------------

void MainWindow::prepareForRound()
{
    emit roundStarting();
    hideNotice();
    m_boardArea->clearNotice();
    clearHighlightedPath();
}

// The counters, the word lists and the buttons as a round that has just begun shows them.
void MainWindow::showFreshRound()
{
    m_counters->showNothingScored();
    m_cubes->setLive(true);
    m_pauseButton->setEnabled(true);
    m_endRoundButton->setEnabled(true);
    m_lists->clear();
}

void MainWindow::renderRoundStarted() { m_counters->showClockInPlay(); }

void MainWindow::fitBoard()
{
    for (int k = 1; k <= m_cubes->cubeCount(); ++k)
        watchKeys(m_cubes->cube(k));
    // The window grows for a larger board, within the screen's room.
    centralWidget()->layout()->activate();
    QSize wanted = sizeHint().expandedTo(size());
    if (const QScreen* screen = this->screen())
        wanted = wanted.boundedTo(screen->availableGeometry().size().expandedTo(size()));
    resize(wanted);
    m_boardArea->placeNotice();
}

void MainWindow::renderEnding()
{
    // The clock ran out: presses, Pause, End and Start wait for the end.
    hideNotice();
    updateStartButton();
    m_pauseButton->setEnabled(false);
    m_endRoundButton->setEnabled(false);
    m_cubes->setLive(false);
}

void MainWindow::renderPlayStopped()
{
    // A round without a clock keeps showing the words it left unfound.
    m_counters->setClockText(m_s.round.rules().isTimed() ? QStringLiteral("0:00")
                                                         : QString::number(m_s.round.wordsLeft()));
    updateStartButton();
    m_boardArea->clearNotice();
    disableRoundControls();
}

void MainWindow::updateStartButton()
{
    // While a round's end runs, a new round would be thrown away by it; in
    // a session the session's round decides.
    if (m_s.round.phase() == round::Phase::Ending)
        m_startButton->setEnabled(false);
    else if (m_s.single.canStart())
        m_startButton->setEnabled(true);
}

void MainWindow::disableRoundControls()
{
    m_cubes->setLive(false);
    m_s.round.cancelWord();
    m_pauseButton->setEnabled(false);
    m_endRoundButton->setEnabled(false);
}

// ---- What a session's round shows -------------------------------------------------

void MainWindow::resetRoundDisplay(bool clearWordLists)
{
    emit roundStarting();
    m_s.round.clearRound();
    m_counters->showNothingScored();
    m_cubes->setLive(false);
    if (clearWordLists)
        m_lists->clear();
}

void MainWindow::setBoardLive(bool live) { m_cubes->setLive(live); }

void MainWindow::addWatchedWord(const QString& player, const QString& word, int points)
{
    m_lists->addWatchedWord(player, word, points);
}

void MainWindow::setGameStatus(const QString& text) { m_gameStatusLabel->setText(text); }

void MainWindow::setHostLine(const QString& text) { m_hostLabel->setText(text); }

void MainWindow::setClockText(const QString& text) { m_counters->setClockText(text); }

void MainWindow::setStartEnabled(bool enabled) { m_startButton->setEnabled(enabled); }

void MainWindow::setViewScoreVisible(bool visible) { m_viewScoreButton->setVisible(visible); }

void MainWindow::setGameStatusVisible(bool visible) { m_gameStatusPanel->setVisible(visible); }

void MainWindow::setPauseEnabled(bool enabled) { m_pauseButton->setEnabled(enabled); }

void MainWindow::setEndRoundEnabled(bool enabled) { m_endRoundButton->setEnabled(enabled); }

void MainWindow::setTimerMenuEnabled(bool enabled) { m_gameMenu->setChoiceOpen(enabled); }

// ---- Notices and the window ---------------------------------------------------

void MainWindow::postNotice(const QString& text) { m_boardArea->postNotice(text); }

void MainWindow::hideNotice() { m_boardArea->hideNotice(); }

void MainWindow::play(GameSound sound) { m_s.sound.play(sound); }

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    m_boardArea->placeNotice();
}

// ---- Closing ---------------------------------------------------------------

void MainWindow::haltForExit() { m_unloading = true; }

void MainWindow::unloadForExit()
{
    haltForExit();
    close();
    // Asked from inside a close request, close() is a no-op: hide it anyway.
    hide();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_unloading) {
        event->accept();
        return;
    }
    event->ignore();
    emit closeRequested();
}

}  // namespace zandle::app
