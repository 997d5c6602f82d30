#include "platform/session/SessionState.h"

#include "platform/session/Wire.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>

namespace zandle::platform::session {

namespace {

Message joinNotice(const PlayerInfo& player, int currentPlayers)
{
    Message m;
    m.writeLong(kNoticePlayerJoined);
    m.writeLong(1);   // player type: a player, not a group
    m.writeLong(player.id);
    m.writeLong(currentPlayers);
    m.writeLong(0);   // parent id
    m.writeLong(0);   // flags
    m.writeLong(0);   // data size
    m.writeLong(0);   // reserved
    m.writeString(player.shortName);
    m.writeString(player.formalName);
    return m;
}

Message leaveNotice(const PlayerInfo& player, int currentPlayers)
{
    Message m;
    m.writeLong(kNoticePlayerLeft);
    m.writeLong(1);
    m.writeLong(player.id);
    m.writeLong(currentPlayers);
    m.writeLong(0);   // parent id
    m.writeLong(0);   // flags
    m.writeLong(0);   // data size
    m.writeLong(0);   // local data size
    m.writeLong(0);   // reserved
    m.writeString(player.shortName);
    m.writeString(player.formalName);
    return m;
}

}  // namespace

PlayerId SessionState::newPlayerId()
{
    for (;;) {
        const PlayerId id = qint32(m_rng.generate());
        if (id == 0 || id == 1 || id == -1 || departed.contains(id))
            continue;
        if (rosterIndex(id) < 0)
            return id;
    }
}

int SessionState::rosterIndex(PlayerId id) const
{
    for (int i = 0; i < roster.size(); ++i)
        if (roster.at(i).id == id)
            return i;
    return -1;
}

void SessionState::enqueue(PlayerId from, PlayerId to, Message message)
{
    const qint64 size = message.size();
    if (from != kSystemSender
        && (inbox.size() >= size_t(wire::kMaxQueuedMessages) || m_queuedBytes + size > wire::kMaxQueuedBytes)) {
        if (m_dropped++ == 0)
            qWarning("Session: messages arrive faster than they are taken; the excess is dropped");
        return;
    }
    m_queuedBytes += size;
    inbox.push_back(ReceivedMessage{from, to, std::move(message)});
}

std::optional<ReceivedMessage> SessionState::take()
{
    if (inbox.empty())
        return std::nullopt;
    ReceivedMessage next = std::move(inbox.front());
    inbox.pop_front();
    m_queuedBytes -= next.message.size();
    return next;
}

void SessionState::noteJoined(const PlayerInfo& player, int currentPlayers)
{
    enqueue(kSystemSender, localPlayer, joinNotice(player, currentPlayers));
}

void SessionState::noteLeft(const PlayerInfo& player, int currentPlayers)
{
    enqueue(kSystemSender, localPlayer, leaveNotice(player, currentPlayers));
}

void SessionState::reset()
{
    roster.clear();
    departed.clear();
    inbox.clear();
    m_queuedBytes = 0;
    session = SessionData{};
    localPlayer = 0;
}

WaitResult waitUntil(const std::weak_ptr<bool>& alive, const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(std::max(timeoutMs, 0));
    for (;;) {
        if (done())
            return WaitResult::Done;
        if (deadline.hasExpired())
            return WaitResult::TimedOut;
        {
            QTimer wake;
            wake.setSingleShot(true);
            wake.start(int(std::clamp<qint64>(deadline.remainingTime(), 1, 20)));
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        if (alive.expired())
            return WaitResult::Destroyed;
    }
}

}  // namespace zandle::platform::session
