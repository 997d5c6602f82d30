/*
 * Builds a playback timeline from a kept round and steps a position through it. The constructor
 * flattens every player's words into entries stamped with a round time in milliseconds and sorts
 * them by time, then player. The queries scan that sorted list from the start and stop at the
 * first entry past the asked moment. play(), pause(), stop() and seek() move the position and the
 * state; while playing, a precise timer calls tick(), which advances by the elapsed screen time
 * times the speed, and reaching the duration turns the state to Finished.
 */
#include "scores/ReplayModel.h"

#include <algorithm>

namespace zandle::scores {

ReplayModel::ReplayModel(const RoundRecord& record, QObject* parent) : QObject(parent), m_record(record)
{
    qint64 lastMs = 0;
    for (int p = 0; p < m_record.players.size(); ++p) {
        const QList<RecordedWord>& words = m_record.players[p].words;
        // Words entered in one second are spread over that second in their
        // order, so each is seen lit.
        for (int w = 0; w < words.size();) {
            // A run is the consecutive words sharing one second; equal seconds that are not next
            // to each other form separate runs.
            int end = w;
            while (end < words.size() && words[end].second == words[w].second)
                ++end;
            const int inSecond = end - w;
            for (int k = w; k < end; ++k) {
                Entry e;
                e.player = p;
                e.word = k;
                // Example: three words at second 5 get 5000, 5333 and 5666 ms; a negative second
                // counts as 0.
                e.atMs = qint64(std::max(0, words[k].second)) * 1000 + qint64(k - w) * 1000 / inSecond;
                e.text = words[k].word;
                e.points = words[k].points;
                e.cancelled = words[k].cancelled;
                // A word whose path is not found on the board gets an empty path.
                e.path = round::findWordPath(m_record.rules.geometry, m_record.board, e.text).value_or(round::CubePath{});
                lastMs = std::max(lastMs, e.atMs);
                m_entries.append(e);
            }
            w = end;
        }
    }
    // The sort keeps the entered order of equal keys, and every query below, including
    // entriesUpTo's binary search, relies on this order by atMs.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        return a.atMs != b.atMs ? a.atMs < b.atMs : a.player < b.player;
    });
    // At least one second past the last entry: a round played for 0 s with its last word at 179500
    // ms lasts 180500 ms.
    m_durationMs = std::max(qint64(m_record.playedSeconds) * 1000, lastMs + 1000);

    m_ticks.setInterval(kReplayTickMs);
    m_ticks.setTimerType(Qt::PreciseTimer);
    connect(&m_ticks, &QTimer::timeout, this, &ReplayModel::tick);
}

ReplayModel::~ReplayModel()
{
    m_ticks.stop();
}

QList<const ReplayModel::Entry*> ReplayModel::litAt(qint64 ms, int speed) const
{
    QList<const Entry*> latest(playerCount(), nullptr);
    for (const Entry& e : m_entries) {
        if (e.atMs > ms)
            break;
        latest[e.player] = &e;
    }
    // The hold is screen time turned into round time: at 16×, 1500 ms covers 24000 ms of the
    // round; a speed below 1 counts as 1. A later word of the same player has already replaced the
    // earlier one in `latest`.
    const qint64 holdMs = qint64(kReplayLitMs) * std::max(1, speed);
    QList<const Entry*> lit;
    for (const Entry* e : latest)
        if (e && ms - e->atMs < holdMs)
            lit.append(e);
    return lit;
}

int ReplayModel::scoreAt(int player, qint64 ms) const
{
    int score = 0;
    for (const Entry& e : m_entries) {
        if (e.atMs > ms)
            break;
        if (e.player == player)
            score += e.points;
    }
    return score;
}

int ReplayModel::wordsEnteredAt(int player, qint64 ms) const
{
    int words = 0;
    for (const Entry& e : m_entries) {
        if (e.atMs > ms)
            break;
        if (e.player == player)
            ++words;
    }
    return words;
}

int ReplayModel::entriesUpTo(qint64 ms) const
{
    // Counts the entries with atMs <= ms.
    const auto end = std::upper_bound(m_entries.begin(), m_entries.end(), ms,
                                      [](qint64 at, const Entry& e) { return at < e.atMs; });
    return int(end - m_entries.begin());
}

void ReplayModel::setSpeed(int speed)
{
    // An unknown speed, or the current one, changes nothing and emits nothing.
    if (std::find(kReplaySpeeds.begin(), kReplaySpeeds.end(), speed) == kReplaySpeeds.end() || speed == m_speed)
        return;
    m_speed = speed;
    emit speedChanged(speed);
}

void ReplayModel::play()
{
    if (m_state == State::Playing)
        return;
    // A finished playback restarts from 0.
    if (m_state == State::Finished)
        seek(0);
    // Restarting the clock here keeps paused time out of the first tick.
    m_sinceTick.start();
    m_ticks.start();
    setState(State::Playing);
}

void ReplayModel::pause()
{
    if (m_state != State::Playing)
        return;
    m_ticks.stop();
    setState(State::Paused);
}

void ReplayModel::stop()
{
    m_ticks.stop();
    seek(0);
    setState(State::Stopped);
}

void ReplayModel::seek(qint64 ms)
{
    // positionChanged is emitted only when the clamped position actually moves.
    const qint64 at = std::clamp<qint64>(ms, 0, m_durationMs);
    if (at == m_positionMs)
        return;
    m_positionMs = at;
    emit positionChanged(at);
}

void ReplayModel::advance(qint64 screenMs)
{
    // Example: a 40 ms tick at 4× moves 160 ms of round time. Only a playing model turns Finished;
    // a seek to the end while paused leaves the state as it is.
    seek(m_positionMs + screenMs * m_speed);
    if (m_positionMs >= m_durationMs && m_state == State::Playing) {
        m_ticks.stop();
        setState(State::Finished);
    }
}

void ReplayModel::tick()
{
    // Screen time since the last step, so a late tick catches up.
    const qint64 elapsed = m_sinceTick.restart();
    advance(elapsed);
}

void ReplayModel::setState(State state)
{
    // stateChanged is emitted only on a real change.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

}  // namespace zandle::scores
