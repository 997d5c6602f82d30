#pragma once

#include "platform/look/Theme.h"
#include "round/RoundModel.h"
#include "round/RoundState.h"
#include "round/WordPath.h"
#include "round/TypedWord.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QKeyEvent;
class QKeySequence;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;

namespace zandle::platform {
class Definitions;
class Dialogs;
class NoticeLabel;
class SoundBoard;
enum class GameSound;
}  // namespace zandle::platform

namespace zandle::round {
class RoundClock;
class RoundEnd;
class SpellModule;
enum class RoundResult;
}

namespace zandle::app {

class BoardSurface;
class CubeButton;

// What the main window uses but does not own.
struct MainWindowServices {
    round::RoundModel& round;
    round::SessionFlags& session;
    platform::SoundBoard& sound;
    platform::Dialogs& dialogs;
    round::SpellModule& spell;
    round::RoundClock& clock;
    round::RoundEnd& roundEnd;
};

// Actions that belong to other windows and subsystems; unset hooks do nothing.
struct MainWindowHooks {
    std::function<void()> showNewHighScore;   // the end-of-round window, modal
    std::function<void()> showHighScores;     // the table window, modal
    std::function<void()> exportHistory;      // the history to a JSON or CSV file
    std::function<void()> importHistory;      // rounds from a JSON file merged into the history
    std::function<void()> exitProgram;
    std::function<void(int)> multiPlayerMenu; // item 0..3 of the Multi-Player menu
    std::function<void()> showHelp;
    std::function<void()> openForum;
    std::function<void()> showAbout;

    // The session's round (while a session is open).
    std::function<void()> startRound;         // host: Start/ Restart
    std::function<void()> endRoundInSession;  // End This Round: the host's for everybody, a player's own
    std::function<void()> viewScoreCard;               // the "View Score Card" button
    std::function<void()> showAllWords;                // "All Words": every word of the last board
    // Every word a board holds under the rules (Find Them All counts them down).
    std::function<QStringList(const round::GameRules&, const round::Letters&)> wordsOnBoard;

    // The round history.
    std::function<void()> showHistory;        // Game > History
    std::function<void()> showStatistics;     // Game > Round Statistics
    std::function<void()> playChallengeCode;  // Game > Play a Challenge Code...
};

// The main game window: the board, the word lists, the clock, score and
// word-count panels, the round buttons and the menu bar.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(MainWindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    void setHooks(MainWindowHooks hooks) { m_hooks = std::move(hooks); }
    const MainWindowHooks& hooks() const { return m_hooks; }

    // Load sequence steps that belong to the window itself.
    void centreOnScreen();
    void readGameLengthAtLoad();
    // "Type Words With Keyboard", as saved; a change is told by keyboardPlayToggled.
    void setKeyboardPlay(bool on);
    // The Game > Theme item checked, as saved; a choice is told by themeChosen.
    void setTheme(platform::look::Theme theme);
    // Score and word count at nothing and the cubes dead, before any round.
    void showNothingPlayed();

    // Round procedures used by other subsystems.
    void dealNewBoard();
    void showFreshRound();
    void startClock();
    void stopClock();
    // A session ends the round: once (a second call while the end runs, or
    // after it, does nothing); the end's last step hands over to the session.
    void endRound();
    void enterWord();
    void postNotice(const QString& text);
    void startRestartClicked();

    // The dictionaries there are changed (the data folder is known once they
    // open at start-up): Game > Language offers the languages they are for.
    void dictionariesChanged() { updateRuleMenus(); }

    // The Timer submenu and its items; disabled while a round runs.
    void setTimerMenuEnabled(bool enabled);

    // The checked Timer menu item.
    round::GameLengthChoice checkedLength() const;

    // The "All Words" button beside the word lists and its Game menu item,
    // offered from the end of a round until the next one starts.
    void setAllWordsOffered(bool offered);

    // The last round's challenge code under the word lists, with a button
    // that copies it; an empty code hides the line.
    void setChallengeCode(const QString& groupedCode);
    QString challengeCode() const { return m_challengeCode; }

    // Whether this window can play a round under `rules` now (out of a
    // session, no round under way) and, when it can, plays `board` (cell letters,
    // "Q" or "QU" for the QU face) under them for `seconds`: a single-player
    // round with exactly that board. The next Start/ Restart deals under the
    // rules the window had before.
    bool canPlayBoard(const round::GameRules& rules) const;
    void playBoard(const round::GameRules& rules, int seconds, const round::Letters& board);
    // The rules the player plays by: those in force, or, while a played
    // board's are, the ones from before it. What the next Start/ Restart
    // deals under, what the Game menu shows and what a hosted session plays.
    round::GameRules ownRules() const;

    // What the entered words mean, on demand: a tooltip on each word of the
    // word lists, Shift+F1 for the current one, and its description for a
    // screen reader. `definitions` must outlive the window.
    void showMeanings(platform::Definitions& definitions);

    // The program's shutdown: first the clock and any pending step of a
    // round's end stop for good, then (at the end) the window closes.
    void haltForExit();
    void unloadForExit();

    // Lights a path of cubes (cells 1..16, in order) on the board, each with
    // its step number, over whatever the round shows; an empty path puts the
    // board back. Used to show where a word lies.
    void setHighlightedPath(const round::CubePath& path);
    void clearHighlightedPath();
    round::CubePath highlightedPath() const { return m_highlighted; }

    // What a session's round shows on this window (SessionMainView).
    void resetRoundDisplay(bool clearWordLists);
    void showBoard();
    // A spectator's view: the board shown, no cube to press, no key to type
    // with; every player's words as they come, "who: WORD", in the word lists.
    void showBoardToWatch();
    void addWatchedWord(const QString& player, const QString& word, int points);
    void disableRoundControls();
    void setGameStatus(const QString& text);
    void setHostLine(const QString& text);
    void setClockText(const QString& text);
    void setStartEnabled(bool enabled);
    void setViewScoreVisible(bool visible);
    int checkedLengthSeconds() const;
    round::RoundClock& roundClock() const { return m_s.clock; }
    void focusMain();

    // What the multi-player menu changes when a session begins and ends.
    // In a session only "Leave" of the Multi-Player menu is offered; out of
    // one, everything but "Leave".
    void setSessionMenuItems(bool inSession);
    void setGameStatusVisible(bool visible);
    void setPauseEnabled(bool enabled);
    void setEndRoundEnabled(bool enabled);
    bool clockRunning() const;
    void hideNotice();
    // Cube `index` (1..16, row by row).
    CubeButton* cube(int index) const { return m_cubes[index - 1]; }
    int cubeCount() const { return int(m_cubes.size()); }

signals:
    // The window was asked to close from outside (close box, window manager).
    void closeRequested();
    // A single-player round is over (before any high-score question).
    void roundOver();
    // A round is about to start (single player or session).
    void roundStarting();
    // The player switched "Type Words With Keyboard".
    void keyboardPlayToggled(bool on);
    // The player chose an item of Game > Theme.
    void themeChosen(platform::look::Theme theme);
    // The player chose a board, a shortest word, a mode or a language (Game
    // menu): the rules of the next round, whole.
    void rulesChosen(int side, int minWordLength, zandle::round::RoundMode mode, const QString& language);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void buildRuleMenus();
    void updateRuleMenus();
    void layOutCubes();
    void renderRules();
    void chooseLength(QAction* item);
    // A menu item that calls one of the hooks (nothing while it is unset).
    QAction* addHookItem(QMenu* menu, const QString& caption, const char* name, const QKeySequence& key,
                         std::function<void()> MainWindowHooks::*hook);

    void cubePressed(int index, Qt::MouseButton button);
    void backgroundPressed(QPoint at, Qt::MouseButton button);
    void backgroundDoubleClicked();
    void middlePress();
    void showNotConnected();
    void showAlreadyEntered(const QString& word);
    void backOneCube();
    void cancelEntry();
    void wordButtonClicked();
    void pauseClicked();
    void endThisRoundClicked();
    void sortedClicked();
    // Keyboard play: true when the key was taken as play.
    bool typedKey(const QKeyEvent& event);
    // Whether the key was one of the round's letters.
    bool typeLetter(QChar key);
    void showPath(const round::CubePath& path);
    bool picksAllowed() const;
    void ageNotice();
    void renderEnding();
    void renderPlayStopped();
    void renderRoundResult(round::RoundResult result);
    void renderSelection();
    void renderWordAdded(const round::FoundWord& found, int index);
    void renderScore(int score);
    void renderBoard();
    void updateStartButton();
    void enableAllCubes(bool enabled);
    void clearPicks();
    void resetSelectionControls();
    void play(platform::GameSound sound);
    void restoreRulesAfterBoard();
    void chooseRules(int side, int minWordLength, round::RoundMode mode, const QString& language);
    void placeNotice();
    bool noticeVisible() const;

    // The window's controls.
    BoardSurface* m_board = nullptr;
    QPushButton* m_wordButton = nullptr;
    QPushButton* m_cancelEntryButton = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_pauseButton = nullptr;
    QPushButton* m_endRoundButton = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_viewScoreButton = nullptr;
    QPushButton* m_allWordsButton = nullptr;
    QWidget* m_challengeLine = nullptr;
    QLabel* m_challengeLabel = nullptr;
    QPushButton* m_copyCodeButton = nullptr;
    platform::NoticeLabel* m_noticePanel = nullptr;
    QLabel* m_clockLabel = nullptr;
    QLabel* m_wordCountLabel = nullptr;
    QLabel* m_scoreLabel = nullptr;
    QListWidget* m_wordList = nullptr;
    QListWidget* m_sortedWordList = nullptr;
    QCheckBox* m_sortedCheck = nullptr;
    QGroupBox* m_gameStatusPanel = nullptr;
    QLabel* m_gameStatusLabel = nullptr;
    QLabel* m_hostLabel = nullptr;

    QMenu* m_gameMenu = nullptr;
    QMenu* m_timerMenu = nullptr;
    QAction* m_shortRoundAction = nullptr;
    QAction* m_normalRoundAction = nullptr;
    QAction* m_longRoundAction = nullptr;
    QMenu* m_boardMenu = nullptr;
    std::array<QAction*, round::kChoosableSides.size()> m_boardActions{};
    QMenu* m_minLengthMenu = nullptr;
    std::array<QAction*, round::kMaxChoosableWordLength - round::kMinChoosableWordLength + 1> m_minLengthActions{};
    QMenu* m_modeMenu = nullptr;
    std::array<QAction*, round::kRoundModes.size()> m_modeActions{};
    QMenu* m_languageMenu = nullptr;
    QList<QAction*> m_languageActions;  // in the order of round::languages()
    bool m_ruleMenusFree = true;  // no round under way
    bool m_inSession = false;
    QMenu* m_soundMenu = nullptr;
    QAction* m_enableSoundAction = nullptr;
    QMenu* m_themeMenu = nullptr;
    std::array<QAction*, platform::look::kThemes.size()> m_themeActions{};
    QAction* m_typeWithKeyboardAction = nullptr;  // keyboard play, off unless switched on
    QAction* m_highScoresAction = nullptr;
    QAction* m_allWordsAction = nullptr;
    QAction* m_historyAction = nullptr;
    QAction* m_statisticsAction = nullptr;
    QAction* m_challengeAction = nullptr;
    QAction* m_exitAction = nullptr;
    QMenu* m_multiPlayerMenu = nullptr;
    std::array<QAction*, 4> m_multiPlayerActions{};
    QMenu* m_helpMenu = nullptr;
    QAction* m_helpContentsAction = nullptr;
    QAction* m_forumAction = nullptr;
    QAction* m_aboutAction = nullptr;

    MainWindowServices m_s;
    MainWindowHooks m_hooks;
    // Clock steps since the message panel's text was posted.
    int m_noticeAge = 0;
    // The cubes take presses (a round is on); picked cubes never do.
    bool m_cubesLive = false;
    round::CubePath m_highlighted;
    round::BoardRandom m_random;  // reseeded from the clock at every deal
    round::TypedWord m_typed;
    QList<CubeButton*> m_cubes;  // cell k at [k - 1], laid out from the round's geometry
    round::BoardGeometry m_cubeGeometry;
    QGridLayout* m_cubeGrid = nullptr;
    QGroupBox* m_clockPanel = nullptr;
    QWidget* m_boardArea = nullptr;
    bool m_unloading = false;
    QString m_challengeCode;
    // The rules in force before a board was played from a code or the
    // history; put back at the next Start/ Restart.
    std::optional<round::GameRules> m_rulesBeforeBoard;
    round::GameRules m_rulesOfBoard;
};

}  // namespace zandle::app
