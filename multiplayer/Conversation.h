#pragma once

// The session's conversations as data: the chat every player sees, the one
// private conversation, and whom private lines go to. The chat and private
// windows render it and turn what is typed into its operations; received
// lines come from the session as they arrive. Line format: the writer's
// name, "> " and the text; join and leave lines carry the time of day.

#include "multiplayer/SessionLink.h"
#include "platform/sound/GameSound.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QTime>

#include <deque>
#include <functional>

namespace zandle::multiplayer {

// One conversation's text, exactly as written: every line preceded by CR LF
// (so a fresh one starts with an empty first line), holding at most the
// newest kHistoryLines lines and about kHistoryChars characters.
class ConversationLog {
public:
    static constexpr qsizetype kHistoryLines = 5000;
    static constexpr qsizetype kHistoryChars = 2000000;

    void append(const QString& line);
    void clear();
    const QString& text() const { return m_text; }
    qsizetype length() const { return m_text.size(); }

private:
    void trimHistory();

    QString m_text;
    std::deque<qsizetype> m_lineStarts;   // where each line's CR LF begins in m_text
};

class Conversation : public QObject {
    Q_OBJECT
public:
    // An own chat line empties the chat first once it holds more than this.
    static constexpr qsizetype kChatLimit = 1000000;

    // `ownName` heads this player's own lines.
    Conversation(SessionLink& link, QString ownName, QObject* parent = nullptr);

    // ---- The chat ------------------------------------------------------------
    const ConversationLog& chat() const { return m_chat; }
    // An own line (typed or a phrase): written here, then sent to everybody.
    void sendChatLine(const QString& text);
    // A received line, a join or a leave.
    void chatLineFrom(PlayerId from, const QString& text);
    void playerJoined(const QString& name);
    void playerLeft(const QString& name);
    // A player's connection is lost and it is awaited; it is back; it did not
    // come back in time (its seat was released).
    void playerAway(const QString& name);
    void playerBack(const QString& name);
    void awaitedPlayerLeft(const QString& name);
    // Host: a spectator came to watch, or has gone.
    void spectatorJoined(const QString& name);
    void spectatorLeft(const QString& name);
    // This copy's own connection to the host is lost; it is back in its seat.
    void connectionInterrupted();
    void connectionResumed();

    // ---- The private conversation ---------------------------------------------
    const ConversationLog& privateLog() const { return m_private; }
    PlayerId partner() const { return m_partner; }
    // A player chosen in the list: private lines go there from now on; the
    // private window opens unless it is this player itself.
    void choosePartner(PlayerId player);
    // An own private line: written here, then sent to the partner.
    void sendPrivateLine(const QString& text);
    // A private line from `from`, who becomes the partner.
    void privateLineFrom(PlayerId from, const QString& text);
    // The private window was closed: its conversation is gone, and nobody is the partner.
    void privateClosed();

    // Time source and AM/PM designators of the join and leave lines
    // (default: the system clock and the system locale).
    void setClock(std::function<QTime()> clock) { m_clock = std::move(clock); }
    void setLocale(const QLocale& locale) { m_locale = locale; }

signals:
    void chatLineAdded(const QString& line);
    void chatCleared();
    void privateLineAdded(const QString& line);
    void privateCleared();
    // The private conversation wants its window (a line arrived, a partner was chosen).
    void privateWindowWanted();
    void soundRequested(zandle::platform::GameSound sound);

private:
    void addChatLine(const QString& line);
    void addPrivateLine(const QString& line);
    void noticeLine(const QString& name, const QString& ending);
    void stampedLine(const QString& text);

    SessionLink& m_link;
    QString m_ownName;
    ConversationLog m_chat;
    ConversationLog m_private;
    PlayerId m_partner = 0;
    std::function<QTime()> m_clock;
    QLocale m_locale = QLocale::system();
};

}  // namespace zandle::multiplayer
