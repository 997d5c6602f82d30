// Two running copies of the game in one process: one hosts through the
// Multi-Player menu, the other finds it by address and joins, and they play a
// round on the same board through to identical score cards.
#include "SessionTable.h"

#include "app/AllWordsView.h"
#include "words/ui/DefinitionPane.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>

using namespace zandle_test;

// Holds one test slot that walks both copies through hosting, joining, a shared round, the score
// card and leaving, each step relying on the state the one before left behind.
class MultiPlayerGameTest : public QObject {
    Q_OBJECT
private slots:
    void hostJoinPlayAndLeave();
};

void MultiPlayerGameTest::hostJoinPlayAndLeave()
{
    // Both copies live in this one process and must start before any menu action is used on them.
    Game host;
    Game guest;
    QVERIFY(host.start());
    QVERIFY(guest.start());

    // Ann hosts a LAN game.
    onModal<lobby::HostWindow>([](lobby::HostWindow* window) {
        playerNameEdit(*window)->setText(QStringLiteral("ann"));
        QTest::mouseClick(okButton(*window), Qt::LeftButton);
    });
    // The onModal callback above is registered before this trigger because the action opens the
    // host dialog, which the callback fills in and confirms; entry 1 hosts, 2 joins and 3 leaves,
    // as the enabled checks after hosting and after leaving bear out.
    handles::multiPlayerAction(host.w(), 1)->trigger();
    QVERIFY(host.copy->session.multiPlayer && host.copy->session.isHost);
    QVERIFY(host.copy->lobbyConnection.service && host.copy->lobbyConnection.service->isOpen());
    QVERIFY(host.w()->windowTitle().startsWith(QStringLiteral("Zandle Word Game  v4.6  -  Multi-Player  -  Hosting @ ")));
    QVERIFY(host.w()->windowTitle().endsWith(QStringLiteral(" (LAN)")));
    QVERIFY(!handles::multiPlayerAction(host.w(), 1)->isEnabled() && handles::multiPlayerAction(host.w(), 3)->isEnabled());
    QCOMPARE(handles::hostLabel(host.w())->text(), QStringLiteral("You are the host of this session."));
    // The port is read from the open service rather than fixed, so the guest can type whatever
    // port the host actually got.
    const quint16 port = host.copy->lobbyConnection.service->listeningPort();

    // Bob finds it at its address and joins.
    onModal<lobby::JoinWindow>([port](lobby::JoinWindow* window) {
        internetButton(*window)->click();
        typedAddressButton(*window)->click();
        addressEdit(*window)->setText(QStringLiteral("127.0.0.1:%1").arg(port));
        QTest::mouseClick(refreshButton(*window), Qt::LeftButton);
        // Network replies arrive later, so this polls up to 15 seconds until exactly one session
        // row (Ann's) is listed.
        QTRY_COMPARE_WITH_TIMEOUT(sessionList(*window)->model()->rowCount(), 1, 15000);
        window->chooseSessionRow(0);
        // Choosing the row does not take effect at once, so OK is pressed only after the
        // controller reports a chosen session.
        QTRY_VERIFY_WITH_TIMEOUT(window->controller().sessionChosen(), 15000);
        playerNameEdit(*window)->setText(QStringLiteral("bob"));
        QTest::mouseClick(okButton(*window), Qt::LeftButton);
    });
    handles::multiPlayerAction(guest.w(), 2)->trigger();
    QVERIFY(guest.copy->session.multiPlayer && !guest.copy->session.isHost);
    QCOMPARE(guest.w()->windowTitle(), QStringLiteral("Zandle Word Game  v4.6  -  Multi-Player"));
    // Only the host may deal, so the joined guest's Start button stays disabled.
    QVERIFY(!handles::startButton(guest.w())->isEnabled());
    // The host's roster reaches two only once Bob's join has crossed the connection, hence the
    // polling compare.
    QTRY_COMPARE_WITH_TIMEOUT(rosterCount(host), 2, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(handles::gameStatusLabel(guest.w())->text(),
                              QStringLiteral("There is no game currently in progress.  You will be in the next game."),
                              15000);
    // The host typed "ann", but every copy shows the session's capitalised form "Ann".
    QCOMPARE(handles::hostLabel(guest.w())->text(), QStringLiteral("Session Host is Ann"));

    // Ann deals (the known board); both copies begin play on it.
    dealKnownBoard(host);
    QTest::mouseClick(handles::startButton(host.w()), Qt::LeftButton);
    // Cube 1 becoming enabled in both windows is taken as the sign that the round has begun on
    // each copy.
    QTRY_VERIFY_WITH_TIMEOUT(host.cube(1)->isEnabled() && guest.cube(1)->isEnabled(), 15000);
    // All 16 cubes must match the known board on the host, and the guest's must match the host's
    // cell for cell.
    for (int k = 1; k <= 16; ++k) {
        QCOMPARE(host.cube(k)->text(), QLatin1String(kBoard[std::size_t(k - 1)]));
        QCOMPARE(guest.cube(k)->text(), host.cube(k)->text());
    }
    QCOMPARE(handles::clockLabel(guest.w())->text(), QStringLiteral("3:00"));
    // Picks the given cells in order and presses the word button, so {1, 2, 3} enters the word
    // those three cubes spell.
    auto enter = [](Game& game, std::initializer_list<int> cells) {
        game.pick(cells);
        QTest::mouseClick(handles::wordButton(game.w()), Qt::LeftButton);
    };
    enter(host, {1, 2, 3});   // CAT
    enter(host, {3, 7, 8});   // TIE
    enter(guest, {1, 2, 3});  // CAT
    enter(guest, {4, 7, 3});  // SIT
    // Ann's two three-letter words give 2 Pts at one point each, counted before the end of the
    // round cancels words both players found.
    QCOMPARE(handles::scoreLabel(host.w())->text(), QStringLiteral("2 Pts"));

    // Ann ends the round for everybody; both build the same card.
    QTest::mouseClick(handles::endRoundButton(host.w()), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(cardShown(host), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(cardShown(guest), 20000);
    const auto hostCard = scoreCardOf(host)->sheet().result();
    const auto guestCard = scoreCardOf(guest)->sheet().result();
    // CAT was found by both and is cancelled, leaving Ann's TIE and Bob's SIT at one point each,
    // hence the tie.
    QCOMPARE(hostCard.sentence, QStringLiteral("ANN & BOB TIED WITH 1 POINT!"));
    QCOMPARE(guestCard, hostCard);
    QCOMPARE(hostCard.dups, QStringList{QStringLiteral("CAT")});
    QVERIFY(handles::startButton(host.w())->isEnabled());
    QVERIFY(!handles::startButton(guest.w())->isEnabled());
    QVERIFY(!roundOf(host).roundUnderWay() && !roundOf(guest).roundUnderWay());
    QVERIFY(handles::viewScoreButton(host.w())->isVisible() && handles::viewScoreButton(guest.w())->isVisible());

    // Bob asks what Ann's TIE means: a click on it in her column shows it
    // under the columns, and the arrow keys go on to her other word.
    multiplayer::ScoreCard* card = scoreCardOf(guest);
    // "List1_1" is taken as Ann's column on Bob's card, holding her two words, CAT and TIE.
    QListWidget* annWords = card->findChild<QListWidget*>(QStringLiteral("List1_1"));
    QVERIFY(annWords && annWords->count() == 2 && card->meaningPane());
    // TIE's row is looked up in the sheet so the clicks below do not depend on the order of her
    // words.
    const int tieRow = card->sheet().words(0).indexOf(QStringLiteral("TIE"));
    QTest::mouseClick(annWords->viewport(), Qt::LeftButton, {}, annWords->visualItemRect(annWords->item(tieRow)).center());
    QCOMPARE(card->meaningPane()->word(), QStringLiteral("TIE"));
    QVERIFY2(card->meaningPane()->plainMeaning().contains(QStringLiteral("tie, verb. 1: ")),
             qPrintable(card->meaningPane()->plainMeaning()));
    // With two rows, Down from row 0 or Up from row 1 lands on the other word, CAT.
    QTest::keyClick(annWords, tieRow == 0 ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(card->meaningPane()->word(), QStringLiteral("CAT"));

    // Bob opens "All Words" from his card: who found each word, CAT cancelled.
    QPushButton* allWords = scoreCardOf(guest)->findChild<QPushButton*>(QStringLiteral("allWordsBtn"));
    QVERIFY(allWords && allWords->isVisible() && allWords->isEnabled());
    QTest::mouseClick(allWords, Qt::LeftButton);
    app::AllWordsWindow* view = guest.copy->allWords()->window();
    QVERIFY(view && view->isVisible());
    QHash<QString, round::AllWordsRow> rows;
    for (const round::AllWordsRow& row : view->list().rows())
        rows.insert(row.word, row);
    // Finders are listed by their session names, and the shared CAT is marked both found and
    // cancelled.
    QCOMPARE(rows.value(QStringLiteral("CAT")).finders, (QStringList{"Ann", "Bob"}));
    QVERIFY(rows.value(QStringLiteral("CAT")).cancelled && rows.value(QStringLiteral("CAT")).found);
    QCOMPARE(rows.value(QStringLiteral("TIE")).finders, QStringList{"Ann"});
    QCOMPARE(rows.value(QStringLiteral("SIT")).finders, QStringList{"Bob"});
    // Bob found CAT and SIT, i.e. 2 of the total number of rows in the All Words list.
    QVERIFY(view->summaryText().startsWith(QStringLiteral("You found 2 of %1 words: 1 of ").arg(rows.size())));

    // ZANDLE_SHOTS_DIR=<folder> keeps pictures of the windows for a look by eye.
    const QString shots = qEnvironmentVariable("ZANDLE_SHOTS_DIR");
    // Pictures are saved only when the variable names a folder; otherwise this block is skipped.
    if (!shots.isEmpty()) {
        host.w()->grab().save(shots + QStringLiteral("/mp-host-main.png"));
        guest.w()->grab().save(shots + QStringLiteral("/mp-guest-main.png"));
        chatOf(host)->grab().save(shots + QStringLiteral("/mp-host-chat.png"));
        scoreCardOf(guest)->grab().save(shots + QStringLiteral("/mp-guest-card.png"));
        // Waits six path steps so the chosen word's path is fully lit before the window is
        // grabbed.
        QTest::qWait(6 * app::kPathStepMs);  // the chosen word's cubes all lit
        view->grab().save(shots + QStringLiteral("/mp-guest-all-words.png"));
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(shots + QStringLiteral("/mp-guest-screen.png"));
    }

    // Bob leaves: back to single-player, and Ann's roster shrinks.
    handles::multiPlayerAction(guest.w(), 3)->trigger();
    QVERIFY(!guest.copy->session.multiPlayer);
    QCOMPARE(guest.w()->windowTitle(), QStringLiteral("Zandle Word Game  v4.6  (Single Player)"));
    // Back in single-player, join is offered again and leave is not.
    QVERIFY(handles::multiPlayerAction(guest.w(), 2)->isEnabled() && !handles::multiPlayerAction(guest.w(), 3)->isEnabled());
    QVERIFY(handles::startButton(guest.w())->isEnabled());
    // The host notices the departure only once the connection reports it, so its roster drops to
    // one by polling.
    QTRY_COMPARE_WITH_TIMEOUT(rosterCount(host), 1, 15000);
}

// Supplies main, which creates the application object and runs the single test slot.
QTEST_MAIN(MultiPlayerGameTest)
#include "tst_multiplayer_game.moc"
