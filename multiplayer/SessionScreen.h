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

// What a copy is told when it has lost its session, one set per reason: the
// box's title and text (lines joined by single carriage returns), the status
// line, and the line the chat adds. A spectator is told what it may do.
struct LossNotice {
    QString title;
    QString text;
    QString status;
    QString chatLine;
};
LossNotice lossNotice(platform::session::SessionService::LostReason why, const QString& hostName, bool spectator);
// The box shown when the host has gone: `hostName` + the three lines, joined
// by single carriage returns (lossNotice(HostLeft, ...).text).
QString hostLeftText(const QString& hostName);
// The box's text for any reason (lossNotice(why, ...).text, a player's).
QString hostLostText(const QString& hostName, platform::session::SessionService::LostReason why);

// The round's log when a copy that cannot play the session's rules has
// joined: an older version (`olderCopy`), or one without the dictionary of
// the rules' language; a player, or a spectator who came to watch. One line.
QString refusedPlayerNote(const QString& name, const round::GameRules& rules, bool olderCopy, bool spectator);
// What an older copy is told in a private line when it cannot play `rules`.
QString olderCopyRefusal(const round::GameRules& rules);
// The box of a player or spectator whose copy cannot play the host's
// language `code` (it has no dictionary for it, or does not know it), with
// what it may do (a spectator cannot chat).
QString languageRefusedText(const QString& code, bool spectator = false);
// The round's log when player `name` is left out of the round being started.
QString leftOutNote(const QString& name, LeftOutReason reason);
// This copy's own chat line when it was left out.
QString leftOutOwnNote(LeftOutReason reason);
// The host's log when `name` has not answered kUnansweredStartsToMark starts in a row.
QString unansweringNote(const QString& name);
// The chat line of every copy when the host removed `name` from the session.
QString removedNote(const QString& name);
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
inline constexpr const char* kNoAnswer = "The game was called off: no other player answered the start.";
inline constexpr const char* kLeftOutNoAnswer = "You were left out of this game: your copy did not answer the host in time.  You will be in the next game.";
inline constexpr const char* kLeftOutAway = "You were left out of this game: the connection to the host was lost as it started.  You will be in the next game.";
inline constexpr const char* kEndedBeforePlay = "The game was ended before it began.";
inline constexpr const char* kHostLeftAbort = "The game was aborted because the host has left.";
inline constexpr const char* kHostLeft = "The host has left.  Please leave the session.";
inline constexpr const char* kHostLeftTitle = "The host has left the game!";
inline constexpr const char* kHostUnreachable = "The host cannot be reached any more.  Please leave the session.";
inline constexpr const char* kHostUnreachableTitle = "The host cannot be reached";
inline constexpr const char* kSeatReleased = "The host has given your place up.  Please leave the session.";
inline constexpr const char* kSeatReleasedTitle = "Your place in the game was given up";
inline constexpr const char* kRemoved = "The host removed you from the session.  Please leave it.";
inline constexpr const char* kRemovedTitle = "Removed from the session";
// What the host tells a copy of the last version it removes (in a private line).
inline constexpr const char* kRemovedLine = "The host removed you from the session.";
inline constexpr const char* kLanguageRefusedTitle = "You cannot play in this game's language";
inline constexpr const char* kLanguageRefused = "This game is played in %1, which your copy of Zandle cannot play.  You may chat, or leave the session.";
inline constexpr const char* kLanguageRefusedWatching = "This game is played in %1, which your copy of Zandle cannot show.  You may read the chat, or leave the session.";
inline constexpr const char* kReconnecting = "The connection to the host is lost.  Trying to get back into the game...";
inline constexpr const char* kReconnectingWatching = "The connection to the host is lost.  Trying to get back to watching...";
// The host's own.
// A spectator's.
inline constexpr const char* kWatchingHelp = "You are watching this session: you see each game's board and every player's words as they are played, and you read the chat.  Spectators do not play or write in the chat.";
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
