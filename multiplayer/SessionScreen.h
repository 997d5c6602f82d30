#pragma once

// What the windows show of a copy's round, worked out from the round
// controller alone: the main window's status line and the state of its
// round controls, and which of the session's notices are up. The windows
// render it after every change; no window keeps a state of its own.

#include "multiplayer/RoundController.h"

#include <QString>

namespace zandle::multiplayer {

struct SessionScreen {
    QString status;              // the main window's game status line
    QString hostLine;            // the line that names the session's host
    bool startEnabled = false;   // "Start/ Restart"
    bool endEnabled = false;     // "End This Round"
    bool timerMenuEnabled = false;
    bool viewScoreVisible = false;  // "View Score Card": a card to look at, no round under way
    bool boardLive = false;          // the cubes take presses
    bool waitingWindow = false;      // "Synchronizing.  Please Wait..." (or the restart's "Stopping ...")
    bool restarting = false;         // the waiting window says the game is being stopped
    bool gameOverNotice = false;     // "Game Over!": waiting for the others or for the scores
    bool clockBlank = false;         // the clock shows 0:00 (the round was called off)

    bool operator==(const SessionScreen&) const = default;
};

SessionScreen screenOf(const RoundController& round);

// The box shown when the host has gone: `hostName` + the three lines, joined
// by single carriage returns.
QString hostLeftText(const QString& hostName);
// The same box when the host could not be reached again, or gave this copy's
// seat up after its connection was lost for too long.
QString hostLostText(const QString& hostName, platform::session::SessionService::LostReason why);

// The host's box when a copy that cannot play the session's rules has
// joined: an older version (`olderCopy`), or one without the dictionary of
// the rules' language.
QString refusedPlayerText(const QString& name, const round::GameRules& rules, bool olderCopy);
// What an older copy is told in a private line when it cannot play `rules`.
QString olderCopyRefusal(const round::GameRules& rules);
// The box of a player or spectator whose copy cannot play the host's
// language `code` (it has no dictionary for it, or does not know it).
QString languageRefusedText(const QString& code);
// A language as a box names it: "Deutsch (German)"; a code this copy does not know as it is.
QString languageName(const QString& code);

// The texts the status line shows.
namespace status {
inline constexpr const char* kRequestingState = "Requesting current game-state.  Please wait...";
inline constexpr const char* kGameInProgress = "There is a game already in progress.  Please wait for it to finish.";
inline constexpr const char* kNoGame = "There is no game currently in progress.  You will be in the next game.";
inline constexpr const char* kGameJustEnded = "A game has just ended.  You will be in the next game!";
inline constexpr const char* kWaitingForNext = "Waiting for next game to start.";
inline constexpr const char* kGameStarted = "GAME STARTED BY HOST!";
inline constexpr const char* kGameRestarted = "GAME RESTARTED BY HOST!";
inline constexpr const char* kGameEnded = "GAME ENDED BY HOST!";
inline constexpr const char* kPlaying = "Playing current game.";
inline constexpr const char* kWaitingForPlayers = "Waiting for all players to finish......";
inline constexpr const char* kTimeOut = "The game was aborted due to a time-out.";
inline constexpr const char* kEndedBeforePlay = "The game was ended before it began.";
inline constexpr const char* kHostLeftAbort = "The game was aborted because the host has left.";
inline constexpr const char* kHostLeft = "The host has left.  Please leave the session.";
inline constexpr const char* kHostLeftTitle = "The host has left the game!";
inline constexpr const char* kPlayerRefusedTitle = "A player cannot play these rules";
inline constexpr const char* kLanguageRefusedTitle = "You cannot play in this game's language";
inline constexpr const char* kLanguageRefused = "This game is played in %1, which your copy of Zandle cannot play.  You may chat, or leave the session.";
inline constexpr const char* kReconnecting = "The connection to the host is lost.  Trying to get back into the game...";
// The host's own.
// A spectator's.
inline constexpr const char* kWatchingWaiting = "You are watching this session.  Waiting for a game to start...";
inline constexpr const char* kWatchingNextRound = "You are watching.  The next game shows here once play begins...";
inline constexpr const char* kWatching = "Watching the current game.";
inline constexpr const char* kWatchingEnded = "The game is over.  Waiting for the score card...";
inline constexpr const char* kWatchingOver = "You are watching.  Waiting for the next game...";
inline constexpr const char* kHostReady = "Press Start/ Restart to start a game.";
inline constexpr const char* kHostStarting = "Starting a game.  Please wait...";
inline constexpr const char* kHostStopping = "Stopping the game in progress...";
inline constexpr const char* kHostRoundOver = "The game is over.  Press Start/ Restart for a new one.";
inline constexpr const char* kHostCaption = "You are the host of this session.";
inline constexpr const char* kSessionHostPrefix = "Session Host is ";
}  // namespace status

}  // namespace zandle::multiplayer
