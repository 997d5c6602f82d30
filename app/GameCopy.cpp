#include "app/GameCopy.h"
#include "app/AllWordsView.h"

#include "app/ChosenRules.h"
#include "app/CubeButton.h"
#include "app/GameMenu.h"
#include "app/HelpMenu.h"
#include "app/MultiPlayerMenu.h"
#include "app/Version.h"
#include "lobby/GameListEndpoint.h"
#include "multiplayer/ui/Chat.h"
#include "multiplayer/ui/GameOverNotice.h"
#include "multiplayer/ui/ScoreCard.h"
#include "multiplayer/SessionModel.h"
#include "multiplayer/SessionRoundRecorder.h"
#include "round/Language.h"
#include "round/Rules.h"
#include "platform/core/AppPaths.h"
#include "platform/countdown/Countdown.h"
#include "platform/web/HelpWindow.h"
#include "scores/HighScoreTable.h"
#include "scores/HistoryTransfer.h"
#include "round/BoardSolver.h"
#include "platform/web/AboutBox.h"
#include "round/ChallengeCode.h"
#include "round/ui/ChallengeCodeDialog.h"
#include "scores/ui/HighScoreWindow.h"
#include "scores/ui/HistoryTransferWindow.h"
#include "scores/ui/HistoryWindow.h"
#include "scores/ui/StatisticsWindow.h"
#include "scores/ui/NewHighScoreWindow.h"
#include "settings/ui/PlayerNameDialog.h"
#include "settings/ui/PortDialog.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QDeadlineTimer>
#include <QTimer>
#include <QLabel>
#include <QListWidget>

namespace zandle::app {

namespace {
constexpr int kStopRequestGraceMs = 2000;
}

GameCopy::GameCopy(GameCopyOptions options, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_data(m_options.appFolder.isEmpty() ? platform::dataFolder()
                                           : platform::DataFolder{platform::withTrailingSeparator(m_options.appFolder)}),
      m_appFolder(m_data.path)
{
    m_look = std::make_unique<look::Look>();
    m_sound = std::make_unique<platform::SoundBoard>(m_appFolder);
    m_sound->setBeepFunction([] { QApplication::beep(); });
    m_definitions = std::make_unique<words::Definitions>(m_appFolder + QLatin1String(words::Definitions::kFileName));
    m_settingsStore = m_options.configFolder.isEmpty()
        ? std::make_unique<platform::SettingsStore>()
        : std::make_unique<platform::SettingsStore>(m_options.configFolder);
    m_highScores = std::make_unique<scores::HighScoreTable>(highScoreFilePath());
    m_history = std::make_unique<scores::HistoryStore>(historyFilePath());
    m_gameList = std::make_unique<lobby::PublicGameList>(lobby::gamelist::Window::Main,
                                                         lobby::gameListEndpoint(settings));
    lobbyConnection.withdrawListing = m_gameList->withdrawListingHook();
    lobbyConnection.routerMapper = std::make_unique<platform::portmap::PortMapper>();
    lobbyConnection.showHelp = [this](const QString& page) {
        showHelp();
        if (m_help)
            m_help->followLink(QUrl(page));
    };
    // Words are checked with the dictionary of the language the round is played in.
    round.setWordCheck([this](const QString& word) { return spell.isWordCorrect(word, round.rules().language); });
}

GameCopy::~GameCopy()
{
    if (!m_exited)
        exitProgram();
    // Every handler has returned by now: the windows can go.
    m_allWords.reset();
    m_multiPlayer.reset();
    delete m_historyWindow;
    delete m_statisticsWindow;
    delete m_portDialog;
    delete m_about;
    delete m_newHighScoreWindow;
    delete m_highScoresWindow;
    delete m_help;
    delete m_main;
}

scores::HighScoreTable& GameCopy::highScoresFor(const QString& rulesKey)
{
    if (rulesKey == round::GameRules::standard().key())
        return *m_highScores;
    auto found = m_ruleTables.find(rulesKey);
    if (found == m_ruleTables.end()) {
        auto table = std::make_unique<scores::HighScoreTable>(highScoreFilePath() + u'-' + rulesKey);
        // A table without its file is ten empty slots until a round enters it.
        if (table->fileExists()) {
            table->readLowestHighScore();
            table->loadHighScores();
        }
        found = m_ruleTables.emplace(rulesKey, std::move(table)).first;
    }
    return *found->second;
}

QList<scores::RuleSetChoice> GameCopy::highScoreRuleSets() const
{
    const QFileInfo standardFile(highScoreFilePath());
    const QString prefix = standardFile.fileName() + u'-';
    QList<scores::RuleSetChoice> choices;
    for (const round::Language& language : round::languages())
        for (int side : round::kChoosableSides)
            for (int letters = round::kMinChoosableWordLength; letters <= round::kMaxChoosableWordLength; ++letters)
                for (const round::RoundModeRow& mode : round::kRoundModes) {
                    const round::GameRules rules = chosenRules(side, letters, mode.mode, language.code);
                    const QString key = rules.key();
                    const bool offered = rules.isStandard() || key == round.rules().key()
                                         || (m_single && key == m_single->ownRules().key())
                                         || QFileInfo::exists(standardFile.dir().filePath(prefix + key));
                    if (offered)
                        choices.append({key, rules.description()});
                }
    return choices;
}

void GameCopy::showTableOfRules(const QString& rulesKey)
{
    if (!m_highScoresWindow)
        return;
    m_highScoresWindow->setTable(highScoresFor(rulesKey));
    m_highScoresWindow->setRuleSets(highScoreRuleSets(), rulesKey);
}

QString GameCopy::highScoreFilePath() const
{
    if (!m_options.highScoreFolder.isEmpty())
        return platform::withTrailingSeparator(m_options.highScoreFolder) + QStringLiteral("hscores");
    // An installed copy never writes into its shared data folder.
    if (m_data.installed)
        return platform::userDataFolder() + QStringLiteral("hscores");
    return scores::highScoreFilePath(m_appFolder);
}

QString GameCopy::historyFilePath() const { return scores::historyFilePathBeside(highScoreFilePath()); }

bool GameCopy::start()
{
    // The round's clock and its end, the models the main window renders.
    m_clock = std::make_unique<round::RoundClock>(round, m_options.tickSource ? m_options.tickSource() : nullptr);
    m_roundEnd = std::make_unique<round::RoundEnd>(round, *m_clock, session);
    // A round enters the table of the rules it was played under.
    m_roundEnd->setHighScoreCheck([this](int score) { return highScoresFor(round.rules().key()).qualifies(score); });
    // Every finished single-player round goes into the history at its end.
    m_singleRecorder = std::make_unique<scores::SingleRoundRecorder>(round, *m_roundEnd);
    m_singleRecorder->setPlayerName([this] { return playerName(); });
    m_singleRecorder->setPossibleWords(
        [this](const round::GameRules& rules, const round::Letters& board) { return possibleWords(rules, board); });
    connect(m_singleRecorder.get(), &scores::SingleRoundRecorder::roundFinished, this,
            [this](const scores::RoundRecord& record) { m_finishedRound = record; });
    // The history moves its log into its file once writing has paused, and
    // never while a round is being played.
    connect(&round, &round::RoundModel::phaseChanged, m_history.get(), [this](round::Phase phase) {
        m_history->holdCheckpoints(phase == round::Phase::Running || phase == round::Phase::Paused);
    });
    connect(m_clock.get(), &round::RoundClock::soundRequested, m_sound.get(), &platform::SoundBoard::play);
    connect(m_roundEnd.get(), &round::RoundEnd::soundRequested, m_sound.get(), &platform::SoundBoard::play);
    // The rounds alone: a Find Them All board is dealt with words to find.
    m_single = std::make_unique<round::SinglePlayerController>(round, *m_clock, *m_roundEnd, session);
    m_single->setWordsOnBoard([this](const round::GameRules& rules, const round::Letters& board) {
        return m_allWords ? m_allWords->wordsOn(rules, board) : QStringList();
    });
    m_main = new MainWindow(MainWindowServices{round, *m_single, *m_clock, *m_roundEnd, spell, *m_sound, dialogs});
    wireMainWindow();
    MainWindow& w = *m_main;

    // The window placed and captioned, counters at nothing.
    w.centreOnScreen();
    w.setWindowTitle(singlePlayerCaption());
    w.showNothingPlayed();
    // The help file.
    m_helpFile = platform::helpFilePath(m_appFolder);
    // The port dialog, hidden.
    m_portDialog = new settings::PortDialog(settings, *m_settingsStore, *m_sound, urls, m_main);
    m_multiPlayer = std::make_unique<MultiPlayerMenu>(
        MultiPlayerMenu::Context{w, lobbyConnection, session, round, *m_clock, *m_roundEnd, *m_single, settings, dialogs,
                                 *m_sound, m_portDialog, spell, m_definitions.get()});
    // "All Words" after each round, lighting words on this window's board.
    m_allWords = std::make_unique<AllWordsView>(
        spell, [this](const round::CubePath& path) {
            if (m_main)
                m_main->setHighlightedPath(path);
        },
        m_main);
    m_allWords->setDefinitions(m_definitions.get());
    w.showMeanings(*m_definitions);
    connect(m_allWords.get(), &AllWordsView::availableChanged, m_main, &MainWindow::setAllWordsOffered);
    connect(m_roundEnd.get(), &round::RoundEnd::roundOver, this, &GameCopy::singleRoundOver);
    connect(m_main, &MainWindow::roundStarting, m_allWords.get(), &AllWordsView::roundStarted);
    connect(m_multiPlayer.get(), &MultiPlayerMenu::allWordsRequested, this, &GameCopy::showSessionAllWords);
    // Every copy of a session records each round it played when the card is scored.
    connect(m_multiPlayer.get(), &MultiPlayerMenu::sessionEntered, this, [this](multiplayer::RoundController* r) {
        auto* recorder = new multiplayer::SessionRoundRecorder(*r, r);
        recorder->setPossibleWords([this](const round::GameRules& rules, const round::Letters& board) {
            return possibleWords(rules, board);
        });
        connect(recorder, &multiplayer::SessionRoundRecorder::roundFinished, this, &GameCopy::recordRound);
        // Once the card is scored, the round's code, as after a round alone:
        // anybody can play that board by themselves.
        connect(r, &multiplayer::RoundController::cardScored, this, [this, r] { showChallengeCode(*r); });
    });
    // The saved settings.
    m_portDialog->loadSettings();
    w.setKeyboardPlay(settings.keyboardPlay);
    // The windows in the saved theme from the start.
    const look::Theme theme = look::themeFromSettingText(settings.theme);
    m_look->setTheme(theme);
    w.setTheme(theme);
    connect(w.gameMenu(), &GameMenu::themeChosen, this, &GameCopy::chooseTheme);
    connect(&w, &MainWindow::keyboardPlayToggled, this, [this](bool on) { settings.keyboardPlay = on; });
    // The rules of the next round, as last chosen.
    round.setRules(chosenRules(settings));
    connect(w.gameMenu(), &GameMenu::rulesChosen, this, &GameCopy::chooseRules);
    // The dictionary. Without it no word can be judged, so start-up ends here.
    QString dictionaryError;
    if (!spell.openDictionary(m_appFolder, &dictionaryError)) {
        dialogs.messageBox(nullptr, {dictionaryError + QChar(13) + QChar(13)
                                         + QStringLiteral("Zandle cannot start without its dictionary. "
                                                          "Please reinstall the game."),
                                     programTitle(), platform::MsgIcon::Critical, platform::MsgButtons::Ok});
        m_exited = true;
        delete m_main;
        return false;
    }
    // The language chosen last time; its dictionary now, so that a missing or
    // damaged file is told before the first round, which is then English.
    if (!settings.language.isEmpty()) {
        QString languageError;
        if (!spell.openLanguage(settings.language, &languageError)) {
            showDictionaryBox(languageError, QStringLiteral("The game is played in English."));
            settings.language.clear();
            round.setRules(chosenRules(settings));
        }
    }
    w.dictionariesChanged();
    // Rules that come from elsewhere (a session's host, a board played from
    // the history) bring their language: its dictionary is opened then.
    connect(&round, &round::RoundModel::rulesChanged, this, &GameCopy::openRulesLanguage);
    // The sounds, with the windows they belong to.
    initSound();
    // The high-score file and the table window.
    m_highScoresWindow->startUp();
    w.show();
    // The history of rounds, beside the high-score file.
    openHistory();
    return true;
}

void GameCopy::openHistory()
{
    // A large history is checked after opening: damage found then sets it
    // aside with the same box; a round that waited for an import and could
    // not be written after it, with the box of one that could not be written.
    connect(m_history.get(), &scores::HistoryStore::setAside, this, [this](const scores::HistoryOpenResult& result) {
        dialogs.messageBox(m_main, {scores::historyOpenMessage(result), programTitle(), platform::MsgIcon::Warning,
                                    platform::MsgButtons::Ok});
    });
    connect(m_history.get(), &scores::HistoryStore::recordFailed, this, [this](const QString& error) {
        dialogs.messageBox(m_main, {QStringLiteral("This round could not be added to your history (%1).").arg(error),
                                    programTitle(), platform::MsgIcon::Warning, platform::MsgButtons::Ok});
    });
    const scores::HistoryOpenResult opened = m_history->open();
    if (opened.outcome == scores::HistoryOpen::Opened || opened.outcome == scores::HistoryOpen::Created)
        return;
    dialogs.messageBox(m_main, {scores::historyOpenMessage(opened), programTitle(), platform::MsgIcon::Warning,
                                platform::MsgButtons::Ok});
}

scores::PossibleWords GameCopy::possibleWords(const round::GameRules& rules, const round::Letters& board) const
{
    scores::PossibleWords out;
    if (const words::Dictionary* dictionary = spell.dictionary(rules.language)) {
        const round::BoardWords words = round::BoardSolver(*dictionary, rules).solve(board);
        out.points = words.totalPoints();
        out.words.reserve(words.count());
        for (const round::BoardWord& w : words.words())
            out.words << w.word();
    }
    return out;
}

void GameCopy::recordRound(const scores::RoundRecord& record)
{
    if (!m_history->isOpen())
        return;  // the box at start-up said the history cannot be kept
    if (!m_history->record(record))
        dialogs.messageBox(m_main, {QStringLiteral("This round could not be added to your history (%1).")
                                        .arg(m_history->lastError()),
                                    programTitle(), platform::MsgIcon::Warning, platform::MsgButtons::Ok});
}

void GameCopy::recordFinishedRound()
{
    if (!m_finishedRound)
        return;
    scores::RoundRecord record = std::move(*m_finishedRound);
    m_finishedRound.reset();
    for (scores::RecordedPlayer& player : record.players) {
        if (player.self)
            player.name = playerName();
    }
    recordRound(record);
}

void GameCopy::exportHistory()
{
    scores::HistoryTransferWindow::exportFrom(*m_history, dialogs, m_main, programTitle());
}

void GameCopy::importHistory()
{
    scores::HistoryTransferWindow::importInto(*m_history, dialogs, m_main, programTitle());
}

void GameCopy::chooseRules(int side, int minWordLength, round::RoundMode mode, const QString& language)
{
    const round::GameRules rules = chosenRules(side, minWordLength, mode, language);
    if (!m_single || !m_single->canChooseRules() || !rules.canDeal())
        return;
    // A language is chosen only with its dictionary: a file that cannot be
    // opened is named in a box, and the rules stay as they were.
    QString error;
    if (!spell.openLanguage(rules.language, &error)) {
        showDictionaryBox(error, QStringLiteral("The language was not changed."));
        return;
    }
    settings.boardSide = rules.geometry.width();
    settings.minWordLength = rules.minWordLength;
    settings.mode = rules.mode;
    settings.language = rules.language;
    m_single->chooseRules(rules);
}

void GameCopy::openRulesLanguage()
{
    const QString language = round.rules().language;
    if (m_exited || spell.isOpen(language))
        return;
    QString error;
    if (spell.openLanguage(language, &error))
        return;
    // The box comes from the event loop, not from inside whoever set the rules.
    QTimer::singleShot(0, this, [this, error] {
        if (!m_exited)
            showDictionaryBox(error, QStringLiteral("No word can be accepted in this language."));
    });
}

void GameCopy::showDictionaryBox(const QString& error, const QString& consequence)
{
    const QChar cr(13);
    dialogs.messageBox(m_main, {error + cr + cr + consequence + QStringLiteral(" Please reinstall the game."),
                                programTitle(), platform::MsgIcon::Warning, platform::MsgButtons::Ok});
}

void GameCopy::chooseTheme(look::Theme theme)
{
    settings.theme = look::themeSettingText(theme);
    m_look->setTheme(theme);
}

void GameCopy::initSound()
{
    // The end-of-round window and the table window are created here, hidden.
    m_highScoresWindow = new scores::HighScoreWindow(*m_highScores, dialogs, *m_sound, m_main);
    m_highScoresWindow->showMeanings(*m_definitions);
    m_highScoresWindow->setRuleSets(highScoreRuleSets(), round.rules().key());
    connect(m_highScoresWindow, &scores::HighScoreWindow::ruleSetChosen, this, &GameCopy::showTableOfRules);
    makeNewHighScoreWindow(*m_highScores);
}

void GameCopy::makeNewHighScoreWindow(scores::HighScoreTable& table)
{
    m_newHighScoreWindow = new scores::NewHighScoreWindow(table, *m_highScoresWindow, dialogs, *m_sound,
                                                          [this] { return roundResult(); }, m_main);
    // The name entered for a high score is the player's name from now on.
    connect(m_newHighScoreWindow, &scores::NewHighScoreWindow::nameEntered, this,
            [this](const QString& name) { setPlayerName(name); });
}

scores::RoundResult GameCopy::roundResult() const
{
    scores::RoundResult result;
    // A round without a clock had no length; a timed one the length it was
    // played for (a board played from a code brings its own).
    round::GameLengthChoice length = m_single->length();
    for (round::GameLengthChoice choice :
         {round::GameLengthChoice::Quickie, round::GameLengthChoice::Normal, round::GameLengthChoice::Extended})
        if (round.rules().seconds(choice) == round.gameLength())
            length = choice;
    result.gameLengthText = round.rules().isTimed() ? round::gameLengthName(length) : QStringLiteral("Untimed");
    result.words = round.wordCount();
    result.points = round.score();
    for (const round::FoundWord& found : round.words())
        result.wordList << found.word;
    return result;
}

void GameCopy::wireMainWindow()
{
    // The menus' items open the other windows of this copy.
    const GameMenu& game = *m_main->gameMenu();
    connect(game.highScoresAction(), &QAction::triggered, this, &GameCopy::showHighScores);
    connect(game.allWordsAction(), &QAction::triggered, this, [this] {
        if (m_allWords)
            m_allWords->show();
    });
    connect(game.historyAction(), &QAction::triggered, this, &GameCopy::showHistory);
    connect(game.statisticsAction(), &QAction::triggered, this, &GameCopy::showStatistics);
    connect(game.challengeAction(), &QAction::triggered, this, &GameCopy::askForChallengeCode);
    connect(game.playerNameAction(), &QAction::triggered, this, &GameCopy::askForPlayerName);
    connect(game.exportHistoryAction(), &QAction::triggered, this, &GameCopy::exportHistory);
    connect(game.importHistoryAction(), &QAction::triggered, this, &GameCopy::importHistory);
    connect(game.exitAction(), &QAction::triggered, this, &GameCopy::exitProgram);
    const HelpMenu& help = *m_main->helpMenu();
    connect(help.contentsAction(), &QAction::triggered, this, &GameCopy::showHelp);
    connect(help.forumAction(), &QAction::triggered, this,
            [this] { urls.OpenURL(settings::forumAddress(settings), 1); });
    connect(help.aboutAction(), &QAction::triggered, this, &GameCopy::showAbout);
    // A round alone whose score enters the table asks for the player's name
    // (after the window has shown the end).
    connect(m_roundEnd.get(), &round::RoundEnd::finished, this, [this](round::RoundResult result) {
        if (result == round::RoundResult::HighScoreQuestion)
            showNewHighScore();
        recordFinishedRound();
    });
    connect(m_main, &MainWindow::roundStarting, this, [this] { m_main->setChallengeCode(QString()); });
    connect(m_main, &MainWindow::closeRequested, this, [this] {
        // Closed from outside (close box, window manager): a public listing is
        // withdrawn here once, then the usual shutdown runs.
        if (lobbyConnection.onPublicList && lobbyConnection.withdrawListing)
            lobbyConnection.withdrawListing();
        lobbyConnection.onPublicList = false;
        exitProgram();
    });
}

void GameCopy::singleRoundOver()
{
    QStringList found;
    for (const round::FoundWord& word : round.words())
        found << word.word;
    m_allWords->roundEnded(round.rules(), round.board(), found);
    // The round's code, for a friend to play the same board.
    const round::Challenge challenge{round.rules(), round.rules().isTimed() ? round.gameLength() : 0, round.board()};
    const round::ChallengeEncoded code = round::encodeChallenge(challenge);
    m_main->setChallengeCode(code.ok() ? round::groupChallengeCode(code.code) : QString());
}

void GameCopy::showChallengeCode(const multiplayer::RoundController& session)
{
    const round::GameRules& rules = session.ledger().rules();
    const round::Challenge challenge{rules, rules.isTimed() ? session.roundSeconds() : 0, session.cardBoard()};
    const round::ChallengeEncoded code = round::encodeChallenge(challenge);
    m_main->setChallengeCode(code.ok() ? round::groupChallengeCode(code.code) : QString());
}

void GameCopy::showHistory()
{
    if (!m_history->isOpen()) {
        dialogs.inform(m_main, QStringLiteral("No history of rounds can be kept this time."), {},
                       platform::MsgIcon::Warning);
        return;
    }
    if (!m_historyWindow)
        m_historyWindow = new scores::HistoryWindow(
            *m_history, [this](const round::Challenge& challenge) { playChallenge(challenge); }, m_main);
    m_historyWindow->show();
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
}

void GameCopy::showStatistics()
{
    if (!m_history->isOpen()) {
        dialogs.inform(m_main, QStringLiteral("No history of rounds can be kept this time."), {},
                       platform::MsgIcon::Warning);
        return;
    }
    if (!m_statisticsWindow)
        m_statisticsWindow = new scores::StatisticsWindow(*m_history, m_main);
    m_statisticsWindow->show();
    m_statisticsWindow->raise();
    m_statisticsWindow->activateWindow();
}

void GameCopy::askForPlayerName()
{
    settings::PlayerNameDialog dialog(playerName(), m_main);
    if (dialog.exec() != QDialog::Accepted || m_exited)
        return;
    setPlayerName(dialog.name());
}

void GameCopy::askForChallengeCode()
{
    round::ChallengeCodeDialog dialog(dialogs, m_main);
    if (dialog.exec() != QDialog::Accepted || !dialog.challenge() || m_exited)
        return;
    playChallenge(*dialog.challenge());
}

bool GameCopy::playChallenge(const round::Challenge& challenge)
{
    if (!m_main || m_exited)
        return false;
    QString refusal;
    if (session.multiPlayer)
        refusal = QStringLiteral("A challenge is played alone. Please leave the multi-player game session first.");
    else if (round.isUnderWay() || round.phase() == round::Phase::Ending)
        refusal = QStringLiteral("Please finish or end the round under way first.");
    else if (!m_single->canPlayBoard(challenge.rules))
        refusal = QStringLiteral("This copy of Zandle has no cubes for a %1 board.").arg(challenge.rules.geometry.name());
    else if (QString error; !spell.openLanguage(challenge.rules.language, &error))
        refusal = error + QStringLiteral(" This board cannot be played without it.");
    if (!refusal.isEmpty()) {
        dialogs.inform(m_main, refusal, {}, platform::MsgIcon::Information);
        return false;
    }
    m_main->raise();
    m_main->activateWindow();
    // Played as Start/ Restart deals: with its sound.
    m_sound->play(platform::GameSound::ButtonPressed);
    m_single->playBoard(challenge.rules, challenge.seconds, challenge.board);
    return true;
}

void GameCopy::showSessionAllWords()
{
    multiplayer::SessionModel* session = m_multiPlayer ? m_multiPlayer->session() : nullptr;
    if (!session)
        return;
    const multiplayer::RoundController& r = session->round();
    const multiplayer::ScoreSheet& card = r.card();
    if (!card.isScored())
        return;
    // Every copy works it out alone, from the board the card was scored on.
    QList<round::PlayerWords> players;
    for (int column = 0; column < card.playerCount(); ++column)
        players.append({card.columnName(column), card.words(column)});
    m_allWords->sessionScored(r.ledger().rules(), r.cardBoard(), players, r.localName());
    m_allWords->show();
}

void GameCopy::showNewHighScore()
{
    // The entry goes into the table of the rules the round was played under.
    scores::HighScoreTable& table = highScoresFor(round.rules().key());
    if (&table != m_highScores.get() && !table.fileExists())
        table.createHighScoreFile();
    showTableOfRules(round.rules().key());
    if (!m_newHighScoreWindow)
        makeNewHighScoreWindow(table);
    m_newHighScoreWindow->exec();
}

QString GameCopy::playerName() const
{
    return settings::playerName(settings, platform::loginFullName());
}

void GameCopy::setPlayerName(const QString& name)
{
    if (name.trimmed().isEmpty() || name.trimmed() == settings.playerName)
        return;
    settings.playerName = name.trimmed();
    emit playerNameChanged(settings.playerName);
}

void GameCopy::showHighScores()
{
    if (!m_highScoresWindow)
        return;
    // The table of the rules now chosen first (the player's, not those of a
    // board just played from a code); the chooser offers the others.
    showTableOfRules(m_single->ownRules().key());
    m_highScoresWindow->exec();
}

void GameCopy::showHelp()
{
    if (!m_help)
        m_help = new platform::HelpWindow(m_helpFile, urls);
    m_help->showContents();
}

void GameCopy::showAbout()
{
    if (!m_about) {
        // The works the game ships and their licences, lying beside them in
        // the data folder: SCOWL for English, WordNet for the meanings, and
        // each other language's word list.
        QList<platform::Credit> credits;
        for (const round::Language& language : round::languages()) {
            QString licence = language.dictionaryFile;
            licence.replace(QLatin1String(".dct"), QLatin1String("-LICENSE.txt"));
            const QString name = language.englishName == language.nativeName
                                     ? language.englishName
                                     : QStringLiteral("%1 (%2)").arg(language.englishName, language.nativeName);
            const QString source = language.isEnglish()
                                       ? QStringLiteral("SCOWL, the Spell Checker Oriented Word Lists (package %1)")
                                             .arg(language.package)
                                       : QStringLiteral("the word list %1").arg(language.package);
            credits.append({QStringLiteral("%1 dictionary: %2").arg(name, source), m_appFolder + licence});
        }
        credits.append({QStringLiteral("Meanings of words: WordNet 3.0, Princeton University"),
                         m_appFolder + QStringLiteral("definitions-LICENSE.txt")});
        m_about = new platform::AboutBox(
            settings::productPageAddress(settings),
            QStringLiteral("The English dictionary is made from SCOWL by Kevin Atkinson, the meanings of words from "
                           "WordNet 3.0 of Princeton University, and the dictionaries of the other languages from "
                           "the word lists of Debian; each under its own licence (Licences...)."),
            credits, *m_sound, urls, m_main);
    }
    m_about->exec();
}

void GameCopy::closeModalWindows()
{
    // A box or window waiting for an answer (the pause, the high-score
    // question, a session window) goes away; the handler that opened it
    // carries on once this one has returned, and finds the program ending.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isModal())
            window->close();
    }
}

void GameCopy::commitData()
{
    if (!m_exited)
        settings::saveSettings(settings, *m_settingsStore);
}

void GameCopy::exitProgram()
{
    if (m_exited)
        return;
    m_exited = true;
    // A round whose high-score question is still open is kept as it stands.
    recordFinishedRound();
    // Every step runs whatever happened in the ones before; none can fail loudly.
    if (lobbyConnection.onPublicList && lobbyConnection.withdrawListing)
        lobbyConnection.withdrawListing();
    settings::saveSettings(settings, *m_settingsStore);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_single)
        m_single->halt();
    if (m_main)
        m_main->haltForExit();
    spell.closeDictionary();
    if (m_multiPlayer)
        m_multiPlayer->shutDown();
    if (lobbyConnection.service)
        lobbyConnection.service->close();
    lobby::closeConnection(lobbyConnection);
    m_sound->release();
    closeModalWindows();
    for (QWidget* window : {static_cast<QWidget*>(m_portDialog.data()), static_cast<QWidget*>(m_about.data()),
                            static_cast<QWidget*>(m_newHighScoreWindow.data()), static_cast<QWidget*>(m_highScoresWindow.data()),
                            static_cast<QWidget*>(m_help.data()), static_cast<QWidget*>(m_historyWindow.data()),
                            static_cast<QWidget*>(m_statisticsWindow.data())}) {
        if (window)
            window->hide();
    }
    QApplication::restoreOverrideCursor();
    if (m_main)
        m_main->unloadForExit();
    // A withdrawal from the public list gets a moment to leave before the
    // program ends: the exit finishes when no request is left, or after the
    // grace period; the event loop keeps running meanwhile.
    if (m_gameList->pendingCount() == 0) {
        finishExit();
        return;
    }
    auto* grace = new QTimer(this);
    grace->setSingleShot(true);
    const auto finishOnce = [this, grace] {
        if (!grace->isActive())
            return;
        grace->stop();
        grace->deleteLater();
        m_gameList->disconnect(this);
        finishExit();
    };
    connect(m_gameList.get(), &lobby::PublicGameList::idle, this, finishOnce);
    connect(grace, &QTimer::timeout, this, [this, grace] {
        grace->deleteLater();
        m_gameList->disconnect(this);
        finishExit();
    });
    grace->start(kStopRequestGraceMs);
}

void GameCopy::finishExit() { emit exited(0); }

}  // namespace zandle::app
