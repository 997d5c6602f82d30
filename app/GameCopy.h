#pragma once

#include "app/MainWindow.h"
#include "lobby/Connection.h"
#include "lobby/PublicGameList.h"
#include "platform/core/AppPaths.h"
#include "words/Definitions.h"
#include "platform/settings/SettingsStore.h"
#include "platform/web/HelpWindow.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "look/ui/Look.h"
#include "platform/web/UrlOpener.h"
#include "round/RoundClock.h"
#include "round/RoundEnd.h"
#include "round/RoundModel.h"
#include "round/RoundState.h"
#include "round/SinglePlayerController.h"
#include "round/SpellModule.h"
#include "scores/HighScoreFormat.h"
#include "scores/HighScoreTable.h"
#include "scores/HistoryStore.h"
#include "scores/RoundRecorder.h"
#include "settings/Settings.h"
#include "platform/web/AboutBox.h"
#include "scores/ui/HighScoreWindow.h"
#include "scores/ui/HistoryWindow.h"
#include "scores/ui/StatisticsWindow.h"
#include "scores/ui/NewHighScoreWindow.h"
#include "settings/ui/PortDialog.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace zandle::platform {
class TickSource;
}
namespace zandle::round {
struct Challenge;
}
namespace zandle::multiplayer {
class RoundController;
}

namespace zandle::app {

class AllWordsView;

struct GameCopyOptions {
    // Folder holding the dictionary, the sounds and the help; empty = the
    // data folder found beside the executable or in ../share/zandle.
    QString appFolder;
    // Folder of the high-score file; empty = the program's folder when it is
    // writable, otherwise the per-user data folder.
    QString highScoreFolder;
    // Folder of the settings store; empty = the user's own ($XDG_CONFIG_HOME).
    QString configFolder;
    // Makes the round clock's time source; null = the system clock.
    std::function<platform::TickSource*()> tickSource;
};

// One running copy of the game: its state, its services and its windows.
// A test may create several in one process; nothing here is shared.
class MultiPlayerMenu;

class GameCopy : public QObject {
    Q_OBJECT
public:
    explicit GameCopy(GameCopyOptions options = {}, QObject* parent = nullptr);
    ~GameCopy() override;

    // Loads the main window (the whole load sequence) and shows it. False
    // when start-up cannot go on; a box has said why.
    bool start();

    // The orderly shutdown: every step is attempted whatever the others did,
    // once, however often it is asked for (menu, close box, signals, the end
    // of the desktop session). Open modal windows are closed; the windows
    // themselves are destroyed with this object, after every handler that
    // might still be running on them has returned.
    void exitProgram();
    // Writes what must outlive the program (the settings) without ending it.
    void commitData();
    bool hasExited() const { return m_exited; }

    QString AppFolder() const { return m_appFolder; }
    // The single player's name in History, replays and exports: the one
    // last entered for a high score or in Game > Player Name..., else the
    // login's full name. Kept in the settings.
    QString playerName() const;
    void setPlayerName(const QString& name);
    QString highScoreFilePath() const;

    // State and services of this copy.
    round::RoundModel round;
    round::SessionFlags session;
    settings::Settings settings;
    platform::Dialogs dialogs;
    platform::SoundBoard& sound() { return *m_sound; }
    // The theme the windows are drawn in (Game > Theme, kept in the settings).
    look::Look& look() { return *m_look; }
    platform::UrlOpener urls;
    round::SpellModule spell;
    lobby::ConnectionState lobbyConnection;
    // What the game's words mean; the file is read when a word is first looked up.
    words::Definitions& definitions() { return *m_definitions; }

    MainWindow* mainWindow() const { return m_main; }
    // The round's clock, its end and the rounds alone; they exist once start() has run.
    round::RoundClock* roundClock() const { return m_clock.get(); }
    round::RoundEnd* roundEnd() const { return m_roundEnd.get(); }
    round::SinglePlayerController* single() const { return m_single.get(); }
    // The table of the standard rules (the file `hscores`).
    scores::HighScoreTable* highScores() const { return m_highScores.get(); }
    // The table of a set of rules (GameRules::key()): the standard one, or a
    // file beside it named "hscores-" and the key, read when first asked for.
    scores::HighScoreTable& highScoresFor(const QString& rulesKey);
    // The rules whose tables the High Scores window offers: the standard
    // rules, every other set with a file, and the rules of the next round.
    QList<scores::RuleSetChoice> highScoreRuleSets() const;
    // Every finished round; open once start() has run (unless it could not be kept).
    scores::HistoryStore* history() const { return m_history.get(); }
    QString historyFilePath() const;
    scores::HighScoreWindow* highScoresWindow() const { return m_highScoresWindow; }
    scores::NewHighScoreWindow* newHighScoreWindow() const { return m_newHighScoreWindow; }
    settings::PortDialog* portDialog() const { return m_portDialog; }
    platform::AboutBox* aboutBox() const { return m_about; }
    platform::HelpWindow* helpWindow() const { return m_help; }
    MultiPlayerMenu* multiPlayer() const { return m_multiPlayer.get(); }
    AllWordsView* allWords() const { return m_allWords.get(); }
    // Game > History and Round Statistics; null until first shown.
    scores::HistoryWindow* historyWindow() const { return m_historyWindow; }
    scores::StatisticsWindow* statisticsWindow() const { return m_statisticsWindow; }

    // Plays a challenge's board under its rules in the main window, or says
    // in a box why it cannot now. False when it was not played.
    bool playChallenge(const round::Challenge& challenge);

signals:
    // The program has shut down; `code` is its exit status.
    void exited(int code);
    void playerNameChanged(const QString& name);

private:
    void wireMainWindow();
    void showNewHighScore();
    void makeNewHighScoreWindow(scores::HighScoreTable& table);
    void showHighScores();
    void showHelp();
    void showAbout();
    void initSound();
    void chooseTheme(look::Theme theme);
    void chooseRules(int side, int minWordLength, round::RoundMode mode, const QString& language);
    // The dictionary of the rules' language, opened when rules in it first come.
    void openRulesLanguage();
    // A language's dictionary could not be opened: which file, why, and what follows.
    void showDictionaryBox(const QString& error, const QString& consequence);
    void showTableOfRules(const QString& rulesKey);
    void singleRoundOver();
    void showSessionAllWords();
    void askForChallengeCode();
    void askForPlayerName();
    // The code of the session's round whose card was just scored.
    void showChallengeCode(const multiplayer::RoundController& session);
    void showHistory();
    void showStatistics();
    void closeModalWindows();
    void finishExit();
    scores::RoundResult roundResult() const;
    void openHistory();
    void recordRound(const scores::RoundRecord& record);
    // A round alone is kept once its end is over: a name entered for its
    // high score is the name it goes by.
    void recordFinishedRound();
    void exportHistory();
    void importHistory();
    scores::PossibleWords possibleWords(const round::GameRules& rules, const round::Letters& board) const;

    GameCopyOptions m_options;
    platform::DataFolder m_data;
    QString m_appFolder;
    std::unique_ptr<platform::SoundBoard> m_sound;
    std::unique_ptr<words::Definitions> m_definitions;
    std::unique_ptr<look::Look> m_look;
    std::unique_ptr<platform::SettingsStore> m_settingsStore;
    std::unique_ptr<scores::HighScoreTable> m_highScores;
    std::map<QString, std::unique_ptr<scores::HighScoreTable>> m_ruleTables;  // by rules key, the others
    std::unique_ptr<scores::HistoryStore> m_history;
    std::unique_ptr<scores::SingleRoundRecorder> m_singleRecorder;
    // The round alone just over, until its end (and its high-score question) is done.
    std::optional<scores::RoundRecord> m_finishedRound;
    std::unique_ptr<lobby::PublicGameList> m_gameList;  // the main window's client: "Stop" only
    std::unique_ptr<round::RoundClock> m_clock;
    std::unique_ptr<round::RoundEnd> m_roundEnd;
    std::unique_ptr<round::SinglePlayerController> m_single;
    QPointer<MainWindow> m_main;
    QPointer<scores::HighScoreWindow> m_highScoresWindow;
    QPointer<scores::NewHighScoreWindow> m_newHighScoreWindow;
    QPointer<settings::PortDialog> m_portDialog;
    QPointer<platform::AboutBox> m_about;
    QPointer<platform::HelpWindow> m_help;
    std::unique_ptr<MultiPlayerMenu> m_multiPlayer;
    std::unique_ptr<AllWordsView> m_allWords;
    QPointer<scores::HistoryWindow> m_historyWindow;
    QPointer<scores::StatisticsWindow> m_statisticsWindow;
    QString m_helpFile;
    bool m_exited = false;
};

}  // namespace zandle::app
