// Whole running copies of the game in one process play rounds that go wrong
// on the way: a player who joins mid-round when the host leaves, a member
// that never acknowledges the board (left out, the others play), a host that leaves mid-play, a host that
// ends early or leaves during its own start. A round must be one thing for
// everybody, and every window must say what the round is.
#include "SessionTable.h"

#include <QAction>

using namespace zandle_test;

namespace {

const QString kHostLeftStatus = QStringLiteral("The host has left.  Please leave the session.");
const QString kHostLeftTitle = QStringLiteral("The host has left the game!");
const QString kAborted = QStringLiteral("GAME ABORTED!");
const QString kInProgress = QStringLiteral("There is a game already in progress.  Please wait for it to finish.");
const QString kPlaying = QStringLiteral("Playing current game.");
const QString kRoundOverOnHost = QStringLiteral("The game is over.  Press Start/ Restart for a new one.");
const QString kEndedBeforePlay = QStringLiteral("The game was ended before it began.");
// The status panel's caption, which the line shows before anything was said.
const QString kNothingSaid = QStringLiteral("Game Status Window");

bool boxTitled(const Game& game, const QString& title)
{
    for (const auto& box : game.boxes)
        if (box.title == title)
            return true;
    return false;
}

enum class Fault {
    LateJoinerHearsHostLeft,
    SilentMemberIsLeftOut,
    HostLeavesMidPlay,
    HostStatusAfterTheCard,
    HostStatusAfterAnEarlyEnd,
    LeavingDuringOwnStart,
};

}  // namespace

Q_DECLARE_METATYPE(Fault)

class RoundFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void roundIsOneThingForEverybody_data();
    void roundIsOneThingForEverybody();
};

void RoundFaultsTest::roundIsOneThingForEverybody_data()
{
    QTest::addColumn<Fault>("fault");
    // A player who joined while a round ran never checked for the host: with
    // the host gone it still waited for a new game a minute later.
    QTest::newRow("late joiner hears that the host left") << Fault::LateJoinerHearsHostLeft;
    // A member that never acknowledged the board: the others played for the
    // whole time-out, were told the game was aborted, and then got the card of
    // the host, who had played on alone. Later, one such member cancelled
    // every start for everybody. Now it is left out once the step's limit is
    // over, and the others play the round together, to one card.
    QTest::newRow("a silent member is left out of the start") << Fault::SilentMemberIsLeftOut;
    // A host leaving mid-play gave the players "GAME ABORTED!" and a full card
    // with a winner line at once.
    QTest::newRow("host leaving mid-play: aborted, no card") << Fault::HostLeavesMidPlay;
    // The host's status line kept "Playing current game." after the round.
    QTest::newRow("host's status after the card") << Fault::HostStatusAfterTheCard;
    // ...and said nothing at all ("Game Status Window") after an early End.
    QTest::newRow("host's status after ending before play") << Fault::HostStatusAfterAnEarlyEnd;
    // A host leaving during its own start found End This Round still enabled
    // in single play, with no round to end.
    QTest::newRow("leaving during the own start") << Fault::LeavingDuringOwnStart;
}

void RoundFaultsTest::roundIsOneThingForEverybody()
{
    QFETCH(Fault, fault);
    Table t;
    switch (fault) {
    case Fault::LateJoinerHearsHostLeft: {
        QVERIFY(t.hostAs(QStringLiteral("ann")));
        QVERIFY(t.join(t.first, QStringLiteral("bob")));
        QTRY_VERIFY_WITH_TIMEOUT(takesPart(t.first), kLong);
        QVERIFY(t.play({&t.host, &t.first}));
        QVERIFY(t.join(t.second, QStringLiteral("cy")));
        QTRY_COMPARE_WITH_TIMEOUT(statusText(t.second), kInProgress, kLong);
        handles::multiPlayerAction(t.host.w(), 3)->trigger();
        for (Game* g : {&t.first, &t.second}) {
            QTRY_COMPARE_WITH_TIMEOUT(statusText(*g), kHostLeftStatus, kLong);
            QTRY_VERIFY(boxTitled(*g, kHostLeftTitle));
        }
        // ...and no longer says it waits for a new game.
        QVERIFY(!handles::noticePanel(t.second.w())->isVisible());
        break;
    }
    case Fault::SilentMemberIsLeftOut: {
        QVERIFY(t.hostAs(QStringLiteral("ann")));
        QVERIFY(t.join(t.first, QStringLiteral("bob")));
        QTRY_VERIFY_WITH_TIMEOUT(takesPart(t.first), kLong);
        BareClient eve;
        eve.answers = {QStringLiteral("<~~~>START"), QStringLiteral("<~~~>TIME=")};   // never the board
        QVERIFY(eve.join(t.host, QStringLiteral("Eve")));
        QTRY_COMPARE_WITH_TIMEOUT(rosterCount(t.host), 3, kLong);
        QTRY_COMPARE_WITH_TIMEOUT(rosterCount(t.first), 3, kLong);
        setHandshakeTimeout(t.host, 2500);
        dealKnownBoard(t.host);
        QTest::mouseClick(handles::startButton(t.host.w()), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(boardLive(t.host) && boardLive(t.first), kLong);
        // Nobody began before the host said PLAY, after leaving her out.
        QVERIFY(eve.heard.contains(QStringLiteral("<~~~>PLAY<~~~>")));
        for (Game* g : {&t.host, &t.first})
            QCOMPARE(roundOf(*g).ledger().names(), (QStringList{"Ann", "Bob"}));
        const QString leftOut = QStringLiteral("Eve did not answer the start in time and is left out of this game.");
        QVERIFY(statusText(t.host).contains(leftOut));
        QVERIFY(chatOf(t.first)->conversationText().contains(leftOut));
        QVERIFY(t.host.boxes.isEmpty());
        QVERIFY(Table::enter(t.first, QStringLiteral("TIN")));
        QTest::mouseClick(handles::endRoundButton(t.host.w()), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(cardShown(t.host) && cardShown(t.first), kLong);
        QCOMPARE(cardText(t.first), cardText(t.host));
        QVERIFY(cardText(t.host).contains(QStringLiteral("TIN")));
        break;
    }
    case Fault::HostLeavesMidPlay: {
        QVERIFY(t.open(QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cy")));
        QVERIFY(t.play());
        QVERIFY(Table::enter(t.first, QStringLiteral("TIN")));
        handles::multiPlayerAction(t.host.w(), 3)->trigger();
        for (Game* g : {&t.first, &t.second}) {
            QTRY_COMPARE_WITH_TIMEOUT(statusText(*g), kHostLeftStatus, kLong);
            QCOMPARE(noticeText(*g), kAborted);
            QVERIFY(!boardLive(*g));
            QVERIFY(!handles::endRoundButton(g->w())->isEnabled());
        }
        // Longer than any wait for the scores would take: no card comes.
        QTest::qWait(1500);
        for (Game* g : {&t.first, &t.second})
            QVERIFY(!cardShown(*g));
        break;
    }
    case Fault::HostStatusAfterTheCard: {
        QVERIFY(t.open(QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cy")));
        QVERIFY(t.play());
        QCOMPARE(statusText(t.host), kPlaying);
        QVERIFY(t.finish());
        QCOMPARE(statusText(t.host), kRoundOverOnHost);
        QVERIFY(handles::startButton(t.host.w())->isEnabled());
        QVERIFY(!handles::endRoundButton(t.host.w())->isEnabled());
        break;
    }
    case Fault::HostStatusAfterAnEarlyEnd: {
        QVERIFY(t.hostAs(QStringLiteral("ann")));
        BareClient eve;
        eve.answers = {};   // the start waits for her
        QVERIFY(eve.join(t.host, QStringLiteral("Eve")));
        QTRY_COMPARE_WITH_TIMEOUT(rosterCount(t.host), 2, kLong);
        QTest::mouseClick(handles::startButton(t.host.w()), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(handles::endRoundButton(t.host.w())->isEnabled(), kLong);
        QTest::mouseClick(handles::endRoundButton(t.host.w()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(statusText(t.host), kEndedBeforePlay, kLong);
        QTest::qWait(1500);
        QCOMPARE(statusText(t.host), kEndedBeforePlay);
        QVERIFY(!boardLive(t.host));
        QVERIFY(!cardShown(t.host));
        QVERIFY(handles::startButton(t.host.w())->isEnabled());
        break;
    }
    case Fault::LeavingDuringOwnStart: {
        QVERIFY(t.hostAs(QStringLiteral("ann")));
        BareClient eve;
        eve.answers = {};
        QVERIFY(eve.join(t.host, QStringLiteral("Eve")));
        QTRY_COMPARE_WITH_TIMEOUT(rosterCount(t.host), 2, kLong);
        QTest::mouseClick(handles::startButton(t.host.w()), Qt::LeftButton);
        QTest::qWait(300);
        handles::multiPlayerAction(t.host.w(), 3)->trigger();
        QVERIFY(!t.host.copy->session.multiPlayer);
        QTest::qWait(300);
        QVERIFY(handles::startButton(t.host.w())->isEnabled());
        QVERIFY(!handles::endRoundButton(t.host.w())->isEnabled());
        QVERIFY(!handles::pauseButton(t.host.w())->isEnabled());
        QVERIFY(!boardLive(t.host));
        break;
    }
    }
}

QTEST_MAIN(RoundFaultsTest)
#include "tst_round_faults.moc"
