#pragma once

// The session's conversations as data: the chat every player sees, the one
// private conversation, and whom private lines go to. The chat and private
// windows render it and turn what is typed into its operations; received
// lines come from the session as they arrive. Line format: the writer's
// name, "> " and the text; join and leave lines carry the time of day.
// Spectators coming and going are told together, at most one line every
// kSpectatorNoticeMs; players coming and going are told one by one up to a
// full session's worth an interval, and beyond that together; notices and
// players' lines are kept apart, so that no number of notices pushes out what
// the players wrote.

#include "multiplayer/SessionLink.h"
#include "platform/sound/GameSound.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimer>

#include <deque>
#include <functional>

namespace zandle::multiplayer {

// One conversation's text, exactly as written: every line preceded by CR LF
// (so a fresh one starts with an empty first line), holding at most the
// newest kHistoryLines lines players wrote, the newest kNoticeLines notices
// (joins, leaves, spectators) beside them and about kHistoryChars characters
// in all. Notices beyond their bound push out older notices only.
class ConversationLog {
public:
    static constexpr qsizetype kHistoryLines = 5000;
    static constexpr qsizetype kNoticeLines = 500;
    static constexpr qsizetype kHistoryChars = 2000000;

    enum class Kind { Said, Notice };

    // False when older lines had to go to make room (text() is then written
    // anew, not only longer).
    bool append(const QString& line, Kind kind = Kind::Said);
    void clear();
    const QString& text() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    // The lines held, oldest first.
    QStringList lines() const;
    qsizetype count(Kind kind) const { return kind == Kind::Said ? m_said : qsizetype(m_lines.size()) - m_said; }

private:
    // Drops the oldest lines beyond the bounds (a tenth more than needed, so
    // that it is rare) and writes the text anew.
    void trimHistory();

    struct Line {
        QString text;
        Kind kind;
    };
    QString m_text;
    std::deque<Line> m_lines;
    qsizetype m_said = 0;
};

class Conversation : public QObject {
    Q_OBJECT
public:
    // An own chat line empties the chat first once it holds more than this.
    static constexpr qsizetype kChatLimit = 1000000;
    // Spectators' arrivals and departures: one line at most this often (the
    // first at once, those that follow it together at the end of the interval).
    static constexpr int kSpectatorNoticeMs = 5000;
    // Players' arrivals and departures: each told with its sound, up to this
    // many an interval of kPlayerNoticeMs (every seat of a full session
    // filled and left again); beyond that they are counted and told together
    // at the end of the interval, one line and one sound, until an interval
    // passes without any beyond the count.
    static constexpr int kPlayerNoticesPerInterval = 20;
    static constexpr int kPlayerNoticeMs = 5000;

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
    // Players have come and gone more often than they are told one by one:
    // the next arrival or departure is counted until the interval is over.
    bool holdingPlayerNotices() const { return m_playerBudget == 0; }
    // A player's connection is lost and it is awaited; it is back; it did not
    // come back in time (its seat was released).
    void playerAway(const QString& name);
    void playerBack(const QString& name);
    void awaitedPlayerLeft(const QString& name);
    // Host: a spectator came to watch, or has gone. A line names it when it
    // is the only one in its interval; otherwise one line counts them all.
    void spectatorJoined(const QString& name);
    void spectatorLeft(const QString& name);
    // An interval of spectators' notices is under way: the next arrival or
    // departure waits for its end.
    bool holdingSpectatorNotices() const { return m_spectatorInterval.isActive(); }
    // This copy's own connection to the host is lost; it is back in its seat.
    void connectionInterrupted();
    void connectionResumed();
    // A line of the round's log or of the session (what happened to whom),
    // time-stamped like the join and leave lines.
    void notice(const QString& text);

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
    // Older lines went to make room: the chat is to be shown anew (chat().lines()).
    void chatRewritten();
    void privateLineAdded(const QString& line);
    void privateCleared();
    void privateRewritten();   // as chatRewritten, for privateLog()
    // The private conversation wants its window (a line arrived, a partner was chosen).
    void privateWindowWanted();
    void soundRequested(zandle::platform::GameSound sound);

private:
    void addChatLine(const QString& line, ConversationLog::Kind kind = ConversationLog::Kind::Said);
    void addPrivateLine(const QString& line);
    void noticeLine(const QString& name, const QString& ending);
    void stampedLine(const QString& text);
    // A spectator came (or went): told now when the interval allows, else counted.
    void spectatorNotice(const QString& name, bool came);
    // Tells the spectators counted during the interval just over.
    void tellSpectators();
    // A player came (or went): told now within the interval's budget, else counted.
    void playerNotice(const QString& name, bool came);
    // Tells the players counted during the interval just over.
    void tellPlayers();

    SessionLink& m_link;
    QString m_ownName;
    ConversationLog m_chat;
    ConversationLog m_private;
    PlayerId m_partner = 0;
    // Spectators' notices: the interval under way, and who came and went in it.
    QTimer m_spectatorInterval;
    int m_spectatorsCame = 0;
    int m_spectatorsLeft = 0;
    QString m_spectatorName;   // the one counted, when only one was
    // Players' notices: the interval under way, how many more may be told
    // one by one in it, and how many came and went beyond those.
    QTimer m_playerInterval;
    int m_playerBudget = kPlayerNoticesPerInterval;
    int m_playersCame = 0;
    int m_playersLeft = 0;
    std::function<QTime()> m_clock;
    QLocale m_locale = QLocale::system();
};

}  // namespace zandle::multiplayer
