/*
 * Keeps two logs, the chat and the private conversation, each storing its text together with every
 * line's kind. append reports whether the text only grew or had to be rebuilt after a trim.
 * Conversation routes own lines, received lines and notices into these logs and emits the matching
 * added or rewritten signal, so the windows either append one line or redraw the whole log.
 * Notices are time-stamped. Arrivals and departures of spectators and players are throttled by
 * single-shot timers and counters, and each counter is told and reset when its interval ends.
 */
#include "multiplayer/Conversation.h"

#include <utility>

namespace zandle::multiplayer {

using platform::GameSound;

bool ConversationLog::append(const QString& line, Kind kind)
{
    m_lines.push_back(Line{line, kind});
    // Only players' lines are counted; the number of notices is derived as the total minus this
    // count.
    if (kind == Kind::Said)
        ++m_said;
    m_text += QStringLiteral("\r\n");
    m_text += line;
    // The bounds are checked after the line is added. True means the text only grew, so a display
    // can append just this one line.
    if (m_said <= kHistoryLines && count(Kind::Notice) <= kNoticeLines && m_text.size() <= kHistoryChars)
        return true;
    trimHistory();
    return false;
}

void ConversationLog::clear()
{
    m_text.clear();
    m_lines.clear();
    m_said = 0;
}

QStringList ConversationLog::lines() const
{
    QStringList out;
    out.reserve(qsizetype(m_lines.size()));
    for (const Line& l : m_lines)
        out.append(l.text);
    return out;
}

void ConversationLog::trimHistory()
{
    // Of each kind beyond its bound, the oldest go (down to a tenth under it);
    // then, beyond the characters' bound, the oldest of either kind.
    qsizetype dropSaid = m_said > kHistoryLines ? m_said - (kHistoryLines - kHistoryLines / 10) : 0;
    // Example: with 501 notices, 501 - (500 - 50) = 51 are dropped, leaving 450.
    const qsizetype notices = count(Kind::Notice);
    qsizetype dropNotices = notices > kNoticeLines ? notices - (kNoticeLines - kNoticeLines / 10) : 0;
    std::deque<Line> kept;
    qsizetype chars = 0;
    for (Line& l : m_lines) {
        // m_lines runs oldest first, so each kind's counter consumes that kind's oldest lines and
        // skips past lines of the other kind.
        qsizetype& drop = l.kind == Kind::Said ? dropSaid : dropNotices;
        if (drop > 0) {
            --drop;
            continue;
        }
        // Two characters for the CR LF plus the text, so chars equals the length of the text that
        // is rebuilt below.
        chars += 2 + l.text.size();
        kept.push_back(std::move(l));
    }
    if (chars > kHistoryChars) {
        const qsizetype keepChars = kHistoryChars - kHistoryChars / 10;
        // At least one line stays, even when it alone is over the limit; otherwise lines are
        // removed until the total is at most 1,800,000 characters.
        while (chars > keepChars && kept.size() > 1) {
            chars -= 2 + kept.front().text.size();
            kept.pop_front();
        }
    }
    m_lines.swap(kept);
    // Recounted from the lines actually kept, because the character pass may have removed players'
    // lines as well.
    m_said = 0;
    m_text.clear();
    m_text.reserve(chars);
    for (const Line& l : m_lines) {
        m_said += l.kind == Kind::Said ? 1 : 0;
        m_text += QStringLiteral("\r\n");
        m_text += l.text;
    }
}

Conversation::Conversation(SessionLink& link, QString ownName, QObject* parent)
    : QObject(parent), m_link(link), m_ownName(std::move(ownName))
{
    m_spectatorInterval.setSingleShot(true);
    m_spectatorInterval.setInterval(kSpectatorNoticeMs);
    connect(&m_spectatorInterval, &QTimer::timeout, this, &Conversation::tellSpectators);
    m_playerInterval.setSingleShot(true);
    m_playerInterval.setInterval(kPlayerNoticeMs);
    connect(&m_playerInterval, &QTimer::timeout, this, &Conversation::tellPlayers);
}

void Conversation::addChatLine(const QString& line, ConversationLog::Kind kind)
{
    // A false result means the log was rebuilt, so listeners get chatRewritten instead of the
    // single line.
    if (m_chat.append(line, kind))
        emit chatLineAdded(line);
    else
        emit chatRewritten();
}

void Conversation::addPrivateLine(const QString& line)
{
    if (m_private.append(line))
        emit privateLineAdded(line);
    else
        emit privateRewritten();
}

void Conversation::sendChatLine(const QString& text)
{
    // chatCleared is emitted before the own line is added, so a display empties itself before that
    // line arrives.
    if (m_chat.length() > kChatLimit) {
        m_chat.clear();
        emit chatCleared();
    }
    addChatLine(m_ownName + QStringLiteral("> ") + text);
    // Only the bare text is sent; receivers prefix it with the sender's name through nameOf, as
    // chatLineFrom does.
    m_link.broadcast(protocol::ChatLine{text});
}

void Conversation::chatLineFrom(PlayerId from, const QString& text)
{
    addChatLine(m_link.nameOf(from) + QStringLiteral("> ") + text);
    emit soundRequested(GameSound::ChatLineArrived);
}

void Conversation::noticeLine(const QString& name, const QString& ending)
{
    // An empty name becomes "Someone".
    stampedLine((name.isEmpty() ? QStringLiteral("Someone") : name) + ending);
}

void Conversation::stampedLine(const QString& text)
{
    const QTime now = m_clock ? m_clock() : QTime::currentTime();
    // With no clock set, the system time is used; "AP" takes the locale's AM/PM designator.
    // Example: "*** 09:05 PM - Someone is back in the game ***".
    const QString stamp = m_locale.toString(now, QStringLiteral("hh:mm AP"));
    addChatLine(QStringLiteral("*** ") + stamp + QStringLiteral(" - ") + text, ConversationLog::Kind::Notice);
}

void Conversation::playerAway(const QString& name)
{
    emit soundRequested(GameSound::PlayerLeft);
    // The same fallback as in noticeLine, repeated because the name also appears in the middle of
    // the sentence.
    const QString who = name.isEmpty() ? QStringLiteral("Someone") : name;
    noticeLine(name, QStringLiteral(" has lost the connection; waiting for ") + who + QStringLiteral(" to come back ***"));
}

void Conversation::playerBack(const QString& name)
{
    emit soundRequested(GameSound::PlayerJoined);
    noticeLine(name, QStringLiteral(" is back in the game ***"));
}

void Conversation::awaitedPlayerLeft(const QString& name)
{
    noticeLine(name, QStringLiteral(" did not come back in time and has left the session ***"));
}

void Conversation::spectatorJoined(const QString& name) { spectatorNotice(name, true); }

void Conversation::spectatorLeft(const QString& name) { spectatorNotice(name, false); }

void Conversation::spectatorNotice(const QString& name, bool came)
{
    (came ? m_spectatorsCame : m_spectatorsLeft) += 1;
    // Only the last name is kept; it is used only when the interval's count turns out to be one.
    m_spectatorName = name;
    // With no interval running, this notice is told at once and a new interval starts; otherwise
    // it waits for the timeout.
    if (!m_spectatorInterval.isActive())
        tellSpectators();
}

void Conversation::tellSpectators()
{
    const int came = std::exchange(m_spectatorsCame, 0);
    const int left = std::exchange(m_spectatorsLeft, 0);
    // The timer is not restarted here, so the next spectator notice is told at once.
    if (came + left == 0)
        return;   // a quiet interval: the next one is told at once
    // A single event is named; several are counted, for example "Spectators: 2 came to watch, 1
    // left ***".
    if (came + left == 1) {
        noticeLine(m_spectatorName, came ? QStringLiteral(" is watching the game ***")
                                         : QStringLiteral(" has stopped watching ***"));
    } else {
        QStringList parts;
        if (came > 0)
            parts << m_locale.toString(came) + QStringLiteral(" came to watch");
        if (left > 0)
            parts << m_locale.toString(left) + QStringLiteral(" left");
        stampedLine(QStringLiteral("Spectators: ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" ***"));
    }
    // Restarting after every told line keeps spectator lines to at most one per interval.
    m_spectatorInterval.start();
}

void Conversation::connectionInterrupted()
{
    emit soundRequested(GameSound::PlayerLeft);
    stampedLine(QStringLiteral("The connection to the host is lost; trying to get back into the game... ***"));
}

void Conversation::connectionResumed()
{
    emit soundRequested(GameSound::PlayerJoined);
    stampedLine(QStringLiteral("Back in the game ***"));
}

void Conversation::notice(const QString& text) { stampedLine(text + QStringLiteral(" ***")); }

void Conversation::playerJoined(const QString& name) { playerNotice(name, true); }

void Conversation::playerLeft(const QString& name) { playerNotice(name, false); }

void Conversation::playerNotice(const QString& name, bool came)
{
    // The first notice starts the interval. The budget is refilled only by a quiet timeout in
    // tellPlayers, never here.
    if (!m_playerInterval.isActive())
        m_playerInterval.start();
    // With the budget spent, the event is only counted, with no line and no sound, until the
    // interval ends.
    if (m_playerBudget == 0) {
        (came ? m_playersCame : m_playersLeft) += 1;
        return;
    }
    --m_playerBudget;
    emit soundRequested(came ? GameSound::PlayerJoined : GameSound::PlayerLeft);
    noticeLine(name, came ? QStringLiteral(" has just joined the session ***")
                          : QStringLiteral(" has just left the session ***"));
}

void Conversation::tellPlayers()
{
    const int came = std::exchange(m_playersCame, 0);
    const int left = std::exchange(m_playersLeft, 0);
    // Only a timeout with nothing counted resets the budget to 20; after a busy interval it stays
    // at zero, so the next interval's events are counted too.
    if (came + left == 0) {
        // An interval without any beyond the budget: the next are told one by one.
        m_playerBudget = kPlayerNoticesPerInterval;
        return;
    }
    // Still busy: this interval's are told together, and so are the next
    // interval's until one passes quietly.
    emit soundRequested(came > 0 ? GameSound::PlayerJoined : GameSound::PlayerLeft);
    QStringList parts;
    if (came > 0)
        parts << m_locale.toString(came) + QStringLiteral(" joined");
    if (left > 0)
        parts << m_locale.toString(left) + QStringLiteral(" left");
    stampedLine(QStringLiteral("Players: ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" ***"));
    // Restarted so that the events counted during the next interval are reported at its end.
    m_playerInterval.start();
}

void Conversation::choosePartner(PlayerId player)
{
    m_partner = player;
    // The partner is set in every case, but 0 or this player's own id opens no window.
    if (player != 0 && player != m_link.self())
        emit privateWindowWanted();
}

void Conversation::sendPrivateLine(const QString& text)
{
    addPrivateLine(m_ownName + QStringLiteral("> ") + text);
    // With no partner, the line is only written locally.
    if (m_partner != 0)
        m_link.send(m_partner, protocol::PrivateLine{text});
}

void Conversation::privateLineFrom(PlayerId from, const QString& text)
{
    // The sender replaces any partner chosen earlier.
    m_partner = from;
    emit privateWindowWanted();
    addPrivateLine(m_link.nameOf(from) + QStringLiteral("> ") + text);
    emit soundRequested(GameSound::PrivateMessageArrived);
}

void Conversation::privateClosed()
{
    m_partner = 0;
    m_private.clear();
    emit privateCleared();
}

}  // namespace zandle::multiplayer
