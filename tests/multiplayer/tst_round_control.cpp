// Round control over real sessions on loopback: a host and its players, each
// a complete copy of the session side (own session objects, flags, round
// state, sounds, boxes and a stand-in main window) in one process.

#include "tests/net/SessionSteps.h"
#include "FakeRoundDisplay.h"

#include "lobby/Connection.h"
#include "multiplayer/Chat.h"
#include "tests/multiplayer/MultiPlayerWindowControls.h"
#include "multiplayer/GameOverNotice.h"
#include "multiplayer/MessageLayer.h"
#include "multiplayer/PuzzlePreview.h"
#include "multiplayer/Roster.h"
#include "multiplayer/ScoreCard.h"
#include "multiplayer/SessionController.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "tests/net/NetTestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <vector>

using namespace zandle;
using namespace zandle::multiplayer;
using zandle::mptest::FakeRoundDisplay;
namespace session = zandle::platform::session;

namespace {

// Tests run a host and its players as separate seats in one process, talking over loopback
// sessions, and check the round handshake, play, scoring, restarts, time-outs and leaving. Each
// Seat bundles its own connection state, flags, round model, sound board, dialogs,
// FakeRoundDisplay and SessionController. Game adds seats in order: the first hosts and fills the
// shared SessionData, and every later one joins it. Network traffic arrives through the event
// loop, so tests poll with QTRY macros or qWaitFor instead of checking at once. Each seat records
// sounds into heard and message boxes into boxes, answering every box with Ok so no dialog blocks
// the run.
constexpr int kLong = 15000;  // generous limit for anything that crosses the network

// Two different 16-entry boards, read as four rows of four. Each holds exactly one "Q", so
// widened() changes one entry, and comparing against them tells a first round's board from a
// second's.
const QStringList kBoard1 = {"T", "Q", "E", "S", "R", "A", "N", "D", "O", "M", "L", "E", "T", "T", "E", "R"};
const QStringList kBoard2 = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "Q"};

// Builds the board as the display shows it once the Qu face is widened: every "Q" entry becomes
// "QU" and the others stay as they are. For example, kBoard1's second entry turns from "Q" into
// "QU". The argument is taken by value, so the caller's list is left unchanged.
QStringList widened(QStringList letters)
{
    for (QString& l : letters)
        if (l == QLatin1String("Q"))
            l = QStringLiteral("QU");
    return letters;
}

// Copies the first 16 entries, in order, into the round's letter array. The list must hold at
// least 16 entries, and any entries after the sixteenth are ignored.
round::Letters lettersOf(const QStringList& list)
{
    round::Letters out;
    for (int i = 0; i < 16; ++i)
        out[std::size_t(i)] = list.at(i);
    return out;
}

// Status lines the host's wait window should show after a handshake with no time-out: the player
// count, then three "Sending..." and "Okay!" pairs. For example, handshakeLines(3) begins with
// "Number of players: 3".
QStringList handshakeLines(int players)
{
    return {QStringLiteral("Number of players: %1").arg(players),
            "Sending Game Start Notification...",
            "Okay!",
            "Sending Game Timer Info...",
            "Okay!",
            "Sending Dice Data...",
            "Okay!"};
}

// One running copy of the game's session side.
struct Seat {
    // The initialiser list hands display references to round and flags, and ctl references to dp,
    // flags, round, sound, dialogs and display. This works only because all of those fields are
    // declared above ctl and display. Reordering the fields would pass references to members that
    // are not yet constructed.
    explicit Seat(const QString& playerName)
        : name(playerName),
          sound(QStringLiteral(ZANDLE_DATA_DIR)),
          display(round, flags),
          ctl(dp, flags, round, sound, dialogs, display)
    {
        dp.serviceOptions = nettest::loopbackOptions();
        // Treats an audio output as present, so the sounds the controller plays reach the listener
        // below on any machine.
        sound.setOutputPresentOverride(true);
        // Records each sound as "beep", or as file name and slot, e.g. "Wave5.wav@5".
        // restartWhilePlaying compares exactly these strings.
        sound.setListener([this](const platform::SoundEvent& e) {
            heard << (e.kind == platform::SoundEvent::Kind::Beep
                          ? QStringLiteral("beep")
                          : QStringLiteral("%1@%2").arg(QFileInfo(e.path).fileName()).arg(e.slot));
        });
        // Every box is kept for inspection and answered Ok at once, so a host-left warning or any
        // other dialog cannot stall the event loop the tests wait on.
        dialogs.setInterceptor([this](const platform::MessageRequest& request) {
            boxes << request;
            return platform::MsgResult::Ok;
        });
        // The display needs a pointer back to the controller. It is set here, after ctl is fully
        // constructed, not in the initialiser list.
        display.controller = &ctl;
        // Any word counts as known; whether it can be spelled on the board is checked.
        ctl.setWordCheck([](const QString&) { return true; });
    }

    // Sets up the session for the first seat. It initialises the service, opens a new session
    // capped at 10 players, creates this seat's player and enters the controller as host. It
    // returns false at the first step that fails. made is filled before the open, so the caller's
    // SessionData describes the session that joiners target.
    bool host(session::SessionData& made)
    {
        lobby::createService(dp);
        if (dp.service->initializeConnection({}) != session::kOk)
            return false;
        made = session::SessionService::createSessionData();
        made.guidApplication = session::kZandleApplicationGuid;
        made.sessionName = QStringLiteral("Round Test");
        made.maxPlayers = 10;
        if (nettest::openAndWait(*dp.service, made, session::kOpenCreate) != session::kOk)
            return false;
        if (!createPlayer())
            return false;
        ctl.enterAsHost(name);
        return true;
    }

    bool join(const session::SessionData& hosted)
    {
        lobby::createService(dp);
        if (dp.service->initializeConnection({}) != session::kOk)
            return false;
        // The copy keeps the hosted session's description but points it at the local host, because
        // every seat runs in this process.
        session::SessionData target = hosted;
        target.hostAddress = QHostAddress(QHostAddress::LocalHost);
        if (nettest::openAndWait(*dp.service, target, session::kOpenJoin) != session::kOk)
            return false;
        if (!createPlayer())
            return false;
        ctl.enterAsGuest(name);
        return true;
    }

    // Registers this seat's player and records the id and names only on success. The formal name
    // is the short name with "7" appended, e.g. "Ann" becomes "Ann7".
    bool createPlayer()
    {
        const auto id = nettest::createPlayerAndWait(*dp.service, name, name + QStringLiteral("7"));
        if (!id)
            return false;
        dp.myPlayerId = *id;
        dp.playerName = name;
        dp.formalName = name + QStringLiteral("7");
        return true;
    }

    // Empty until the controller has created its chat window, so a seat that is still entering the
    // session never counts as settled.
    QStringList rows() const { return ctl.chat() ? Roster::rowNames(ctl.chat()->playerList()) : QStringList(); }
    QString chatText() const { return ctl.chat() ? ctl.chat()->conversationText() : QString(); }
    // All three must hold: the status text says play is under way, the clock runs and the round
    // flag is set. A seat that has only received the start message is therefore not yet playing.
    bool playing() const
    {
        return display.status == QLatin1String(kPlayingStatus) && display.clockRunning && flags.roundInProgress;
    }
    // True only once the card exists and is scored and the round flag is cleared. That rules out
    // the moment between the round ending and the scores being added up.
    bool scored() const { return ctl.scoreCard() && ctl.scoreCard()->sheet().isScored() && !flags.roundInProgress; }
    // Always 16 entries. After a round ends each entry is an empty string, which tests compare
    // against QStringList(16, QString()).
    QStringList letters() const { return QStringList(round.board().begin(), round.board().end()); }

    QString name;
    lobby::ConnectionState dp;
    round::SessionFlags flags;
    round::RoundModel round;
    platform::SoundBoard sound;
    platform::Dialogs dialogs;
    FakeRoundDisplay display;
    SessionController ctl;
    QStringList heard;
    QList<platform::MessageRequest> boxes;
};

// A host and its players.
struct Game {
    // Filled by the first seat's host() and copied by every seat that joins afterwards.
    session::SessionData hosted;
    // Seats are held through unique_ptr so their addresses never change as the vector grows. The
    // listener and interceptor capture this, and the display points at the seat's ctl.
    std::vector<std::unique_ptr<Seat>> seats;

    Seat& at(int i) { return *seats.at(std::size_t(i)); }

    // The first seat added hosts and every later one joins. On failure it returns nullptr, but the
    // seat stays in seats, so the indices used by at() still count it.
    Seat* add(const QString& name)
    {
        seats.push_back(std::make_unique<Seat>(name));
        Seat& s = *seats.back();
        const bool ok = seats.size() == 1 ? s.host(hosted) : s.join(hosted);
        return ok ? &s : nullptr;
    }

    // Every copy lists every player.
    bool settled()
    {
        // Each seat's roster must reach exactly the number of seats. For example, with three seats
        // every copy must list three rows before the wait succeeds; a bare session joined outside
        // Game would make this count too low.
        const int n = int(seats.size());
        return QTest::qWaitFor([&] {
            for (auto& s : seats)
                if (s->rows().size() != n)
                    return false;
            return true;
        }, kLong);
    }

    bool allPlaying()
    {
        // Waits until every seat satisfies playing(), so the returned bool shows whether the whole
        // game began play within kLong.
        return QTest::qWaitFor([&] {
            for (auto& s : seats)
                if (!s->playing())
                    return false;
            return true;
        }, kLong);
    }
};

// The three columns of a card as one list per column, and the sentence.
QStringList cardOf(const Seat& s)
{
    // One line per column, player name then words joined by " | ", with the result sentence last.
    // For example, completeRound expects "Ann: RAN    * | TAR   (1)". The seat must already have a
    // score card, because it is dereferenced without a check.
    QStringList out;
    const ScoreSheet& sheet = s.ctl.scoreCard()->sheet();
    for (int c = 0; c < sheet.playerCount(); ++c)
        out << sheet.columnName(c) + QStringLiteral(": ") + sheet.rows(c).join(QStringLiteral(" | "));
    out << sheet.result().sentence;
    return out;
}

}  // namespace

class RoundControlTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test slot, so each test starts only if a free port can be found.
    void init() { QVERIFY(nettest::freePort() > 0); }

    // The waiting windows: what they show, their one-shot timer, and no way
    // for the user to put them away.
    void waitingWindows_data()
    {
        // The two rows run the test once for each window kind, and each row's name is the
        // objectName that kind should get.
        QTest::addColumn<bool>("host");
        QTest::newRow("PlsWaitHost") << true;
        QTest::newRow("PlsWait") << false;
    }
    void waitingWindows()
    {
        QFETCH(bool, host);
        QWidget owner;
        PleaseWaitWindow window(host ? PleaseWaitWindow::Kind::Host : PleaseWaitWindow::Kind::Player, &owner);
        QCOMPARE(window.objectName(), host ? QStringLiteral("PlsWaitHost") : QStringLiteral("PlsWait"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Zandle Multi-Player"));
        QCOMPARE(window.message(), QStringLiteral("Synchronizing.  Please Wait..."));
        // Only the host's window carries the status list and its caption; the player's has
        // neither.
        QCOMPARE((statusListIfAny(window) != nullptr), host);
        QCOMPARE((statusCaptionIfAny(window) != nullptr), host);
        QVERIFY(!window.isModal());
        QCOMPARE(window.parentWidget(), &owner);
        // The begin-play timer fires once, 1.5 s after it is started, and stays idle until a
        // round's handshake starts it.
        QCOMPARE(window.beginPlayTimer().interval(), 1500);
        QVERIFY(window.beginPlayTimer().isSingleShot());
        QVERIFY(!window.beginPlayTimer().isActive());

        window.showWaiting();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The cancel button lies outside the window's visible area, so the user cannot reach it.
        // The close() and Escape checks below show the window also refuses the usual ways of
        // dismissing it.
        QVERIFY(!window.rect().intersects(cancelButton(window)->geometry()));
        window.close();
        QVERIFY(window.isVisible());
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());
        // Pressing the hidden cancel button from code is the one way shown here that hides the
        // window.
        cancelButton(window)->click();
        QVERIFY(!window.isVisible());
    }

    // A host alone: no acknowledgements to wait for, play begins 1.5 s later
    // with the Timer menu's length.
    void hostAlone_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("label");
        QTest::newRow("extended") << 300 << "5:00";
        QTest::newRow("normal") << 180 << "3:00";
        QTest::newRow("quickie") << 90 << "1:30";
    }
    void hostAlone()
    {
        QFETCH(int, length);
        QFETCH(QString, label);
        Game game;
        Seat* ann = game.add(QStringLiteral("Ann"));
        QVERIFY(ann);
        QCOMPARE(ann->display.hostLine, QStringLiteral("You are the host of this session."));
        QVERIFY(game.settled());

        // The host reads the round length from the display. Lengths show as minutes and seconds:
        // 300 as "5:00", 180 as "3:00", 90 as "1:30".
        ann->display.lengthSeconds = length;
        ann->round.setBoard(lettersOf(kBoard1));
        // Measures the begin-play delay. Play should start 1.5 s after the handshake, and the
        // check allows 1400 ms for timer slack.
        QElapsedTimer since;
        since.start();
        ann->ctl.startRound();
        QVERIFY(ann->flags.roundInProgress);
        PleaseWaitWindow* wait = ann->ctl.hostRound().existingWaitWindow();
        QVERIFY(wait);
        QCOMPARE(wait->windowTitle(), QStringLiteral("Zandle Multi-Player"));
        QCOMPARE(wait->message(), QStringLiteral("Synchronizing.  Please Wait..."));
        QCOMPARE(statusCaption(*wait)->text(), QStringLiteral("Status:"));
        // Alone in the session, the host counts only itself, so the first line reads "Number of
        // players: 1".
        QCOMPARE(wait->statusLines(), handshakeLines(1));
        QVERIFY(wait->isVisible());
        // The letters went out before the Qu face was widened.
        QCOMPARE(ann->letters(), widened(kBoard1));

        QTRY_VERIFY_WITH_TIMEOUT(ann->playing(), kLong);
        QVERIFY(since.elapsed() >= 1400);
        QVERIFY(!wait->isVisible());
        QCOMPARE(ann->display.shownBoard(), widened(kBoard1));
        QVERIFY(ann->display.cubesEnabled);
        QCOMPARE(ann->round.gameLength(), length);
        QCOMPARE(ann->round.secondsLeft(), length);
        QCOMPARE(ann->display.clock, label);
        QVERIFY(!ann->display.timerMenuEnabled);
        // The game-over notice's stopwatch runs for as long as the round is being played.
        QVERIFY(ann->ctl.gameOverNotice()->watch().isRunning());

        // Leaving takes every session window with it.
        QPointer<Chat> chat = ann->ctl.chat();
        QPointer<ScoreCard> card = ann->ctl.scoreCard();
        QPointer<PuzzlePreview> puzzle = &card->puzzle();
        QPointer<GameOverNotice> notice = ann->ctl.gameOverNotice();
        QPointer<PleaseWaitWindow> waitWindow = wait;
        QVERIFY(chat && card && puzzle && notice && waitWindow);
        QVERIFY(chat->isVisible());
        ann->ctl.leave();
        QVERIFY(!ann->flags.multiPlayer);
        QVERIFY(!chat->isVisible());
        QVERIFY(!ann->dp.service->isOpen());
        QVERIFY(!ann->ctl.chat() && !ann->ctl.scoreCard() && !ann->ctl.gameOverNotice());
        // Polled rather than checked once, because the windows may be destroyed later from the
        // event loop.
        QTRY_VERIFY(!chat && !card && !puzzle && !notice && !waitWindow);
    }

    // Host and two players, from the start to the score card.
    void completeRound()
    {
        Game game;
        QVERIFY(game.add("Ann") && game.add("Bob") && game.add("Cy"));
        QVERIFY(game.settled());
        Seat& ann = game.at(0);
        Seat& bob = game.at(1);
        Seat& cy = game.at(2);
        for (Seat* s : {&bob, &cy}) {
            // Before any round, guests first ask for the game state and then report that none is
            // running; both status texts are checked here.
            QTRY_COMPARE(s->display.status,
                         QStringLiteral("There is no game currently in progress.  You will be in the next game."));
            QCOMPARE(s->display.statuses.first(),
                     QStringLiteral("Requesting current game-state.  Please wait..."));
            QCOMPARE(s->display.hostLine, QStringLiteral("Session Host is Ann"));
            QVERIFY(s->ctl.state().inGame);
        }

        ann.display.lengthSeconds = 90;
        ann.round.setBoard(lettersOf(kBoard1));
        QElapsedTimer since;
        since.start();
        ann.ctl.startRound();
        QVERIFY(game.allPlaying());
        QVERIFY(since.elapsed() >= 1400);

        // The host's count now includes both guests, so the first status line reads "Number of
        // players: 3".
        QCOMPARE(ann.ctl.hostRound().existingWaitWindow()->statusLines(), handshakeLines(3));
        QCOMPARE(ann.ctl.state().playerCount, qint16(3));
        for (Seat* s : {&ann, &bob, &cy}) {
            QCOMPARE(s->display.shownBoard(), widened(kBoard1));
            QCOMPARE(s->round.gameLength(), 90);
            QCOMPARE(s->display.clock, QStringLiteral("1:30"));
            QVERIFY(!s->display.timerMenuEnabled);
        }
        for (Seat* s : {&bob, &cy}) {
            QCOMPARE(s->display.notices, QStringList{"GAME STARTED BY HOST!"});
            QVERIFY(s->display.statuses.contains("GAME STARTED BY HOST!"));
            QCOMPARE(s->display.statuses.last(), QStringLiteral("Playing current game."));
            // The last two clock texts are the cleared clock followed by the round length, 90 s
            // shown as "1:30".
            QCOMPARE(s->display.clockTexts.mid(s->display.clockTexts.size() - 2), (QStringList{QString(), "1:30"}));
            QVERIFY(!s->ctl.playerRound().existingWaitWindow()->isVisible());
            QCOMPARE(s->ctl.state().announcedLength, qint16(90));
        }

        // Words spelled on the first board (T Q E S / R A N D / O M L E / T T E R).
        ann.ctl.wordAccepted("RAN");
        ann.ctl.wordAccepted("TAR");
        bob.ctl.wordAccepted("RAN");
        bob.ctl.wordAccepted("SEND");
        cy.ctl.wordAccepted("REND");
        // Five words in all must reach every copy: two from Ann, two from Bob and one from Cy,
        // wherever they fall across the three columns.
        for (Seat* s : {&ann, &bob, &cy})
            QTRY_COMPARE_WITH_TIMEOUT(s->ctl.scoreCard()->sheet().words(0).size()
                                          + s->ctl.scoreCard()->sheet().words(1).size()
                                          + s->ctl.scoreCard()->sheet().words(2).size(),
                                      5, kLong);

        // The host ends the round for everyone; each seat then exchanges scores and shows the
        // card.
        ann.ctl.endRoundForAll();
        for (Seat* s : {&ann, &bob, &cy})
            QTRY_VERIFY_WITH_TIMEOUT(s->scored(), kLong);

        // As the card shows, RAN, found by both Ann and Bob, is starred and adds nothing. TAR
        // gives Ann 1 point, while SEND and REND give 2 each, so Bob and Cy tie on 2.
        const QStringList expected = {"Ann: RAN    * | TAR   (1)", "Bob: RAN    * | SEND   (2)", "Cy: REND   (2)",
                                      "BOB & CY TIED WITH 2 POINTS!"};
        for (Seat* s : {&ann, &bob, &cy}) {
            QCOMPARE(cardOf(*s), expected);
            QVERIFY(s->ctl.scoreCard()->isVisible());
            QVERIFY(s->display.viewScoreVisible);
            QVERIFY(!s->ctl.gameOverNotice()->isVisible());
            QVERIFY(!s->display.clockRunning);
        }
        // Every player's DONE arrived: the card did not wait for the limit.
        QCOMPARE(ann.ctl.state().doneCount, qint16(2));
        QVERIFY(ann.display.startEnabled);
        for (Seat* s : {&bob, &cy}) {
            QVERIFY(s->display.notices.contains("GAME ENDED BY HOST!"));
            QCOMPARE(s->display.endRounds, 1);
            // After the end, each guest has cleared its start, time and dice flags and emptied its
            // board, ready for the next handshake.
            QVERIFY(!s->ctl.state().startReceived && !s->ctl.state().timeReceived && !s->ctl.state().diceReceived);
            QCOMPARE(s->letters(), QStringList(16, QString()));
        }
    }

    // A player that joins during a round watches it, ignores its traffic,
    // and plays the next one; then it leaves.
    void joiningDuringARound()
    {
        Game game;
        QVERIFY(game.add("Ann") && game.add("Bob"));
        QVERIFY(game.settled());
        Seat& ann = game.at(0);
        Seat& bob = game.at(1);
        // Bob must be in the game before the round starts, or he would only watch this round.
        QTRY_VERIFY(bob.ctl.state().inGame);

        ann.round.setBoard(lettersOf(kBoard1));
        ann.ctl.startRound();
        QVERIFY(game.allPlaying());

        // Cy joins while the round is running, so it becomes a spectator until the round ends.
        Seat* joined = game.add("Cy");
        QVERIFY(joined);
        Seat& cy = *joined;
        QVERIFY(game.settled());
        QTRY_COMPARE(cy.display.status,
                     QStringLiteral("There is a game already in progress.  Please wait for it to finish."));
        QCOMPARE(cy.display.hostLine, QStringLiteral("Session Host is Ann"));
        QVERIFY(!cy.ctl.state().inGame);

        // This round's traffic passes the spectator by (and a playing copy
        // that has acknowledged the round ignores a late length and letters).
        ann.ctl.messageLayer()->sendMessage(kKindEverybody, "<~~~>TIME=300");
        ann.ctl.messageLayer()->sendMessage(kKindEverybody, "<~~~>DICE=ABCDEFGHIJKLMNOP<~~~>");
        ann.ctl.wordAccepted("TAR");
        bob.ctl.wordAccepted("RAN");
        // The chat marks are sent after the other traffic from the same senders. Once Cy shows
        // both marks, the earlier messages have had time to reach it.
        ann.ctl.messageLayer()->sendMessage(kKindEverybody, "mark from Ann");
        bob.ctl.messageLayer()->sendMessage(kKindEverybody, "mark from Bob");
        QTRY_VERIFY_WITH_TIMEOUT(cy.chatText().contains("Ann> mark from Ann") && cy.chatText().contains("Bob> mark from Bob"),
                                 kLong);
        QCOMPARE(cy.ctl.state().announcedLength, qint16(0));
        QCOMPARE(cy.letters(), QStringList(16, QString()));
        QVERIFY(!cy.ctl.scoreCard() || cy.ctl.scoreCard()->sheet().words(0).isEmpty());
        QCOMPARE(bob.letters(), widened(kBoard1));
        QCOMPARE(bob.round.gameLength(), 180);

        ann.ctl.endRoundForAll();
        QTRY_VERIFY_WITH_TIMEOUT(ann.scored() && bob.scored(), kLong);
        // Cy enters the game only once the round it watched has ended.
        QTRY_VERIFY_WITH_TIMEOUT(cy.ctl.state().inGame, kLong);
        QCOMPARE(cy.display.status, QStringLiteral("A game has just ended.  You will be in the next game!"));
        // No word is shared, so TAR and RAN each score 1 point and Ann and Bob tie.
        QCOMPARE(cardOf(ann), (QStringList{"Ann: TAR   (1)", "Bob: RAN   (1)", "ANN & BOB TIED WITH 1 POINT!"}));
        // Cy was not playing, so the end of that round never reset its display.
        QCOMPARE(cy.display.endRounds, 0);

        ann.round.setBoard(lettersOf(kBoard2));
        ann.ctl.startRound();
        QVERIFY(game.allPlaying());
        // The second round counts Cy, so the host's handshake covers three players.
        QCOMPARE(ann.ctl.state().playerCount, qint16(3));
        QCOMPARE(cy.display.shownBoard(), widened(kBoard2));
        QCOMPARE(cy.ctl.scoreCard()->sheet().playerCount(), 3);
        QCOMPARE(cy.display.notices.last(), QStringLiteral("GAME STARTED BY HOST!"));

        // Cy leaves in the middle of the round.
        QPointer<Chat> chat = cy.ctl.chat();
        QPointer<ScoreCard> card = cy.ctl.scoreCard();
        QPointer<GameOverNotice> notice = cy.ctl.gameOverNotice();
        QPointer<PleaseWaitWindow> wait = cy.ctl.playerRound().existingWaitWindow();
        QVERIFY(chat && card && notice && wait);
        cy.ctl.leave();
        QVERIFY(!cy.flags.multiPlayer);
        QVERIFY(!cy.dp.service->isOpen());
        QTRY_VERIFY(!chat && !card && !notice && !wait);
        for (Seat* s : {&ann, &bob}) {
            QTRY_VERIFY_WITH_TIMEOUT(s->chatText().contains("Cy has just left the session ***"), kLong);
            QTRY_COMPARE(s->rows(), (QStringList{"Ann", "Bob"}));
        }
    }

    // The host restarts a running round: the players clear their boards,
    // acknowledge, and the new board is dealt and played.
    void restartWhilePlaying()
    {
        Game game;
        QVERIFY(game.add("Ann") && game.add("Bob") && game.add("Cy"));
        QVERIFY(game.settled());
        Seat& ann = game.at(0);
        Seat& bob = game.at(1);
        Seat& cy = game.at(2);
        QTRY_VERIFY(bob.ctl.state().inGame && cy.ctl.state().inGame);
        // With Cy's sound disabled, the restart should give Cy a beep where Bob hears the wave
        // file, as the last check shows.
        cy.sound.setEnabled(false);

        ann.round.setBoard(lettersOf(kBoard1));
        ann.ctl.startRound();
        QVERIFY(game.allPlaying());
        // Clears what the first start recorded, so the checks below see only what the restart
        // produced.
        for (Seat* s : {&bob, &cy}) {
            s->heard.clear();
            s->display.notices.clear();
            s->display.lettersAtReset.clear();
        }

        // On restart, the host deals its next board from the display; deals counting 1 confirms
        // that board came from here.
        ann.display.nextBoard = lettersOf(kBoard2);
        ann.ctl.restartRound();
        // During the restart the host's wait window shows the stopping message. Later checks show
        // it returns to the normal synchronising text for the new handshake.
        QCOMPARE(ann.ctl.hostRound().existingWaitWindow()->message(),
                 QStringLiteral("Stopping the game in progress..."));
        QCOMPARE(ann.display.calls.last(), QStringLiteral("reset"));
        QTRY_COMPARE_WITH_TIMEOUT(ann.display.deals, 1, kLong);
        QVERIFY(game.allPlaying());

        QCOMPARE(ann.ctl.hostRound().existingWaitWindow()->message(),
                 QStringLiteral("Synchronizing.  Please Wait..."));
        QCOMPARE(ann.ctl.hostRound().existingWaitWindow()->statusLines(), handshakeLines(3));
        // Two clock starts: one for the first round and one for the restarted round.
        QCOMPARE(ann.display.clockStarts, 2);
        for (Seat* s : {&ann, &bob, &cy})
            QCOMPARE(s->display.shownBoard(), widened(kBoard2));
        for (Seat* s : {&bob, &cy}) {
            QCOMPARE(s->display.notices, (QStringList{"GAME RESTARTED BY HOST!", "GAME STARTED BY HOST!"}));
            // The restart cleared the board before the display was reset;
            // the new start found it empty as well.
            QCOMPARE(s->display.lettersAtReset,
                     (QList<QStringList>{QStringList(16, QString()), QStringList(16, QString())}));
            QCOMPARE(s->display.clockStarts, 2);
        }
        QCOMPARE(bob.heard, QStringList{"Wave5.wav@5"});
        QCOMPARE(cy.heard, QStringList{"beep"});
    }

    // A player that never answers: the host aborts after the time-out, the
    // remaining steps abort at once, and play still begins after step 3.
    void silentPlayerTimesOut()
    {
        // Short handshake time-out, so waiting on the silent player costs 1.5 s rather than the
        // default.
        constexpr int timeoutMs = 1500;
        Game game;
        QVERIFY(game.add("Ann") && game.add("Bob"));
        Seat& ann = game.at(0);
        Seat& bob = game.at(1);
        ann.ctl.setHandshakeTimeoutMs(timeoutMs);
        QCOMPARE(ann.ctl.hostRound().handshakeTimeoutMs(), timeoutMs);

        // A bare session that joined without any round control.
        nettest::Net net(nettest::loopbackOptions());
        session::SessionService* silent = net.join(game.hosted, QStringLiteral("Sid"));
        QVERIFY(silent);
        // Three rows: Ann, Bob and the bare session. Game::settled() cannot be used, because it
        // expects only the two Game seats.
        QTRY_COMPARE_WITH_TIMEOUT(ann.rows().size(), 3, kLong);
        QTRY_COMPARE_WITH_TIMEOUT(bob.rows().size(), 3, kLong);
        QTRY_VERIFY(bob.ctl.state().inGame);

        ann.round.setBoard(lettersOf(kBoard1));
        QElapsedTimer since;
        since.start();
        ann.ctl.startRound();
        QVERIFY(ann.ctl.hostRound().waiting());
        QTRY_VERIFY_WITH_TIMEOUT(ann.playing(), kLong);
        // Only the first step waits the full time-out; the later steps abort at once, then
        // begin-play follows 1.5 s later. That gives at least 1500 + 1400 = 2900 ms, allowing for
        // timer slack.
        QVERIFY(since.elapsed() >= timeoutMs + 1400);

        const QString abort = QStringLiteral("Game was aborted due to a time-out");
        // Each of the three steps is followed by the abort line and then "Okay!", so the handshake
        // goes on after every time-out.
        QCOMPARE(ann.ctl.hostRound().existingWaitWindow()->statusLines(),
                 (QStringList{"Number of players: 3", "Sending Game Start Notification...", abort, "Okay!",
                              "Sending Game Timer Info...", abort, "Okay!", "Sending Dice Data...", abort, "Okay!"}));
        // Three aborts reset the host's display; begin play came after them.
        QCOMPARE(ann.display.count("disable"), 3);
        QVERIFY(ann.display.calls.lastIndexOf("disable") < ann.display.calls.indexOf("board"));
        QVERIFY(ann.display.clockTexts.contains("0:00"));
        QVERIFY(!ann.ctl.state().startTimedOut);
        QVERIFY(!ann.ctl.hostRound().timeOutTimer().isActive());

        // Each step went to the silent copy too, and each step's wait aborted.
        QStringList tags;
        // QTRY re-evaluates the lambda until it succeeds. tags lives outside the lambda, so
        // messages drained on earlier passes are kept. Each message is rewound before it is read:
        // the first long is the kind and the string's first 10 characters are the tag, taken only
        // from Ann's messages to everyone.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const auto& m : nettest::drain(*silent)) {
                    session::Message in = m.message;
                    in.rewind();
                    if (m.from == ann.dp.myPlayerId && in.readLong().valueOr(0) == kKindEverybody)
                        tags << in.readString().valueOr(QString()).left(10);
                }
                return tags.size() >= 6;
            }(),
            kLong);
        // The silent copy received each step followed by that step's abort, in handshake order.
        QCOMPARE(tags, (QStringList{"<~~~>START", "<~~~>ABORT", "<~~~>TIME=", "<~~~>ABORT", "<~~~>DICE=",
                                    "<~~~>ABORT"}));

        // The answering player saw one abort (the round was no longer in
        // progress for the later ones), and the length and the letters still
        // came, so it plays too.
        QTRY_VERIFY_WITH_TIMEOUT(bob.playing(), kLong);
        // Bob reports the abort only once, because later aborts arrived after his round was no
        // longer in progress.
        QCOMPARE(bob.display.statuses.count("The game was aborted due to a time-out."), 1);
        QVERIFY(bob.display.notices.contains("GAME ABORTED!"));
        QCOMPARE(bob.display.shownBoard(), widened(kBoard1));
    }

    // The host ends a round whose start is still being synchronised: nobody
    // begins play, and the scores are exchanged as after any other end.
    void endedBeforePlayBegins()
    {
        Game game;
        QVERIFY(game.add("Ann") && game.add("Bob"));
        QVERIFY(game.settled());
        Seat& ann = game.at(0);
        Seat& bob = game.at(1);
        QTRY_VERIFY(bob.ctl.state().inGame);

        ann.round.setBoard(lettersOf(kBoard1));
        ann.ctl.startRound();
        // Right after startRound the host is still waiting for Bob to acknowledge, which is the
        // moment this test ends the round.
        QVERIFY(ann.ctl.hostRound().waiting());
        // Ending during the handshake must stop the wait, its time-out timer and the wait window
        // all at once.
        ann.ctl.endRoundForAll();
        QVERIFY(!ann.ctl.hostRound().waiting());
        QVERIFY(!ann.ctl.hostRound().timeOutTimer().isActive());
        QVERIFY(!ann.ctl.hostRound().existingWaitWindow()->isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(ann.scored() && bob.scored(), kLong);
        QVERIFY(bob.display.notices.contains("GAME ENDED BY HOST!"));
        // Only Bob's end message is counted, since he is the one guest.
        QCOMPARE(ann.ctl.state().doneCount, qint16(1));
        QVERIFY(!bob.ctl.playerRound().synchronizing());
        QVERIFY(!bob.ctl.playerRound().existingWaitWindow()->isVisible());
        // Nothing is left that could begin play: no wait, no countdown.
        QVERIFY(!ann.ctl.hostRound().existingWaitWindow()->beginPlayTimer().isActive());
        QVERIFY(!bob.ctl.playerRound().existingWaitWindow()->beginPlayTimer().isActive());
        // Neither seat ever started its clock, so play never began on either side.
        QCOMPARE(ann.display.clockStarts, 0);
        QCOMPARE(bob.display.clockStarts, 0);
        QVERIFY(ann.display.startEnabled);
    }

    // The host leaves in the middle of a round.
    void hostLeavesDuringPlay()
    {
        Game game;
        QVERIFY(game.add("Ann") && game.add("Bob") && game.add("Cy"));
        QVERIFY(game.settled());
        Seat& ann = game.at(0);
        Seat& bob = game.at(1);
        Seat& cy = game.at(2);
        QTRY_VERIFY(bob.ctl.state().inGame && cy.ctl.state().inGame);
        ann.round.setBoard(lettersOf(kBoard1));
        ann.ctl.startRound();
        QVERIFY(game.allPlaying());
        bob.ctl.wordAccepted("SEND");
        // Bob's word has reached Cy and sits in column 1, Bob's column, before the host leaves.
        QTRY_COMPARE_WITH_TIMEOUT(cy.ctl.scoreCard()->sheet().words(1), QStringList{"SEND"}, kLong);

        ann.ctl.leave();
        for (Seat* s : {&bob, &cy}) {
            // The round stops at once; a player waiting on the Game Over
            // timer gets its card from what has arrived.
            QTRY_VERIFY_WITH_TIMEOUT(s->scored(), kLong);
            // Each remaining player gets exactly one warning box, recorded by the interceptor and
            // answered Ok.
            QCOMPARE(s->boxes.size(), 1);
            const platform::MessageRequest& box = s->boxes.first();
            QCOMPARE(box.title, QStringLiteral("The host has left the game!"));
            QCOMPARE(box.text, QStringLiteral("Ann, the Session Host, has left the session.\r"
                                              "This session can no longer continue without a host.\r"
                                              "Please leave the session."));
            QCOMPARE(box.icon, platform::MsgIcon::Warning);
            QCOMPARE(box.buttons, platform::MsgButtons::Ok);
            QVERIFY(s->ctl.state().hostLeft);
            QVERIFY(!s->display.clockRunning);
            QCOMPARE(s->display.clock, QStringLiteral("0:00"));
            QVERIFY(!s->display.cubesEnabled);
            QVERIFY(s->display.statuses.contains("The game was aborted because the host has left."));
            QCOMPARE(s->display.status, QStringLiteral("The host has left.  Please leave the session."));
            QCOMPARE(s->display.notice, QStringLiteral("GAME ABORTED!"));
            QVERIFY(s->chatText().contains("Ann has just left the session ***"));
            // Bob's only word, SEND, gives him 2 points. Nobody else scored, so he wins alone on
            // the card built from what had arrived.
            QCOMPARE(cardOf(*s).last(), QStringLiteral("BOB WON WITH 2 POINTS!"));
        }
    }

    // A player waiting for the round length is let go when the host leaves;
    // the host's own wait ends with its leaving.
    void hostLeavesWhilePlayerSynchronizes()
    {
        Game game;
        QVERIFY(game.add("Ann") && game.add("Bob"));
        Seat& ann = game.at(0);
        Seat& bob = game.at(1);
        // The bare session never acknowledges, so the host stays in the handshake, and Bob, who
        // has the start message, stays synchronising, waiting for the round length.
        nettest::Net net(nettest::loopbackOptions());
        QVERIFY(net.join(game.hosted, QStringLiteral("Sid")));
        QTRY_COMPARE_WITH_TIMEOUT(ann.rows().size(), 3, kLong);
        QTRY_COMPARE_WITH_TIMEOUT(bob.rows().size(), 3, kLong);
        QTRY_VERIFY(bob.ctl.state().inGame);

        ann.round.setBoard(lettersOf(kBoard1));
        ann.ctl.startRound();
        QTRY_VERIFY_WITH_TIMEOUT(bob.ctl.playerRound().synchronizing(), kLong);
        QVERIFY(bob.ctl.state().startReceived);
        QVERIFY(bob.ctl.playerRound().existingWaitWindow()->isVisible());
        QVERIFY(ann.ctl.hostRound().waiting());

        // The host leaving must end its own handshake wait and time-out timer at once, without
        // waiting for the silent player.
        ann.ctl.leave();
        QVERIFY(!ann.ctl.hostRound().waiting());
        QVERIFY(!ann.ctl.hostRound().timeOutTimer().isActive());
        // Bob stops synchronising only after hearing that the host has left, so this is polled.
        QTRY_VERIFY_WITH_TIMEOUT(!bob.ctl.playerRound().synchronizing(), kLong);
        QTRY_COMPARE_WITH_TIMEOUT(bob.boxes.size(), 1, kLong);
        QCOMPARE(bob.display.status, QStringLiteral("The host has left.  Please leave the session."));
        QVERIFY(!bob.flags.roundInProgress);
        QVERIFY(!bob.ctl.playerRound().existingWaitWindow()->isVisible());
        // Bob never began play, so his clock was never started.
        QCOMPARE(bob.display.clockStarts, 0);
    }
};

// Creates the application object and runs every private slot. The moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(RoundControlTest)
#include "tst_round_control.moc"
