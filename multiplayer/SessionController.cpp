/*
 * Runs one multi-player session: entering as host or guest, making the per-session windows (chat,
 * message layer, score card, Game Over notice) and wiring their hooks to HostRound and
 * PlayerRound. Both round objects share the services and links built in the constructor; the links
 * reach the session through whatever layer is current. Leaving or re-entering retires the old
 * layer and windows. They are deleted later by discardRetired, and only when no handler holding a
 * Busy on m_depth is still running, because those handlers may still be using them.
 */
#include "multiplayer/SessionController.h"

#include "multiplayer/Chat.h"
#include "multiplayer/GameOverNotice.h"
#include "multiplayer/MessageLayer.h"
#include "multiplayer/PrivateMessage.h"
#include "multiplayer/PuzzlePreview.h"
#include "multiplayer/RoundDisplay.h"
#include "multiplayer/Roster.h"
#include "multiplayer/ScoreCard.h"

#include <QListWidget>
#include <QTimer>

namespace zandle::multiplayer {

namespace {
// How soon discarded session windows are looked at again while a handler of
// the session is still running.
constexpr int kDiscardRetryMs = 20;
}  // namespace

SessionController::SessionController(lobby::ConnectionState& directPlay, round::SessionFlags& flags,
                                     round::RoundModel& round, platform::SoundBoard& sound,
                                     platform::Dialogs& dialogs, RoundDisplay& display, QObject* parent)
    : QObject(parent),
      m_directPlay(directPlay),
      m_flags(flags),
      m_round(round),
      m_sound(sound),
      m_dialogs(dialogs),
      m_display(display)
{
    // One bundle of shared state handed to both round roles.
    const RoundServices services{directPlay, flags, round, m_state, display, sound, dialogs};

    RoundLinks links;
    // The links capture this rather than a layer, so they keep working across sessions and do
    // nothing while no layer exists.
    links.send = [this](qint32 kind, const QString& text) { send(kind, text); };
    links.rosterNames = [this] { return rosterNames(); };
    links.rosterPlayers = [this] {
        QList<RoundPlayer> players;
        if (!m_layer)
            return players;
        const QListWidget& list = m_layer->roster().list();
        for (int row = 0; row < list.count(); ++row)
            players << RoundPlayer{Roster::rowPlayerId(list, row), list.item(row)->text()};
        return players;
    };
    links.resetScoreCard = [this](const QStringList& names) {
        if (ScoreCard* card = ensureScoreCard())
            card->resetScoreCard(names);
    };
    links.hideScoreCard = [this] { hideScoreCard(); };
    links.startGameOverWatch = [this] {
        if (GameOverNotice* notice = ensureGameOverNotice())
            notice->watch().start();
    };
    links.stopGameOverWatch = [this] {
        if (m_gameOver)
            m_gameOver->watch().stop();
    };
    links.gameOverWatchRunning = [this] { return m_gameOver && m_gameOver->watch().isRunning(); };

    m_host = std::make_unique<HostRound>(services, links);
    // Assigned only after m_host exists, because the lambda dereferences it.
    links.stopHandshakeTimeout = [this] { m_host->stopHandshakeTimeout(); };
    m_player = std::make_unique<PlayerRound>(services, links);
}

SessionController::~SessionController()
{
    *m_alive = false;
    stopListening();
    m_host->stop();
    m_player->stop();
    if (m_gameOver)
        m_gameOver->watch().stop();
    retireSessionWindows();
    // The owner destroys the controller from the outermost level: nothing of
    // the session is running any more.
    for (Retired& r : m_retired) {
        // As in discardRetired, the layer is released before the windows it refers to.
        r.layer.reset();
        for (const QPointer<QWidget>& window : r.windows)
            delete window.data();
    }
    m_retired.clear();
    // The round roles go last, after every window that might still call into them.
    m_player.reset();
    m_host.reset();
}

// ---- Entering and leaving ---------------------------------------------------

void SessionController::enterAsHost(const QString& playerName)
{
    enterSession(playerName, true);
}

void SessionController::enterAsGuest(const QString& playerName)
{
    enterSession(playerName, false);
}

void SessionController::enterSession(const QString& playerName, bool host)
{
    // Deletes windows left by an earlier session if no handler is running; otherwise the timer
    // retries.
    discardRetired();
    if (m_layer) {
        // Still in a session: put it away first.
        m_flags.multiPlayer = false;
        stopListening();
        retireSessionWindows();
        scheduleDiscard();
    }
    // Both roles are stopped whichever one was used, since the new session may take the other
    // role.
    m_host->stop();
    m_player->stop();

    // A new session starts with fresh round bookkeeping: nothing left over
    // from a session that was left in the middle of a round.
    m_state = MultiPlayerState{};
    m_flags.roundInProgress = false;
    // One name per player: the one the session holds (it may have shortened
    // the typed one, or told it apart from a namesake's), used everywhere.
    QString name = playerName;
    if (const auto& service = m_directPlay.service) {
        const QString held = service->playerFriendlyName(m_directPlay.myPlayerId).valueOr(QString());
        if (!held.isEmpty())
            name = held;
        // The host's player is the first of the session.
        const auto players = service->enumPlayers();
        // Without a session service, hostId for a guest keeps the default from the reset above.
        if (players.ok() && players->count() >= 1)
            m_state.hostId = host ? m_directPlay.myPlayerId : players->id(1);
    }
    // A host is always its own host, even without a service.
    if (host)
        m_state.hostId = m_directPlay.myPlayerId;
    m_state.localPlayerName = name;
    m_directPlay.playerName = name;

    // Creates m_chat and m_layer, which the lines below use.
    openSessionWindows();

    m_flags.multiPlayer = true;
    m_chat->show();
    m_flags.isHost = host;
    if (host)
        m_state.hostName = name;
    m_layer->refreshRoster();
    m_chat->sessionEntered();
    m_display.focusMain();
    if (host) {
        m_host->showHostCaption();
        m_state.inGame = true;
    } else {
        // inGame and hostName stay unset until the host's state answer.
        m_player->requestGameState();
    }
    // Cleared after the game-state request, so the new session starts with hostLeft false.
    m_state.hostLeft = false;
}

void SessionController::openSessionWindows()
{
    m_chat = new Chat(m_directPlay, m_flags, m_state, m_sound);
    m_layer = std::make_unique<MessageLayer>(m_directPlay, m_flags, m_state, m_round, m_sound, *m_chat);

    MessageLayer* layer = m_layer.get();
    // Hooks of a layer that has been put away do nothing.
    auto current = [this, layer] { return m_layer.get() == layer; };
    RoundHooks& hooks = layer->hooks;
    hooks.onAbort = [this, current] {
        if (!current())
            return;
        Busy busy(m_depth);
        m_player->onAbort();
    };
    hooks.onEndGame = [this, current] {
        if (!current())
            return;
        Busy busy(m_depth);
        m_player->onEndGame();
    };
    hooks.onRestart = [this, current] {
        if (!current())
            return;
        Busy busy(m_depth);
        m_player->onRestart();
    };
    hooks.onStart = [this, current] {
        if (!current())
            return;
        Busy busy(m_depth);
        m_player->onStart();
    };
    hooks.onHostLeft = [this, current] {
        if (!current() || m_flags.isHost)
            return;
        Busy busy(m_depth);
        m_player->onHostLeft();
    };
    hooks.onStateReply = [this, current](const QString& senderName, const QString& text) {
        if (!current())
            return;
        Busy busy(m_depth);
        m_player->onStateReply(senderName, text);
    };
    // Makes the card on the first word filed in a round.
    hooks.fileWord = [this, current](int column, const QString& word) {
        if (!current())
            return;
        if (ScoreCard* card = ensureScoreCard())
            card->addWordToColumn(column, word);
    };
    hooks.unfileWord = [this, current](int column, const QString& word) {
        // Without a card there is nothing to take a word out of, so none is created.
        if (current() && m_card)
            m_card->removeWordFromColumn(column, word);
    };
    hooks.isWord = [this](const QString& word) { return m_isWord && m_isWord(word); };
    hooks.showGameStatus = [this, current](const QString& text) {
        if (current())
            m_display.setGameStatus(text);
    };
}

void SessionController::leave()
{
    // Holding Busy here keeps discardRetired from deleting while leave is still running; the
    // scheduled discard does it afterwards.
    Busy busy(m_depth);
    m_flags.multiPlayer = false;
    stopListening();
    m_host->stop();
    m_player->stop();
    if (m_gameOver)
        m_gameOver->watch().stop();
    retireSessionWindows();
    m_display.setViewScoreVisible(false);
    // The result of closing is ignored; leaving goes on either way.
    if (m_directPlay.service)
        (void)m_directPlay.service->close();
    scheduleDiscard();
}

void SessionController::stopListening()
{
    if (m_layer)
        m_layer->stopListening();
}

void SessionController::retireSessionWindows()
{
    if (m_chat)
        m_chat->hide();
    if (m_card) {
        m_card->puzzle().hide();
        m_card->hide();
    }
    if (m_gameOver)
        m_gameOver->hide();
    // The round roles give up their wait windows so that they can be retired with the rest.
    const QPointer<PleaseWaitWindow> playerWait = m_player->releaseWaitWindow();
    const QPointer<PleaseWaitWindow> hostWait = m_host->releaseWaitWindow();
    if (m_layer && m_layer->privateWindow())
        m_layer->privateWindow()->hide();

    // Nothing of a session exists, so there is nothing to retire.
    if (!m_layer && !m_chat && !m_card && !m_gameOver && !playerWait && !hostWait)
        return;
    Retired retired;
    retired.layer = std::move(m_layer);
    // The layer goes first (it lets go of the chat window), then the windows.
    retired.windows = {m_chat.data(), m_card.data(), m_gameOver.data(), playerWait.data(), hostWait.data()};
    m_retired.push_back(std::move(retired));
    // Cleared so that ensureScoreCard and ensureGameOverNotice build fresh windows for the next
    // session.
    m_chat = nullptr;
    m_card = nullptr;
    m_gameOver = nullptr;
}

void SessionController::discardRetired()
{
    // A running handler may still be using the retired windows, so deletion waits until m_depth is
    // back to zero.
    if (*m_depth != 0 || m_retired.empty())
        return;
    // Moved out first, so anything retired while this loop runs is kept for the next discard
    // rather than changed under the loop.
    std::vector<Retired> retired = std::move(m_retired);
    m_retired.clear();
    for (Retired& r : retired) {
        r.layer.reset();
        for (const QPointer<QWidget>& window : r.windows)
            delete window.data();
    }
}

void SessionController::scheduleDiscard()
{
    // A zero timer runs once control returns to the event loop. While a handler still blocks
    // deletion, the discard is retried every kDiscardRetryMs until the list is empty.
    QTimer::singleShot(0, this, [this] {
        discardRetired();
        if (!m_retired.empty())
            QTimer::singleShot(kDiscardRetryMs, this, [this] { scheduleDiscard(); });
    });
}

// ---- Links ----------------------------------------------------------------

void SessionController::send(qint32 kind, const QString& text)
{
    if (m_layer)
        m_layer->sendMessage(kind, text);
}

QStringList SessionController::rosterNames() const
{
    return m_layer ? Roster::rowNames(m_layer->roster().list()) : QStringList();
}

ScoreCard* SessionController::ensureScoreCard()
{
    // Made on first need, and only while a layer exists; otherwise null is returned and callers
    // check for it.
    if (!m_card && m_layer) {
        ScoreCard::Hooks hooks;
        hooks.cubeCaptions = [this] { return m_display.cubeCaptions(); };
        hooks.enableStartButton = [this] { m_display.setStartEnabled(true); };
        hooks.showViewScoreButton = [this] { m_display.setViewScoreVisible(true); };
        hooks.waitingForNextGame = [this] {
            m_display.setGameStatus(QString::fromLatin1(kWaitingStatus));
            m_display.postNotice(QString::fromLatin1(kWaitingNotice));
        };
        hooks.showAllWords = [this] { emit allWordsRequested(); };
        m_card = new ScoreCard(m_flags, m_sound, std::move(hooks), m_display.mainWindow());
        // Meanings are wired only if definitions were supplied before the card was made.
        if (m_definitions)
            m_card->showMeanings(*m_definitions);
    }
    return m_card;
}

GameOverNotice* SessionController::ensureGameOverNotice()
{
    if (!m_gameOver && m_layer) {
        GameOverWatch::Hooks hooks;
        hooks.sendToAll = [this](const QString& text) {
            if (text == QLatin1String(kScoreTag)) {
                // With it, how many words of each player are in: a player's
                // own words still on their way to us stay off its card too.
                callScores();
                // Words are closed in the ledger before SCORE goes out, so anything relayed after
                // it counts as late.
                send(kKindEverybody, text + QString::fromLatin1(kTagClose) + encodeWordCounts(m_state.ledger));
                return;
            }
            send(kKindEverybody, text);
        };
        hooks.buildScoreCard = [this] {
            // Building can run the card's hooks into the main window, so it is marked as a running
            // handler.
            Busy busy(m_depth);
            if (ScoreCard* card = ensureScoreCard())
                card->buildScoreCard();
        };
        m_gameOver = new GameOverNotice(withRoundBookkeeping(std::move(hooks), m_flags, m_state), m_display.mainWindow());
    }
    return m_gameOver;
}

void SessionController::hideScoreCard()
{
    if (m_card) {
        m_card->puzzle().hide();
        m_card->hide();
    }
}

// ---- The main window's hooks ---------------------------------------------

void SessionController::startRound()
{
    // Only the host of a running session starts, restarts or ends rounds.
    if (!m_layer || !m_flags.multiPlayer || !m_flags.isHost)
        return;
    Busy busy(m_depth);
    m_host->startRound();
}

void SessionController::restartRound()
{
    if (!m_layer || !m_flags.multiPlayer || !m_flags.isHost)
        return;
    Busy busy(m_depth);
    m_host->restartRound();
}

void SessionController::endRoundForAll()
{
    if (!m_layer || !m_flags.multiPlayer || !m_flags.isHost)
        return;
    Busy busy(m_depth);
    m_host->endRoundForAll();
}

void SessionController::wordAccepted(const QString& word)
{
    if (!m_layer)
        return;
    Busy busy(m_depth);
    // Our own word goes through the same checks as everybody's, so it is
    // filed here exactly when the others file it.
    RoundLedger& ledger = m_state.ledger;
    // Only a Filed verdict puts the word on our card and sends it to everyone, so every copy files
    // the same words.
    if (ledger.fileWord(m_directPlay.myPlayerId, word, m_isWord) != WordVerdict::Filed)
        return;
    if (ScoreCard* card = ensureScoreCard())
        card->addWordToColumn(ledger.columnOf(m_directPlay.myPlayerId), word);
    send(kKindEverybody, QString::fromLatin1(kWordTag) + word);
}

void SessionController::roundEndedInSession()
{
    if (!m_layer)
        return;
    // Copied before roundOver so that, if the destructor runs during that call and clears the
    // flag, nothing of this object is touched afterwards.
    const std::shared_ptr<bool> alive = m_alive;
    Busy busy(m_depth);
    if (m_flags.isHost) {
        m_state.hostRoundOver = true;
    } else {
        m_player->roundOver();
        if (!*alive)
            return;
    }
    if (GameOverNotice* notice = ensureGameOverNotice()) {
        // Normally running since play began; a round ended before that
        // still needs the wait for the scores.
        if (!notice->watch().isRunning())
            notice->watch().start();
        notice->showNotice();
    }
}

void SessionController::callScores()
{
    // Words relayed after SCORE are late on every copy.
    m_state.ledger.closeWords();
}

void SessionController::showScoreCard()
{
    // Before the first card of a session there is nothing to show.
    if (m_card)
        m_card->showCard();
}

}  // namespace zandle::multiplayer
