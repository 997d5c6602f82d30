/*
 * Bridges the end of a round and the score card by polling the round bookkeeping once a second
 * through hooks. The ask helper substitutes a default for any unset hook. On the host, tick starts
 * the limit, then sends the score tag and builds the card once enough DONEs are counted; on a
 * player it builds the card as soon as the scores are ready. limitExpired raises the done count so
 * that the next tick finishes the wait. withRoundBookkeeping fills the bookkeeping hooks with
 * lambdas that hold references to the session state.
 */
#include "multiplayer/GameOverWatch.h"

#include "multiplayer/MultiPlayerState.h"
#include "round/RoundState.h"

#include <QScopeGuard>

namespace zandle::multiplayer {

namespace {

// These defaults make an unset isHost behave as a player, and an unset playerCount gives a
// threshold of 0.
template <typename R>
R ask(const std::function<R()>& hook, R otherwise)
{
    return hook ? hook() : otherwise;
}

}  // namespace

GameOverWatch::GameOverWatch(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks))
{
    m_tick.setObjectName(QStringLiteral("gameOverTick"));
    m_tick.setInterval(kGameOverTickMs);
    connect(&m_tick, &QTimer::timeout, this, &GameOverWatch::tick);

    m_limit.setObjectName(QStringLiteral("gameOverLimit"));
    m_limit.setInterval(kGameOverLimitMs);
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, &GameOverWatch::limitExpired);
}

void GameOverWatch::start()
{
    m_tick.start();
}

void GameOverWatch::stop()
{
    m_tick.stop();
    m_limit.stop();
}

void GameOverWatch::tick()
{
    // m_inTick blocks a tick re-entered from inside a hook; the isActive check makes a call while
    // the tick timer is stopped do nothing.
    if (m_inTick || !m_tick.isActive())
        return;
    m_inTick = true;
    // The guard clears the flag on every return path, including the early ones below.
    const auto done = qScopeGuard([this] { m_inTick = false; });

    if (ask(m_hooks.isHost, false)) {
        if (!ask(m_hooks.hostRoundOver, false))
            return;
        // The limit starts on the first tick after the host's round is over and is not restarted
        // by later ticks, so it measures 30 s from that tick.
        if (!m_limit.isActive())
            m_limit.start();
        // Example: with playerCount 4 the card is built once doneCount reaches 3.
        if (ask(m_hooks.doneCount, 0) >= ask(m_hooks.playerCount, 1) - 1) {
            m_limit.stop();
            // Both timers stop before the score tag is sent and the card is built, so any nested
            // tick returns at once.
            m_tick.stop();
            if (m_hooks.sendToAll)
                m_hooks.sendToAll(QString::fromLatin1(kScoreTag));
            scoreNow();
        }
    } else if (ask(m_hooks.scoresReady, false)) {
        m_tick.stop();
        scoreNow();
    }
}

void GameOverWatch::limitExpired()
{
    m_limit.stop();
    if (m_hooks.setDoneCount)
        m_hooks.setDoneCount(ask(m_hooks.playerCount, 1) - 1);
}

void GameOverWatch::scoreNow()
{
    if (m_hooks.hideNotice)
        m_hooks.hideNotice();
    if (m_hooks.buildScoreCard)
        m_hooks.buildScoreCard();
}

GameOverWatch::Hooks withRoundBookkeeping(GameOverWatch::Hooks hooks, const round::SessionFlags& flags,
                                          MultiPlayerState& state)
{
    // The lambdas capture references, and playerCount and doneCount are converted to int on every
    // call.
    hooks.isHost = [&flags] { return flags.isHost; };
    hooks.hostRoundOver = [&state] { return state.hostRoundOver; };
    hooks.scoresReady = [&state] { return state.scoresReady; };
    hooks.playerCount = [&state] { return int(state.playerCount); };
    hooks.doneCount = [&state] { return int(state.doneCount); };
    hooks.setDoneCount = [&state](int count) { state.doneCount = count; };
    return hooks;
}

}  // namespace zandle::multiplayer
