#include "app/MainWindow.h"

#include "app/BoardSurface.h"
#include "app/CubeButton.h"
#include "app/Version.h"
#include "app/WordButton.h"
#include "platform/definitions/ui/DefinitionTips.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Look.h"
#include "platform/ui/NoticeLabel.h"
#include "platform/ui/WordPoints.h"
#include "round/RoundClock.h"
#include "round/RoundEnd.h"
#include "round/Rules.h"
#include "round/Language.h"
#include "round/SpellModule.h"

#include <algorithm>

#include <QActionGroup>
#include <QKeyEvent>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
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

using platform::GameSound;

namespace {

// Notices stay up for this many clock seconds.
constexpr int kNoticeLifetimeSteps = 2;
// The window sits this far above the screen's centre (100 twips).
constexpr int kAboveCentrePx = 7;
constexpr int kHandshakeTimeoutMs = 30000;
// Find Them All deals again this often at most for a board holding a word.
constexpr int kRedealsForWords = 20;
// Space between cubes, by the board's side: the larger boards sit closer.
int cubeSpacing(int side) { return side <= 4 ? 10 : side == 5 ? 8 : 6; }

QGroupBox* panel(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QStringLiteral("panel"));
    platform::setLook(box, platform::look::Role::Panel);
    return box;
}

// A word of the sorted list: in the order of the round's language.
class SortedWordItem : public QListWidgetItem {
public:
    SortedWordItem(const QString& word, const round::Language& language)
        : QListWidgetItem(word), m_language(language)
    {
    }
    bool operator<(const QListWidgetItem& other) const override
    {
        return m_language.sortsBefore(text(), other.text());
    }

private:
    const round::Language& m_language;
};

}  // namespace

MainWindow::MainWindow(MainWindowServices services, QWidget* parent) : QMainWindow(parent), m_s(services)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(programTitle());
    buildControls();
    buildMenus();

    // The window shows the round as the model has it.
    round::RoundModel* model = &m_s.round;
    connect(model, &round::RoundModel::selectionChanged, this, &MainWindow::renderSelection);
    connect(model, &round::RoundModel::wordAdded, this, &MainWindow::renderWordAdded);
    connect(model, &round::RoundModel::scoreChanged, this, &MainWindow::renderScore);
    connect(model, &round::RoundModel::wordCountChanged, this,
            [this](int count) { m_wordCountLabel->setText(QString::number(count)); });
    connect(model, &round::RoundModel::wordsCleared, this, [this] {
        m_wordList->clear();
        m_sortedWordList->clear();
    });

    connect(model, &round::RoundModel::rulesChanged, this, &MainWindow::renderRules);
    connect(model, &round::RoundModel::wordsLeftChanged, this, [this] {
        if (!m_s.round.rules().isTimed())
            m_clockLabel->setText(QString::number(m_s.round.wordsLeft()));
    });

    // The clock and the end of the round, as their models step through them.
    connect(&m_s.clock, &round::RoundClock::textChanged, m_clockLabel, &QLabel::setText);
    connect(&m_s.clock, &round::RoundClock::secondCounted, this, &MainWindow::ageNotice);
    connect(&m_s.roundEnd, &round::RoundEnd::ending, this, &MainWindow::renderEnding);
    connect(&m_s.roundEnd, &round::RoundEnd::playStopped, this, &MainWindow::renderPlayStopped);
    connect(&m_s.roundEnd, &round::RoundEnd::roundOver, this, &MainWindow::roundOver);
    connect(&m_s.roundEnd, &round::RoundEnd::finished, this, &MainWindow::renderRoundResult);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls()
{
    m_board = new BoardSurface(this);
    setCentralWidget(m_board);
    // Sizes and fonts only: the colours come from the theme (platform::Look).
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

    // Left: the board, the word being built and the word buttons.
    auto* left = new QVBoxLayout;
    left->setSpacing(14);
    m_cubeGrid = new QGridLayout;
    layOutCubes();
    left->addLayout(m_cubeGrid, 1);
    left->addSpacing(8);

    m_wordButton = new WordButton(m_board);
    m_wordButton->setObjectName(QStringLiteral("WordEnter"));
    platform::setLook(m_wordButton, platform::look::Role::Word);
    m_wordButton->setToolTip(tr("The word being built: click it (or press the right mouse button) to enter it"));
    left->addWidget(m_wordButton);

    auto* wordButtons = new QHBoxLayout;
    m_backButton = new QPushButton(QStringLiteral("Back one cube"), m_board);
    m_backButton->setObjectName(QStringLiteral("Back"));
    m_cancelEntryButton = new QPushButton(QStringLiteral("Cancel Entry"), m_board);
    m_cancelEntryButton->setObjectName(QStringLiteral("Cancelbtn"));
    wordButtons->addWidget(m_backButton);
    wordButtons->addWidget(m_cancelEntryButton);
    left->addLayout(wordButtons);
    outer->addLayout(left, 3);

    // Right: clock, words and score, the word lists and the round buttons.
    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    auto* counters = new QHBoxLayout;
    auto addCounter = [&](const QString& title, QLabel*& label, const char* name, const QString& text) {
        QGroupBox* box = panel(title, m_board);
        auto* layout = new QVBoxLayout(box);
        label = new QLabel(text, box);
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        counters->addWidget(box);
    };
    addCounter(QStringLiteral(" Timer"), m_clockLabel, "Label4", QStringLiteral("3:00"));
    m_clockPanel = qobject_cast<QGroupBox*>(m_clockLabel->parentWidget());
    addCounter(QStringLiteral(" Words"), m_wordCountLabel, "Wrds", QStringLiteral("100"));
    addCounter(QStringLiteral(" Score"), m_scoreLabel, "Scor", QStringLiteral("100 pts"));
    right->addLayout(counters);

    QGroupBox* entered = panel(QStringLiteral(" Words Entered"), m_board);
    auto* enteredLayout = new QVBoxLayout(entered);
    auto* lists = new QStackedLayout;
    lists->setStackingMode(QStackedLayout::StackAll);
    m_wordList = new QListWidget(entered);
    m_wordList->setObjectName(QStringLiteral("List1"));
    m_wordList->setAccessibleName(QStringLiteral("Words entered"));
    m_sortedWordList = new QListWidget(entered);
    m_sortedWordList->setObjectName(QStringLiteral("List2"));
    m_sortedWordList->setAccessibleName(QStringLiteral("Words entered, sorted"));
    m_sortedWordList->setSortingEnabled(true);
    for (QListWidget* list : {m_wordList, m_sortedWordList})
        list->setItemDelegate(new platform::WordPointsDelegate(list));
    lists->addWidget(m_wordList);
    lists->addWidget(m_sortedWordList);
    m_sortedWordList->hide();
    enteredLayout->addLayout(lists, 1);
    m_sortedCheck = new QCheckBox(QStringLiteral("Sorted"), entered);
    m_sortedCheck->setObjectName(QStringLiteral("SSCheck1"));
    m_allWordsButton = new QPushButton(QStringLiteral("&All Words"), entered);
    m_allWordsButton->setObjectName(QStringLiteral("allWordsBtn"));
    m_allWordsButton->setToolTip(QStringLiteral("Every word the board held: what you found and what you missed"));
    m_allWordsButton->hide();
    auto* underLists = new QHBoxLayout;
    underLists->addWidget(m_sortedCheck);
    underLists->addStretch(1);
    underLists->addWidget(m_allWordsButton);
    enteredLayout->addLayout(underLists);
    // After a round: its challenge code, to send to a friend.
    m_challengeLine = new QWidget(entered);
    auto* challengeLayout = new QHBoxLayout(m_challengeLine);
    challengeLayout->setContentsMargins(0, 0, 0, 0);
    m_challengeLabel = new QLabel(m_challengeLine);
    m_challengeLabel->setObjectName(QStringLiteral("challengeCode"));
    m_challengeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_challengeLabel->setWordWrap(true);
    m_challengeLabel->setToolTip(QStringLiteral("This board under these rules: a friend who plays the code plays the same board"));
    m_copyCodeButton = new QPushButton(QStringLiteral("Cop&y"), m_challengeLine);
    m_copyCodeButton->setObjectName(QStringLiteral("copyCodeBtn"));
    m_copyCodeButton->setAccessibleName(QStringLiteral("Copy the challenge code"));
    challengeLayout->addWidget(m_challengeLabel, 1);
    challengeLayout->addWidget(m_copyCodeButton);
    enteredLayout->addWidget(m_challengeLine);
    m_challengeLine->hide();
    connect(m_copyCodeButton, &QPushButton::clicked, this, [this] {
        if (!m_challengeCode.isEmpty())
            QGuiApplication::clipboard()->setText(m_challengeCode);
    });
    right->addWidget(entered, 1);

    auto* roundButtons = new QGridLayout;
    m_startButton = new QPushButton(QStringLiteral("Start/ Restart"), m_board);
    m_startButton->setObjectName(QStringLiteral("ReZanBtn"));
    platform::setLook(m_startButton, platform::look::Role::Start);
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

    m_noticePanel = new platform::NoticeLabel(m_board);
    m_noticePanel->setObjectName(QStringLiteral("Goof"));
    platform::setLook(m_noticePanel, platform::look::Role::Notice);
    m_noticePanel->setAccessibleDescription(QStringLiteral("Notice"));
    m_noticePanel->setAlignment(Qt::AlignCenter);
    m_noticePanel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_noticePanel->hide();

    // Initial states.
    for (CubeButton* cube : m_cubes)
        cube->setEnabled(false);
    m_cancelEntryButton->setEnabled(false);
    m_backButton->setEnabled(false);
    m_pauseButton->setEnabled(false);
    m_endRoundButton->setEnabled(false);
    m_viewScoreButton->hide();

    connect(m_board, &BoardSurface::pressed, this, &MainWindow::backgroundPressed);
    connect(m_board, &BoardSurface::doubleClicked, this, [this] { backgroundDoubleClicked(); });
    connect(m_wordButton, &QPushButton::clicked, this, &MainWindow::wordButtonClicked);
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        hideNotice();
        backOneCube();
    });
    connect(m_cancelEntryButton, &QPushButton::clicked, this, &MainWindow::cancelEntry);
    connect(m_pauseButton, &QPushButton::clicked, this, &MainWindow::pauseClicked);
    connect(m_endRoundButton, &QPushButton::clicked, this, &MainWindow::endThisRoundClicked);
    connect(m_startButton, &QPushButton::clicked, this, &MainWindow::startRestartClicked);
    connect(m_sortedCheck, &QCheckBox::clicked, this, &MainWindow::sortedClicked);
    connect(m_viewScoreButton, &QPushButton::clicked, this, [this] {
        if (m_hooks.viewScoreCard)
            m_hooks.viewScoreCard();
    });

    setMinimumSize(760, 560);
    resize(940, 660);
    // Keyboard play takes its keys before a focused list or button does.
    for (QWidget* child : m_board->findChildren<QWidget*>())
        child->installEventFilter(this);
}

void MainWindow::buildMenus()
{
    m_gameMenu = menuBar()->addMenu(QStringLiteral("&Game"));
    m_gameMenu->setObjectName(QStringLiteral("menu1"));
    m_timerMenu = m_gameMenu->addMenu(QStringLiteral("&Timer"));
    m_timerMenu->setObjectName(QStringLiteral("clockmen"));
    auto* lengths = new QActionGroup(this);
    lengths->setExclusive(true);
    auto addLength = [&](const QString& caption, const char* name, const QKeySequence& key) {
        QAction* item = m_timerMenu->addAction(caption);
        item->setObjectName(QLatin1String(name));
        item->setCheckable(true);
        item->setShortcut(key);
        lengths->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { chooseLength(item); });
        return item;
    };
    m_shortRoundAction = addLength(QStringLiteral("&Quickie     1:30 "), "quicktime", QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_normalRoundAction = addLength(QStringLiteral("&Normal      3:00"), "normtime", QKeySequence(Qt::CTRL | Qt::Key_N));
    m_longRoundAction = addLength(QStringLiteral("&Extended  5:00"), "exttime", QKeySequence(Qt::CTRL | Qt::Key_E));
    m_normalRoundAction->setChecked(true);
    buildRuleMenus();
    m_gameMenu->addSeparator();
    m_soundMenu = m_gameMenu->addMenu(QStringLiteral("&Sound Effects"));
    m_soundMenu->setObjectName(QStringLiteral("gms"));
    m_enableSoundAction = m_soundMenu->addAction(QStringLiteral("&Enable Sound Effects"));
    m_enableSoundAction->setObjectName(QStringLiteral("oops"));
    m_enableSoundAction->setCheckable(true);
    m_enableSoundAction->setChecked(true);
    m_enableSoundAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(m_enableSoundAction, &QAction::toggled, this, [this](bool on) { m_s.sound.setEnabled(on); });
    m_themeMenu = m_gameMenu->addMenu(QStringLiteral("The&me"));
    m_themeMenu->setObjectName(QStringLiteral("themeMenu"));
    auto* themes = new QActionGroup(this);
    themes->setExclusive(true);
    for (std::size_t i = 0; i < platform::look::kThemes.size(); ++i) {
        const platform::look::Theme theme = platform::look::kThemes[i];
        QAction* item = m_themeMenu->addAction(platform::look::themeCaption(theme));
        item->setObjectName(QStringLiteral("theme") + platform::look::themeSettingText(theme));
        item->setCheckable(true);
        themes->addAction(item);
        connect(item, &QAction::triggered, this, [this, theme] { emit themeChosen(theme); });
        m_themeActions[i] = item;
    }
    m_themeActions[0]->setChecked(true);
    m_gameMenu->addSeparator();
    m_typeWithKeyboardAction = m_gameMenu->addAction(QStringLiteral("Type &Words With Keyboard"));
    m_typeWithKeyboardAction->setObjectName(QStringLiteral("typeWithKeyboard"));
    m_typeWithKeyboardAction->setCheckable(true);
    m_typeWithKeyboardAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(m_typeWithKeyboardAction, &QAction::toggled, this, &MainWindow::keyboardPlayToggled);
    m_gameMenu->addSeparator();
    m_highScoresAction = addHookItem(m_gameMenu, QStringLiteral("&High Scores"), "hiscores",
                                     QKeySequence(Qt::CTRL | Qt::Key_H), &MainWindowHooks::showHighScores);
    m_allWordsAction = addHookItem(m_gameMenu, QStringLiteral("&All Words"), "allWordsItem",
                                   QKeySequence(Qt::CTRL | Qt::Key_W), &MainWindowHooks::showAllWords);
    m_allWordsAction->setEnabled(false);
    connect(m_allWordsButton, &QPushButton::clicked, m_allWordsAction, &QAction::trigger);
    m_historyAction = addHookItem(m_gameMenu, QStringLiteral("Histor&y"), "historyItem",
                                  QKeySequence(Qt::CTRL | Qt::Key_Y), &MainWindowHooks::showHistory);
    m_statisticsAction = addHookItem(m_gameMenu, QStringLiteral("&Round Statistics"), "statisticsItem",
                                     QKeySequence(), &MainWindowHooks::showStatistics);
    m_challengeAction = addHookItem(m_gameMenu, QStringLiteral("Play a &Challenge Code..."), "challengeItem",
                                    QKeySequence(), &MainWindowHooks::playChallengeCode);
    m_gameMenu->addSeparator();
    addHookItem(m_gameMenu, QStringLiteral("Ex&port History..."), "exportHistory", QKeySequence(),
                &MainWindowHooks::exportHistory);
    addHookItem(m_gameMenu, QStringLiteral("&Import History..."), "importHistory", QKeySequence(),
                &MainWindowHooks::importHistory);
    m_gameMenu->addSeparator();
    m_exitAction = addHookItem(m_gameMenu, QStringLiteral("E&xit"), "quit", QKeySequence(Qt::CTRL | Qt::Key_X),
                               &MainWindowHooks::exitProgram);

    m_multiPlayerMenu = menuBar()->addMenu(QStringLiteral("&Multi-Player"));
    m_multiPlayerMenu->setObjectName(QStringLiteral("mp"));
    const char* captions[] = {"&Port Setting", "&Host Multi-Player Game Session", "&Join Multi-Player Game Session",
                              "&Leave Multi-Player Game Session"};
    for (int i = 0; i < 4; ++i) {
        m_multiPlayerActions[std::size_t(i)] = m_multiPlayerMenu->addAction(QLatin1String(captions[i]));
        m_multiPlayerActions[std::size_t(i)]->setObjectName(QStringLiteral("mpg%1").arg(i));
        connect(m_multiPlayerActions[std::size_t(i)], &QAction::triggered, this, [this, i] {
            if (m_hooks.multiPlayerMenu)
                m_hooks.multiPlayerMenu(i);
        });
    }
    m_multiPlayerActions[3]->setEnabled(false);

    m_helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    m_helpMenu->setObjectName(QStringLiteral("gen"));
    m_helpContentsAction = addHookItem(m_helpMenu, QStringLiteral("Help &Contents"), "Ins",
                                       QKeySequence(Qt::CTRL | Qt::Key_C), &MainWindowHooks::showHelp);
    m_forumAction = addHookItem(m_helpMenu, QStringLiteral("Online &Forum"), "oForum", QKeySequence(),
                                &MainWindowHooks::openForum);
    m_aboutAction = addHookItem(m_helpMenu, QStringLiteral("&About"), "about", QKeySequence(Qt::CTRL | Qt::Key_A),
                                &MainWindowHooks::showAbout);
}

// ---- Load sequence --------------------------------------------------------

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

void MainWindow::readGameLengthAtLoad()
{
    // Normal first, then Extended, then Quickie.
    const round::GameRules& rules = m_s.round.rules();
    if (m_normalRoundAction->isChecked())
        m_s.round.setGameLength(rules.seconds(round::GameLengthChoice::Normal));
    else if (m_longRoundAction->isChecked())
        m_s.round.setGameLength(rules.seconds(round::GameLengthChoice::Extended));
    else if (m_shortRoundAction->isChecked())
        m_s.round.setGameLength(rules.seconds(round::GameLengthChoice::Quickie));
    m_clockLabel->setText(round::clockText(m_s.round.gameLength()));
}

round::GameLengthChoice MainWindow::checkedLength() const
{
    if (m_longRoundAction->isChecked())
        return round::GameLengthChoice::Extended;
    if (m_normalRoundAction->isChecked())
        return round::GameLengthChoice::Normal;
    return round::GameLengthChoice::Quickie;
}

void MainWindow::setTimerMenuEnabled(bool enabled)
{
    // The items go too, so their shortcuts cannot change the length mid-round.
    // A round without a clock has no length to choose.
    const bool lengths = enabled && m_s.round.rules().isTimed();
    m_timerMenu->setEnabled(lengths);
    for (QAction* item : {m_shortRoundAction, m_normalRoundAction, m_longRoundAction})
        item->setEnabled(lengths);
    m_ruleMenusFree = enabled;
    updateRuleMenus();
}

void MainWindow::buildRuleMenus()
{
    // The rules of the next round: chosen between rounds, out of a session
    // (a session plays the host's rules, fixed when it is hosted).
    auto addGroup = [this](QMenu* menu) {
        auto* group = new QActionGroup(menu);
        group->setExclusive(true);
        return group;
    };
    m_boardMenu = m_gameMenu->addMenu(QStringLiteral("&Board"));
    m_boardMenu->setObjectName(QStringLiteral("boardMenu"));
    QActionGroup* boards = addGroup(m_boardMenu);
    for (std::size_t i = 0; i < round::kChoosableSides.size(); ++i) {
        const int side = round::kChoosableSides[i];
        QAction* item = m_boardMenu->addAction(u'&' + round::BoardGeometry::square(side).name());
        item->setObjectName(QStringLiteral("board%1").arg(side));
        item->setCheckable(true);
        boards->addAction(item);
        connect(item, &QAction::triggered, this, [this, side] {
            // A new size offers its usual shortest word.
            chooseRules(side, round::GameRules::defaultMinWordLength(side), ownRules().mode, ownRules().language);
        });
        m_boardActions[i] = item;
    }
    m_minLengthMenu = m_gameMenu->addMenu(QStringLiteral("Minimum Word &Length"));
    m_minLengthMenu->setObjectName(QStringLiteral("minLengthMenu"));
    QActionGroup* lengths = addGroup(m_minLengthMenu);
    for (int letters = round::kMinChoosableWordLength; letters <= round::kMaxChoosableWordLength; ++letters) {
        QAction* item = m_minLengthMenu->addAction(QStringLiteral("&%1 Letters").arg(letters));
        item->setObjectName(QStringLiteral("minLength%1").arg(letters));
        item->setCheckable(true);
        lengths->addAction(item);
        connect(item, &QAction::triggered, this, [this, letters] {
            const round::GameRules rules = ownRules();
            chooseRules(rules.geometry.width(), letters, rules.mode, rules.language);
        });
        m_minLengthActions[std::size_t(letters - round::kMinChoosableWordLength)] = item;
    }
    m_modeMenu = m_gameMenu->addMenu(QStringLiteral("M&ode"));
    m_modeMenu->setObjectName(QStringLiteral("modeMenu"));
    QActionGroup* modes = addGroup(m_modeMenu);
    for (std::size_t i = 0; i < round::kRoundModes.size(); ++i) {
        const round::RoundMode mode = round::kRoundModes[i].mode;
        QAction* item = m_modeMenu->addAction(QLatin1String(round::kRoundModes[i].menuCaption));
        item->setObjectName(QLatin1String(round::kRoundModes[i].menuObjectName));
        item->setCheckable(true);
        modes->addAction(item);
        connect(item, &QAction::triggered, this, [this, mode] {
            const round::GameRules rules = ownRules();
            chooseRules(rules.geometry.width(), rules.minWordLength, mode, rules.language);
        });
        m_modeActions[i] = item;
    }
    // The language: each by its own name, English first. One whose
    // dictionary is not in the data folder cannot be chosen.
    m_languageMenu = m_gameMenu->addMenu(QStringLiteral("La&nguage"));
    m_languageMenu->setObjectName(QStringLiteral("languageMenu"));
    m_languageMenu->setToolTipsVisible(true);
    QActionGroup* languages = addGroup(m_languageMenu);
    QString underlined;  // one letter an item, none twice
    for (const round::Language& language : round::languages()) {
        const QString code = language.code;
        QString caption = language.nativeName;
        for (qsizetype i = 0; i < caption.size(); ++i) {
            const QChar letter = caption.at(i).toLower();
            if (letter >= u'a' && letter <= u'z' && !underlined.contains(letter)) {
                underlined += letter;
                caption.insert(i, u'&');
                break;
            }
        }
        QAction* item = m_languageMenu->addAction(caption);
        item->setObjectName(QStringLiteral("language") + (code.isEmpty() ? QStringLiteral("English") : code));
        item->setCheckable(true);
        languages->addAction(item);
        connect(item, &QAction::triggered, this, [this, code] {
            const round::GameRules rules = ownRules();
            chooseRules(rules.geometry.width(), rules.minWordLength, rules.mode, code);
        });
        m_languageActions.append(item);
    }
    // A dictionary put into the folder (or taken out) while the game runs
    // shows the next time the menu opens.
    connect(m_languageMenu, &QMenu::aboutToShow, this, &MainWindow::updateRuleMenus);
    updateRuleMenus();
}

void MainWindow::chooseRules(int side, int minWordLength, round::RoundMode mode, const QString& language)
{
    // A choice replaces whatever a played board brought, even when it
    // chooses that board's own rules.
    m_rulesBeforeBoard.reset();
    emit rulesChosen(side, minWordLength, mode, language);
}

void MainWindow::updateRuleMenus()
{
    if (!m_boardMenu)
        return;
    // In a session the host's rules; alone, the player's own (not those of
    // a board just played from a code).
    const round::GameRules rules = m_inSession ? m_s.round.rules() : ownRules();
    const bool free = m_ruleMenusFree && !m_inSession;
    for (QMenu* menu : {m_boardMenu, m_minLengthMenu, m_modeMenu, m_languageMenu})
        menu->setEnabled(free);
    for (std::size_t i = 0; i < m_boardActions.size(); ++i) {
        const int side = round::kChoosableSides[i];
        m_boardActions[i]->setChecked(rules.geometry == round::BoardGeometry::square(side));
        // A board without its cube set cannot be dealt.
        m_boardActions[i]->setEnabled(free && round::GameRules::forBoard(side).canDeal());
    }
    for (std::size_t i = 0; i < m_minLengthActions.size(); ++i) {
        m_minLengthActions[i]->setChecked(rules.minWordLength == round::kMinChoosableWordLength + int(i));
        m_minLengthActions[i]->setEnabled(free);
    }
    for (std::size_t i = 0; i < m_modeActions.size(); ++i) {
        m_modeActions[i]->setChecked(rules.mode == round::kRoundModes[i].mode);
        m_modeActions[i]->setEnabled(free);
    }
    const std::span<const round::Language> languages = round::languages();
    for (qsizetype i = 0; i < m_languageActions.size() && i < qsizetype(languages.size()); ++i) {
        const round::Language& language = languages[std::size_t(i)];
        QAction* item = m_languageActions[i];
        item->setChecked(rules.language == language.code);
        // English's dictionary is there, or the game would not have started.
        const bool present = language.isEnglish() || m_s.spell.isOpen(language.code)
                             || m_s.spell.hasDictionaryFile(language.code);
        item->setEnabled(free && present);
        const QString why = present ? QString()
                                    : QStringLiteral("The %1 dictionary (%2) is not in the game's data folder.")
                                          .arg(language.englishName, language.dictionaryFile);
        item->setToolTip(why.isEmpty() ? language.englishName : why);
        item->setStatusTip(why);
    }
}

void MainWindow::layOutCubes()
{
    // One cube a cell, placed by the board's geometry; built again when the
    // rules change the board's shape.
    const round::BoardGeometry& geometry = m_s.round.geometry();
    if (!m_cubes.isEmpty() && m_cubeGeometry == geometry)
        return;
    qDeleteAll(m_cubes);
    m_cubes.clear();
    m_cubeGeometry = geometry;
    m_cubeGrid->setSpacing(cubeSpacing(std::max(geometry.width(), geometry.height())));
    const bool standardSize = geometry == round::BoardGeometry();
    for (int k = 1; k <= geometry.cellCount(); ++k) {
        auto* cube = new CubeButton(k, geometry.row(k), geometry.column(k), m_board);
        if (standardSize && k <= int(round::SampleBoard.size()))
            cube->setText(QString::fromLatin1(round::SampleBoard[std::size_t(k - 1)]));
        cube->setEnabled(false);
        connect(cube, &CubeButton::pressed, this, &MainWindow::cubePressed);
        cube->installEventFilter(this);
        m_cubes.append(cube);
        m_cubeGrid->addWidget(cube, geometry.row(k) - 1, geometry.column(k) - 1);
    }
}

void MainWindow::renderRules()
{
    const round::GameRules& rules = m_s.round.rules();
    const bool reshaped = m_cubeGeometry != rules.geometry;
    layOutCubes();
    m_clockPanel->setTitle(rules.isTimed() ? QStringLiteral(" Timer") : QStringLiteral(" Words Left"));
    m_clockLabel->setText(rules.isTimed() ? round::clockText(m_s.round.gameLength()) : QStringLiteral("0"));
    setTimerMenuEnabled(m_ruleMenusFree);
    renderSelection();
    if (reshaped) {
        renderBoard();
        // The window grows for a larger board, within the screen's room.
        centralWidget()->layout()->activate();
        QSize wanted = sizeHint().expandedTo(size());
        if (const QScreen* screen = this->screen())
            wanted = wanted.boundedTo(screen->availableGeometry().size().expandedTo(size()));
        resize(wanted);
        placeNotice();
    }
}

void MainWindow::chooseLength(QAction* item)
{
    item->setChecked(true);
    if (item == m_shortRoundAction)
        m_clockLabel->setText(round::clockTextFor(round::GameLengthChoice::Quickie));
    else if (item == m_normalRoundAction)
        m_clockLabel->setText(round::clockTextFor(round::GameLengthChoice::Normal));
    else
        m_clockLabel->setText(round::clockTextFor(round::GameLengthChoice::Extended));
}

// ---- Helpers --------------------------------------------------------------

void MainWindow::play(platform::GameSound sound)
{
    m_s.sound.play(sound);
}

void MainWindow::postNotice(const QString& text)
{
    m_noticePanel->setText(text);
    placeNotice();
    m_noticePanel->announce(text);
    m_noticeAge = 0;
}

void MainWindow::hideNotice() { m_noticePanel->hide(); }

bool MainWindow::noticeVisible() const { return m_noticePanel->isVisibleTo(m_board); }

void MainWindow::placeNotice()
{
    // The notice floats across the top of the board.
    const QRect board = m_cubes.front()->geometry().united(m_cubes.back()->geometry());
    const int height = m_noticePanel->sizeHint().height();
    m_noticePanel->setGeometry(board.x(), board.y() + board.height() / 2 - height / 2, board.width(), height);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placeNotice();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && typedKey(*static_cast<QKeyEvent*>(event)))
        return true;
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && (watched == m_cubes.front() || watched == m_cubes.back())) {
        m_board->setTrayRect(m_cubes.front()->geometry().united(m_cubes.back()->geometry()));
        placeNotice();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::enableAllCubes(bool enabled)
{
    m_cubesLive = enabled;
    renderSelection();
}

void MainWindow::clearPicks()
{
    for (CubeButton* cube : m_cubes)
        cube->setPicked(false);
}

void MainWindow::renderBoard()
{
    for (int k = 1; k <= cubeCount(); ++k)
        cube(k)->setText(m_s.round.letter(k));
}

void MainWindow::renderSelection()
{
    // A picked cube is lit and takes no presses until it is taken back; the
    // word button shows the word; Cancel and Back act while a cube is picked.
    const round::RoundModel& r = m_s.round;
    for (int k = 1; k <= cubeCount(); ++k) {
        const bool picked = r.isPicked(k);
        cube(k)->setPicked(picked);
        cube(k)->setEnabled(m_cubesLive && !picked);
    }
    m_wordButton->setText(r.word());
    const bool anyPicked = !r.pickedCells().isEmpty();
    m_cancelEntryButton->setEnabled(anyPicked);
    m_backButton->setEnabled(anyPicked);
}

void MainWindow::renderWordAdded(const round::FoundWord& found, int)
{
    // The word as it is, its points right-aligned beside it.
    const round::Language* language = round::languageByCode(m_s.round.rules().language);
    for (QListWidget* list : {m_wordList, m_sortedWordList}) {
        auto* item = list == m_sortedWordList && language ? new SortedWordItem(found.word, *language)
                                                          : new QListWidgetItem(found.word);
        platform::setWordPoints(item, found.points);
        list->addItem(item);
    }
    m_wordList->setCurrentRow(m_wordList->count() - 1);
    const QList<QListWidgetItem*> sorted = m_sortedWordList->findItems(found.word, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!sorted.isEmpty())
        m_sortedWordList->setCurrentItem(sorted.first());
}

void MainWindow::renderScore(int score)
{
    // A fresh round reads "0 Pts"; a scored one "1 Pt", "2 Pts", ...
    m_scoreLabel->setText(score == 0 ? QStringLiteral("0 Pts") : round::scoreLabel(score));
}

void MainWindow::resetSelectionControls()
{
    m_s.round.cancelWord();
    enableAllCubes(true);
}

void MainWindow::disableRoundControls()
{
    m_cubesLive = false;
    m_s.round.cancelWord();
    renderSelection();
    m_pauseButton->setEnabled(false);
    m_endRoundButton->setEnabled(false);
}

void MainWindow::updateStartButton()
{
    // While a round's end runs, a new round would be thrown away by it.
    const bool ending = m_s.round.phase() == round::Phase::Ending;
    const bool guest = m_s.session.multiPlayer && !m_s.session.isHost;
    if (ending)
        m_startButton->setEnabled(false);
    else if (!guest && !m_s.session.multiPlayer)
        m_startButton->setEnabled(true);
}

void MainWindow::setHighlightedPath(const round::CubePath& path)
{
    // Lit as picked cubes are, each with its step number; an empty path puts
    // back what the round shows.
    m_highlighted = path;
    for (int k = 1; k <= cubeCount(); ++k) {
        cube(k)->setPathStep(0);
        cube(k)->setPicked(m_s.round.isPicked(k));
    }
    for (int i = 0; i < path.length; ++i) {
        const int cell = path[i];
        if (cell >= 1 && cell <= cubeCount()) {
            cube(cell)->setPathStep(i + 1);
            cube(cell)->setPicked(true);
        }
    }
}

void MainWindow::clearHighlightedPath() { setHighlightedPath({}); }

// ---- Start/ Restart and dealing ------------------------------------------

void MainWindow::startRestartClicked()
{
    // A round whose end is under way finishes first; the button is off meanwhile.
    if (m_s.round.phase() == round::Phase::Ending)
        return;
    emit roundStarting();
    hideNotice();
    play(GameSound::ButtonPressed);
    m_noticePanel->setText(QString());
    clearHighlightedPath();
    if (m_s.session.multiPlayer) {
        // The session's round decides: a start, or a restart of the one under way.
        if (m_hooks.startRound)
            m_hooks.startRound();
        return;
    }
    restoreRulesAfterBoard();
    m_s.round.clearRound();
    showFreshRound();
    dealNewBoard();
}

// The panel, the word lists and the buttons as a round that has just begun shows them.
void MainWindow::showFreshRound()
{
    m_wordCountLabel->setText(QStringLiteral("0"));
    renderScore(0);
    m_cubesLive = true;
    m_pauseButton->setEnabled(true);
    renderSelection();
    m_endRoundButton->setEnabled(true);
    m_wordList->clear();
    m_sortedWordList->clear();
}

void MainWindow::dealNewBoard()
{
    round::RoundModel& r = m_s.round;
    round::Letters dealt = round::dealBoard(r.rules(), m_random);
    QStringList toFind;
    if (!r.rules().isTimed() && m_hooks.wordsOnBoard) {
        // Find Them All needs something to find: a board without a word is
        // dealt again (rare on 4×4, never seen on the larger cube sets).
        toFind = m_hooks.wordsOnBoard(r.rules(), dealt);
        for (int again = 0; toFind.isEmpty() && again < kRedealsForWords; ++again) {
            dealt = round::dealBoard(r.rules(), m_random);
            toFind = m_hooks.wordsOnBoard(r.rules(), dealt);
        }
    }
    r.setBoard(dealt);
    round::Letters letters = r.board();
    round::widenFaces(letters);
    r.setBoard(letters);
    renderBoard();
    r.setGameLength(checkedLengthSeconds());
    m_clockLabel->setText(round::clockText(r.gameLength()));
    if (!r.rules().isTimed()) {
        r.setWordsToFind(toFind);
        m_clockLabel->setText(QString::number(r.wordsLeft()));
    }
    r.start();
    setTimerMenuEnabled(false);
    startClock();
}

// ---- Clock ----------------------------------------------------------------

void MainWindow::startClock() { m_s.clock.start(); }

void MainWindow::stopClock() { m_s.clock.stop(); }

void MainWindow::ageNotice()
{
    if (m_noticePanel->text().isEmpty())
        return;
    ++m_noticeAge;
    if (m_noticeAge >= kNoticeLifetimeSteps) {
        m_noticePanel->setText(QString());
        m_noticePanel->hide();
    }
}

// ---- End of the round -------------------------------------------------------

void MainWindow::endRound() { m_s.roundEnd.endForSession(); }

void MainWindow::renderEnding()
{
    // The clock ran out: presses, Pause, End and Start wait for the end.
    hideNotice();
    updateStartButton();
    m_pauseButton->setEnabled(false);
    m_endRoundButton->setEnabled(false);
    m_cubesLive = false;
    renderSelection();
}

void MainWindow::renderPlayStopped()
{
    // In a session the round's buttons follow the session's round. A round
    // without a clock keeps showing the words it left unfound.
    m_clockLabel->setText(m_s.round.rules().isTimed() ? QStringLiteral("0:00")
                                                      : QString::number(m_s.round.wordsLeft()));
    updateStartButton();
    m_noticePanel->setText(QString());
    disableRoundControls();
    if (!m_s.session.multiPlayer)
        setTimerMenuEnabled(true);
}

void MainWindow::renderRoundResult(round::RoundResult result)
{
    updateStartButton();
    if (result == round::RoundResult::HighScoreQuestion) {
        if (m_hooks.showNewHighScore)
            m_hooks.showNewHighScore();
        return;
    }
}

void MainWindow::endThisRoundClicked()
{
    if (m_s.session.multiPlayer) {
        // The host's end goes to everybody, a player's is its own; either
        // comes back through the round's end.
        if (m_hooks.endRoundInSession)
            m_hooks.endRoundInSession();
        return;
    }
    // Pressed while the round's end already runs (the clock just reached
    // 0:00): that end is the one end of this round.
    if (!m_s.round.isUnderWay())
        return;
    hideNotice();
    m_s.roundEnd.endByPlayer();
}

void MainWindow::pauseClicked()
{
    if (!m_s.clock.pause())
        return;
    play(GameSound::ButtonPressed);
    hide();
    const QString text = QStringLiteral("Game Paused... Click OK To Continue") + QChar(13) + QChar(13)
        + (m_s.round.rules().isTimed() ? QStringLiteral("Time remaining: ") : QStringLiteral("Words left: "))
        + m_clockLabel->text() + QChar(13) + m_wordCountLabel->text() + QStringLiteral(" Words, ")
        + m_scoreLabel->text();
    QPointer<MainWindow> self(this);
    m_s.dialogs.messageBox(nullptr, {text, programTitle(), platform::MsgIcon::Information, platform::MsgButtons::Ok});
    // The program may have been told to end while the box was up.
    if (!self || m_unloading)
        return;
    play(GameSound::ButtonPressed);
    show();
    // The clock carries on from the second on display, a full second before
    // its next step.
    m_s.clock.resume();
}

// ---- Cube selection -------------------------------------------------------

void MainWindow::middlePress()
{
    const round::SessionFlags& session = m_s.session;
    if ((!session.multiPlayer || session.isHost) && m_startButton->isEnabled())
        startRestartClicked();
}

void MainWindow::cubePressed(int index, Qt::MouseButton button)
{
    CubeButton* pressed = cube(index);
    if (!pressed->isEnabled())
        return;
    switch (button) {
    case Qt::LeftButton:
        switch (m_s.round.pick(index)) {
        case round::PickOutcome::Picked:
            play(GameSound::CubePicked);
            break;
        case round::PickOutcome::NotConnected:
            showNotConnected();
            break;
        case round::PickOutcome::AlreadyPicked:
        case round::PickOutcome::NotPlaying:
            break;
        }
        break;
    case Qt::RightButton:
        if (m_s.round.rules().longEnough(m_wordButton->text()))
            enterWord();
        break;
    case Qt::MiddleButton:
        middlePress();
        break;
    default:
        break;
    }
}

void MainWindow::backgroundPressed(QPoint at, Qt::MouseButton button)
{
    const round::RoundModel& r = m_s.round;
    switch (button) {
    case Qt::LeftButton: {
        if (!m_backButton->isEnabled() || r.lastCube() < 1)
            return;
        const QRect last = cube(r.lastCube())->geometry();
        const int left = last.x();
        const int top = last.y();
        if (left < at.x() && at.x() < left + last.width() && top < at.y() && at.y() < top + last.height()) {
            hideNotice();
            backOneCube();
        }
        break;
    }
    case Qt::RightButton:
        hideNotice();
        if (m_s.round.rules().longEnough(m_wordButton->text()))
            enterWord();
        break;
    case Qt::MiddleButton:
        middlePress();
        break;
    default:
        break;
    }
}

void MainWindow::backgroundDoubleClicked()
{
    if (!m_wordButton->text().isEmpty() && m_cancelEntryButton->isEnabled())
        cancelEntry();
}

void MainWindow::showNotConnected()
{
    const QString text = QStringLiteral("LETTER NOT CONNECTED!");
    m_noticePanel->setText(text);
    play(GameSound::LetterNotConnected);
    postNotice(text);
}

void MainWindow::backOneCube()
{
    play(GameSound::BackOneCube);
    m_s.round.takeBack();
}

void MainWindow::cancelEntry()
{
    hideNotice();
    play(GameSound::ButtonPressed);
    m_s.round.cancelWord();
}

// ---- Word entry -----------------------------------------------------------

void MainWindow::wordButtonClicked()
{
    // Only while the clock runs (not while a session's restart or start holds it).
    if (m_s.round.rules().longEnough(m_wordButton->text()) && m_s.round.isRunning() && m_s.clock.isRunning()) {
        hideNotice();
        enterWord();
    }
}

void MainWindow::enterWord()
{
    const round::WordEntry entry = m_s.round.enterWord();
    switch (entry.outcome) {
    case round::WordOutcome::Accepted:
        // The lists, score and word count follow the model's signals; so
        // does a session's round.
        play(GameSound::WordAccepted);
        break;
    case round::WordOutcome::Repeated:
        showAlreadyEntered(entry.word);
        break;
    case round::WordOutcome::NotAWord:
        play(GameSound::WordNotInDictionary);
        postNotice(QStringLiteral("? ") + entry.word + QStringLiteral(" ?"));
        break;
    case round::WordOutcome::TooShort:
    case round::WordOutcome::NotPlaying:
        break;
    }
}

void MainWindow::showAlreadyEntered(const QString& word)
{
    const QString text = QStringLiteral("WORD ALREADY IN LIST!");
    play(GameSound::WordAlreadyInList);
    // Posted once: every post is spoken by a screen reader.
    postNotice(text);
    // The earlier entry is highlighted in both lists.
    for (QListWidget* list : {m_wordList, m_sortedWordList}) {
        const QList<QListWidgetItem*> found = list->findItems(word, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!found.isEmpty())
            list->setCurrentItem(found.first());
    }
}

void MainWindow::sortedClicked()
{
    const bool sorted = m_sortedCheck->isChecked();
    m_sortedWordList->setVisible(sorted);
    m_wordList->setVisible(!sorted);
}

// ---- Keyboard play ----------------------------------------------------------
// Typed letters pick cubes as presses would: the board lights a path that
// spells the word so far, with the same sounds, notices and scoring.

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (typedKey(*event))
        event->accept();
    else
        QMainWindow::keyPressEvent(event);
}

bool MainWindow::picksAllowed() const
{
    // Cubes can be picked while the round runs (picked cubes are disabled,
    // so a full board still counts through the word).
    if (!m_s.round.isRunning())
        return false;
    if (!m_s.round.word().isEmpty())
        return true;
    return std::any_of(m_cubes.begin(), m_cubes.end(), [](const CubeButton* c) { return c->isEnabled(); });
}

bool MainWindow::typedKey(const QKeyEvent& event)
{
    if (!m_typeWithKeyboardAction || !m_typeWithKeyboardAction->isChecked())
        return false;
    if (event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    switch (event.key()) {
    case Qt::Key_Backspace:
        if (!m_backButton->isEnabled())
            return false;
        hideNotice();
        backOneCube();
        m_typed.forgetFace();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!picksAllowed())
            return false;
        wordButtonClicked();
        if (m_s.round.word().isEmpty())
            m_typed.forgetFace();
        return true;
    case Qt::Key_Escape:
        if (!m_cancelEntryButton->isEnabled())
            return false;
        cancelEntry();
        m_typed.forgetFace();
        return true;
    default:
        break;
    }
    const QString text = event.text();
    if (text.size() != 1 || !picksAllowed())
        return false;
    return typeLetter(text.at(0));
}

bool MainWindow::typeLetter(QChar key)
{
    // The round's language decides what the key is (a letter, a letter with
    // a mark folded, two letters, or nothing).
    const round::RoundModel& r = m_s.round;
    const round::TypedWord::Step step = m_typed.type(r.rules(), r.board(), r.path(), key);
    switch (step.outcome) {
    case round::TypedWord::Outcome::Extended:
        play(GameSound::CubePicked);
        showPath(step.path);
        break;
    case round::TypedWord::Outcome::NotConnected:
        showNotConnected();
        break;
    case round::TypedWord::Outcome::Absorbed:
        break;
    case round::TypedWord::Outcome::Ignored:
        return false;
    }
    return true;
}

void MainWindow::showPath(const round::CubePath& path)
{
    // The model lights the path through its selection signal.
    m_s.round.pickPath(path);
}

// ---- What the multi-player round control changes ----------------------------

void MainWindow::setChallengeCode(const QString& groupedCode)
{
    m_challengeCode = groupedCode;
    m_challengeLabel->setText(QStringLiteral("Challenge code: <b>%1</b>").arg(groupedCode));
    m_challengeLine->setVisible(!groupedCode.isEmpty());
}

void MainWindow::restoreRulesAfterBoard()
{
    // Unless the player chose other rules since (Game menu), the rules of
    // before the played board come back.
    const round::GameRules own = ownRules();
    m_rulesBeforeBoard.reset();
    m_s.round.setRules(own);
}

round::GameRules MainWindow::ownRules() const
{
    if (m_rulesBeforeBoard && m_s.round.rules() == m_rulesOfBoard)
        return *m_rulesBeforeBoard;
    return m_s.round.rules();
}

bool MainWindow::canPlayBoard(const round::GameRules& rules) const
{
    // The cubes are laid out again for the board's shape; a session plays
    // its host's rules, and a round under way is not thrown away.
    return rules.canDeal() && !m_s.session.multiPlayer && !m_s.round.isUnderWay()
           && m_s.round.phase() != round::Phase::Ending;
}

void MainWindow::playBoard(const round::GameRules& rules, int seconds, const round::Letters& board)
{
    if (!canPlayBoard(rules))
        return;
    emit roundStarting();
    hideNotice();
    play(GameSound::ButtonPressed);
    m_noticePanel->setText(QString());
    clearHighlightedPath();
    round::RoundModel& r = m_s.round;
    if (!m_rulesBeforeBoard)
        m_rulesBeforeBoard = r.rules();
    m_rulesOfBoard = rules;
    r.setRules(rules);
    r.clearRound();
    showFreshRound();
    const QStringList toFind = !rules.isTimed() && m_hooks.wordsOnBoard ? m_hooks.wordsOnBoard(rules, board) : QStringList();
    round::Letters letters = board;
    round::widenFaces(letters);
    r.setBoard(letters);
    renderBoard();
    r.setGameLength(rules.isTimed() ? seconds : checkedLengthSeconds());
    m_clockLabel->setText(round::clockText(r.gameLength()));
    if (!rules.isTimed()) {
        r.setWordsToFind(toFind);
        m_clockLabel->setText(QString::number(r.wordsLeft()));
    }
    r.start();
    setTimerMenuEnabled(false);
    startClock();
}

void MainWindow::setAllWordsOffered(bool offered)
{
    m_allWordsButton->setVisible(offered);
    m_allWordsAction->setEnabled(offered);
}

void MainWindow::resetRoundDisplay(bool clearWordLists)
{
    emit roundStarting();
    m_s.round.clearRound();
    renderScore(0);
    m_wordCountLabel->setText(QStringLiteral("0"));
    m_cubesLive = false;
    renderSelection();
    if (clearWordLists) {
        m_wordList->clear();
        m_sortedWordList->clear();
    }
}

void MainWindow::showBoard()
{
    renderBoard();
    enableAllCubes(true);
}

void MainWindow::showBoardToWatch()
{
    renderBoard();
    enableAllCubes(false);
}

void MainWindow::addWatchedWord(const QString& player, const QString& word, int points)
{
    const QString line = player + QStringLiteral(": ") + word;
    for (QListWidget* list : {m_wordList, m_sortedWordList}) {
        auto* item = new QListWidgetItem(line);
        platform::setWordPoints(item, points);
        list->addItem(item);
    }
    m_wordList->setCurrentRow(m_wordList->count() - 1);
}

void MainWindow::setGameStatus(const QString& text) { m_gameStatusLabel->setText(text); }

void MainWindow::setHostLine(const QString& text) { m_hostLabel->setText(text); }

void MainWindow::setClockText(const QString& text) { m_clockLabel->setText(text); }

void MainWindow::setStartEnabled(bool enabled) { m_startButton->setEnabled(enabled); }

void MainWindow::setViewScoreVisible(bool visible) { m_viewScoreButton->setVisible(visible); }

int MainWindow::checkedLengthSeconds() const { return m_s.round.rules().seconds(checkedLength()); }

void MainWindow::focusMain()
{
    raise();
    activateWindow();
}

// ---- Closing ---------------------------------------------------------------

void MainWindow::haltForExit()
{
    m_unloading = true;
    m_s.clock.stop();
    m_s.roundEnd.halt();
}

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

QAction* MainWindow::addHookItem(QMenu* menu, const QString& caption, const char* name, const QKeySequence& key,
                                 std::function<void()> MainWindowHooks::*hook)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    if (!key.isEmpty())
        item->setShortcut(key);
    connect(item, &QAction::triggered, this, [this, hook] {
        if (const std::function<void()>& call = m_hooks.*hook)
            call();
    });
    return item;
}

void MainWindow::showMeanings(platform::Definitions& definitions)
{
    // The words come from the round: the first list in the order entered,
    // the second in the order it sorts them. The meanings are those of
    // English words: a round in another language looks none up.
    new platform::DefinitionTips(m_wordList, definitions, [this](const QModelIndex& index) {
        const QList<round::FoundWord>& words = m_s.round.words();
        if (!m_s.round.rules().language.isEmpty())
            return QString();
        return index.row() < words.size() ? words[index.row()].word : QString();
    });
    new platform::DefinitionTips(m_sortedWordList, definitions, [this](const QModelIndex& index) {
        if (!m_s.round.rules().language.isEmpty())
            return QString();
        QStringList words;
        for (const round::FoundWord& found : m_s.round.words())
            words << found.word;
        words.sort();
        return index.row() < words.size() ? words[index.row()] : QString();
    });
}

void MainWindow::setKeyboardPlay(bool on) { m_typeWithKeyboardAction->setChecked(on); }

void MainWindow::setTheme(platform::look::Theme theme)
{
    for (std::size_t i = 0; i < platform::look::kThemes.size(); ++i)
        m_themeActions[i]->setChecked(platform::look::kThemes[i] == theme);
}

void MainWindow::showNothingPlayed()
{
    m_scoreLabel->setText(QStringLiteral("0 Pts"));
    m_wordCountLabel->setText(QStringLiteral("0"));
    enableAllCubes(false);
}

void MainWindow::setSessionMenuItems(bool inSession)
{
    for (int i = 0; i < 3; ++i)
        m_multiPlayerActions[std::size_t(i)]->setEnabled(!inSession);
    m_multiPlayerActions[3]->setEnabled(inSession);
    m_inSession = inSession;
    // A session's rules are the host's; a board played before it is over.
    m_rulesBeforeBoard.reset();
    updateRuleMenus();
    m_challengeAction->setEnabled(!inSession);
}

void MainWindow::setGameStatusVisible(bool visible) { m_gameStatusPanel->setVisible(visible); }

void MainWindow::setPauseEnabled(bool enabled) { m_pauseButton->setEnabled(enabled); }

void MainWindow::setEndRoundEnabled(bool enabled) { m_endRoundButton->setEnabled(enabled); }

bool MainWindow::clockRunning() const { return m_s.clock.isRunning(); }

}  // namespace zandle::app
