// A round of three copies in one process while connections drop: a player's
// (or every player's, as when the host's own link goes) is cut by a relay and
// restored, or not restored in time. Short time-outs: a seat is kept 6 s here.

#include "SessionSeats.h"
#include "tests/net/CutProxy.h"

#include <QtTest>

using namespace zandle::mptest;
namespace session = zandle::platform::session;

namespace {

constexpr int kWindowMs = 6000;

QString scored(const QString& word, int points) { return word + QStringLiteral("   (%1)").arg(points); }

session::SessionOptions shortOptions()
{
    session::SessionOptions o = zandle::nettest::loopbackOptions();
    o.heartbeatIntervalMs = 200;
    o.peerTimeoutMs = 1000;
    o.connectTimeoutMs = 1000;
    o.resumeWindowMs = kWindowMs;
    o.reconnectFirstDelayMs = 50;
    o.reconnectMaxDelayMs = 200;
    return o;
}

// Hank hosts; Ann and Bea join, each through a relay the test can cut.
struct Table {
    Seats t;
    std::vector<std::unique_ptr<zandle::nettest::CutProxy>> relays;

    bool build(RoundTimings timings)
    {
        for (const QString& name : {QStringLiteral("Hank"), QStringLiteral("Ann"), QStringLiteral("Bea")}) {
            t.seats.push_back(std::make_unique<Seat>(name));
            Seat& s = *t.seats.back();
            s.lobbyConnection.serviceOptions = shortOptions();
            s.timings = timings;
            if (t.seats.size() == 1) {
                if (!s.host(t.hosted))
                    return false;
                continue;
            }
            relays.push_back(std::make_unique<zandle::nettest::CutProxy>(QHostAddress(QHostAddress::LocalHost),
                                                                         t.hosted.hostPort));
            s.viaPort = relays.back()->port();
            if (!s.join(t.hosted))
                return false;
        }
        return t.settled();
    }
    Seat& hank() { return t.at(0); }
    Seat& ann() { return t.at(1); }
    Seat& bea() { return t.at(2); }
    zandle::nettest::CutProxy& annsLink() { return *relays.at(0); }
    zandle::nettest::CutProxy& beasLink() { return *relays.at(1); }

    bool playing()
    {
        hank().ctl().startPressed();
        return t.allIn(RoundPhase::Playing);
    }
};

const RoundTimings kTimings{5000, 300, 3000, 50};

}  // namespace

class RoundReconnectTest : public QObject {
    Q_OBJECT
private slots:
    // Guards against a dropped connection costing a player its round, its
    // words or the others' words, or making the copies' cards differ: cut for
    // a while mid-round (Ann's link, or every player's as when the host's own
    // link goes), the round goes on, words entered meanwhile arrive once the
    // link is back, the others see who is awaited and who is back, and every
    // copy builds the same card.
    void cutOffMidRoundAndBack_data()
    {
        QTest::addColumn<bool>("hostsLink");
        QTest::newRow("a player's link") << false;
        QTest::newRow("the host's link") << true;
    }
    void cutOffMidRoundAndBack()
    {
        QFETCH(bool, hostsLink);
        Table table;
        QVERIFY(table.build(kTimings));
        Seat& hank = table.hank();
        Seat& ann = table.ann();
        Seat& bea = table.bea();
        QVERIFY(table.playing());
        ann.word(QStringLiteral("CAT"));
        bea.word(QStringLiteral("TIN"));
        for (Seat* s : {&hank, &ann, &bea})
            QTRY_COMPARE_WITH_TIMEOUT(s->ctl().ledger().words(2), QStringList{"TIN"}, 5000);

        table.annsLink().cut();
        if (hostsLink)
            table.beasLink().cut();
        ann.word(QStringLiteral("SIT"));   // into the dead link, before anybody notices
        QTRY_COMPARE_WITH_TIMEOUT(ann.status(), QString::fromLatin1(status::kReconnecting), 5000);
        QVERIFY(ann.chatText().contains(QStringLiteral("The connection to the host is lost")));
        QTRY_VERIFY_WITH_TIMEOUT(hank.chatText().contains(QStringLiteral(" - Ann has lost the connection; waiting for Ann to come back ***")), 5000);
        QCOMPARE(hank.model->roster().rowText(1), QStringLiteral("Ann (connection lost)"));
        if (hostsLink) {
            QTRY_COMPARE_WITH_TIMEOUT(bea.status(), QString::fromLatin1(status::kReconnecting), 5000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(bea.chatText().contains(QStringLiteral(" - Ann has lost the connection; waiting for Ann to come back ***")), 5000);
            QVERIFY(bea.model->roster().isAway(ann.id()));
        }
        // The round goes on everywhere meanwhile.
        ann.word(QStringLiteral("QUIT"));
        bea.word(QStringLiteral("RUN"));
        hank.word(QStringLiteral("GUM"));
        for (Seat* s : {&hank, &ann, &bea}) {
            QCOMPARE(s->phase(), RoundPhase::Playing);
            QVERIFY(s->clock.isRunning());
        }

        table.annsLink().restore();
        if (hostsLink)
            table.beasLink().restore();
        QTRY_COMPARE_WITH_TIMEOUT(ann.status(), QString::fromLatin1(status::kPlaying), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(hank.chatText().contains(QStringLiteral(" - Ann is back in the game ***")), 5000);
        QVERIFY(ann.chatText().contains(QStringLiteral(" - Back in the game ***")));
        QCOMPARE(hank.model->roster().rowText(1), QStringLiteral("Ann"));
        QCOMPARE(ann.id(), hank.model->roster().idAt(1));
        for (Seat* s : {&hank, &ann, &bea}) {
            QTRY_COMPARE_WITH_TIMEOUT(s->ctl().ledger().words(1), (QStringList{"CAT", "SIT", "QUIT"}), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(s->ctl().ledger().words(2), (QStringList{"TIN", "RUN"}), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(s->ctl().ledger().words(0), QStringList{"GUM"}, 5000);
            QCOMPARE(s->model->roster().count(), 3);
        }

        for (Seat* s : {&hank, &ann, &bea})
            s->clockRunsOut();
        QVERIFY(table.t.allIn(RoundPhase::Scored));
        const ScoreCardResult& card = hank.ctl().card().result();
        QCOMPARE(card.totals, (QList<int>{1, 1 + 2 + 1, 1 + 1}));
        for (Seat* s : {&ann, &bea}) {
            QCOMPARE(s->ctl().card().result(), card);
            for (int c = 0; c < 3; ++c)
                QCOMPARE(s->column(c), hank.column(c));
        }
        // Nobody left, nobody was told the host had gone.
        for (Seat* s : {&hank, &ann, &bea}) {
            QVERIFY(!s->chatText().contains(QStringLiteral("has just left")));
            QVERIFY(s->hostLeftBoxes.isEmpty());
        }
    }

    // Guards against the card leaving out a player who was cut off as the
    // round ended: SCORE waits past its usual limit while the player is away
    // and not done, and comes once it is back with its words and its end.
    void scoreWaitsForAPlayerWhoIsAway()
    {
        Table table;
        QVERIFY(table.build(RoundTimings{5000, 300, 1000, 50}));
        Seat& hank = table.hank();
        Seat& ann = table.ann();
        Seat& bea = table.bea();
        QVERIFY(table.playing());
        table.annsLink().cut();
        QTRY_VERIFY_WITH_TIMEOUT(hank.model->roster().isAway(ann.id()), 5000);
        ann.word(QStringLiteral("TIES"));
        for (Seat* s : {&hank, &ann, &bea})
            s->clockRunsOut();
        QTRY_COMPARE_WITH_TIMEOUT(ann.phase(), RoundPhase::AwaitingScores, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(hank.phase(), RoundPhase::AwaitingScores, 5000);
        // Twice the score limit: still waiting for Ann.
        QTest::qWait(2000);
        QCOMPARE(hank.phase(), RoundPhase::AwaitingScores);
        QCOMPARE(bea.phase(), RoundPhase::AwaitingScores);

        table.annsLink().restore();
        QVERIFY(table.t.allIn(RoundPhase::Scored));
        for (Seat* s : {&hank, &ann, &bea})
            QCOMPARE(s->column(1), QStringList{scored("TIES", 2)});
        QCOMPARE(bea.ctl().card().result(), hank.ctl().card().result());
        QCOMPARE(ann.ctl().card().result(), hank.ctl().card().result());
    }

    // Guards against a seat held forever, and against a player cut off for
    // good not being told: once the window is over the seat is released as a
    // leave (the others are told the player did not come back), SCORE no
    // longer waits for it, and the player's copy says its connection could
    // not be restored (in its box, its status line and its chat, which lists
    // nobody as having left).
    void seatNotTakenBackInTimeIsReleased()
    {
        Table table;
        QVERIFY(table.build(RoundTimings{5000, 300, 1000, 50}));
        Seat& hank = table.hank();
        Seat& ann = table.ann();
        Seat& bea = table.bea();
        QVERIFY(table.playing());
        ann.word(QStringLiteral("CAT"));
        QTRY_COMPARE_WITH_TIMEOUT(bea.ctl().ledger().words(1), QStringList{"CAT"}, 5000);
        table.annsLink().cut();
        for (Seat* s : {&hank, &bea})
            s->clockRunsOut();
        QTRY_COMPARE_WITH_TIMEOUT(hank.phase(), RoundPhase::AwaitingScores, 5000);

        QTRY_COMPARE_WITH_TIMEOUT(bea.phase(), RoundPhase::Scored, kWindowMs + 5000);
        for (Seat* s : {&hank, &bea}) {
            QVERIFY(s->chatText().contains(QStringLiteral(" - Ann did not come back in time and has left the session ***")));
            QCOMPARE(s->model->roster().names(), (QStringList{"Hank", "Bea"}));
            // Her column stays with what she played before the cut.
            QCOMPARE(s->column(1), QStringList{scored("CAT", 1)});
        }
        QTRY_COMPARE_WITH_TIMEOUT(ann.hostLeftBoxes, QStringList{"Hank"}, kWindowMs + 5000);
        QCOMPARE(ann.ctl().hostLoss(), session::SessionService::LostReason::HostUnreachable);
        QVERIFY(hostLostText(QStringLiteral("Hank"), ann.ctl().hostLoss())
                    .startsWith(QStringLiteral("The connection to Hank, the Session Host, was lost and could not be restored")));
        // Her status and chat say what happened, not that the host left;
        // and nobody else left because she lost the session.
        QCOMPARE(ann.status(), QString::fromLatin1(status::kHostUnreachable));
        QVERIFY(ann.chatText().contains(
            QStringLiteral(" - The connection to Hank, the Session Host, was lost and could not be restored ***")));
        QVERIFY(!ann.chatText().contains(QStringLiteral("has just left the session")));
    }
};

QTEST_GUILESS_MAIN(RoundReconnectTest)
#include "tst_round_reconnect.moc"
