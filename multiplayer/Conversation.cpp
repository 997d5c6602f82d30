#include "multiplayer/Conversation.h"

namespace zandle::multiplayer {

using platform::GameSound;

void ConversationLog::append(const QString& line)
{
    m_lineStarts.push_back(m_text.size());
    m_text += QStringLiteral("\r\n");
    m_text += line;
    trimHistory();
}

void ConversationLog::clear()
{
    m_text.clear();
    m_lineStarts.clear();
}

void ConversationLog::trimHistory()
{
    if (qsizetype(m_lineStarts.size()) <= kHistoryLines && m_text.size() <= kHistoryChars)
        return;
    // Drop a tenth more than needed, so that trimming is rare.
    qsizetype dropLines = 0;
    const qsizetype keepLines = kHistoryLines - kHistoryLines / 10;
    const qsizetype keepChars = kHistoryChars - kHistoryChars / 10;
    while (qsizetype(m_lineStarts.size()) - dropLines > 1
           && (qsizetype(m_lineStarts.size()) - dropLines > keepLines
               || m_text.size() - m_lineStarts[size_t(dropLines)] > keepChars))
        ++dropLines;
    const qsizetype cut = m_lineStarts[size_t(dropLines)];
    m_lineStarts.erase(m_lineStarts.begin(), m_lineStarts.begin() + dropLines);
    for (qsizetype& start : m_lineStarts)
        start -= cut;
    m_text.remove(0, cut);
}

Conversation::Conversation(SessionLink& link, QString ownName, QObject* parent)
    : QObject(parent), m_link(link), m_ownName(std::move(ownName))
{
}

void Conversation::addChatLine(const QString& line)
{
    m_chat.append(line);
    emit chatLineAdded(line);
}

void Conversation::addPrivateLine(const QString& line)
{
    m_private.append(line);
    emit privateLineAdded(line);
}

void Conversation::sendChatLine(const QString& text)
{
    if (m_chat.length() > kChatLimit) {
        m_chat.clear();
        emit chatCleared();
    }
    addChatLine(m_ownName + QStringLiteral("> ") + text);
    m_link.broadcast(protocol::ChatLine{text});
}

void Conversation::chatLineFrom(PlayerId from, const QString& text)
{
    addChatLine(m_link.nameOf(from) + QStringLiteral("> ") + text);
    emit soundRequested(GameSound::ChatLineArrived);
}

void Conversation::noticeLine(const QString& name, const QString& ending)
{
    stampedLine((name.isEmpty() ? QStringLiteral("Someone") : name) + ending);
}

void Conversation::stampedLine(const QString& text)
{
    const QTime now = m_clock ? m_clock() : QTime::currentTime();
    const QString stamp = m_locale.toString(now, QStringLiteral("hh:mm AP"));
    addChatLine(QStringLiteral("*** ") + stamp + QStringLiteral(" - ") + text);
}

void Conversation::playerAway(const QString& name)
{
    emit soundRequested(GameSound::PlayerLeft);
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

void Conversation::spectatorJoined(const QString& name)
{
    noticeLine(name, QStringLiteral(" is watching the game ***"));
}

void Conversation::spectatorLeft(const QString& name)
{
    noticeLine(name, QStringLiteral(" has stopped watching ***"));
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

void Conversation::playerJoined(const QString& name)
{
    emit soundRequested(GameSound::PlayerJoined);
    noticeLine(name, QStringLiteral(" has just joined the session ***"));
}

void Conversation::playerLeft(const QString& name)
{
    emit soundRequested(GameSound::PlayerLeft);
    noticeLine(name, QStringLiteral(" has just left the session ***"));
}

void Conversation::choosePartner(PlayerId player)
{
    m_partner = player;
    if (player != 0 && player != m_link.self())
        emit privateWindowWanted();
}

void Conversation::sendPrivateLine(const QString& text)
{
    addPrivateLine(m_ownName + QStringLiteral("> ") + text);
    if (m_partner != 0)
        m_link.send(m_partner, protocol::PrivateLine{text});
}

void Conversation::privateLineFrom(PlayerId from, const QString& text)
{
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
