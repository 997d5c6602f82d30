#pragma once

#include "lobby/Connection.h"
#include "multiplayer/Chat.h"
#include "multiplayer/MultiPlayerState.h"
#include "multiplayer/PrivateMessage.h"
#include "multiplayer/Roster.h"
#include "round/RoundModel.h"
#include "round/RoundState.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>

#include <functional>

namespace zandle::platform {
class SoundBoard;
}

namespace zandle::multiplayer {

// Message kinds: a text for everybody, or for the private partner only.
inline constexpr qint32 kKindEverybody = 3;
inline constexpr qint32 kKindPrivate = 68;

// Protocol texts begin with this marker; they are never shown as chat.
inline constexpr QStringView kTagMarker = u"<~~~>";

// What a person types never carries the marker: each "<~~~>" in it goes out
// with a zero-width space after its "<", so it reads the same on every screen
// but no copy, old or new, takes the line for a protocol text.
QString neutraliseMarkers(const QString& typed);

// The round-control entry points the message layer calls. Each is optional:
// an unset hook does nothing.
struct RoundHooks {
    std::function<void()> onAbort;     // ABORT, non-host in a running round
    std::function<void()> onEndGame;   // ENDGAME, non-host in the game
    std::function<void()> onRestart;   // RESTART, non-host
    std::function<void()> onStart;     // START, non-host, once per round
    std::function<void()> onHostLeft;  // the host is missing from the roster (once)
    // A private text beginning with the marker (the host's state answer).
    std::function<void(const QString& senderName, const QString& text)> onStateReply;
    // WORD=: a word that passed every check, filed in score-card `column`.
    std::function<void(int column, const QString& word)> fileWord;
    // SCORE: a word filed in `column` that the host relayed only after its SCORE.
    std::function<void(int column, const QString& word)> unfileWord;
    // Whether the dictionary knows a word (received words are checked with it).
    std::function<bool(const QString& word)> isWord;
    // Writes a text into the main window's game status line.
    std::function<void(const QString& text)> showGameStatus;
};

// Everything between this copy and the other players of the session: sending
// the two kinds of message, acting on incoming ones as the session service
// hands them out, the join and leave lines, chat and private lines, and the
// dispatch of protocol tags to the round control. The sender of a message is
// always the player id the session service reports, never anything written
// in the message.
class MessageLayer {
public:
    // Makes the private window when one is needed; null = a plain PrivateMessageWindow.
    using PrivateWindowFactory = std::function<PrivateMessageWindow*(MessageLayer&)>;
    // The time of day stamped on join and leave lines.
    using Clock = std::function<QTime()>;

    // Attaches itself to `chat` (its Send buttons, phrase buttons and
    // double-click work through this layer from then on).
    MessageLayer(lobby::ConnectionState& directPlay, round::SessionFlags& flags, MultiPlayerState& state,
                 round::RoundModel& round, platform::SoundBoard& sound, Chat& chat,
                 PrivateWindowFactory privateWindowFactory = {});
    ~MessageLayer();
    MessageLayer(const MessageLayer&) = delete;
    MessageLayer& operator=(const MessageLayer&) = delete;

    RoundHooks hooks;

    // Kind 3: to everybody else; kind 68: to privatePartnerId; any other kind
    // does nothing. Failures are not reported.
    void sendMessage(qint32 kind, const QString& text);
    // A line a person typed (or a phrase button): sendMessage with the marker
    // neutralised.
    void sendTypedLine(qint32 kind, const QString& text);
    // A private text to one player, leaving privatePartnerId alone.
    void sendTo(platform::session::PlayerId to, const QString& text);

    // Acts on one message the session service handed out.
    void onMessage(platform::session::PlayerId from, const platform::session::Message& received);
    // A player joined or left the session.
    void onPlayerJoined(const platform::session::PlayerInfo& player);
    void onPlayerLeft(const platform::session::PlayerInfo& player);

    // Acts on a broadcast protocol text from `senderId` / `senderName`.
    void dispatchTag(platform::session::PlayerId senderId, const QString& senderName, const QString& text);

    // Acts from now on on what the current session service hands out
    // (done when the layer is made with a service already there).
    void listen();
    // From now on nothing the session service hands out reaches this layer
    // (leaving the session, exit).
    void stopListening();

    // The roster on the chat window's player list.
    void refreshRoster() { m_roster.refreshRoster(); }
    void checkRoster() { m_roster.checkRoster(); }
    Roster& roster() { return m_roster; }

    // The private window, created (fresh and empty) when there is none, and shown.
    PrivateMessageWindow* ShowPrivateWindow();
    // The private window, or null when it is closed.
    PrivateMessageWindow* privateWindow() const { return m_private; }

    // Time source and AM/PM designators of the join and leave lines
    // (default: the system clock and the system locale).
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setLocale(const QLocale& locale) { m_locale = locale; }

    lobby::ConnectionState& directPlay() const { return m_directPlay; }
    round::SessionFlags& flags() const { return m_flags; }
    MultiPlayerState& state() const { return m_state; }
    platform::SoundBoard& sound() const { return m_sound; }
    Chat* chat() const { return m_chat; }

private:
    friend class PrivateMessageWindow;
    // The private window is closing: forget it at once, so no line goes into
    // a window that is about to be discarded.
    void privateWindowClosing(PrivateMessageWindow* window);

    void noticeLine(const QString& name, const QString& ending);
    // A player of the current round has left the session.
    void roundPlayerLeft(platform::session::PlayerId id);
    void appendToChat(const QString& line);
    QString senderName(platform::session::PlayerId id) const;
    // Host-only texts (START, TIME=, DICE=, ENDGAME, SCORE, RESTART, ABORT).
    void dispatchHostTag(platform::session::PlayerId senderId, const QString& text);
    // The round's players when START names none (a host without the list).
    QList<RoundPlayer> rosterPlayers() const;
    // Whether `senderId` is the session host's player.
    bool speaksForHost(platform::session::PlayerId senderId) const;
    // Texts that only the host may send: round starts, ends, scores, the state answer.
    static bool isHostOnlyTag(const QString& text);

    lobby::ConnectionState& m_directPlay;
    round::SessionFlags& m_flags;
    MultiPlayerState& m_state;
    round::RoundModel& m_round;
    platform::SoundBoard& m_sound;
    QPointer<Chat> m_chat;
    PrivateWindowFactory m_privateFactory;
    QPointer<PrivateMessageWindow> m_private;
    Roster m_roster;
    // Holds the connections to the session service's signals.
    QObject m_receiver;
    Clock m_clock;
    QLocale m_locale = QLocale::system();
};

}  // namespace zandle::multiplayer
