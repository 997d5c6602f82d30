#pragma once

// What the multi-player round control needs of the main window: its round
// display, its status lines, its clock and its buttons. The main window
// implements it; the round control never reaches the window's widgets
// directly. The round state itself (board letters, score, seconds) and the
// session flags are shared by reference, not through this interface.

#include <QString>
#include <QStringList>

class QWidget;

namespace zandle::multiplayer {

class RoundDisplay {
public:
    virtual ~RoundDisplay() = default;

    // Score label "0 Pts", word-count label "0", Score = WordCount = 0,
    // CurrentWord "", the word button blank, CurrentPath ">", the 16 cubes
    // disabled; both word lists emptied when `clearWordLists` is true.
    virtual void resetRoundDisplay(bool clearWordLists) = 0;
    // Cube captions = the round's BoardLetters, all 16 cubes enabled.
    virtual void showBoard() = 0;
    // The 16 cubes and "Cancel Entry", "Pause", "End This Round" and
    // "Back one cube" disabled.
    virtual void disableRoundControls() = 0;
    // The word button blank, CurrentWord "".
    virtual void clearWord() = 0;

    // The game status line.
    virtual void setGameStatus(const QString& text) = 0;
    // The line that names the session's host.
    virtual void setHostLine(const QString& text) = 0;
    // The message panel: text set, shown, MessageAge = 0.
    virtual void postNotice(const QString& text) = 0;
    // The message panel: text "" and hidden.
    virtual void clearNotice() = 0;
    virtual QString noticeText() const = 0;

    // The clock label.
    virtual void setClockText(const QString& text) = 0;
    // The "&Timer" menu.
    virtual void setTimerMenuEnabled(bool enabled) = 0;
    // "Start/ Restart".
    virtual void setStartEnabled(bool enabled) = 0;
    // "View Score Card".
    virtual void setViewScoreVisible(bool visible) = 0;
    // The round length checked in the Timer menu: 300, 180 or 90 seconds.
    virtual int checkedLengthSeconds() const = 0;
    // The captions of the 16 cubes in cell order (for the Puzzle window).
    virtual QStringList cubeCaptions() const = 0;

    // The main window's round procedures: start a fresh countdown for
    // GameLength, stop it, and end the round (which, in a session, comes back
    // through the session's end-of-round step).
    virtual void startClock() = 0;
    virtual void stopClock() = 0;
    virtual void endRound() = 0;
    // Rolls a new board into BoardLetters; on the host of a session this
    // hands it to the round start (the host's restart ends here).
    virtual void dealNewBoard() = 0;

    // Gives the main window the focus.
    virtual void focusMain() = 0;
    // The window that owns the waiting windows, the notices and the boxes.
    virtual QWidget* mainWindow() = 0;
};

}  // namespace zandle::multiplayer
