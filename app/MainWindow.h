#pragma once

#include "look/Theme.h"
#include "round/WordPath.h"

#include <QMainWindow>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;

namespace zandle::platform {
class Announcer;
class Dialogs;
class SoundBoard;
enum class GameSound;
}  // namespace zandle::platform
namespace zandle::words {
class Definitions;
}  // namespace zandle::words

namespace zandle::round {
class RoundClock;
class RoundEnd;
class RoundModel;
class SinglePlayerController;
class SpellModule;
}  // namespace zandle::round

namespace zandle::app {

class BoardArea;
class BoardSurface;
class ChallengeChip;
class CubeBoard;
class CubeButton;
class GameMenu;
class HelpMenu;
class RoundCounters;
class WordLists;

// What the main window renders and drives but does not own.
struct MainWindowServices {
    round::RoundModel& round;
    round::SinglePlayerController& single;
    round::RoundClock& clock;
    round::RoundEnd& roundEnd;
    const round::SpellModule& spell;
    platform::SoundBoard& sound;
    platform::Dialogs& dialogs;
};

// The main game window: the board, the word being built, the counters, the
// word lists, the round buttons and the menu bar. It renders the round
// model, its clock and end, and the single-player controller from their
// signals, and turns clicks and keys into their operations; while a session
// is open, SessionMainView renders the session's round on it and takes the
// round buttons' requests.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    GameMenu* gameMenu() const { return m_gameMenu; }
    // The Multi-Player menu, filled by its owner (MultiPlayerMenu).
    QMenu* multiPlayerMenu() const { return m_multiPlayerMenu; }
    HelpMenu* helpMenu() const { return m_helpMenu; }

    void centreOnScreen();
    // "Type Words With Keyboard", as saved; a change is told by keyboardPlayToggled.
    void setKeyboardPlay(bool on);
    void setTheme(look::Theme theme);
    // Score and word count at nothing and the cubes dead, before any round.
    void showNothingPlayed();
    // The dictionaries there are changed (the data folder is known once they
    // open at start-up): Game > Language offers the languages they are for.
    void dictionariesChanged();

    void postNotice(const QString& text);
    void hideNotice();

    // The "All Words" button beside the word lists and its Game menu item,
    // offered from the end of a round until the next one starts.
    void setAllWordsOffered(bool offered);
    // The last round's challenge code on one line under the board, with a
    // button that copies it; an empty code hides it.
    void setChallengeCode(const QString& groupedCode);
    QString challengeCode() const;
    // What the entered words mean, on demand: a tooltip on each word of the
    // word lists. `definitions` must outlive the window.
    void showMeanings(words::Definitions& definitions);

    // The program's shutdown: nothing more is rendered or asked for, then
    // (at the end) the window closes.
    void haltForExit();
    void unloadForExit();

    // Lights a path of cubes (in order) on the board, each with its step
    // number, over whatever the round shows; an empty path puts the board
    // back. Used to show where a word lies.
    void setHighlightedPath(const round::CubePath& path);
    void clearHighlightedPath();
    round::CubePath highlightedPath() const;

    // What a session's round shows on this window (SessionMainView).
    void resetRoundDisplay(bool clearWordLists);
    // The cubes take presses; a spectator's never do.
    void setBoardLive(bool live);
    // A spectator's line in the word lists: "who: WORD".
    void addWatchedWord(const QString& player, const QString& word, int points);
    void disableRoundControls();
    void setGameStatus(const QString& text);
    void setHostLine(const QString& text);
    void setClockText(const QString& text);
    void setStartEnabled(bool enabled);
    void setViewScoreVisible(bool visible);
    void setGameStatusVisible(bool visible);
    void setPauseEnabled(bool enabled);
    void setEndRoundEnabled(bool enabled);
    // The Timer submenu and the rule menus take a choice.
    void setTimerMenuEnabled(bool enabled);
    void focusMain();

    const round::RoundClock& roundClock() const;
    BoardArea* boardArea() const { return m_boardArea; }
    // What a screen reader is told that nothing on screen shows as it happens.
    platform::Announcer* announcer() const { return m_announcer; }
    // The "Challenge" mark in the status line: shown while the board on
    // show is a challenge code's or the history's.
    bool challengeMarkShown() const;
    // Cube `index` (1..cubeCount(), row by row).
    CubeButton* cube(int index) const;
    int cubeCount() const;

signals:
    // The window was asked to close from outside (close box, window manager).
    void closeRequested();
    // A round is about to start (single player or session).
    void roundStarting();
    // The player switched "Type Words With Keyboard".
    void keyboardPlayToggled(bool on);
    // Start/ Restart, End This Round and View Score Card pressed where the
    // round is not this copy's alone (a session's round decides).
    void startRequested();
    void endRequested();
    void scoreCardRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void watchKeys(QWidget* widget);

    // The round's buttons.
    void startPressed();
    void endPressed();
    void pausePressed();

    // Rendering.
    void prepareForRound();
    void showFreshRound();
    void renderRoundStarted();
    // The cubes were built again for the board's shape.
    void fitBoard();
    void renderWordEntry();
    void renderEnding();
    void renderPlayStopped();
    void renderGivenBoard(bool given);
    void updateStartButton();
    void play(platform::GameSound sound);

    MainWindowServices m_s;
    BoardSurface* m_board = nullptr;
    BoardArea* m_boardArea = nullptr;
    CubeBoard* m_cubes = nullptr;
    RoundCounters* m_counters = nullptr;
    WordLists* m_lists = nullptr;
    ChallengeChip* m_challengeChip = nullptr;
    platform::Announcer* m_announcer = nullptr;
    QLabel* m_challengeMark = nullptr;
    QPushButton* m_pauseButton = nullptr;
    QPushButton* m_endRoundButton = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_viewScoreButton = nullptr;
    QGroupBox* m_gameStatusPanel = nullptr;
    QLabel* m_gameStatusLabel = nullptr;
    QLabel* m_hostLabel = nullptr;
    GameMenu* m_gameMenu = nullptr;
    QMenu* m_multiPlayerMenu = nullptr;
    HelpMenu* m_helpMenu = nullptr;

    bool m_unloading = false;
};

}  // namespace zandle::app
