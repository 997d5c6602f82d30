// The chat as data under a crowd: spectators coming and going are told
// together, a few lines at most, and no number of notices pushes out what
// the players wrote.

#include "multiplayer/Conversation.h"
#include "multiplayer/SessionLink.h"
#include "platform/session/SessionService.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zandle::multiplayer;
using zandle::platform::session::SessionService;

namespace {

// The chat's lines that are notices ("*** time - text ***"), and the rest.
int noticeLines(const ConversationLog& log)
{
    int n = 0;
    for (const QString& line : log.lines())
        n += line.startsWith(QLatin1String("*** ")) ? 1 : 0;
    return n;
}

}  // namespace

class ConversationTest : public QObject {
    Q_OBJECT

    // A conversation of a copy that is in no session: what it sends goes nowhere.
    struct Chat {
        SessionService service;
        SessionLink link{service, 0};
        Conversation conversation{link, QStringLiteral("Hank")};

        Chat()
        {
            conversation.setClock([] { return QTime(20, 5); });
            conversation.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        }
        const ConversationLog& log() const { return conversation.chat(); }
    };

private slots:
    void spectatorsAreToldTogether_data()
    {
        QTest::addColumn<int>("came");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("together");   // what follows at the end of the interval; empty: nothing
        QTest::newRow("one comes") << 1 << 0 << "*** 08:05 PM - S0 is watching the game ***" << QString();
        QTest::newRow("one comes and goes")
            << 1 << 1 << "*** 08:05 PM - S0 is watching the game ***"
            << "*** 08:05 PM - S0 has stopped watching ***";
        QTest::newRow("two come") << 2 << 0 << "*** 08:05 PM - S0 is watching the game ***"
                                  << "*** 08:05 PM - S1 is watching the game ***";
        QTest::newRow("three come, two go")
            << 3 << 2 << "*** 08:05 PM - S0 is watching the game ***"
            << "*** 08:05 PM - Spectators: 2 came to watch, 2 left ***";
        QTest::newRow("2,500 come and go")
            << 2500 << 2500 << "*** 08:05 PM - S0 is watching the game ***"
            << "*** 08:05 PM - Spectators: 2,499 came to watch, 2,500 left ***";
    }

    // Guards against arrivals flooding the host's chat: every spectator's
    // arrival and departure was a line of its own (10 s of churn filled the
    // chat with 2,497 "is watching the game" and 2,502 "has stopped watching"
    // lines). Now the first is told at once and the rest together, one line
    // at the end of the interval.
    void spectatorsAreToldTogether()
    {
        QFETCH(int, came);
        QFETCH(int, left);
        QFETCH(QString, first);
        QFETCH(QString, together);
        Chat chat;
        QSignalSpy added(&chat.conversation, &Conversation::chatLineAdded);
        for (int i = 0; i < std::max(came, left); ++i) {
            if (i < came)
                chat.conversation.spectatorJoined(QStringLiteral("S%1").arg(i));
            if (i < left)
                chat.conversation.spectatorLeft(QStringLiteral("S%1").arg(i));
        }
        QCOMPARE(chat.log().lines(), QStringList{first});
        QCOMPARE(added.size(), 1);
        if (together.isEmpty())
            return;
        QVERIFY(added.wait(Conversation::kSpectatorNoticeMs + 10000));
        QCOMPARE(chat.log().lines(), (QStringList{first, together}));
    }

    // Guards against a quiet chat holding back a spectator's arrival: once an
    // interval has passed without any, the next arrival is told at once.
    void arrivalAfterAQuietIntervalIsToldAtOnce()
    {
        Chat chat;
        QSignalSpy added(&chat.conversation, &Conversation::chatLineAdded);
        chat.conversation.spectatorJoined(QStringLiteral("Zoe"));
        chat.conversation.spectatorLeft(QStringLiteral("Zoe"));
        QVERIFY(added.wait(Conversation::kSpectatorNoticeMs + 10000));   // Zoe's departure, at the interval's end
        QCOMPARE(added.size(), 2);
        // A quiet interval follows; then Max is told the moment he comes.
        QVERIFY(chat.conversation.holdingSpectatorNotices());
        QTRY_VERIFY_WITH_TIMEOUT(!chat.conversation.holdingSpectatorNotices(), Conversation::kSpectatorNoticeMs + 10000);
        QCOMPARE(added.size(), 2);
        chat.conversation.spectatorJoined(QStringLiteral("Max"));
        QCOMPARE(added.size(), 3);
        QCOMPARE(chat.log().lines().last(), QStringLiteral("*** 08:05 PM - Max is watching the game ***"));
    }

    void playersLinesOutliveNotices_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("10,000 joins and leaves") << "players";
        QTest::newRow("10,000 lost connections and returns") << "away";
    }

    // Guards against notices pushing out what the players wrote: notices
    // and players' lines shared one bound of 5,000 lines, so a crowd coming
    // and going took a player's "meet at 8" out of the chat. Notices are now
    // bound apart; the player's line stays.
    void playersLinesOutliveNotices()
    {
        QFETCH(QString, what);
        Chat chat;
        chat.conversation.sendChatLine(QStringLiteral("meet at 8"));
        for (int i = 0; i < 5000; ++i) {
            const QString name = QStringLiteral("P%1").arg(i);
            if (what == QLatin1String("players")) {
                chat.conversation.playerJoined(name);
                chat.conversation.playerLeft(name);
            } else {
                chat.conversation.playerAway(name);
                chat.conversation.playerBack(name);
            }
        }
        QVERIFY(chat.log().text().contains(QLatin1String("\r\nHank> meet at 8")));
        QCOMPARE(chat.log().count(ConversationLog::Kind::Said), 1);
        QVERIFY(noticeLines(chat.log()) <= ConversationLog::kNoticeLines);
        QVERIFY(noticeLines(chat.log()) >= ConversationLog::kNoticeLines * 8 / 10);
        // The newest notice is there.
        QVERIFY(chat.log().lines().last().startsWith(QLatin1String("*** ")));
    }

    // Guards against the bounds losing track of the text: players' lines
    // keep their own bound, the notices written among them stay, and the
    // text is exactly the lines kept, each after CR LF.
    void playersLinesKeepTheirOwnBound()
    {
        Chat chat;
        QSignalSpy rewritten(&chat.conversation, &Conversation::chatRewritten);
        chat.conversation.playerJoined(QStringLiteral("Ann"));
        for (int i = 0; i < 6000; ++i)
            chat.conversation.sendChatLine(QString::number(i));
        QVERIFY(rewritten.size() >= 1);
        const ConversationLog& log = chat.log();
        QVERIFY(log.count(ConversationLog::Kind::Said) <= ConversationLog::kHistoryLines);
        QVERIFY(log.count(ConversationLog::Kind::Said) >= ConversationLog::kHistoryLines * 8 / 10);
        QCOMPARE(log.lines().first(), QStringLiteral("*** 08:05 PM - Ann has just joined the session ***"));
        QCOMPARE(log.lines().last(), QStringLiteral("Hank> 5999"));
        QCOMPARE(log.text(), QStringLiteral("\r\n") + log.lines().join(QStringLiteral("\r\n")));
    }
};

QTEST_GUILESS_MAIN(ConversationTest)
#include "tst_conversation.moc"
