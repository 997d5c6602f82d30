// The message layer's tag dispatch, the host's state answer, join and leave
// lines, and the roster with the host's departure.

#include "MessageLayerTestSupport.h"

#include <QTimer>

using namespace zandle::mptest;

namespace {

// Splits the first 16 characters of letters into one-letter strings, one per board cell in order;
// positions past the end of a shorter text come out of mid as empty strings.
QStringList cells(const QString& letters)
{
    QStringList out;
    for (int i = 0; i < 16; ++i)
        out << letters.mid(i, 1);
    return out;
}

// The expected board for every row that must leave it alone: after the setup in tagDispatch the
// copy's own board still reads "." in all 16 cells, although the ledger was given the QUIET
// letters, so among these rows only DICE= writes it.
QStringList untouched()
{
    return QStringList(16, QStringLiteral("."));
}

// Copies the copy's board into a QStringList so it can be compared with QCOMPARE against the
// expected cells.
QStringList boardOf(const Copy& c)
{
    return QStringList(c.board().begin(), c.board().end());
}

}  // namespace

// Drives the message layer through Copy objects: alone for tag dispatch, and inside a Table of
// copies for anything that travels over a session, where each check waits with a QTRY macro for up
// to 10 seconds instead of assuming delivery order.
class MessageLayerTest : public QObject {
    Q_OBJECT

private slots:
    // ---- Tag dispatch, one copy, no session --------------------------------

    void tagDispatch_data()
    {
        // Each row is one tag received from Ann (id 77); the first five columns set up the
        // receiving copy, the rest describe it afterwards.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("host");
        QTest::addColumn<bool>("inGame");
        QTest::addColumn<bool>("roundInProgress");
        // One value sets all three received flags, so a row is either before or after all of the
        // round's opening messages.
        QTest::addColumn<bool>("acknowledged");   // startReceived, timeReceived and diceReceived
        // The expected log of hooks invoked and status texts produced, in order; an empty list
        // means the tag had no visible effect.
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("ready");
        QTest::addColumn<int>("done");
        QTest::addColumn<bool>("scoresReady");
        QTest::addColumn<bool>("inGameAfter");
        // The announced round length afterwards; 0 means the row left it unset.
        QTest::addColumn<int>("length");
        QTest::addColumn<QStringList>("board");
        // The private partner id afterwards; every row expects 0, so no tag here opens a private
        // conversation, not even the host's STATE answer.
        QTest::addColumn<int>("partner");

        // none and same are the expectations for rows where nothing may be called and the board
        // may not change.
        const QStringList none;
        const QStringList same = untouched();
        // Status texts expected word for word in calls.
        const QString ended = QStringLiteral("status:A game has just ended.  You will be in the next game!");
        const QString restarted = QStringLiteral("status:A game has just been restarted, and you are in it!");
        // The marker and DICE= take 10 characters before the 16 letters, which is why the row
        // below speaks of characters 11 to 26.
        const QString dice = QStringLiteral("<~~~>DICE=QBCDEFGHIJKLMNOP<~~~>");
        //                      text                      host   inGame RIP    ack    calls                 rdy done score  inAfter len board  partner
        QTest::newRow("STATE, host answers (its private partner stays)")
            << "<~~~>STATE<~~~>" << true << true << false << false << none << 0 << 0 << false << true << 0 << same << 0;
        // Only the host answers STATE; a player's copy does nothing with it.
        QTest::newRow("STATE, player ignores")
            << "<~~~>STATE<~~~>" << false << true << false << false << none << 0 << 0 << false << true << 0 << same << 0;
        // ABORT reaches the abort hook only for a non-host who is in the game while a round runs;
        // each of the next three rows drops one of those conditions.
        QTest::newRow("ABORT, running round")
            << "<~~~>ABORT<~~~>" << false << true << true << false << QStringList{"OnAbort"} << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("ABORT, no round")
            << "<~~~>ABORT<~~~>" << false << true << false << false << none << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("ABORT, spectator")
            << "<~~~>ABORT<~~~>" << false << false << true << false << none << 0 << 0 << false << false << 0 << same << 0;
        QTest::newRow("ABORT, host")
            << "<~~~>ABORT<~~~>" << true << true << true << false << none << 0 << 0 << false << true << 0 << same << 0;
        // The host counts READY whether or not it is in the game, as the next row shows with
        // inGame false.
        QTest::newRow("READY, host counts")
            << "<~~~>READY" << true << true << false << false << none << 1 << 0 << false << true << 0 << same << 0;
        QTest::newRow("READY, host counts outside a handshake")
            << "<~~~>READY" << true << false << false << false << none << 1 << 0 << false << false << 0 << same << 0;
        // A player's copy never counts READY or DONE; only the host keeps these counts.
        QTest::newRow("READY, player")
            << "<~~~>READY" << false << true << true << false << none << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("DONE, host counts")
            << "<~~~>DONE<~~~>" << true << true << true << false << none << 0 << 1 << false << true << 0 << same << 0;
        QTest::newRow("DONE, player")
            << "<~~~>DONE<~~~>" << false << true << true << false << none << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("ENDGAME, player in game")
            << "<~~~>ENDGAME<~~~>" << false << true << true << false << QStringList{"OnEndGame"} << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("ENDGAME, spectator")
            << "<~~~>ENDGAME<~~~>" << false << false << true << false << none << 0 << 0 << false << false << 0 << same << 0;
        QTest::newRow("ENDGAME, host")
            << "<~~~>ENDGAME<~~~>" << true << true << true << false << none << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("SCORE, player in game")
            << "<~~~>SCORE" << false << true << true << true << none << 0 << 0 << true << true << 0 << same << 0;
        // A spectator's SCORE yields the status text and puts it in the game for the next round
        // (inGameAfter turns true) without setting scoresReady.
        QTest::newRow("SCORE, spectator joins the next game")
            << "<~~~>SCORE" << false << false << true << false << QStringList{ended} << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("SCORE, host")
            << "<~~~>SCORE" << true << true << true << false << none << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("RESTART, player in game")
            << "<~~~>RESTART<~~~>" << false << true << true << true << QStringList{"OnRestart"} << 0 << 0 << false << true << 0 << same << 0;
        // A spectator receiving RESTART first gets the status text, then the restart hook, and is
        // in the game afterwards.
        QTest::newRow("RESTART, spectator is in it")
            << "<~~~>RESTART<~~~>" << false << false << true << false << QStringList{restarted, "OnRestart"} << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("RESTART, host")
            << "<~~~>RESTART<~~~>" << true << true << true << false << none << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("START, idle player")
            << "<~~~>START<~~~>" << false << true << false << false << QStringList{"OnStart"} << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("START, spectator becomes a player")
            << "<~~~>START<~~~>" << false << false << false << false << QStringList{"OnStart"} << 0 << 0 << false << true << 0 << same << 0;
        // With startReceived already set, a repeated START is dropped.
        QTest::newRow("START, second one ignored")
            << "<~~~>START<~~~>" << false << true << true << true << none << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("START, host")
            << "<~~~>START<~~~>" << true << true << false << false << none << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("TIME=180")
            << "<~~~>TIME=180" << false << true << true << false << none << 0 << 0 << false << true << 180 << same << 0;
        QTest::newRow("TIME=300")
            << "<~~~>TIME=300" << false << true << true << false << none << 0 << 0 << false << true << 300 << same << 0;
        QTest::newRow("TIME=90")
            << "<~~~>TIME=90" << false << true << true << false << none << 0 << 0 << false << true << 90 << same << 0;
        // Only the first digit after TIME= picks the length: 120 gives the same 180 as TIME=180,
        // while a first digit with no listed length, such as 2, or no digit at all leaves 0.
        QTest::newRow("TIME= first digit only (1xx)")
            << "<~~~>TIME=120" << false << true << true << false << none << 0 << 0 << false << true << 180 << same << 0;
        QTest::newRow("TIME= unknown first digit")
            << "<~~~>TIME=240" << false << true << true << false << none << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("TIME= without digits")
            << "<~~~>TIME=" << false << true << true << false << none << 0 << 0 << false << true << 0 << same << 0;
        // Once timeReceived is set a later TIME= is ignored, just as one reaching a spectator or
        // the host is.
        QTest::newRow("TIME= after acknowledging")
            << "<~~~>TIME=300" << false << true << true << true << none << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("TIME= spectator")
            << "<~~~>TIME=300" << false << false << true << false << none << 0 << 0 << false << false << 0 << same << 0;
        QTest::newRow("TIME= host")
            << "<~~~>TIME=300" << true << true << true << false << none << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("DICE= stores characters 11 to 26")
            << dice << false << true << true << false << none << 0 << 0 << false << true << 0 << cells("QBCDEFGHIJKLMNOP") << 0;
        // A text shorter than 16 letters fills the cells it has and empties the rest: ABC leaves
        // cells 3 to 15 as empty strings rather than keeping their ".".
        QTest::newRow("DICE= short text empties the missing cells")
            << "<~~~>DICE=ABC" << false << true << true << false << none << 0 << 0 << false << true << 0
            << (QStringList{"A", "B", "C"} + QStringList(13, QString())) << 0;
        // DICE= after diceReceived, to a spectator or to the host leaves all 16 cells at ".".
        QTest::newRow("DICE= after acknowledging")
            << dice << false << true << true << true << none << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("DICE= spectator")
            << dice << false << false << true << false << none << 0 << 0 << false << false << 0 << same << 0;
        QTest::newRow("DICE= host")
            << dice << true << true << true << false << none << 0 << 0 << false << true << 0 << same << 0;
        // WORD= goes to the file hook with Ann's column, 1 in the ledger's begin order, for host
        // and player alike.
        QTest::newRow("WORD=, player in game")
            << "<~~~>WORD=QUIET" << false << true << true << false << QStringList{"FileWord:1:QUIET"} << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("WORD=, host in game")
            << "<~~~>WORD=QUIET" << true << true << true << false << QStringList{"FileWord:1:QUIET"} << 0 << 0 << false << true << 0 << same << 0;
        // QUITE has the same letters as QUIET yet is not filed, so the order of the cells matters,
        // not just the letters; WORD=IT below is dropped for having two letters.
        QTest::newRow("WORD=, not on the board")
            << "<~~~>WORD=QUITE" << false << true << true << false << none << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("WORD=, two letters")
            << "<~~~>WORD=IT" << false << true << true << false << none << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("WORD=, spectator")
            << "<~~~>WORD=QUIET" << false << false << true << false << none << 0 << 0 << false << false << 0 << same << 0;
        // Tags match case-sensitively and in full: ready and READ are ignored even by the host,
        // and an unknown tag does nothing.
        QTest::newRow("lower-case tag")
            << "<~~~>ready" << true << true << true << false << none << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("cut-off tag")
            << "<~~~>READ" << true << true << true << false << none << 0 << 0 << false << true << 0 << same << 0;
        QTest::newRow("unknown tag")
            << "<~~~>HELLO<~~~>" << false << true << true << false << none << 0 << 0 << false << true << 0 << same << 0;
    }

    void tagDispatch()
    {
        QFETCH(QString, text);
        QFETCH(bool, host);
        QFETCH(bool, inGame);
        QFETCH(bool, roundInProgress);
        QFETCH(bool, acknowledged);
        QFETCH(QStringList, calls);
        QFETCH(int, ready);
        QFETCH(int, done);
        QFETCH(bool, scoresReady);
        QFETCH(bool, inGameAfter);
        QFETCH(int, length);
        QFETCH(QStringList, board);
        QFETCH(int, partner);

        // A fresh copy per row, so counts and calls start from nothing.
        Copy c(QStringLiteral("Zed"));
        c.flags.multiPlayer = true;
        c.flags.isHost = host;
        c.flags.roundInProgress = roundInProgress;
        c.mp.inGame = inGame;
        // The chained assignment gives startReceived, timeReceived and diceReceived the same row
        // value.
        c.mp.startReceived = c.mp.timeReceived = c.mp.diceReceived = acknowledged;
        // A round of Zed and Ann (77) on a board where QUIET can be spelled.
        c.mp.ledger.begin({{1, QStringLiteral("Zed")}, {77, QStringLiteral("Ann")}});
        // Two players in the ledger and in playerCount, so the host has exactly one other player,
        // Ann, to count.
        c.mp.playerCount = 2;
        // Every cell gets Z first, then the first four cells become Q, I, E and T; the rows expect
        // QUIET to be filed from these and QUITE not.
        zandle::round::Letters quiet;
        quiet.fill(QStringLiteral("Z"));
        quiet[0] = QStringLiteral("Q"), quiet[1] = QStringLiteral("I"), quiet[2] = QStringLiteral("E"), quiet[3] = QStringLiteral("T");
        c.mp.ledger.setBoard(quiet);

        // Delivered as from player 77, the second entry of the ledger.
        c.layer.dispatchTag(77, QStringLiteral("Ann"), text);

        QCOMPARE(c.calls, calls);
        QCOMPARE(int(c.mp.readyCount), ready);
        QCOMPARE(int(c.mp.doneCount), done);
        QCOMPARE(c.mp.scoresReady, scoresReady);
        QCOMPARE(c.mp.inGame, inGameAfter);
        QCOMPARE(int(c.mp.announcedLength), length);
        QCOMPARE(boardOf(c), board);
        QCOMPARE(c.mp.privatePartnerId, partner);
        // No tag changes roundInProgress, whatever the row.
        QCOMPARE(c.flags.roundInProgress, roundInProgress);
        // No tag puts text in the message box or makes a sound.
        QCOMPARE(c.box(), QString());   // a tag is never shown
        QVERIFY(c.heard.isEmpty());
    }

    // Guards against a player (or anybody typing the tag) moving the host on
    // early: READY counts once per player of the round and handshake step,
    // DONE once per player of the round, and never from an outsider.
    void readyAndDoneCountOncePerPlayerOfTheRound()
    {
        // A host with three other players, ids 5, 6 and 7; id 9 is never part of the round.
        Copy c(QStringLiteral("Zed"));
        c.flags.isHost = true;
        c.mp.ledger.begin({{1, QStringLiteral("Zed")}, {5, QStringLiteral("Ann")}, {6, QStringLiteral("Bea")},
                           {7, QStringLiteral("Cy")}});
        c.mp.playerCount = 4;
        // Sends text as a tag from the given player id; the counts below depend only on that id.
        const auto tag = [&c](int from, const char* text) {
            c.layer.dispatchTag(from, QStringLiteral("x"), QString::fromLatin1(text));
        };
        // Three READYs from 5 count once, the outsider 9 not at all, and 6 adds the second, so
        // readyCount ends at 2.
        for (int i = 0; i < 3; ++i)
            tag(5, "<~~~>READY");
        tag(9, "<~~~>READY");   // not in the round
        tag(6, "<~~~>READY");
        QCOMPARE(int(c.mp.readyCount), 2);
        // The next step: everybody may acknowledge again.
        c.mp.readyCount = c.mp.ledger.beginStep();
        // The count restarts from beginStep's return, 0 here since nobody has left, so 5 may
        // answer again but only once: 1.
        tag(5, "<~~~>READY");
        tag(5, "<~~~>READY");
        QCOMPARE(int(c.mp.readyCount), 1);

        tag(5, "<~~~>DONE<~~~>");
        tag(5, "<~~~>DONE<~~~>");
        tag(9, "<~~~>DONE<~~~>");
        tag(1, "<~~~>DONE<~~~>");   // the host's own id, forged: the host never sends DONE
        QCOMPARE(int(c.mp.doneCount), 2);
        // With 6 and 7 in, doneCount stops at 3, one less than playerCount, the number of other
        // players the host waits for.
        tag(6, "<~~~>DONE<~~~>");
        tag(7, "<~~~>DONE<~~~>");
        // Never past the number the host waits for.
        QCOMPARE(int(c.mp.doneCount), 3);
    }

    void scoreKeepsTheWordsTheHostFiled_data()
    {
        // The SCORE tag as the host sends it; after the second marker come pairs of player id and
        // the number of that player's words the host filed.
        QTest::addColumn<QString>("text");
        // Zed's own column, words(0), afterwards.
        QTest::addColumn<QStringList>("zed");    // this copy's own column afterwards
        QTest::addColumn<QStringList>("calls");
        const QStringList both = {"TEI", "QUIET"};
        // 1:1 keeps the first of Zed's two words, TEI, and unfiles QUIET through the hook with
        // column 0.
        QTest::newRow("own word the host filed after its SCORE goes")
            << "<~~~>SCORE<~~~>1:1,77:1" << QStringList{"TEI"} << QStringList{"UnfileWord:0:QUIET"};
        // 1:2 covers both words, so nothing is unfiled.
        QTest::newRow("every word in: nothing goes") << "<~~~>SCORE<~~~>1:2,77:1" << both << QStringList{};
        // These rows carry no usable counts, being absent, not a number, negative, or glued to the
        // tag without the marker, and leave both words in place.
        QTest::newRow("an older host's SCORE") << "<~~~>SCORE" << both << QStringList{};
        QTest::newRow("malformed counts") << "<~~~>SCORE<~~~>1:x,77:1" << both << QStringList{};
        QTest::newRow("a negative count") << "<~~~>SCORE<~~~>1:-1,77:1" << both << QStringList{};
        QTest::newRow("counts without the marker") << "<~~~>SCORE1:0,77:0" << both << QStringList{};
    }

    // Guards against a player's card keeping its own words that the host
    // relayed only after its SCORE (no other copy files them): the host's
    // SCORE says how many words of each player it filed, and the player's
    // copy keeps no more than that; a SCORE without them changes nothing.
    void scoreKeepsTheWordsTheHostFiled()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, zed);
        QFETCH(QStringList, calls);
        // A copy in the game in a two-player ledger on the same QUIET board as tagDispatch.
        Copy c(QStringLiteral("Zed"));
        c.flags.multiPlayer = true;
        c.mp.inGame = true;
        c.mp.ledger.begin({{1, QStringLiteral("Zed")}, {77, QStringLiteral("Ann")}});
        zandle::round::Letters quiet;
        quiet.fill(QStringLiteral("Z"));
        quiet[0] = QStringLiteral("Q"), quiet[1] = QStringLiteral("I"), quiet[2] = QStringLiteral("E"), quiet[3] = QStringLiteral("T");
        c.mp.ledger.setBoard(quiet);
        // Accepts every word, so each verdict depends only on the ledger's own rules.
        const auto yes = [](const QString&) { return true; };
        // Zed (id 1) files TEI then QUIET into column 0, and Ann (77) files IET into column 1.
        for (const char* word : {"TEI", "QUIET"})
            QCOMPARE(c.mp.ledger.fileWord(1, QString::fromLatin1(word), yes), WordVerdict::Filed);
        QCOMPARE(c.mp.ledger.fileWord(77, QStringLiteral("IET"), yes), WordVerdict::Filed);

        c.layer.dispatchTag(77, QStringLiteral("Ann"), text);

        QCOMPARE(c.calls, calls);
        QCOMPARE(c.mp.ledger.words(0), zed);
        // Ann's column keeps IET in every row, and scoresReady is set whether or not the counts
        // were usable.
        QCOMPARE(c.mp.ledger.words(1), QStringList{"IET"});
        QVERIFY(c.mp.scoresReady);
        // After SCORE a further word is refused with AfterScore instead of being filed.
        QCOMPARE(c.mp.ledger.fileWord(77, QStringLiteral("QUIET"), yes), WordVerdict::AfterScore);
    }

    // ---- The host's state answer over a session ----------------------------

    void stateAnswerGoesPrivatelyToTheRequester_data()
    {
        QTest::addColumn<bool>("roundInProgress");
        // The answer is STATE= followed by the host's name and 1 or 0 for roundInProgress.
        QTest::addColumn<QString>("answer");
        QTest::newRow("round running") << true << QStringLiteral("<~~~>STATE=Hank1");
        QTest::newRow("no round") << false << QStringLiteral("<~~~>STATE=Hank0");
    }

    void stateAnswerGoesPrivatelyToTheRequester()
    {
        QFETCH(bool, roundInProgress);
        QFETCH(QString, answer);
        Table t;
        QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann"), QStringLiteral("Bea")}));
        Copy& hank = t.at(0);
        Copy& ann = t.at(1);
        Copy& bea = t.at(2);
        QVERIFY(t.barrierAndForget());
        hank.flags.roundInProgress = roundInProgress;
        // Hank already has a private partner, so the test can show that answering Bea does not
        // take Ann's place.
        hank.mp.privatePartnerId = ann.dp.myPlayerId;   // was talking to Ann
        // Lets Bea's copy take the answer that arrives.
        bea.mp.awaitingStateAnswer = true;

        // The request goes to everybody, but only the host answers, and only to Bea.
        bea.layer.sendMessage(kKindEverybody, QStringLiteral("<~~~>STATE<~~~>"));

        // Bea's reply hook gets the host's name and the whole answer text, and her
        // privatePartnerId then points at Hank.
        QTRY_COMPARE_WITH_TIMEOUT(bea.calls, QStringList{QStringLiteral("OnStateReply:Hank:") + answer}, 10000);
        QCOMPARE(bea.mp.privatePartnerId, hank.dp.myPlayerId);
        // The host's private conversation stays with Ann.
        QCOMPARE(hank.mp.privatePartnerId, ann.dp.myPlayerId);
        // The answer opens no private window and shows no text on either side.
        QVERIFY(!bea.layer.privateWindow());   // the answer is not shown
        QCOMPARE(bea.box(), QString());
        QCOMPARE(hank.box(), QString());
        QVERIFY(bea.heard.isEmpty());

        // Ann neither answered (not the host) nor got the answer.
        QVERIFY(Table::marker(hank, ann, QStringLiteral("marker")));
        // The marker exchanges come before the checks on Ann and on Bea's call count, so those
        // checks follow any message still travelling between the pairs.
        QVERIFY(Table::marker(bea, ann, QStringLiteral("marker")));
        QVERIFY(ann.calls.isEmpty());
        QCOMPARE(ann.mp.privatePartnerId, 0);
        QVERIFY(Table::marker(ann, bea, QStringLiteral("marker")));
        // Bea still holds one call: nothing Ann sent reached her reply hook.
        QCOMPARE(bea.calls.size(), 1);

        // The host's private lines still go to Ann.
        hank.layer.sendMessage(kKindPrivate, QStringLiteral("welcome"));
        // Hank's private text reaches Ann's private box prefixed by his name, since his partner is
        // still Ann.
        QTRY_COMPARE_WITH_TIMEOUT(ann.privateBox(), crlf({"Hank> welcome"}), 10000);
        // Bea, whose partner is now Hank, sees no private window.
        QVERIFY(!bea.layer.privateWindow());

        // A second answer nobody asked for changes nothing.
        bea.layer.sendMessage(kKindEverybody, QStringLiteral("<~~~>STATE<~~~>"));
        // A second request after the answer was taken adds no second reply call.
        QVERIFY(Table::marker(hank, bea, QStringLiteral("after the second answer")));
        QCOMPARE(bea.calls.size(), 1);
    }

    // ---- Join and leave lines ----------------------------------------------

    void joinAndLeaveLines_data()
    {
        // now is the time the host's layer reads for the stamp.
        QTest::addColumn<QTime>("now");
        // The expected stamp is 12-hour with two-digit hour and AM or PM and drops seconds: 21:05
        // gives 09:05 PM, 00:07 gives 12:07 AM, 09:59:58 gives 09:59 AM.
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("joiner");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("soundOn");
        QTest::newRow("evening") << QTime(21, 5) << "09:05 PM" << "Bea" << "Bea" << true;
        QTest::newRow("after midnight") << QTime(0, 7) << "12:07 AM" << "Cy" << "Cy" << true;
        // An empty name is shown as Someone, while the roster row keeps the empty name.
        QTest::newRow("noon, no name") << QTime(12, 30) << "12:30 PM" << "" << "Someone" << true;
        QTest::newRow("morning, sound off") << QTime(9, 59, 58) << "09:59 AM" << "Dee Dee" << "Dee Dee" << false;
    }

    void joinAndLeaveLines()
    {
        QFETCH(QTime, now);
        QFETCH(QString, stamp);
        QFETCH(QString, joiner);
        QFETCH(QString, shown);
        QFETCH(bool, soundOn);

        Table t;
        QVERIFY(t.build({QStringLiteral("Hank")}));
        Copy& hank = t.at(0);
        // Fixes the clock, so the stamp does not depend on when the test runs.
        hank.layer.setClock([now] { return now; });
        hank.sound.setEnabled(soundOn);

        t.copies.push_back(std::make_unique<Copy>(joiner));
        Copy& guest = *t.copies.back();
        QVERIFY(guest.join(t.hosted));

        const QString joined = QStringLiteral("*** %1 - %2 has just joined the session ***").arg(stamp, shown);
        QTRY_COMPARE_WITH_TIMEOUT(hank.box(), crlf({joined}), 10000);
        // With sound on the host hears Wave12.wav@10 on a join and Wave13.wav@10 on a leave; with
        // sound off each becomes a beep.
        QCOMPARE(hank.heard, soundOn ? QStringList{"Wave12.wav@10"} : QStringList{"beep"});
        QCOMPARE(hank.rows(), (QStringList{"Hank", joiner}));
        // The new second row addresses the guest by its own player id.
        QCOMPARE(Roster::rowPlayerId(hank.chat.playerList(), 1), guest.dp.myPlayerId);

        // Closing the guest's service makes the host see it leave; both texts stay in the box,
        // join first.
        guest.dp.service->close();
        const QString left = QStringLiteral("*** %1 - %2 has just left the session ***").arg(stamp, shown);
        QTRY_COMPARE_WITH_TIMEOUT(hank.box(), crlf({joined, left}), 10000);
        QCOMPARE(hank.heard, soundOn ? (QStringList{"Wave12.wav@10", "Wave13.wav@10"}) : (QStringList{"beep", "beep"}));
        QCOMPARE(hank.rows(), QStringList{"Hank"});
        // Joins and leaves invoke no hook.
        QVERIFY(hank.calls.isEmpty());
    }

    void playerWhoLeavesIsWaitedForNoLonger_data()
    {
        // The rows build up: no answer, READY only, then READY and DONE, since DONE without READY
        // is not a case here.
        QTest::addColumn<bool>("readyBeforeLeaving");
        QTest::addColumn<bool>("doneBeforeLeaving");
        QTest::newRow("left before answering") << false << false;
        QTest::newRow("answered, then left") << true << false;
        QTest::newRow("ended its round, then left") << true << true;
    }

    // Guards against a player of the round who leaves the session holding
    // the others up: the host waited for its READY until the handshake timed
    // out (and aborted the round), or for its DONE until its 30-second limit.
    // Nor may it be counted twice when it had answered before leaving.
    void playerWhoLeavesIsWaitedForNoLonger()
    {
        QFETCH(bool, readyBeforeLeaving);
        QFETCH(bool, doneBeforeLeaving);
        Table t;
        QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann"), QStringLiteral("Bea")}));
        Copy& hank = t.at(0);
        Copy& ann = t.at(1);
        Copy& bea = t.at(2);
        QVERIFY(t.barrierAndForget());
        // Only Hank and Ann keep ledgers of the three players; Bea leaves before anything is filed
        // for her.
        hank.flags.isHost = true;
        for (Copy* c : {&hank, &ann})
            c->mp.ledger.begin({{hank.dp.myPlayerId, QStringLiteral("Hank")}, {ann.dp.myPlayerId, QStringLiteral("Ann")},
                                {bea.dp.myPlayerId, QStringLiteral("Bea")}});
        hank.mp.playerCount = 3;
        // The step begins before Bea answers or leaves.
        hank.mp.readyCount = hank.mp.ledger.beginStep();
        if (readyBeforeLeaving)
            bea.layer.sendMessage(kKindEverybody, QStringLiteral("<~~~>READY"));
        if (doneBeforeLeaving)
            bea.layer.sendMessage(kKindEverybody, QStringLiteral("<~~~>DONE<~~~>"));
        bea.dp.service->close();
        // Bea's departure has been handled once both remaining rosters list only Hank and Ann.
        QTRY_COMPARE_WITH_TIMEOUT(hank.rows(), (QStringList{"Hank", "Ann"}), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(ann.rows(), (QStringList{"Hank", "Ann"}), 10000);

        // Bea counts once as having answered and as done; Ann is still awaited.
        QCOMPARE(hank.mp.readyCount, 1);
        // doneCount is 1 in every row, like readyCount: Bea counts exactly once whether or not she
        // answered first, and Ann is still awaited.
        QCOMPARE(hank.mp.doneCount, 1);
        // The next step needs only Ann.
        QCOMPARE(hank.mp.ledger.beginStep(), 1);
        // Bea keeps her column, and nothing more is filed for her anywhere.
        for (Copy* c : {&hank, &ann}) {
            // Bea keeps column 2, her place in begin order, and isDone holds for her in both
            // ledgers.
            QCOMPARE(c->mp.ledger.columnOf(bea.dp.myPlayerId), 2);
            QVERIFY(c->mp.ledger.isDone(bea.dp.myPlayerId));
        }
    }

    // ---- Roster ----------------------------------------------------------------

    // Guards against the player list sorting names or missing a join: rows
    // keep the session's join order, each row addresses its own player, and
    // a join reaches every list as it happens.
    void rosterKeepsJoinOrderAndFollowsJoins()
    {
        Table t;
        // Names that a sorted list would reorder.
        QVERIFY(t.build({QStringLiteral("Zed"), QStringLiteral("Mia"), QStringLiteral("Bob")}));
        Copy& zed = t.at(0);
        Copy& mia = t.at(1);
        Copy& bob = t.at(2);
        const QStringList three{"Zed", "Mia", "Bob"};
        // In each copy rows come in join order, and row r maps to the player id of the r-th copy
        // built.
        for (Copy* c : {&zed, &mia, &bob}) {
            QTRY_COMPARE(c->rows(), three);
            for (int r = 0; r < 3; ++r)
                QCOMPARE(Roster::rowPlayerId(c->chat.playerList(), r), t.at(r).dp.myPlayerId);
        }

        // Al joins last and must be appended after Bob, not sorted to the front.
        t.copies.push_back(std::make_unique<Copy>(QStringLiteral("Al")));
        QVERIFY(t.copies.back()->join(t.hosted));
        const QStringList four{"Zed", "Mia", "Bob", "Al"};
        for (Copy* c : {&zed, &mia, &bob}) {
            QTRY_COMPARE_WITH_TIMEOUT(c->rows(), four, 10000);
            // Each existing copy shows Al's join text and invokes no hook.
            QVERIFY(c->box().contains(QStringLiteral(" - Al has just joined the session ***")));
            QVERIFY(c->calls.isEmpty());
        }
    }

    // Guards against a player who carries the host's name hiding the host's
    // departure from itself: the host is looked for by its player id.
    void namesakeOfTheHostStillSeesTheHostLeave()
    {
        Table t;
        // Two copies named Hank; the session shows the second as "Hank (2)".
        QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Hank")}));
        Copy& host = t.at(0);
        Copy& namesake = t.at(1);
        namesake.mp.inGame = true;
        // This session tells the two apart ("Hank (2)"); one that does not
        // (an older host) leaves the player under the host's very name.
        QCOMPARE(namesake.rows().last(), QStringLiteral("Hank (2)"));
        // Using the namesake's own displayed name as hostName puts the host's name on its own row,
        // so a check by name would always find the host present.
        namesake.mp.hostName = namesake.rows().last();
        // With the host still there the check calls nothing.
        namesake.layer.checkRoster();
        QVERIFY(namesake.calls.isEmpty());
        host.dp.service->close();
        // The namesake still detects the departure, since the host is found by player id.
        QTRY_COMPARE_WITH_TIMEOUT(namesake.calls, QStringList{"OnHostLeft"}, 10000);
        QCOMPARE(namesake.rows(), QStringList{"Hank (2)"});   // only itself is left
    }

    void hostLeavingIsHandledOnce()
    {
        Table t;
        QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann"), QStringLiteral("Bea")}));
        Copy& hank = t.at(0);
        Copy& ann = t.at(1);
        Copy& bea = t.at(2);
        // Brings Ann's list up to date before any check runs.
        ann.layer.refreshRoster();
        for (Copy* c : {&ann, &bea})
            c->mp.hostName = QStringLiteral("Hank");
        ann.mp.inGame = true;    // plays the round
        // Bea is not in the game, so her roster checks never report the host leaving.
        bea.mp.inGame = false;   // joined during a game: no roster check
        // The host-left handler shows a modal box: a nested loop in which
        // further notices and roster checks arrive.
        int nestedTicks = 0;
        QString boxAtDetection = QStringLiteral("<not detected>");
        // Records the call, then spins a nested event loop until a 1 ms timer has ticked 20 times,
        // each tick running checkRoster again, as a modal box would.
        ann.layer.hooks.onHostLeft = [&] {
            ann.calls << QStringLiteral("OnHostLeft");
            boxAtDetection = ann.box();
            QTimer other;
            QObject::connect(&other, &QTimer::timeout, [&] {
                ++nestedTicks;
                ann.layer.checkRoster();
            });
            other.start(1);
            (void)QTest::qWaitFor([&] { return nestedTicks >= 20; }, 10000);
        };
        // Nothing happens while the host is there.
        ann.layer.checkRoster();
        QVERIFY(ann.calls.isEmpty());

        hank.dp.service->close();
        // Both remaining copies first see their connection go.
        QTRY_VERIFY_WITH_TIMEOUT(ann.dp.service->connectionLost(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(bea.dp.service->connectionLost(), 10000);

        // Despite 20 or more nested checks inside the handler, onHostLeft ran once, hostLeft is
        // set and only Ann is left in her list.
        QTRY_COMPARE_WITH_TIMEOUT(ann.calls, QStringList{"OnHostLeft"}, 10000);
        QVERIFY(nestedTicks >= 20);
        QVERIFY(ann.mp.hostLeft);
        QCOMPARE(ann.rows(), QStringList{"Ann"});
        // Five more checks after the handler returned add no second call.
        for (int i = 0; i < 5; ++i)
            ann.layer.checkRoster();
        QCOMPARE(ann.calls, QStringList{"OnHostLeft"});
        // The host's leave text still reaches Ann's box.
        QTRY_VERIFY_WITH_TIMEOUT(ann.box().contains(QStringLiteral("Hank has just left the session ***")), 10000);

        // Bea's check reports nothing and leaves hostLeft false.
        bea.layer.checkRoster();
        QVERIFY(!bea.calls.contains(QStringLiteral("OnHostLeft")));
        QVERIFY(!bea.mp.hostLeft);
    }
};

// Creates the application object and runs each private slot, every _data table feeding its test
// row by row.
QTEST_MAIN(MessageLayerTest)
#include "tst_message_layer.moc"
