/*
 * Turns the main window's object names into typed accessors for tests. The template control does
 * one checked lookup; the macro stamps out a pointer and a reference overload for each control, so
 * a test can pass either w() or *w(). Multi-Player items are found by a numbered name built at
 * call time, and the round's countdown comes through the window's own accessor instead of by name.
 */
#pragma once

// The main window keeps its controls to itself; tests reach them the way
// the accessibility tree does, by object name. A missing control fails the
// test at once instead of crashing it later.

#include "app/BoardSurface.h"
#include "app/MainWindow.h"
#include "platform/countdown/Countdown.h"
#include "round/RoundClock.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QtGlobal>

namespace zandle::app::handles {

// findChild searches every descendant, not just direct children, so controls inside panels and
// menus are reached; if two objects share a type and name, whichever Qt finds first is returned.
template <typename T>
T* control(const QObject* window, const QString& name)
{
    // A null window takes the same road as a missing control: qFatal, not a null dereference.
    T* found = window ? window->findChild<T*>(name) : nullptr;
    if (!found)
        qFatal("main window control %s not found", qPrintable(name));
    return found;
}

// The objectName literal becomes a QString on each call, so looking up the same control again
// searches again; nothing is cached.
#define ZANDLE_HANDLE(Type, function, objectName)                                                  \
    inline Type* function(const QObject* window) { return control<Type>(window, objectName); }     \
    inline Type* function(const QObject& window) { return control<Type>(&window, objectName); }

// Each right-hand name must match the object name the main window sets; a mismatch only shows at
// run time, in the test that uses it.
ZANDLE_HANDLE(BoardSurface, board, "Picture1")
ZANDLE_HANDLE(QPushButton, wordButton, "WordEnter")
ZANDLE_HANDLE(QPushButton, cancelEntryButton, "Cancelbtn")
ZANDLE_HANDLE(QPushButton, backButton, "Back")
ZANDLE_HANDLE(QPushButton, pauseButton, "PauseBtn")
ZANDLE_HANDLE(QPushButton, endRoundButton, "Command1")
ZANDLE_HANDLE(QPushButton, startButton, "ReZanBtn")
ZANDLE_HANDLE(QPushButton, viewScoreButton, "btnViewScore")
ZANDLE_HANDLE(QPushButton, allWordsButton, "allWordsBtn")
ZANDLE_HANDLE(QLabel, noticePanel, "noticePanel")
ZANDLE_HANDLE(QLabel, clockLabel, "clockLabel")
ZANDLE_HANDLE(QLabel, wordCountLabel, "wordCountLabel")
ZANDLE_HANDLE(QLabel, scoreLabel, "scoreLabel")
ZANDLE_HANDLE(QListWidget, wordList, "List1")
ZANDLE_HANDLE(QListWidget, sortedWordList, "List2")
ZANDLE_HANDLE(QCheckBox, sortedCheck, "SSCheck1")
ZANDLE_HANDLE(QGroupBox, gameStatusPanel, "JoinStat")
ZANDLE_HANDLE(QLabel, gameStatusLabel, "gStat")
ZANDLE_HANDLE(QLabel, hostLabel, "sHost")
ZANDLE_HANDLE(QMenu, gameMenu, "menu1")
ZANDLE_HANDLE(QMenu, timerMenu, "clockmen")
ZANDLE_HANDLE(QAction, shortRoundAction, "quicktime")
ZANDLE_HANDLE(QAction, normalRoundAction, "normtime")
ZANDLE_HANDLE(QAction, longRoundAction, "exttime")
ZANDLE_HANDLE(QMenu, soundMenu, "gms")
ZANDLE_HANDLE(QAction, enableSoundAction, "oops")
ZANDLE_HANDLE(QAction, typeWithKeyboardAction, "typeWithKeyboard")
ZANDLE_HANDLE(QAction, highScoresAction, "hiscores")
ZANDLE_HANDLE(QAction, allWordsAction, "allWordsItem")
ZANDLE_HANDLE(QAction, exitAction, "quit")
ZANDLE_HANDLE(QMenu, multiPlayerMenu, "mp")
ZANDLE_HANDLE(QMenu, helpMenu, "gen")
ZANDLE_HANDLE(QAction, helpContentsAction, "Ins")
ZANDLE_HANDLE(QAction, forumAction, "oForum")
ZANDLE_HANDLE(QAction, aboutAction, "about")

#undef ZANDLE_HANDLE

// The countdown under the round's clock.
inline platform::Countdown* roundClock(const app::MainWindow* window) { return &window->roundClock().countdown(); }
inline platform::Countdown* roundClock(const app::MainWindow& window) { return roundClock(&window); }

// Item 0..3 of the Multi-Player menu (Port Setting, Host, Join, Leave).
inline QAction* multiPlayerAction(const QObject* window, int item)
{
    // Item 1 (Host) is looked up as "mpg1", item 2 (Join) as "mpg2".
    return control<QAction>(window, QStringLiteral("mpg%1").arg(item));
}
inline QAction* multiPlayerAction(const QObject& window, int item) { return multiPlayerAction(&window, item); }

}  // namespace zandle::app::handles
namespace handles = zandle::app::handles;
