#include "platform/session/SessionState.h"

#include "platform/session/Wire.h"


#include <algorithm>

namespace zandle::platform::session {

PlayerId SessionState::newPlayerId()
{
    for (;;) {
        const PlayerId id = qint32(m_rng.generate());
        if (id == 0 || id == 1 || id == -1 || departed.contains(id))
            continue;
        if (rosterIndex(id) < 0 && spectatorIndex(id) < 0)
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

int SessionState::spectatorIndex(PlayerId id) const
{
    for (int i = 0; i < spectators.size(); ++i)
        if (spectators.at(i).id == id)
            return i;
    return -1;
}

void SessionState::noteWatching(const PlayerInfo& spectator)
{
    Delivery d;
    d.kind = Delivery::Kind::Watching;
    d.player = spectator;
    push(std::move(d));
}

void SessionState::noteStoppedWatching(const PlayerInfo& spectator)
{
    Delivery d;
    d.kind = Delivery::Kind::StoppedWatching;
    d.player = spectator;
    push(std::move(d));
}

void SessionState::push(Delivery delivery)
{
    m_deliveries.push_back(std::move(delivery));
    if (wake)
        wake();
}

void SessionState::enqueue(PlayerId from, PlayerId to, Message message)
{
    const qint64 size = message.size();
    if (m_deliveries.size() >= size_t(wire::kMaxQueuedMessages) || m_queuedBytes + size > wire::kMaxQueuedBytes) {
        if (m_dropped++ == 0)
            qWarning("Session: messages arrive faster than they are handed out; the excess is dropped");
        return;
    }
    m_queuedBytes += size;
    Delivery d;
    d.kind = Delivery::Kind::Message;
    d.from = from;
    d.to = to;
    d.message = std::move(message);
    push(std::move(d));
}

void SessionState::noteJoined(const PlayerInfo& player, int currentPlayers)
{
    Delivery d;
    d.kind = Delivery::Kind::Joined;
    d.player = player;
    d.currentPlayers = currentPlayers;
    push(std::move(d));
}

void SessionState::noteLeft(const PlayerInfo& player, int currentPlayers)
{
    Delivery d;
    d.kind = Delivery::Kind::Left;
    d.player = player;
    d.currentPlayers = currentPlayers;
    push(std::move(d));
}

void SessionState::noteLost()
{
    Delivery d;
    d.kind = Delivery::Kind::Lost;
    push(std::move(d));
}

void SessionState::noteAway(const PlayerInfo& player)
{
    Delivery d;
    d.kind = Delivery::Kind::Away;
    d.player = player;
    push(std::move(d));
}

void SessionState::noteBack(const PlayerInfo& player)
{
    Delivery d;
    d.kind = Delivery::Kind::Back;
    d.player = player;
    push(std::move(d));
}

void SessionState::noteInterrupted()
{
    Delivery d;
    d.kind = Delivery::Kind::Interrupted;
    push(std::move(d));
}

void SessionState::noteResumed()
{
    Delivery d;
    d.kind = Delivery::Kind::Resumed;
    push(std::move(d));
}

void SessionState::noteBarrier(std::function<void()> then)
{
    Delivery d;
    d.kind = Delivery::Kind::Barrier;
    d.then = std::move(then);
    push(std::move(d));
}

std::optional<Delivery> SessionState::take()
{
    if (m_deliveries.empty())
        return std::nullopt;
    Delivery next = std::move(m_deliveries.front());
    m_deliveries.pop_front();
    if (next.kind == Delivery::Kind::Message)
        m_queuedBytes -= next.message.size();
    return next;
}

void SessionState::reset()
{
    roster.clear();
    departed.clear();
    spectators.clear();
    watchedOnce.clear();
    m_deliveries.clear();
    m_queuedBytes = 0;
    session = SessionData{};
    localPlayer = 0;
}

}  // namespace zandle::platform::session
