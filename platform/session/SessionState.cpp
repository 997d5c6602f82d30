/*
 * Keeps the session's queue of deliveries and its memory of departed players in step. Every note
 * function builds a Delivery and hands it to push, which counts it in m_pushed, appends it and
 * calls wake; take hands deliveries out oldest first and counts them in m_taken. A departure is
 * stored with the number its notice will get (m_pushed at that moment), so noteDeparted has to be
 * called before the matching note, and each take or later departure lets Departures drop entries
 * whose notice is already handed out, beyond the latest kRememberedDepartures. Player ids come
 * from a counter run through a keyed 32-bit permutation.
 */
#include "platform/session/SessionState.h"

#include "platform/session/Wire.h"

#include <algorithm>

namespace zandle::platform::session {

namespace {

// A permutation of the 32-bit numbers (each step can be undone), so that
// distinct counts give distinct ids that do not look counted.
quint32 scramble(quint32 x)
{
    // Each xor-shift and each multiplication by an odd constant can be undone modulo 2^32, so the
    // whole function is a bijection: a counter that does not repeat within 2^32 steps yields
    // outputs that do not repeat either.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

}  // namespace

void Departures::add(const PlayerInfo& who, bool spectator, quint64 notice)
{
    // insert replaces an earlier entry for the same id, so m_byId keeps only the latest departure
    // while m_order keeps both; forgetHandedOut tells them apart by notice.
    m_byId.insert(who.id, Departure{who, spectator, notice});
    m_order.emplace_back(who.id, notice);
}

const PlayerInfo* Departures::find(PlayerId id) const
{
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? nullptr : &it->player;
}

bool Departures::wasSpectator(PlayerId id) const
{
    const auto it = m_byId.constFind(id);
    return it != m_byId.cend() && it->spectator;
}

void Departures::forgetHandedOut(quint64 handedOut)
{
    // m_order is in rising notice order, so the loop stops at the first entry not yet handed out.
    // Example: 70 entries, all handed out, lose their 6 oldest, leaving 64.
    while (m_order.size() > size_t(kRememberedDepartures) && m_order.front().second < handedOut) {
        const auto [id, notice] = m_order.front();
        m_order.pop_front();
        // Only the entry of that departure (an id noted twice keeps its latest).
        const auto it = m_byId.find(id);
        if (it != m_byId.end() && it->notice == notice)
            m_byId.erase(it);
    }
}

void Departures::clear()
{
    m_byId.clear();
    m_order.clear();
}

PlayerId SessionState::newPlayerId()
{
    for (;;) {
        // XOR with the per-session key gives each session its own sequence; the counter advances
        // even for a rejected candidate, so the loop never tries the same one twice.
        const PlayerId id = qint32(scramble(m_idCounter++ ^ m_idKey));
        // 0 is kAllPlayers, and 1 and -1 are refused as well; a refused candidate only costs one
        // more turn of the loop.
        if (id == 0 || id == 1 || id == -1)
            continue;
        // An id held by a current player or spectator is skipped; both lookups are linear scans of
        // their lists.
        if (rosterIndex(id) < 0 && spectatorIndex(id) < 0)
            return id;
    }
}

void SessionState::noteDeparted(const PlayerInfo& who, bool spectator)
{
    // m_pushed is the number the next pushed delivery, the departure's notice, will get; trimming
    // afterwards uses the count already handed out.
    m_departures.add(who, spectator, m_pushed);
    m_departures.forgetHandedOut(m_taken);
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
    // Counting first keeps m_pushed equal to the number of the next delivery, which noteDeparted
    // depends on.
    ++m_pushed;
    m_deliveries.push_back(std::move(delivery));
    // wake may be empty; the delivery then simply waits for the next take.
    if (wake)
        wake();
}

void SessionState::enqueue(PlayerId from, PlayerId to, Message message)
{
    const qint64 size = message.size();
    // Notices from the other note functions skip this check but still count toward the queue
    // length. Example: with 10000 deliveries waiting, any further message is dropped, even one of
    // zero bytes.
    if (m_deliveries.size() >= size_t(wire::kMaxQueuedMessages) || m_queuedBytes + size > wire::kMaxQueuedBytes) {
        // Warns only on the first drop in the object's life; reset does not clear m_dropped.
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
    // Departures noticed before this one have been handed out; this one's
    // player stays known while its receivers handle it.
    m_departures.forgetHandedOut(m_taken++);
    // Only messages were added to m_queuedBytes by enqueue, so only they are subtracted.
    if (next.kind == Delivery::Kind::Message)
        m_queuedBytes -= next.message.size();
    return next;
}

void SessionState::reset()
{
    roster.clear();
    spectators.clear();
    m_departures.clear();
    m_deliveries.clear();
    // m_pushed is kept, so delivery numbers keep rising across sessions; setting m_taken to it
    // counts the discarded deliveries as handed out.
    m_taken = m_pushed;
    m_idCounter = 0;
    // A fresh key makes the new session's ids follow a different sequence although the counter
    // starts again at 0.
    m_idKey = QRandomGenerator::system()->generate();
    m_queuedBytes = 0;
    session = SessionData{};
    localPlayer = 0;
}

}  // namespace zandle::platform::session
