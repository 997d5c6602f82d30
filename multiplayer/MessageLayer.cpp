#include "multiplayer/MessageLayer.h"

#include "multiplayer/Chat.h"
#include "multiplayer/PrivateMessage.h"
#include "platform/sound/SoundBoard.h"

namespace zandle::multiplayer {

using namespace platform::session;

namespace {

// A received text starts with `prefix` (exact, case-sensitive).
bool opensWith(const QString& text, QStringView prefix)
{
    return QStringView(text).left(prefix.size()) == prefix;
}

// Inserted after the "<" of a typed marker: invisible, and it breaks the marker.
constexpr char16_t kMarkerBreak = u'\u200B';

}  // namespace

QString neutraliseMarkers(const QString& typed)
{
    QString out = typed;
    const QString broken = QStringLiteral("<") + QChar(kMarkerBreak) + kTagMarker.mid(1).toString();
    out.replace(kTagMarker.toString(), broken);
    return out;
}

MessageLayer::MessageLayer(lobby::ConnectionState& directPlay, round::SessionFlags& flags, MultiPlayerState& state,
                           round::RoundModel& round, platform::SoundBoard& sound, Chat& chat,
                           PrivateWindowFactory privateWindowFactory)
    : m_directPlay(directPlay),
      m_flags(flags),
      m_state(state),
      m_round(round),
      m_sound(sound),
      m_chat(&chat),
      m_privateFactory(std::move(privateWindowFactory)),
      m_roster(directPlay, state, chat.playerList())
{
    m_roster.onHostLeft = [this] {
        if (hooks.onHostLeft)
            hooks.onHostLeft();
    };
    chat.attachMessageLayer(this);
    listen();
}

void MessageLayer::listen()
{
    stopListening();
    if (SessionService* service = m_directPlay.service.get()) {
        QObject::connect(service, &SessionService::messageReceived, &m_receiver,
                         [this](PlayerId from, PlayerId, const Message& message) { onMessage(from, message); });
        QObject::connect(service, &SessionService::playerJoined, &m_receiver,
                         [this](const PlayerInfo& player) { onPlayerJoined(player); });
        QObject::connect(service, &SessionService::playerLeft, &m_receiver,
                         [this](const PlayerInfo& player) { onPlayerLeft(player); });
        QObject::connect(service, &SessionService::sessionLost, &m_receiver, [this] { checkRoster(); });
    }
}

MessageLayer::~MessageLayer()
{
    if (m_chat)
        m_chat->attachMessageLayer(nullptr);
    delete m_private.data();
}

void MessageLayer::stopListening()
{
    if (SessionService* service = m_directPlay.service.get())
        QObject::disconnect(service, nullptr, &m_receiver, nullptr);
}

void MessageLayer::sendMessage(qint32 kind, const QString& text)
{
    PlayerId to = 0;
    if (kind == kKindEverybody)
        to = kAllPlayers;
    else if (kind == kKindPrivate)
        to = m_state.privatePartnerId;
    else
        return;
    if (!m_directPlay.service)
        return;
    Message message = SessionService::createMessage();
    message.writeLong(kind);
    message.writeString(text);
    // A failed send is lost; nothing is reported.
    (void)m_directPlay.service->send(m_directPlay.myPlayerId, to, message, kSendGuaranteed);
}

void MessageLayer::sendTypedLine(qint32 kind, const QString& text)
{
    sendMessage(kind, neutraliseMarkers(text));
}

void MessageLayer::sendTo(PlayerId to, const QString& text)
{
    if (!m_directPlay.service || to == 0)
        return;
    Message message = SessionService::createMessage();
    message.writeLong(kKindPrivate);
    message.writeString(text);
    (void)m_directPlay.service->send(m_directPlay.myPlayerId, to, message, kSendGuaranteed);
}

QString MessageLayer::senderName(PlayerId id) const
{
    if (!m_directPlay.service)
        return {};
    return m_directPlay.service->playerFriendlyName(id).valueOr(QString());
}

void MessageLayer::appendToChat(const QString& line)
{
    if (m_chat)
        m_chat->appendLine(line);
}

void MessageLayer::onMessage(PlayerId from, const Message& received)
{
    Message message = received;
    message.rewind();
    const qint32 kind = message.readLong().valueOr(0);
    if (kind == kKindEverybody) {
        const QString name = senderName(from);
        const QString text = message.readString().valueOr(QString());
        if (opensWith(text, kTagMarker)) {
            dispatchTag(from, name, text);
            return;
        }
        appendToChat(name + QStringLiteral("> ") + text);
        m_sound.play(platform::GameSound::ChatLineArrived);
    } else if (kind == kKindPrivate) {
        m_state.privatePartnerId = from;
        const QString name = senderName(from);
        const QString text = message.readString().valueOr(QString());
        if (opensWith(text, kTagMarker)) {
            // The state answer comes from the host and nobody else, and only
            // once for the request this copy made.
            if (!m_flags.isHost && m_state.awaitingStateAnswer && speaksForHost(from)
                && opensWith(text, u"<~~~>STATE=")) {
                m_state.awaitingStateAnswer = false;
                if (hooks.onStateReply)
                    hooks.onStateReply(name, text);
            }
            return;
        }
        PrivateMessageWindow* window = ShowPrivateWindow();
        if (window)
            window->appendLine(name + QStringLiteral("> ") + text);
        m_sound.play(platform::GameSound::PrivateMessageArrived);
    }
}

void MessageLayer::noticeLine(const QString& name, const QString& ending)
{
    const QTime now = m_clock ? m_clock() : QTime::currentTime();
    const QString stamp = m_locale.toString(now, QStringLiteral("hh:mm AP"));
    appendToChat(QStringLiteral("*** ") + stamp + QStringLiteral(" - ")
                 + (name.isEmpty() ? QStringLiteral("Someone") : name) + ending);
}

void MessageLayer::onPlayerJoined(const PlayerInfo& player)
{
    m_sound.play(platform::GameSound::PlayerJoined);
    noticeLine(player.shortName, QStringLiteral(" has just joined the session ***"));
    refreshRoster();
}

void MessageLayer::onPlayerLeft(const PlayerInfo& player)
{
    m_sound.play(platform::GameSound::PlayerLeft);
    roundPlayerLeft(player.id);
    noticeLine(player.shortName, QStringLiteral(" has just left the session ***"));
    refreshRoster();
    checkRoster();
}

void MessageLayer::roundPlayerLeft(PlayerId id)
{
    // Nothing more comes from a player who has left: no copy files words of
    // its any more, and the host waits for none of its answers or its end.
    RoundLedger& ledger = m_state.ledger;
    if (!ledger.inRound(id))
        return;
    ledger.playerLeft(id);
    const bool done = ledger.countDone(id);
    if (!m_flags.isHost)
        return;
    if (ledger.countReady(id) && m_state.readyCount < m_state.playerCount - 1)
        ++m_state.readyCount;
    if (done && m_state.doneCount < m_state.playerCount - 1)
        ++m_state.doneCount;
}

bool MessageLayer::speaksForHost(PlayerId senderId) const
{
    if (m_state.hostId != 0)
        return senderId == m_state.hostId;
    // The host's own player is the first of the session: it is created as the
    // session opens, before anybody can join. Without a session (nothing to
    // check against) the sender is taken at its word.
    const auto& service = m_directPlay.service;
    if (!service)
        return true;
    const auto players = service->enumPlayers();
    if (!players.ok() || players->count() < 1)
        return true;
    return players->id(1) == senderId;
}

QList<RoundPlayer> MessageLayer::rosterPlayers() const
{
    QList<RoundPlayer> players;
    if (!m_directPlay.service)
        return players;
    const PlayerList list = m_directPlay.service->enumPlayers().valueOr(PlayerList{});
    for (int i = 1; i <= list.count(); ++i)
        players << RoundPlayer{list.id(i), list.shortName(i)};
    return players;
}

void MessageLayer::dispatchTag(PlayerId senderId, const QString& senderName, const QString& text)
{
    const bool host = m_flags.isHost;
    RoundLedger& ledger = m_state.ledger;

    if (opensWith(text, u"<~~~>STATE") && !opensWith(text, u"<~~~>STATE=")) {
        // The answer goes to the asker alone; the host's private conversation
        // stays with whoever it was talking to.
        if (host)
            sendTo(senderId, QStringLiteral("<~~~>STATE=") + m_state.localPlayerName
                                 + (m_flags.roundInProgress ? QStringLiteral("1") : QStringLiteral("0")));
    } else if (opensWith(text, u"<~~~>READY")) {
        // Once per player of the round and handshake step.
        if (host && ledger.countReady(senderId) && m_state.readyCount < m_state.playerCount - 1)
            ++m_state.readyCount;
    } else if (opensWith(text, u"<~~~>DONE")) {
        // Every copy notes it: the player's later words are not filed anywhere.
        if (ledger.countDone(senderId) && host && m_state.doneCount < m_state.playerCount - 1)
            ++m_state.doneCount;
    } else if (opensWith(text, u"<~~~>WORD=")) {
        if (!m_state.inGame)
            return;
        const QString word = text.mid(10);
        const WordVerdict verdict = ledger.fileWord(senderId, word, hooks.isWord);
        if (verdict == WordVerdict::Filed && hooks.fileWord)
            hooks.fileWord(ledger.columnOf(senderId), word);
    } else if (!host && isHostOnlyTag(text) && speaksForHost(senderId)) {
        // Only the host runs rounds: the same texts from anybody else are dropped.
        dispatchHostTag(senderId, text);
    }
    Q_UNUSED(senderName);
    // Any other tagged text is dropped; it is never shown as chat.
}

void MessageLayer::dispatchHostTag(PlayerId senderId, const QString& text)
{
    Q_UNUSED(senderId);
    auto status = [this](const QString& line) {
        if (hooks.showGameStatus)
            hooks.showGameStatus(line);
    };
    RoundLedger& ledger = m_state.ledger;

    if (opensWith(text, u"<~~~>ABORT")) {
        if (m_flags.roundInProgress && m_state.inGame && hooks.onAbort)
            hooks.onAbort();
    } else if (opensWith(text, u"<~~~>ENDGAME")) {
        if (m_state.inGame && hooks.onEndGame)
            hooks.onEndGame();
    } else if (opensWith(text, u"<~~~>SCORE")) {
        // The host tells how many words of each player it filed before this.
        // This copy filed its own words as it sent them; any the host relayed
        // only after its SCORE are late everywhere else, so they go here too.
        const qsizetype countsAt = kTagMarker.size() * 2 + 5;  // "<~~~>SCORE<~~~>"
        if (m_state.inGame && text.size() > countsAt && QStringView(text).mid(10, 5) == kTagMarker) {
            if (const auto counts = decodeWordCounts(QStringView(text).mid(countsAt))) {
                for (const auto& [id, count] : *counts) {
                    const int column = ledger.columnOf(id);
                    for (const QString& word : ledger.keepFirst(id, count))
                        if (hooks.unfileWord)
                            hooks.unfileWord(column, word);
                }
            }
        }
        // Words relayed after this are late on every copy.
        ledger.closeWords();
        if (m_state.inGame) {
            m_state.scoresReady = true;
        } else {
            m_state.inGame = true;
            status(QStringLiteral("A game has just ended.  You will be in the next game!"));
        }
    } else if (opensWith(text, u"<~~~>RESTART")) {
        if (!m_state.inGame) {
            m_state.inGame = true;
            status(QStringLiteral("A game has just been restarted, and you are in it!"));
        }
        if (hooks.onRestart)
            hooks.onRestart();
    } else if (opensWith(text, u"<~~~>START")) {
        // Once the host is thought gone no round starts here any more: its
        // waiting window would wait for nothing.
        if (m_state.startReceived || m_state.hostLeft)
            return;
        // The host names the round's players after the closing marker; a host
        // that does not is taken to mean everybody in our roster.
        const qsizetype listAt = kTagMarker.size() * 2 + 5;  // "<~~~>START<~~~>"
        const std::optional<QList<PlayerId>> ids = decodePlayerIds(QStringView(text).mid(std::min(listAt, text.size())));
        QList<RoundPlayer> players;
        if (ids) {
            // A player who joined after the host named the players waits for the next round.
            if (!ids->contains(m_directPlay.myPlayerId))
                return;
            for (PlayerId id : *ids)
                players << RoundPlayer{id, senderName(id)};
        } else {
            players = rosterPlayers();
        }
        if (!m_state.inGame)
            m_state.inGame = true;
        ledger.begin(players);
        if (hooks.onStart)
            hooks.onStart();
    } else if (opensWith(text, u"<~~~>TIME=") && m_state.inGame && !m_state.timeReceived) {
        // Only the first digit counts: 1xx = 180, 3xx = 300, 9x = 90.
        const QChar digit = text.size() > 10 ? text.at(10) : QChar();
        if (digit == u'1')
            m_state.announcedLength = round::kNormalSeconds;
        else if (digit == u'3')
            m_state.announcedLength = round::kExtendedSeconds;
        else if (digit == u'9')
            m_state.announcedLength = round::kQuickieSeconds;
    } else if (opensWith(text, u"<~~~>DICE=") && m_state.inGame && !m_state.diceReceived) {
        // Characters 11 to 26 are cells a to p; the closing marker is not looked at.
        round::Letters letters;
        for (int cell = 1; cell <= round::kCellCount; ++cell)
            letters[std::size_t(cell - 1)] = text.mid(9 + cell, 1);
        ledger.setBoard(letters);
        m_round.setBoard(letters);
    }
}

bool MessageLayer::isHostOnlyTag(const QString& text)
{
    for (const char16_t* tag : {u"<~~~>ABORT", u"<~~~>ENDGAME", u"<~~~>SCORE", u"<~~~>RESTART", u"<~~~>START",
                                u"<~~~>TIME=", u"<~~~>DICE="}) {
        if (opensWith(text, tag))
            return true;
    }
    return false;
}

PrivateMessageWindow* MessageLayer::ShowPrivateWindow()
{
    if (!m_private) {
        PrivateMessageWindow* made = m_privateFactory ? m_privateFactory(*this) : new PrivateMessageWindow(*this);
        m_private = made;
    }
    if (m_private)
        m_private->show();
    return m_private;
}

void MessageLayer::privateWindowClosing(PrivateMessageWindow* window)
{
    if (m_private == window)
        m_private = nullptr;
}

}  // namespace zandle::multiplayer
