/*
 * Turns a RoundController's state into what the windows show, with no state of its own. screenOf
 * picks a status builder by role: host, then spectator, then player. Each builder checks
 * overriding conditions (host gone, refused language, reconnecting) before the round phase. The
 * remaining functions build the notes, refusals and loss boxes that the round log, chat and
 * dialogs show, from the status texts and a table of loss rows. Box lines are joined with carriage
 * returns.
 */
#include "multiplayer/SessionScreen.h"

#include "round/Language.h"

namespace zandle::multiplayer {

namespace {

// Every status text is a plain char constant, read as Latin-1.
QString text(const char* s) { return QString::fromLatin1(s); }

// AbortReason::None yields an empty line.
QString abortText(AbortReason reason)
{
    switch (reason) {
    case AbortReason::TimeOut: return text(status::kTimeOut);
    case AbortReason::EndedBeforePlay: return text(status::kEndedBeforePlay);
    case AbortReason::HostLeft: return text(status::kHostLeftAbort);
    case AbortReason::NoAnswer: return text(status::kNoAnswer);
    case AbortReason::None: break;
    }
    return {};
}

using Lost = platform::session::SessionService::LostReason;

// What the status line says once the host is gone, by reason.
QString lostStatus(Lost why) { return lossNotice(why, QString(), false).status; }

// Declared ahead so that hostStatus, which is defined first, can call it.
QString phaseOfHost(const RoundController& r);

// The host's status: the phase, then the latest notice of the round's log.
QString hostStatus(const RoundController& r)
{
    const QString phase = phaseOfHost(r);
    // The latest note goes on its own line only when there is one, for example "Playing current
    // game." then a newline and the note.
    return r.latestNote().isEmpty() ? phase : phase + u'\n' + r.latestNote();
}

QString phaseOfHost(const RoundController& r)
{
    // The host has no left-out or reconnecting lines; a called-off round shows its abort reason.
    switch (r.phase()) {
    case RoundPhase::NoRound:
    case RoundPhase::AskingState:
    case RoundPhase::Spectating:
        return text(status::kHostReady);
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Countdown:
        return text(status::kHostStarting);
    case RoundPhase::Restarting:
        return text(status::kHostStopping);
    case RoundPhase::Playing:
        return text(status::kPlaying);
    case RoundPhase::Ending:
    case RoundPhase::AwaitingScores:
        return text(status::kWaitingForPlayers);
    case RoundPhase::Scored:
        return text(status::kHostRoundOver);
    case RoundPhase::Aborted:
        return abortText(r.abortReason());
    }
    return {};
}

QString playerStatus(const RoundController& r)
{
    // The checks run in order: a lost host beats a refused language, which beats reconnecting,
    // which beats left out, which beats the phase. The status texts have no %1, so the empty host
    // name does not matter.
    if (r.hostGone())
        return lostStatus(r.hostLoss());
    if (!r.refusedLanguage().isEmpty())
        return text(status::kLanguageRefused).arg(languageName(r.refusedLanguage()));
    if (r.reconnecting())
        return text(status::kReconnecting);
    // The left-out line shows only while the copy still spectates; once the phase moves on, the
    // normal phase text returns.
    if (r.leftOut() != LeftOutReason::None && r.phase() == RoundPhase::Spectating)
        return text(r.leftOut() == LeftOutReason::Away ? status::kLeftOutAway : status::kLeftOutNoAnswer);
    switch (r.phase()) {
    case RoundPhase::NoRound:
        // In NoRound the between-rounds state picks the text; a value not listed yields an empty
        // line.
        switch (r.betweenRounds()) {
        case BetweenRounds::Joined: return text(status::kNoGame);
        case BetweenRounds::GameJustEnded: return text(status::kGameJustEnded);
        case BetweenRounds::WaitingForNext: return text(status::kWaitingForNext);
        }
        return {};
    case RoundPhase::AskingState:
        return text(status::kRequestingState);
    case RoundPhase::Spectating:
        return text(status::kGameInProgress);
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Countdown:
        return text(status::kGameStarted);
    case RoundPhase::Restarting:
        return text(status::kGameRestarted);
    case RoundPhase::Playing:
        return text(status::kPlaying);
    case RoundPhase::Ending:
    case RoundPhase::AwaitingScores:
        // The same phases read differently when the host ended the round.
        return text(r.endedByHost() ? status::kGameEnded : status::kWaitingForPlayers);
    case RoundPhase::Scored:
        return text(status::kWaitingForNext);
    case RoundPhase::Aborted:
        return abortText(r.abortReason());
    }
    return {};
}

QString spectatorStatus(const RoundController& r)
{
    if (r.hostGone())
        return lostStatus(r.hostLoss());
    if (!r.refusedLanguage().isEmpty())
        return text(status::kLanguageRefusedWatching).arg(languageName(r.refusedLanguage()));
    if (r.reconnecting())
        return text(status::kReconnectingWatching);
    // A spectator is never left out; start steps, restarting and a scored card fall to the
    // default.
    switch (r.phase()) {
    case RoundPhase::AskingState:
        return text(status::kRequestingState);
    case RoundPhase::NoRound:
        return text(status::kWatchingWaiting);
    case RoundPhase::Spectating:
        return text(status::kWatchingNextRound);
    case RoundPhase::Playing:
        return text(status::kWatching);
    case RoundPhase::Ending:
    case RoundPhase::AwaitingScores:
        return text(r.endedByHost() ? status::kGameEnded : status::kWatchingEnded);
    case RoundPhase::Aborted:
        return abortText(r.abortReason());
    default:
        return text(status::kWatchingOver);
    }
}

}  // namespace

// An unknown code is quoted as it stands, for example "xx" becomes "\"xx\"". A language whose
// native and English names match is named once.
QString languageName(const QString& code)
{
    const round::Language* language = round::languageByCode(code);
    if (!language)
        return QStringLiteral("\"%1\"").arg(code);
    if (language->nativeName == language->englishName)
        return language->nativeName;
    return QStringLiteral("%1 (%2)").arg(language->nativeName, language->englishName);
}

QString refusedPlayerNote(const QString& name, const round::GameRules& rules, bool olderCopy, bool spectator)
{
    const QString what = spectator ? QStringLiteral("watch") : QStringLiteral("play");
    QString why;
    // Not an older copy means the dictionary is missing. An older copy with a language set cannot
    // play that language; with no language, the board is what it cannot play.
    if (!olderCopy)
        why = name + QStringLiteral(" cannot %1 in %2: their copy of Zandle has no dictionary for it.")
                         .arg(what, languageName(rules.language));
    else if (!rules.language.isEmpty())
        why = name + QStringLiteral(" has an older copy of Zandle that cannot %1 in %2.")
                         .arg(what, languageName(rules.language));
    else
        why = name + QStringLiteral(" has an older copy of Zandle that cannot %1 on this game's board.").arg(what);
    // Two spaces separate the note's sentences, as the status texts do.
    return why
        + (spectator ? QStringLiteral("  They were told why and see no game; they may read the chat.")
                     : QStringLiteral("  They were told why and will not play in its games; they may stay and chat."));
}

QString leftOutNote(const QString& name, LeftOutReason reason)
{
    if (reason == LeftOutReason::Away)
        return QStringLiteral("The connection to %1 was lost as the game started: %1 is left out of this game.")
            .arg(name);
    return QStringLiteral("%1 did not answer the start in time and is left out of this game.").arg(name);
}

QString leftOutOwnNote(LeftOutReason reason)
{
    return text(reason == LeftOutReason::Away ? status::kLeftOutAway : status::kLeftOutNoAnswer);
}

QString unansweringNote(const QString& name)
{
    // The count of unanswered starts comes from the protocol's threshold.
    return QStringLiteral("%1 has not answered %2 starts in a row.  You may remove them from the session: "
                          "right-click their name in the chat window's list of players.")
        .arg(name)
        .arg(protocol::kUnansweredStartsToMark);
}

QString removedNote(const QString& name) { return QStringLiteral("The host removed %1 from the session.").arg(name); }

QString olderCopyRefusal(const round::GameRules& rules)
{
    if (!rules.language.isEmpty())
        return QStringLiteral("Sorry, you cannot play in this game: it is played in %1, and your copy of Zandle "
                              "plays in English only. Please install the latest version of Zandle to join games "
                              "like this one.")
            .arg(languageName(rules.language));
    // No language set means the difference is the board: its geometry name and minimum word length
    // are given.
    return QStringLiteral("Sorry, you cannot play in this game: it is played on %1 boards with words of %2 letters "
                          "or more, and your copy of Zandle knows only the 4\u00d74 board. Please install the latest "
                          "version of Zandle to join games like this one.")
        .arg(rules.geometry.name())
        .arg(rules.minWordLength);
}

QString languageRefusedText(const QString& code, bool spectator)
{
    // The header promises lines joined by single carriage returns; two of them leave a blank line
    // between the parts.
    const QChar cr(13);
    const round::Language* language = round::languageByCode(code);
    const QString what = spectator ? QStringLiteral("watch") : QStringLiteral("play in");
    const QString why = language
        ? QStringLiteral("Your copy of Zandle has no %1 dictionary (the file \"%2\" is not in its data folder), "
                         "so you cannot %3 this game's rounds.")
              .arg(language->englishName, language->dictionaryFile, what)
        : QStringLiteral("Your copy of Zandle does not know this language, so you cannot %1 this game's rounds.")
              .arg(what);
    // A spectator writes nothing in the chat: it reads it.
    const QString may = spectator
        ? QStringLiteral("You may stay in the session to read the chat, or leave it from the Multi-Player menu.")
        : QStringLiteral("You may stay in the session to chat, or leave it from the Multi-Player menu.");
    return QStringLiteral("This game is played in %1.").arg(languageName(code)) + cr + cr + why + cr + cr + may;
}

namespace {

// One row per reason a session is lost: what the box, the status line and
// the chat say. %1 is the host's name; the last line differs for a spectator.
struct LossRow {
    // The reason the row answers; lookups match on it.
    Lost why;
    const char* title;
    const char* first;      // the box's first line
    const char* second;     // its second line (none when empty)
    const char* status;
    const char* chatLine;
};

// SeatReleased and Removed have an empty second line. Removed's texts have no %1, so filling in
// the host name leaves them as they are.
constexpr LossRow kLossRows[] = {
    {Lost::HostLeft, status::kHostLeftTitle, "%1, the Session Host, has left the session.",
     "This session can no longer continue without a host.", status::kHostLeft,
     "%1, the Session Host, has left the session"},
    {Lost::HostUnreachable, status::kHostUnreachableTitle,
     "The connection to %1, the Session Host, was lost and could not be restored in time.",
     "This session can no longer continue without a host.", status::kHostUnreachable,
     "The connection to %1, the Session Host, was lost and could not be restored"},
    {Lost::SeatReleased, status::kSeatReleasedTitle,
     "The connection to the session was lost for too long, and %1, the Session Host, has given your place up.", "",
     status::kSeatReleased, "The connection was lost for too long: %1, the Session Host, has given your place up"},
    {Lost::Removed, status::kRemovedTitle, "The host removed you from the session.", "", status::kRemoved,
     "The host removed you from the session"},
};

}  // namespace

LossNotice lossNotice(Lost why, const QString& hostName, bool spectator)
{
    // A reason not in the table falls back to the first row, HostLeft.
    const LossRow* row = &kLossRows[0];
    for (const LossRow& r : kLossRows)
        if (r.why == why)
            row = &r;
    const QChar cr(13);
    LossNotice n;
    n.title = text(row->title);
    // replace fills every %1 with the host name as literal text.
    n.text = text(row->first).replace(QStringLiteral("%1"), hostName);
    // A second line that starts with its terminator is empty and adds nothing.
    if (*row->second)
        n.text += cr + text(row->second);
    // The closing line always comes last and differs for a spectator.
    n.text += cr
        + (spectator ? QStringLiteral("Please leave the session; you may watch another game from the Multi-Player menu.")
                     : QStringLiteral("Please leave the session."));
    n.status = text(row->status);
    n.chatLine = text(row->chatLine).replace(QStringLiteral("%1"), hostName);
    return n;
}

// Shorthand for a player's box, never a spectator's.
QString hostLeftText(const QString& hostName) { return lossNotice(Lost::HostLeft, hostName, false).text; }

QString hostLostText(const QString& hostName, Lost why) { return lossNotice(why, hostName, false).text; }

SessionScreen screenOf(const RoundController& r)
{
    SessionScreen s;
    const RoundPhase phase = r.phase();
    const bool host = r.isHost();
    // The host check comes first, so a host never gets spectator or player status.
    s.status = host ? hostStatus(r) : r.isSpectator() ? spectatorStatus(r) : playerStatus(r);
    // A player gets no host line while the host's name is unknown.
    if (host)
        s.hostLine = text(status::kHostCaption);
    else if (!r.hostName().isEmpty())
        s.hostLine = text(status::kSessionHostPrefix) + r.hostName();

    // The four setup phases before play counts as starting.
    const bool starting = phase == RoundPhase::StartStep || phase == RoundPhase::LengthStep
                          || phase == RoundPhase::BoardStep || phase == RoundPhase::Countdown;
    const bool betweenRounds = !r.roundUnderWay();
    if (host) {
        // Start starts a round, or restarts the one under way until its end begins.
        s.startEnabled = betweenRounds || starting || phase == RoundPhase::Playing;
        // End can cancel setup, a restart in progress, or play.
        s.endEnabled = starting || phase == RoundPhase::Restarting || phase == RoundPhase::Playing;
        s.timerMenuEnabled = betweenRounds;
    } else {
        // A non-host player can only end its own play, and only while the host is present; Start
        // and the timer menu stay off.
        s.endEnabled = phase == RoundPhase::Playing && !r.hostGone() && !r.isSpectator();
    }
    // A spectator sees the board, and plays nothing on it.
    s.boardLive = phase == RoundPhase::Playing && !r.isSpectator();
    // The card is offered only between rounds and only once it is scored.
    s.viewScoreVisible = betweenRounds && r.card().isScored();
    s.waitingWindow = starting || phase == RoundPhase::Restarting;
    s.restarting = phase == RoundPhase::Restarting;
    s.gameOverNotice = phase == RoundPhase::Ending || phase == RoundPhase::AwaitingScores;
    // Only a called-off round blanks the clock; a scored round keeps it.
    s.clockBlank = phase == RoundPhase::Aborted;
    return s;
}

}  // namespace zandle::multiplayer
