// Whole multi-player rounds driven through the round controllers, over the
// real session service on loopback, with no window at all: the start
// handshake, words, shared words, a player who leaves, the scores, and what
// goes wrong on the way (a silent player, a host who leaves, a restart, an
// older copy of the game on the other side).

#include "SessionSeats.h"

#include <QElapsedTimer>

using namespace zandle::mptest;

Q_DECLARE_METATYPE(zandle::multiplayer::RoundPhase)

namespace {

const QString kCancelled = QStringLiteral("    *");

QString scored(const QString& word, int points) { return word + QStringLiteral("   (%1)").arg(points); }

}  // namespace

class SessionRoundTest : public QObject {
    Q_OBJECT
private slots:
    void wholeRoundOfThree();
    void ownWordsComeFromTheRoundModel();
    void hostAlone();
    void joiningBetweenAndDuringRounds();
    void acknowledgementsCountOncePerPlayerOfTheRound();
    void playerWhoLeavesIsWaitedForNoLonger();
    void silentPlayerIsLeftOutOfTheStart_data();
    void silentPlayerIsLeftOutOfTheStart();
    void endedBeforePlayIsCalledOffEverywhere();
    void restartWhilePlaying();
    void scoresEndARoundStillPlaying();
    void hostLeaves_data();
    void hostLeaves();
    void namesakeOfTheHostStillSeesTheHostLeave();
    void olderHostWithoutPlay();
    void chatLinesAndSounds();
    void joinAndLeaveLines_data();
    void joinAndLeaveLines();
    void forgedHostMessagesAreIgnored();
    void malformedMessagesAreCountedAndReported();
    void ownLineEmptiesAnOverfullConversation_data();
    void ownLineEmptiesAnOverfullConversation();
};

// Guards against copies that disagree about one round: the same board and
// length everywhere, every word filed in the same column on every copy, a
// word two players found cancelled for both, the column of a player who left
// kept, and one card on every copy that stays.
void SessionRoundTest::wholeRoundOfThree()
{
    Seats t;
    QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann"), QStringLiteral("Bea")}));
    Seat& hank = t.host();
    Seat& ann = t.at(1);
    Seat& bea = t.at(2);
    QCOMPARE(hank.status(), QString::fromLatin1(status::kHostReady));
    for (Seat* p : {&ann, &bea}) {
        QCOMPARE(p->status(), QString::fromLatin1(status::kNoGame));
        QCOMPARE(p->screen().hostLine, QStringLiteral("Session Host is Hank"));
        QCOMPARE(p->rows(), (QStringList{"Hank", "Ann", "Bea"}));
    }

    hank.length = zandle::round::kExtendedSeconds;
    hank.ctl().startPressed();
    QCOMPARE(hank.phase(), RoundPhase::StartStep);
    QVERIFY(t.allIn(RoundPhase::Playing));
    zandle::round::Letters widened = knownDeal();
    zandle::round::widenFaces(widened);
    for (Seat* s : {&hank, &ann, &bea}) {
        QCOMPARE(s->round.board(), widened);
        QCOMPARE(s->round.gameLength(), zandle::round::kExtendedSeconds);
        QVERIFY(s->clock.isRunning());
        QVERIFY(s->screen().boardLive);
        QCOMPARE(s->status(), QString::fromLatin1(status::kPlaying));
        QCOMPARE(s->ctl().card().playerCount(), 3);
        QCOMPARE(s->ctl().card().columnName(2), QStringLiteral("Bea"));
    }
    QCOMPARE(hank.ctl().startLog(),
             (QStringList{"Number of players: 3", "Sending Game Start Notification...", "Okay!",
                          "Sending Game Timer Info...", "Okay!", "Sending Dice Data...", "Okay!"}));
    for (Seat* p : {&ann, &bea})
        QCOMPARE(p->notices, QStringList{"GAME STARTED BY HOST!"});

    hank.word(QStringLiteral("CAT"));
    hank.word(QStringLiteral("TIE"));
    ann.word(QStringLiteral("CAT"));
    ann.word(QStringLiteral("SIT"));
    bea.word(QStringLiteral("TIN"));
    bea.word(QStringLiteral("QUIT"));
    bea.word(QStringLiteral("ZZZ"));   // the dictionary does not know it: filed nowhere
    for (Seat* s : {&hank, &ann, &bea})
        QTRY_COMPARE_WITH_TIMEOUT(s->ctl().ledger().words(2), (QStringList{"TIN", "QUIT"}), 10000);

    // Bea leaves mid-round: her column stays, nobody waits for her end.
    bea.model->leave();
    bea.lobbyConnection.service->close();
    for (Seat* s : {&hank, &ann})
        QTRY_COMPARE_WITH_TIMEOUT(s->rows(), (QStringList{"Hank", "Ann"}), 10000);

    hank.clockRunsOut();
    QTRY_COMPARE_WITH_TIMEOUT(hank.phase(), RoundPhase::AwaitingScores, 10000);
    QVERIFY(hank.screen().gameOverNotice);
    QCOMPARE(ann.phase(), RoundPhase::Playing);
    ann.clockRunsOut();
    QTRY_COMPARE_WITH_TIMEOUT(ann.phase(), RoundPhase::Scored, 10000);
    QCOMPARE(hank.phase(), RoundPhase::Scored);

    const ScoreCardResult& card = hank.ctl().card().result();
    QCOMPARE(card.dups, QStringList{"CAT"});
    QCOMPARE(card.totals, (QList<int>{1, 1, 3}));
    QCOMPARE(card.sentence, QStringLiteral("BEA WON WITH 3 POINTS!"));
    QCOMPARE(hank.column(0), (QStringList{"CAT" + kCancelled, scored("TIE", 1)}));
    QCOMPARE(hank.column(2), (QStringList{scored("QUIT", 2), scored("TIN", 1)}));
    QCOMPARE(ann.ctl().card().result(), card);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(ann.column(c), hank.column(c));
    for (Seat* s : {&hank, &ann}) {
        QVERIFY(s->screen().viewScoreVisible);
        QVERIFY(!s->screen().gameOverNotice);
    }
    QCOMPARE(hank.status(), QString::fromLatin1(status::kHostRoundOver));
    QVERIFY(hank.screen().startEnabled && hank.screen().timerMenuEnabled && !hank.screen().endEnabled);
    QCOMPARE(hank.ctl().cardBoard(), widened);

    // The player puts the card away and waits for the next game.
    ann.ctl().cardClosed();
    QCOMPARE(ann.status(), QString::fromLatin1(status::kWaitingForNext));
    QCOMPARE(ann.notices.last(), QStringLiteral("WAITING FOR NEW GAME"));
    QVERIFY(ann.screen().viewScoreVisible);
}

// Guards the way a player's own word reaches the session: from the round
// model's accepted word alone, once (a repeat the model refuses is not sent
// again, nor is a word its dictionary does not know), and never after the
// player has left (the round goes on alone, its words are its own).
void SessionRoundTest::ownWordsComeFromTheRoundModel()
{
    Seats t;
    QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann")}));
    Seat& hank = t.host();
    Seat& ann = t.at(1);
    hank.ctl().startPressed();
    QVERIFY(t.allIn(RoundPhase::Playing));
    ann.word(QStringLiteral("CAT"));
    ann.word(QStringLiteral("CAT"));   // the model says it is in the list already
    ann.word(QStringLiteral("TAC"));   // on the board, but no word
    QCOMPARE(ann.round.wordCount(), 1);
    QVERIFY(t.marker(ann, hank, QStringLiteral("after the words")));
    for (Seat* s : {&hank, &ann}) {
        QCOMPARE(s->ctl().ledger().words(1), QStringList{"CAT"});
        QCOMPARE(s->filed, QStringList{"Ann: CAT"});
    }

    ann.model->leave();
    ann.word(QStringLiteral("TIN"));
    QCOMPARE(ann.round.wordCount(), 2);
    QCOMPARE(ann.ctl().ledger().words(1), QStringList{"CAT"});
    QCOMPARE(ann.filed, QStringList{"Ann: CAT"});
}

// Guards against a host alone waiting for nobody: every step passes at
// once, play begins after the pause, and its end scores a card of one.
void SessionRoundTest::hostAlone()
{
    Seats t;
    QVERIFY(t.build({QStringLiteral("Hank")}));
    Seat& hank = t.host();
    hank.ctl().startPressed();
    QCOMPARE(hank.phase(), RoundPhase::Countdown);
    QVERIFY(hank.screen().waitingWindow);
    QTRY_COMPARE(hank.phase(), RoundPhase::Playing);
    hank.word(QStringLiteral("TIN"));
    hank.ctl().endPressed();
    QCOMPARE(hank.phase(), RoundPhase::Ending);
    QTRY_COMPARE(hank.phase(), RoundPhase::Scored);
    QCOMPARE(hank.ctl().card().result().sentence, QStringLiteral("HANK WON WITH 1 POINT!"));
}

// Guards against a player who joins mid-round playing a round it has no
// board for, or missing the next one; and against the host's answer to the
// joiner's question, or the scores, reaching anybody from anyone else than
// meant (Eve hears what every member hears).
void SessionRoundTest::joiningBetweenAndDuringRounds()
{
    Seats t;
    QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann")}));
    Seat& hank = t.host();
    Seat& ann = t.at(1);
    hank.ctl().startPressed();
    QVERIFY(t.allIn(RoundPhase::Playing));
    BarePeer eve(QStringLiteral("Eve"));
    QVERIFY(eve.join(t.hosted));
    QTRY_COMPARE_WITH_TIMEOUT(hank.model->roster().count(), 3, 10000);

    QVERIFY(t.add(QStringLiteral("Cy")));
    Seat& cy = t.at(2);
    QTRY_COMPARE_WITH_TIMEOUT(cy.phase(), RoundPhase::Spectating, 10000);
    QCOMPARE(cy.status(), QString::fromLatin1(status::kGameInProgress));
    QVERIFY(!cy.ctl().inGame());
    ann.word(QStringLiteral("TIN"));
    QTRY_COMPARE_WITH_TIMEOUT(hank.ctl().ledger().words(1), QStringList{"TIN"}, 10000);
    QVERIFY(t.marker(ann, cy, QStringLiteral("after the word")));
    QCOMPARE(cy.ctl().ledger().players().size(), 0);   // nothing of this round is Cy's

    hank.ctl().endPressed();
    QTRY_COMPARE_WITH_TIMEOUT(cy.phase(), RoundPhase::NoRound, 10000);
    QCOMPARE(cy.status(), QString::fromLatin1(status::kGameJustEnded));
    QVERIFY(cy.ctl().inGame());
    QTRY_COMPARE_WITH_TIMEOUT(ann.phase(), RoundPhase::Scored, 10000);
    QCOMPARE(ann.notices.last(), QStringLiteral("GAME ENDED BY HOST!"));
    // The state answer went to Cy alone; the scores came once, from the host.
    QTRY_COMPARE_WITH_TIMEOUT(eve.heard.filter(QStringLiteral("<~~~>SCORE")).size(), 1, 10000);
    QTest::qWait(200);
    QCOMPARE(eve.heard.filter(QStringLiteral("<~~~>SCORE")).size(), 1);
    QVERIFY(eve.heard.filter(QStringLiteral("<~~~>STATE=")).isEmpty());
    eve.service.close();   // she would not answer the next start
    QTRY_COMPARE_WITH_TIMEOUT(hank.model->roster().count(), 3, 10000);

    hank.ctl().startPressed();
    QVERIFY(t.allIn(RoundPhase::Playing));
    QCOMPARE(cy.ctl().card().playerCount(), 3);
}

// Guards against a handshake step advancing on acknowledgements that do not
// count: twice from one player, or from somebody who is not in the round.
void SessionRoundTest::acknowledgementsCountOncePerPlayerOfTheRound()
{
    Seats t;
    QVERIFY(t.build({QStringLiteral("Hank")}));
    Seat& hank = t.host();
    BarePeer ann(QStringLiteral("Ann"));
    BarePeer bob(QStringLiteral("Bob"));
    QVERIFY(ann.join(t.hosted) && bob.join(t.hosted));
    QTRY_COMPARE_WITH_TIMEOUT(hank.model->roster().count(), 3, 10000);
    hank.ctl().startPressed();
    QTRY_VERIFY_WITH_TIMEOUT(bob.heard.contains(QStringLiteral("<~~~>START<~~~>%1,%2,%3")
                                                    .arg(hank.id())
                                                    .arg(ann.id)
                                                    .arg(bob.id)),
                             10000);
    // A late joiner is not in this round; its READYs count for nothing, and
    // Ann's second one is not Bob's.
    BarePeer late(QStringLiteral("Late"));
    QVERIFY(late.join(t.hosted));
    QTRY_COMPARE_WITH_TIMEOUT(hank.model->roster().count(), 4, 10000);
    for (int i = 0; i < 3; ++i)
        late.say(QStringLiteral("<~~~>READY"));
    ann.say(QStringLiteral("<~~~>READY"));
    ann.say(QStringLiteral("<~~~>READY"));
    for (BarePeer* p : {&late, &ann})
        p->say(QStringLiteral("sync"));
    QTRY_VERIFY_WITH_TIMEOUT(hank.chatText().contains(QStringLiteral("Late> sync"))
                                 && hank.chatText().contains(QStringLiteral("Ann> sync")),
                             10000);
    QCOMPARE(hank.phase(), RoundPhase::StartStep);

    bob.say(QStringLiteral("<~~~>READY"));
    QTRY_COMPARE_WITH_TIMEOUT(hank.phase(), RoundPhase::LengthStep, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(bob.heard.contains(QStringLiteral("<~~~>TIME=180<~~~>HOLD")), 10000);
}

// Guards against the host waiting the whole time-out for a player who has
// left: it counts as having answered and as done, and keeps its column.
void SessionRoundTest::playerWhoLeavesIsWaitedForNoLonger()
{
    Seats t;
    QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann")}, RoundTimings{60000, 300, 60000, 50}));
    Seat& hank = t.host();
    Seat& ann = t.at(1);
    auto silent = std::make_unique<BarePeer>(QStringLiteral("Silent"));
    QVERIFY(silent->join(t.hosted));
    QTRY_COMPARE_WITH_TIMEOUT(hank.model->roster().count(), 3, 10000);
    hank.ctl().startPressed();
    QTRY_COMPARE_WITH_TIMEOUT(ann.phase(), RoundPhase::StartStep, 10000);
    QTest::qWait(100);
    QCOMPARE(hank.phase(), RoundPhase::StartStep);   // the silent player holds the start
    silent.reset();   // gone without a word
    QVERIFY(t.allIn(RoundPhase::Playing));
    QCOMPARE(hank.ctl().card().columnName(2), QStringLiteral("Silent"));
    // Nor is its end awaited.
    hank.clockRunsOut();
    ann.clockRunsOut();
    QVERIFY(t.allIn(RoundPhase::Scored));
}

void SessionRoundTest::silentPlayerIsLeftOutOfTheStart_data()
{
    QTest::addColumn<bool>("othersAnswer");
    QTest::newRow("the others start without it") << true;
    QTest::newRow("nobody else: called off") << false;
}

// Guards against one copy that never answers the start cancelling the round
// for everybody (a fault of the last version): Eve, an older copy, answers
// the start and the length, never the board. The others wait for her only
// the step's answer limit, then play without her column; nobody plays before
// the host says so. With nobody else the start is called off everywhere: the
// host plays no round alone and no card comes.
void SessionRoundTest::silentPlayerIsLeftOutOfTheStart()
{
    QFETCH(bool, othersAnswer);
    Seats t;
    QStringList names{QStringLiteral("Hank")};
    if (othersAnswer)
        names << QStringLiteral("Ann");
    QVERIFY(t.build(names, RoundTimings{1500, 300, 3000, 50}));
    Seat& hank = t.host();
    BarePeer eve(QStringLiteral("Eve"));
    eve.onText = [&eve](PlayerId, qint32, const QString& text) {
        if (text.startsWith(QStringLiteral("<~~~>START")) || text.startsWith(QStringLiteral("<~~~>TIME=")))
            eve.say(QStringLiteral("<~~~>READY"));
    };
    QVERIFY(eve.join(t.hosted));
    QTRY_COMPARE_WITH_TIMEOUT(hank.model->roster().count(), int(names.size()) + 1, 10000);
    // Play begins nowhere before the host has said PLAY (it does as its own
    // pause before play begins).
    bool playedEarly = false;
    for (auto& s : t.seats)
        QObject::connect(&s->ctl(), &RoundController::phaseChanged, [&playedEarly, &hank](RoundPhase p) {
            playedEarly = playedEarly
                          || (p == RoundPhase::Playing && hank.phase() != RoundPhase::Countdown
                              && hank.phase() != RoundPhase::Playing);
        });
    QElapsedTimer sincePressed;
    sincePressed.start();
    hank.ctl().startPressed();
    if (othersAnswer) {
        Seat& ann = t.at(1);
        QVERIFY(t.allIn(RoundPhase::Playing));
        QVERIFY(!playedEarly);
        qInfo("the others played %lld ms after Start", qint64(sincePressed.elapsed()));
        for (Seat* s : {&hank, &ann})
            QCOMPARE(s->ctl().ledger().names(), (QStringList{"Hank", "Ann"}));
        QVERIFY(hank.status().contains(QStringLiteral("Eve did not answer the start in time and is left out of this game.")));
        QVERIFY(hank.chatText().contains(QStringLiteral(" - Eve did not answer the start in time and is left out of this game. ***")));
        // An older copy reads no LEFTOUT=.
        QVERIFY(eve.heard.filter(QStringLiteral("LEFTOUT")).isEmpty());
        return;
    }
    QVERIFY(t.allIn(RoundPhase::Aborted));
    QTest::qWait(600);   // longer than the pause before play
    QVERIFY(!playedEarly);
    QCOMPARE(hank.status(),
             QString::fromLatin1(status::kNoAnswer) + u'\n'
                 + QStringLiteral("Eve did not answer the start in time and is left out of this game."));
    QVERIFY(!hank.clock.isRunning());
    QVERIFY(!hank.ctl().card().isScored());
    QVERIFY(hank.screen().clockBlank);
    QCOMPARE(hank.ctl().startLog().last(), QStringLiteral("Game was called off: no player answered"));
    QVERIFY(eve.heard.contains(QStringLiteral("<~~~>ABORT<~~~>")));
    QVERIFY(!eve.heard.contains(QStringLiteral("<~~~>PLAY<~~~>")));
    QVERIFY(hank.screen().startEnabled && !hank.screen().endEnabled);
    // The host may start again at once.
    eve.onText = [&eve](PlayerId, qint32, const QString& text) {
        if (text.startsWith(QStringLiteral("<~~~>START")) || text.startsWith(QStringLiteral("<~~~>TIME="))
            || text.startsWith(QStringLiteral("<~~~>DICE=")))
            eve.say(QStringLiteral("<~~~>READY"));
    };
    hank.ctl().startPressed();
    QVERIFY(t.allIn(RoundPhase::Playing));
    QCOMPARE(hank.ctl().ledger().names(), (QStringList{"Hank", "Eve"}));
}

// Guards against a round ended before play leaving players waiting: it is
// called off on every copy, and says so.
void SessionRoundTest::endedBeforePlayIsCalledOffEverywhere()
{
    Seats t;
    QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann")}, RoundTimings{5000, 2000, 3000, 50}));
    Seat& hank = t.host();
    Seat& ann = t.at(1);
    hank.ctl().startPressed();
    QVERIFY(t.allIn(RoundPhase::Countdown));
    QVERIFY(hank.screen().endEnabled);
    hank.ctl().endPressed();
    QVERIFY(t.allIn(RoundPhase::Aborted));
    for (Seat* s : {&hank, &ann})
        QCOMPARE(s->status(), QString::fromLatin1(status::kEndedBeforePlay));
    QTest::qWait(2300);
    QVERIFY(t.allIn(RoundPhase::Aborted, 0));
}

// Guards against a restart leaving a copy on the old board: everybody's
// board empties, the restart is acknowledged, and a new board is played.
void SessionRoundTest::restartWhilePlaying()
{
    Seats t;
    QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann")}));
    Seat& hank = t.host();
    Seat& ann = t.at(1);
    hank.ctl().startPressed();
    QVERIFY(t.allIn(RoundPhase::Playing));
    ann.word(QStringLiteral("CAT"));
    QTRY_COMPARE_WITH_TIMEOUT(hank.ctl().ledger().words(1), QStringList{"CAT"}, 10000);
    QList<RoundPhase> annPhases;
    QObject::connect(&ann.ctl(), &RoundController::phaseChanged, [&](RoundPhase p) { annPhases << p; });
    hank.ctl().startPressed();
    QCOMPARE(hank.phase(), RoundPhase::Restarting);
    QVERIFY(!hank.clock.isRunning());
    QVERIFY(t.allIn(RoundPhase::Playing));
    QCOMPARE(annPhases.first(), RoundPhase::Restarting);
    QVERIFY(ann.notices.contains(QStringLiteral("GAME RESTARTED BY HOST!")));
    QVERIFY(ann.sounds.contains(GameSound::HostRestartedRound));
    QCOMPARE(ann.ctl().ledger().words(1), QStringList{});
    QCOMPARE(ann.round.wordCount(), 0);
}

// Guards against a player who still plays when the host calls the scores
// (its limit has passed) playing on for nothing: the round ends there too,
// and its card is the host's.
void SessionRoundTest::scoresEndARoundStillPlaying()
{
    Seats t;
    QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann")}, RoundTimings{5000, 300, 500, 50}));
    Seat& hank = t.host();
    Seat& ann = t.at(1);
    hank.ctl().startPressed();
    QVERIFY(t.allIn(RoundPhase::Playing));
    ann.word(QStringLiteral("TIN"));
    QTRY_COMPARE_WITH_TIMEOUT(hank.ctl().ledger().words(1), QStringList{"TIN"}, 10000);
    hank.clockRunsOut();
    QTRY_COMPARE_WITH_TIMEOUT(hank.phase(), RoundPhase::Scored, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(ann.phase(), RoundPhase::Scored, 10000);
    QVERIFY(!ann.clock.isRunning());
    QCOMPARE(ann.ctl().card().result(), hank.ctl().card().result());
    QCOMPARE(ann.ctl().card().result().sentence, QStringLiteral("ANN WON WITH 1 POINT!"));
}

void SessionRoundTest::hostLeaves_data()
{
    QTest::addColumn<RoundPhase>("when");           // the player's phase when the host goes
    QTest::addColumn<RoundPhase>("after");          // and after
    QTest::addColumn<bool>("card");                 // a card is built from what arrived
    QTest::newRow("between rounds") << RoundPhase::NoRound << RoundPhase::NoRound << false;
    // A player who joined mid-round used to hear nothing (a fault of the old roster check).
    QTest::newRow("watching a round") << RoundPhase::Spectating << RoundPhase::Spectating << false;
    QTest::newRow("synchronizing") << RoundPhase::StartStep << RoundPhase::Aborted << false;
    // A player mid-play used to get "GAME ABORTED!" and a full card at once.
    QTest::newRow("playing") << RoundPhase::Playing << RoundPhase::Aborted << false;
    QTest::newRow("waiting for the scores") << RoundPhase::AwaitingScores << RoundPhase::Scored << true;
}

// Guards against a player that goes on waiting for a host who has left, in
// any phase: it learns it once, from the roster, within the peer time-out.
void SessionRoundTest::hostLeaves()
{
    QFETCH(RoundPhase, when);
    QFETCH(RoundPhase, after);
    QFETCH(bool, card);
    Seats t;
    QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann")}, RoundTimings{60000, 300, 60000, 50}));
    Seat& hank = t.host();
    Seat& ann = t.at(1);
    std::unique_ptr<BarePeer> silent;
    switch (when) {
    case RoundPhase::Spectating: {
        hank.ctl().startPressed();
        QVERIFY(t.allIn(RoundPhase::Playing));
        QVERIFY(t.add(QStringLiteral("Cy")));
        QTRY_COMPARE_WITH_TIMEOUT(t.at(2).phase(), RoundPhase::Spectating, 10000);
        break;
    }
    case RoundPhase::StartStep:
        silent = std::make_unique<BarePeer>(QStringLiteral("Silent"));
        QVERIFY(silent->join(t.hosted));
        QTRY_COMPARE_WITH_TIMEOUT(hank.model->roster().count(), 3, 10000);
        hank.ctl().startPressed();
        QTRY_COMPARE_WITH_TIMEOUT(ann.phase(), RoundPhase::StartStep, 10000);
        break;
    case RoundPhase::Playing:
        hank.ctl().startPressed();
        QVERIFY(t.allIn(RoundPhase::Playing));
        break;
    case RoundPhase::AwaitingScores:
        hank.ctl().startPressed();
        QVERIFY(t.allIn(RoundPhase::Playing));
        ann.word(QStringLiteral("TIN"));
        ann.clockRunsOut();
        QTRY_COMPARE_WITH_TIMEOUT(ann.phase(), RoundPhase::AwaitingScores, 10000);
        break;
    default:
        break;
    }
    Seat& watcher = when == RoundPhase::Spectating ? t.at(2) : ann;
    QCOMPARE(watcher.phase(), when);

    hank.model->leave();
    hank.lobbyConnection.service->close();
    QTRY_VERIFY_WITH_TIMEOUT(watcher.ctl().hostGone(), 10000);
    QCOMPARE(watcher.phase(), after);
    QCOMPARE(watcher.status(), QString::fromLatin1(status::kHostLeft));
    QCOMPARE(watcher.hostLeftBoxes, QStringList{"Hank"});
    QCOMPARE(watcher.ctl().card().isScored(), card);
    QVERIFY(!watcher.clock.isRunning());
    QVERIFY(!watcher.screen().endEnabled && !watcher.screen().boardLive);
    if (after == RoundPhase::Aborted)
        QCOMPARE(watcher.notices.last(), QStringLiteral("GAME ABORTED!"));
    // A copy waiting for the next round is not left saying it waits.
    if (when == RoundPhase::Spectating)
        QCOMPARE(watcher.notices.last(), QString());
    if (card)
        QCOMPARE(watcher.column(1), QStringList{scored("TIN", 1)});
    // Told once; nothing more starts.
    QTest::qWait(200);
    QCOMPARE(watcher.hostLeftBoxes.size(), 1);
}

// Guards against a player who carries the host's name hiding the host's
// departure: the host is looked for by its player id.
void SessionRoundTest::namesakeOfTheHostStillSeesTheHostLeave()
{
    Seats t;
    QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Hank")}));
    Seat& namesake = t.at(1);
    QCOMPARE(namesake.rows(), (QStringList{"Hank", "Hank (2)"}));
    t.host().lobbyConnection.service->close();
    QTRY_VERIFY_WITH_TIMEOUT(namesake.ctl().hostGone(), 10000);
    QCOMPARE(namesake.rows(), QStringList{"Hank (2)"});
}

// Guards against this version no longer playing with an older host: it
// answers the state request, names nobody at START, sends no PLAY and no
// counts at SCORE. The player follows it to the card.
void SessionRoundTest::olderHostWithoutPlay()
{
    BarePeer old(QStringLiteral("Olga"));
    session::SessionData hosted;
    QVERIFY(old.host(hosted));
    int readies = 0;
    int dones = 0;
    old.onText = [&](PlayerId from, qint32, const QString& text) {
        if (text.startsWith(QStringLiteral("<~~~>STATE")))
            old.say(QStringLiteral("<~~~>STATE=Olga0"), 68, from);
        else if (text == QStringLiteral("<~~~>READY"))
            ++readies;
        else if (text.startsWith(QStringLiteral("<~~~>DONE")))
            ++dones;
    };
    Seat ann(QStringLiteral("Ann"));
    ann.timings = RoundTimings{5000, 300, 3000, 50};
    QVERIFY(ann.join(hosted));
    QTRY_COMPARE_WITH_TIMEOUT(ann.phase(), RoundPhase::NoRound, 10000);
    QCOMPARE(ann.screen().hostLine, QStringLiteral("Session Host is Olga"));

    old.say(QStringLiteral("<~~~>START<~~~>"));
    QTRY_COMPARE_WITH_TIMEOUT(readies, 1, 10000);
    old.say(QStringLiteral("<~~~>TIME=90"));
    QTRY_COMPARE_WITH_TIMEOUT(readies, 2, 10000);
    old.say(QStringLiteral("<~~~>DICE=CATSOQIEDRNXGUMP<~~~>"));
    QTRY_COMPARE_WITH_TIMEOUT(readies, 3, 10000);
    // Play begins after the pause, with no PLAY from this host.
    QTRY_COMPARE_WITH_TIMEOUT(ann.phase(), RoundPhase::Playing, 10000);
    QCOMPARE(ann.round.gameLength(), 90);
    QCOMPARE(ann.ctl().card().playerCount(), 2);   // everybody in the session
    ann.word(QStringLiteral("QUIT"));
    QTRY_VERIFY_WITH_TIMEOUT(old.heard.contains(QStringLiteral("<~~~>WORD=QUIT")), 10000);
    ann.clockRunsOut();
    QTRY_COMPARE_WITH_TIMEOUT(dones, 1, 10000);
    QCOMPARE(ann.phase(), RoundPhase::AwaitingScores);
    old.say(QStringLiteral("<~~~>SCORE"));
    QTRY_COMPARE_WITH_TIMEOUT(ann.phase(), RoundPhase::Scored, 10000);
    QCOMPARE(ann.ctl().card().result().sentence, QStringLiteral("ANN WON WITH 2 POINTS!"));
}

// Guards against a chat line lost, shown twice or sent back to its writer,
// and against the wrong sounds.
void SessionRoundTest::chatLinesAndSounds()
{
    Seats t;
    QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann"), QStringLiteral("Bea")}));
    for (auto& s : t.seats)
        s->sounds.clear();
    t.at(1).model->conversation().sendChatLine(QStringLiteral("hello there"));
    QVERIFY(t.at(1).chatText().endsWith(QStringLiteral("\r\nAnn> hello there")));
    for (int i : {0, 2}) {
        QTRY_VERIFY_WITH_TIMEOUT(t.at(i).chatText().endsWith(QStringLiteral("\r\nAnn> hello there")), 10000);
        QCOMPARE(t.at(i).sounds, QList<GameSound>{GameSound::ChatLineArrived});
    }
    QVERIFY(t.marker(t.at(2), t.at(1), QStringLiteral("after")));
    QCOMPARE(t.at(1).chatText().count(QStringLiteral("hello there")), 1);
    QVERIFY(t.at(1).sounds == QList<GameSound>{GameSound::ChatLineArrived});

    // A private line: only its partner sees it, and it becomes the partner.
    Conversation& hank = t.host().model->conversation();
    hank.choosePartner(t.at(1).id());
    hank.sendPrivateLine(QStringLiteral("psst"));
    QTRY_COMPARE_WITH_TIMEOUT(t.at(1).model->conversation().privateLog().text(), crlf({"Hank> psst"}), 10000);
    QCOMPARE(t.at(1).model->conversation().partner(), t.host().id());
    QVERIFY(t.at(1).sounds.contains(GameSound::PrivateMessageArrived));
    QVERIFY(t.marker(t.host(), t.at(2), QStringLiteral("marker")));
    QCOMPARE(t.at(2).model->conversation().privateLog().text(), QString());
}

void SessionRoundTest::joinAndLeaveLines_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("evening") << QTime(21, 5) << "09:05 PM";
    QTest::newRow("after midnight") << QTime(0, 7) << "12:07 AM";
    QTest::newRow("noon") << QTime(12, 30) << "12:30 PM";
}

// Guards against join and leave lines that misread the time or miss a player.
void SessionRoundTest::joinAndLeaveLines()
{
    QFETCH(QTime, now);
    QFETCH(QString, stamp);
    Seats t;
    QVERIFY(t.build({QStringLiteral("Hank")}));
    t.host().model->conversation().setClock([now] { return now; });
    t.host().sounds.clear();
    QVERIFY(t.add(QStringLiteral("Bea")));
    QTRY_VERIFY_WITH_TIMEOUT(t.host().chatText().contains(QStringLiteral("Bea has just joined")), 10000);
    t.at(1).lobbyConnection.service->close();
    QTRY_VERIFY_WITH_TIMEOUT(t.host().chatText().contains(QStringLiteral("Bea has just left")), 10000);
    QCOMPARE(t.host().chatText(), crlf({"*** " + stamp + " - Bea has just joined the session ***",
                                        "*** " + stamp + " - Bea has just left the session ***"}));
    QCOMPARE(t.host().sounds, (QList<GameSound>{GameSound::PlayerJoined, GameSound::PlayerLeft}));
}

// Guards against a player steering the round by sending the host's
// messages: only the host's are obeyed.
void SessionRoundTest::forgedHostMessagesAreIgnored()
{
    Seats t;
    QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann")}));
    Seat& ann = t.at(1);
    BarePeer eve(QStringLiteral("Eve"));
    QVERIFY(eve.join(t.hosted));
    QTRY_COMPARE_WITH_TIMEOUT(ann.model->roster().count(), 3, 10000);
    for (const char* text : {"<~~~>START<~~~>", "<~~~>RESTART<~~~>", "<~~~>ABORT<~~~>", "<~~~>SCORE",
                             "<~~~>ENDGAME<~~~>", "<~~~>TIME=90", "<~~~>PLAY<~~~>"})
        eve.say(QString::fromLatin1(text));
    eve.say(QStringLiteral("<~~~>STATE=Eve1"), 68, ann.id());
    eve.say(QStringLiteral("sync"));
    QTRY_VERIFY_WITH_TIMEOUT(ann.chatText().contains(QStringLiteral("Eve> sync")), 10000);
    QCOMPARE(ann.phase(), RoundPhase::NoRound);
    QVERIFY(ann.notices.isEmpty());
    QCOMPARE(ann.screen().hostLine, QStringLiteral("Session Host is Hank"));
}

// Guards against malformed input vanishing without a trace: each message is
// counted, reported with what was wrong, and nothing else happens.
void SessionRoundTest::malformedMessagesAreCountedAndReported()
{
    Seats t;
    QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann")}));
    Seat& hank = t.host();
    BarePeer eve(QStringLiteral("Eve"));
    QVERIFY(eve.join(t.hosted));
    QTRY_COMPARE_WITH_TIMEOUT(hank.model->roster().count(), 3, 10000);
    eve.say(QStringLiteral("stray"), 4);
    eve.say(QStringLiteral("<~~~>NONSENSE"));
    eve.say(QStringLiteral("<~~~>DICE=short"));
    eve.sayBytes(QByteArray("\x03\x00", 2));
    eve.say(QStringLiteral("sync"));
    QTRY_VERIFY_WITH_TIMEOUT(hank.chatText().contains(QStringLiteral("Eve> sync")), 10000);
    QCOMPARE(hank.model->link().malformedCount(), 4);
    QCOMPARE(hank.malformed.size(), 4);
    QCOMPARE(hank.malformed[0].fault, protocol::Fault::UnknownKind);
    QCOMPARE(hank.malformed[1].fault, protocol::Fault::UnknownTag);
    QCOMPARE(hank.malformed[2].fault, protocol::Fault::BadBoard);
    QCOMPARE(hank.malformed[3].fault, protocol::Fault::Unreadable);
    QVERIFY(!hank.chatText().contains(QStringLiteral("stray")));
}

void SessionRoundTest::ownLineEmptiesAnOverfullConversation_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("emptied");
    QTest::newRow("exactly 1,000,000") << 1000000 << false;
    QTest::newRow("1,000,001") << 1000001 << true;
    QTest::newRow("well over") << 1500000 << true;
}

// Guards against the chat growing without end: an own line empties it once
// it holds more than 1,000,000 characters; a received line never does.
void SessionRoundTest::ownLineEmptiesAnOverfullConversation()
{
    QFETCH(int, before);
    QFETCH(bool, emptied);
    Seats t;
    QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann")}));
    for (auto& s : t.seats) {
        ConversationLog& log = const_cast<ConversationLog&>(s->model->conversation().chat());
        log.clear();
        qsizetype remaining = before;
        constexpr qsizetype kLine = 1000;   // CR LF and 998 letters
        while (remaining > kLine + 2) {
            log.append(QString(kLine - 2, QLatin1Char('z')));
            remaining -= kLine;
        }
        log.append(QString(remaining - 2, QLatin1Char('z')));
        QCOMPARE(s->chatText().size(), before);
    }
    const QString filled = t.at(1).chatText();
    t.at(1).model->conversation().sendChatLine(QStringLiteral("x"));
    const QString own = QStringLiteral("\r\nAnn> x");
    QCOMPARE(t.at(1).chatText(), emptied ? own : filled + own);
    QTRY_COMPARE_WITH_TIMEOUT(t.host().chatText().size(), before + own.size(), 10000);
}

QTEST_GUILESS_MAIN(SessionRoundTest)
#include "tst_session_round.moc"
