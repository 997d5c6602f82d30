// The chat as data under a crowd: spectators coming and going are told
// together, a few lines at most; players one by one up to a full session's
// worth, then together; and no number of notices pushes out what the
// players wrote.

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

    void playersAreToldOneByOneUpToABudget_data()
    {
        QTest::addColumn<int>("pairs");          // players that join and leave again
        QTest::addColumn<int>("toldAtOnce");     // notices written at once, each with its sound
        QTest::addColumn<QString>("together");   // what follows at the end of the interval; empty: nothing
        QTest::newRow("one joins and leaves") << 1 << 2 << QString();
        QTest::newRow("a full session fills and empties") << 9 << 18 << QString();
        QTest::newRow("as many as are told one by one") << 10 << 20 << QString();
        QTest::newRow("one more than that") << 11 << 20 << "*** 08:05 PM - Players: 1 joined, 1 left ***";
        QTest::newRow("5,000 join and leave")
            << 5000 << 20 << "*** 08:05 PM - Players: 4,990 joined, 4,990 left ***";
    }

    // Guards against players coming and going flooding the chat and the
    // speakers: every arrival and departure was a line and a sound of its own
    // (a crowd joining and leaving without a password, 850 a second, wrote
    // 1,700 lines and asked for 1,700 sounds a second). Now a full session's
    // worth is told one by one, with names, and the rest together at the end
    // of the interval, one line and one sound; the player's own line stays.
    void playersAreToldOneByOneUpToABudget()
    {
        QFETCH(int, pairs);
        QFETCH(int, toldAtOnce);
        QFETCH(QString, together);
        Chat chat;
        chat.conversation.sendChatLine(QStringLiteral("meet at 8"));
        QSignalSpy added(&chat.conversation, &Conversation::chatLineAdded);
        QSignalSpy sounds(&chat.conversation, &Conversation::soundRequested);
        for (int i = 0; i < pairs; ++i) {
            chat.conversation.playerJoined(QStringLiteral("P%1").arg(i));
            chat.conversation.playerLeft(QStringLiteral("P%1").arg(i));
        }
        QCOMPARE(noticeLines(chat.log()), toldAtOnce);
        QCOMPARE(sounds.size(), toldAtOnce);
        QCOMPARE(chat.log().lines().at(1), QStringLiteral("*** 08:05 PM - P0 has just joined the session ***"));
        QCOMPARE(chat.log().lines().at(2), QStringLiteral("*** 08:05 PM - P0 has just left the session ***"));
        if (together.isEmpty())
            return;
        QVERIFY(chat.conversation.holdingPlayerNotices());
        QVERIFY(added.wait(Conversation::kPlayerNoticeMs + 10000));
        QCOMPARE(chat.log().lines().last(), together);
        QCOMPARE(noticeLines(chat.log()), toldAtOnce + 1);
        QCOMPARE(sounds.size(), toldAtOnce + 1);
        QCOMPARE(chat.log().lines().first(), QStringLiteral("Hank> meet at 8"));
    }

    // Guards against a busy spell holding back players for good, or ending
    // too soon: while players keep coming beyond the budget they are told
    // together each interval; once an interval passes without any, the next
    // one is told at once, by name.
    void playerAfterABusySpellIsToldAtOnce()
    {
        Chat chat;
        QSignalSpy added(&chat.conversation, &Conversation::chatLineAdded);
        for (int i = 0; i < Conversation::kPlayerNoticesPerInterval + 5; ++i)
            chat.conversation.playerJoined(QStringLiteral("P%1").arg(i));
        QCOMPARE(added.size(), Conversation::kPlayerNoticesPerInterval);
        QVERIFY(added.wait(Conversation::kPlayerNoticeMs + 10000));
        QCOMPARE(chat.log().lines().last(), QStringLiteral("*** 08:05 PM - Players: 5 joined ***"));
        // Still busy: one arriving in the next interval is counted, and told at its end.
        chat.conversation.playerLeft(QStringLiteral("P0"));
        QVERIFY(chat.conversation.holdingPlayerNotices());
        QVERIFY(added.wait(Conversation::kPlayerNoticeMs + 10000));
        QCOMPARE(chat.log().lines().last(), QStringLiteral("*** 08:05 PM - Players: 1 left ***"));
        // A quiet interval follows; then Max is told the moment he comes.
        QTRY_VERIFY_WITH_TIMEOUT(!chat.conversation.holdingPlayerNotices(), Conversation::kPlayerNoticeMs + 10000);
        const qsizetype before = added.size();
        chat.conversation.playerJoined(QStringLiteral("Max"));
        QCOMPARE(added.size(), before + 1);
        QCOMPARE(chat.log().lines().last(), QStringLiteral("*** 08:05 PM - Max has just joined the session ***"));
    }

    void playersLinesOutliveNotices_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("10,000 lost connections and returns") << "back";
        QTest::newRow("10,000 lost connections, never back") << "gone";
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
            chat.conversation.playerAway(name);
            if (what == QLatin1String("back"))
                chat.conversation.playerBack(name);
            else
                chat.conversation.awaitedPlayerLeft(name);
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
