#include "multiplayer/SessionScreen.h"

#include "round/Language.h"

namespace zandle::multiplayer {

namespace {

QString text(const char* s) { return QString::fromLatin1(s); }

QString abortText(AbortReason reason)
{
    switch (reason) {
    case AbortReason::TimeOut: return text(status::kTimeOut);
    case AbortReason::EndedBeforePlay: return text(status::kEndedBeforePlay);
    case AbortReason::HostLeft: return text(status::kHostLeftAbort);
    case AbortReason::None: break;
    }
    return {};
}

QString hostStatus(const RoundController& r)
{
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
    if (r.hostGone())
        return text(status::kHostLeft);
    if (!r.refusedLanguage().isEmpty())
        return text(status::kLanguageRefused).arg(languageName(r.refusedLanguage()));
    if (r.reconnecting())
        return text(status::kReconnecting);
    switch (r.phase()) {
    case RoundPhase::NoRound:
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
        return text(status::kHostLeft);
    if (!r.refusedLanguage().isEmpty())
        return text(status::kLanguageRefused).arg(languageName(r.refusedLanguage()));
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

QString languageName(const QString& code)
{
    const round::Language* language = round::languageByCode(code);
    if (!language)
        return QStringLiteral("\"%1\"").arg(code);
    if (language->nativeName == language->englishName)
        return language->nativeName;
    return QStringLiteral("%1 (%2)").arg(language->nativeName, language->englishName);
}

QString refusedPlayerText(const QString& name, const round::GameRules& rules, bool olderCopy)
{
    const QChar cr(13);
    QString first;
    if (!olderCopy)
        first = name + QStringLiteral(" cannot play in %1: their copy of Zandle has no dictionary for it.")
                           .arg(languageName(rules.language));
    else if (!rules.language.isEmpty())
        first = name + QStringLiteral(" has joined with an older copy of Zandle that cannot play in %1.")
                           .arg(languageName(rules.language));
    else
        first = name + QStringLiteral(" has joined with an older copy of Zandle that cannot play this game's board.");
    return first + cr + QStringLiteral("They have been told why and will not play in its rounds; they may stay and chat.");
}

QString olderCopyRefusal(const round::GameRules& rules)
{
    if (!rules.language.isEmpty())
        return QStringLiteral("Sorry, you cannot play in this game: it is played in %1, and your copy of Zandle "
                              "plays in English only. Please install the latest version of Zandle to join games "
                              "like this one.")
            .arg(languageName(rules.language));
    return QStringLiteral("Sorry, you cannot play in this game: it is played on %1 boards with words of %2 letters "
                          "or more, and your copy of Zandle knows only the 4\u00d74 board. Please install the latest "
                          "version of Zandle to join games like this one.")
        .arg(rules.geometry.name())
        .arg(rules.minWordLength);
}

QString languageRefusedText(const QString& code)
{
    const QChar cr(13);
    const round::Language* language = round::languageByCode(code);
    const QString why = language
        ? QStringLiteral("Your copy of Zandle has no %1 dictionary (the file \"%2\" is not in its data folder), "
                         "so you cannot play in this game's rounds.")
              .arg(language->englishName, language->dictionaryFile)
        : QStringLiteral("Your copy of Zandle does not know this language, so you cannot play in this game's rounds.");
    return QStringLiteral("This game is played in %1.").arg(languageName(code)) + cr + cr + why + cr + cr
        + QStringLiteral("You may stay in the session to chat, or leave it from the Multi-Player menu.");
}

QString hostLeftText(const QString& hostName)
{
    const QChar cr(13);
    return hostName + QStringLiteral(", the Session Host, has left the session.") + cr
        + QStringLiteral("This session can no longer continue without a host.") + cr
        + QStringLiteral("Please leave the session.");
}

QString hostLostText(const QString& hostName, platform::session::SessionService::LostReason why)
{
    using Reason = platform::session::SessionService::LostReason;
    const QChar cr(13);
    switch (why) {
    case Reason::HostUnreachable:
        return QStringLiteral("The connection to ") + hostName
            + QStringLiteral(", the Session Host, was lost and could not be restored in time.") + cr
            + QStringLiteral("This session can no longer continue without a host.") + cr
            + QStringLiteral("Please leave the session.");
    case Reason::SeatReleased:
        return QStringLiteral("The connection to the session was lost for too long, and ") + hostName
            + QStringLiteral(", the Session Host, has given your place up.") + cr
            + QStringLiteral("Please leave the session.");
    case Reason::None:
    case Reason::HostLeft:
        break;
    }
    return hostLeftText(hostName);
}

SessionScreen screenOf(const RoundController& r)
{
    SessionScreen s;
    const RoundPhase phase = r.phase();
    const bool host = r.isHost();
    s.status = host ? hostStatus(r) : r.isSpectator() ? spectatorStatus(r) : playerStatus(r);
    if (host)
        s.hostLine = text(status::kHostCaption);
    else if (!r.hostName().isEmpty())
        s.hostLine = text(status::kSessionHostPrefix) + r.hostName();

    const bool starting = phase == RoundPhase::StartStep || phase == RoundPhase::LengthStep
                          || phase == RoundPhase::BoardStep || phase == RoundPhase::Countdown;
    const bool betweenRounds = !r.roundUnderWay();
    if (host) {
        // Start starts a round, or restarts the one under way until its end begins.
        s.startEnabled = betweenRounds || starting || phase == RoundPhase::Playing;
        s.endEnabled = starting || phase == RoundPhase::Restarting || phase == RoundPhase::Playing;
        s.timerMenuEnabled = betweenRounds;
    } else {
        s.endEnabled = phase == RoundPhase::Playing && !r.hostGone() && !r.isSpectator();
    }
    // A spectator sees the board, and plays nothing on it.
    s.boardLive = phase == RoundPhase::Playing && !r.isSpectator();
    s.viewScoreVisible = betweenRounds && r.card().isScored();
    s.waitingWindow = starting || phase == RoundPhase::Restarting;
    s.restarting = phase == RoundPhase::Restarting;
    s.gameOverNotice = phase == RoundPhase::Ending || phase == RoundPhase::AwaitingScores;
    s.clockBlank = phase == RoundPhase::Aborted;
    return s;
}

}  // namespace zandle::multiplayer
