#pragma once

// A stand-in for the main window as the round control sees it: it keeps
// what the window would show and records every call, and its round
// procedures behave like the main window's (end of round hands over to the
// session's end-of-round step; a deal on the host starts the round).

#include "multiplayer/RoundDisplay.h"
#include "multiplayer/SessionController.h"
#include "round/Board.h"
#include "round/RoundModel.h"
#include "round/RoundState.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <array>

namespace zandle::mptest {

class FakeRoundDisplay : public multiplayer::RoundDisplay {
public:
    FakeRoundDisplay(round::RoundModel& round, round::SessionFlags& flags) : m_round(round), m_flags(flags)
    {
        window.setObjectName(QStringLiteral("MainWindow"));
        captions.fill(QString());
    }

    // Set by the test after the controller exists.
    multiplayer::SessionController* controller = nullptr;

    // What the window shows.
    QString status;                  // gStat
    QString hostLine;                // sHost
    QString notice;                  // Goof
    bool noticeVisible = false;
    QString clock;                   // Label4
    QString wordEnter;               // the word button
    QStringList wordList;            // the word list on the board's side
    std::array<QString, 16> captions{};
    bool cubesEnabled = false;
    bool roundButtonsEnabled = true;  // Cancel Entry, Pause, End This Round, Back one cube
    bool timerMenuEnabled = true;
    bool startEnabled = true;
    bool viewScoreVisible = false;
    bool clockRunning = false;
    int lengthSeconds = 180;          // the Timer menu's checked item

    // What happened, in order.
    QStringList statuses;   // every text put into gStat
    QStringList notices;    // every text posted in the message panel
    QStringList clockTexts; // every text put into the clock label
    QStringList calls;      // every call: "reset(lists)", "reset", "board", "disable", "startClock", ...
    QList<QStringList> lettersAtReset;  // BoardLetters at every resetRoundDisplay()
    int clockStarts = 0;
    int endRounds = 0;
    int deals = 0;

    // What the next dealNewBoard() rolls.
    round::Letters nextBoard{};

    QWidget window;

    QStringList shownBoard() const { return QStringList(captions.begin(), captions.end()); }
    int count(const QString& call) const { return int(calls.count(call)); }

    // ---- RoundDisplay --------------------------------------------------
    void resetRoundDisplay(bool clearWordLists) override
    {
        calls << (clearWordLists ? QStringLiteral("reset(lists)") : QStringLiteral("reset"));
        lettersAtReset << QStringList(m_round.board().begin(), m_round.board().end());
        m_round.clearRound();
        wordEnter.clear();
        cubesEnabled = false;
        if (clearWordLists)
            wordList.clear();
    }
    void showBoard() override
    {
        calls << QStringLiteral("board");
        for (int i = 0; i < 16; ++i)
            captions[std::size_t(i)] = m_round.board()[std::size_t(i)];
        cubesEnabled = true;
    }
    void disableRoundControls() override
    {
        calls << QStringLiteral("disable");
        cubesEnabled = false;
        roundButtonsEnabled = false;
    }
    void clearWord() override
    {
        calls << QStringLiteral("clearWord");
        wordEnter.clear();
        m_round.cancelWord();
    }
    void setGameStatus(const QString& text) override
    {
        status = text;
        statuses << text;
    }
    void setHostLine(const QString& text) override { hostLine = text; }
    void postNotice(const QString& text) override
    {
        notice = text;
        noticeVisible = true;
        notices << text;
    }
    void clearNotice() override
    {
        notice.clear();
        noticeVisible = false;
    }
    QString noticeText() const override { return notice; }
    void setClockText(const QString& text) override
    {
        clock = text;
        clockTexts << text;
    }
    void setTimerMenuEnabled(bool enabled) override { timerMenuEnabled = enabled; }
    void setStartEnabled(bool enabled) override { startEnabled = enabled; }
    void setViewScoreVisible(bool visible) override { viewScoreVisible = visible; }
    int checkedLengthSeconds() const override { return lengthSeconds; }
    QStringList cubeCaptions() const override { return shownBoard(); }
    void startClock() override
    {
        calls << QStringLiteral("startClock");
        clockRunning = true;
        ++clockStarts;
    }
    void stopClock() override
    {
        calls << QStringLiteral("stopClock");
        clockRunning = false;
    }
    // As the main window's EndRound, without its pause and sound.
    void endRound() override
    {
        calls << QStringLiteral("endRound");
        ++endRounds;
        setClockText(QStringLiteral("0:00"));
        stopClock();
        if (m_flags.multiPlayer && m_flags.isHost)
            startEnabled = false;
        clearWord();
        if (notice != QLatin1String("GAME ENDED BY HOST!"))
            notice.clear();
        disableRoundControls();
        if (!m_flags.multiPlayer || m_flags.isHost)
            timerMenuEnabled = true;
        if (m_flags.multiPlayer && controller)
            controller->roundEndedInSession();
    }
    // As the main window's deal: on the host of a session the board goes to
    // the round start.
    void dealNewBoard() override
    {
        calls << QStringLiteral("deal");
        ++deals;
        m_round.setBoard(nextBoard);
        if (m_flags.multiPlayer && m_flags.isHost && controller)
            controller->startRound();
    }
    void focusMain() override { calls << QStringLiteral("focus"); }
    QWidget* mainWindow() override { return &window; }

private:
    round::RoundModel& m_round;
    round::SessionFlags& m_flags;
};

}  // namespace zandle::mptest
