// Whole running copies of the game in one process, in sessions that used to
// stall: a copy that cannot play arriving while the host plays, a player's
// link cut as the host presses Start, a spectator's link cut for 12 s, and the
// host removing a player from the chat window's list. What each copy shows
// is read from its windows. Links are cut by relays the test holds.
#include "GermanSession.h"
#include "SessionTable.h"

#include "tests/net/CutProxy.h"

#include <QContextMenuEvent>
#include <QMenu>

using namespace zandle_test;
using zandle::nettest::CutProxy;
namespace status = zandle::multiplayer::status;

namespace {

QString text(const char* latin1) { return QString::fromLatin1(latin1); }

bool boxTitled(const Game& game, const QString& title)
{
    return std::any_of(game.boxes.begin(), game.boxes.end(), [&](const auto& box) { return box.title == title; });
}

// The host's chat window list: its rows as shown.
QStringList listRows(const Game& game)
{
    QStringList rows;
    const QListWidget& list = chatOf(game)->playerList();
    for (int i = 0; i < list.count(); ++i)
        rows << list.item(i)->text();
    return rows;
}

QString chatText(const Game& game) { return chatOf(game)->conversationText(); }

// A relay to the host of `t` that the test can cut.
std::unique_ptr<CutProxy> relayTo(const Table& t)
{
    return std::make_unique<CutProxy>(QHostAddress(QHostAddress::LocalHost), t.port());
}

}  // namespace

class MultiPlayerStallsTest : public QObject {
    Q_OBJECT
private slots:
    void refusedCopyArrivesWhileTheHostPlays_data();
    void refusedCopyArrivesWhileTheHostPlays();
    void playerCutAtStartIsLeftOut();
    void spectatorCutFor12SecondsComesBack();
    void hostRemovesAPlayer_data();
    void hostRemovesAPlayer();
};

void MultiPlayerStallsTest::refusedCopyArrivesWhileTheHostPlays_data()
{
    QTest::addColumn<bool>("watching");
    QTest::newRow("a player without German") << false;
    QTest::newRow("a spectator without German") << true;
}

// Guards against the host's board freezing behind a box mid-round (a fault
// of the last version): a German round is in play when a copy without the
// German dictionary joins or watches. The host gets no box; it reads why in
// its status line and chat, its cubes still take clicks, a word it enters is
// filed, and End This Round ends the round to a card on both players.
void MultiPlayerStallsTest::refusedCopyArrivesWhileTheHostPlays()
{
    QFETCH(bool, watching);
    GermanData german(true);
    GermanData none(false);
    Game host({}, german.path());
    Game ann({}, german.path());
    Game bob({}, none.path());
    for (Game* g : {&host, &ann, &bob})
        QVERIFY(g->start());
    QVERIFY(hostGerman(host));
    QVERIFY(Table::joinByAddress(host, ann, QStringLiteral("bea")));
    QTRY_VERIFY_WITH_TIMEOUT(takesPart(ann), kLong);
    roundOf(host).setDeal([] { return germanBoard(false); });
    QTest::mouseClick(handles::startButton(host.w()), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(boardLive(host) && boardLive(ann), kLong);

    QVERIFY(Table::joinByAddress(host, bob, QStringLiteral("bob"), 0, watching));
    const QString told = QStringLiteral("Bob cannot %1 in Deutsch (German): their copy of Zandle has no dictionary for it.")
                             .arg(watching ? QStringLiteral("watch") : QStringLiteral("play"));
    QTRY_VERIFY_WITH_TIMEOUT(statusText(host).contains(told), kLong);
    QVERIFY(statusText(host).startsWith(text(status::kPlaying)));
    QVERIFY(chatText(host).contains(told));
    QVERIFY2(host.boxes.isEmpty(), qPrintable(host.boxes.value(0).title));
    // The newcomer is told, in its own box, what it may do.
    QTRY_VERIFY_WITH_TIMEOUT(boxTitled(bob, text(status::kLanguageRefusedTitle)), kLong);
    QVERIFY(bob.boxes.back().text.contains(watching ? QStringLiteral("to read the chat") : QStringLiteral("to chat")));

    // The host's board is live: a word goes in, and the round ends on End.
    QVERIFY(boardLive(host));
    QVERIFY(Table::enter(host, QStringLiteral("HUND")));
    QTRY_COMPARE_WITH_TIMEOUT(roundOf(ann).ledger().words(0), QStringList{"HUND"}, kLong);
    QVERIFY(handles::endRoundButton(host.w())->isEnabled());
    QTest::mouseClick(handles::endRoundButton(host.w()), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(cardShown(host) && cardShown(ann), kLong);
    QCOMPARE(cardText(ann), cardText(host));
    QVERIFY(host.boxes.isEmpty());
}

// Guards against one link dropping at Start cancelling the round for
// everybody (a fault of the last version): cy's link is cut as the host
// presses Start. Once the host knows cy is away, ann and bob play without cy's
// column (well before the start's limits would call anything off). Back
// again, cy reads why it is out, sees no live board, and plays the next round.
void MultiPlayerStallsTest::playerCutAtStartIsLeftOut()
{
    Table t;
    QVERIFY(t.hostAs(QStringLiteral("ann")));
    QVERIFY(t.join(t.first, QStringLiteral("bob")));
    QTRY_VERIFY_WITH_TIMEOUT(takesPart(t.first), kLong);
    const auto relay = relayTo(t);
    QVERIFY(Table::joinByAddress(t.host, t.second, QStringLiteral("cy"), relay->port()));
    QTRY_VERIFY_WITH_TIMEOUT(takesPart(t.second), kLong);
    QTRY_VERIFY_WITH_TIMEOUT(rosterCount(t.host) == 3 && rosterCount(t.first) == 3, kLong);

    relay->cut();
    dealKnownBoard(t.host);
    QTest::mouseClick(handles::startButton(t.host.w()), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(boardLive(t.host) && boardLive(t.first), kLong);
    for (Game* g : {&t.host, &t.first})
        QCOMPARE(roundOf(*g).ledger().names(), (QStringList{"Ann", "Bob"}));
    const QString note = QStringLiteral("The connection to Cy was lost as the game started: Cy is left out of this game.");
    QVERIFY(statusText(t.host).contains(note));
    QVERIFY(chatText(t.first).contains(note));
    QVERIFY(listRows(t.host).contains(QStringLiteral("Cy (connection lost)")));
    QVERIFY(t.host.boxes.isEmpty() && t.first.boxes.isEmpty());
    QVERIFY(Table::enter(t.first, QStringLiteral("TIN")));

    relay->restore();
    QTRY_COMPARE_WITH_TIMEOUT(statusText(t.second), text(status::kLeftOutAway), kLong);
    QVERIFY(!boardLive(t.second));
    QVERIFY(chatText(t.second).contains(text(status::kLeftOutAway)));
    QVERIFY(t.second.boxes.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!listRows(t.host).contains(QStringLiteral("Cy (connection lost)")), kLong);

    QTest::mouseClick(handles::endRoundButton(t.host.w()), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(cardShown(t.host) && cardShown(t.first), kLong);
    QCOMPARE(cardText(t.first), cardText(t.host));
    QTRY_COMPARE_WITH_TIMEOUT(statusText(t.second), text(status::kGameJustEnded), kLong);
    for (Game* g : t.all)
        if (cardShown(*g))
            scoreCardOf(*g)->close();
    QVERIFY(t.play());
    QCOMPARE(roundOf(t.second).ledger().names(), (QStringList{"Ann", "Bob", "Cy"}));
}

// Guards against a spectator being dropped by a stall and told the host
// left (a fault of the last version): dee watches through a relay that is
// cut for 12 s mid-round. Meanwhile dee's status says it is trying to get
// back; the host never says dee stopped watching; back, dee watches on and
// sees the words entered meanwhile, and no box came up on any copy.
void MultiPlayerStallsTest::spectatorCutFor12SecondsComesBack()
{
    Table t;
    QVERIFY(t.hostAs(QStringLiteral("ann")));
    QVERIFY(t.join(t.first, QStringLiteral("bob")));
    QTRY_VERIFY_WITH_TIMEOUT(takesPart(t.first), kLong);
    const auto relay = relayTo(t);
    QVERIFY(Table::joinByAddress(t.host, t.second, QStringLiteral("dee"), relay->port(), true));
    QTRY_VERIFY_WITH_TIMEOUT(roundOf(t.second).isSpectator() && statusText(t.second) == text(status::kWatchingWaiting),
                             kLong);
    QVERIFY(t.play({&t.host, &t.first}));
    QTRY_COMPARE_WITH_TIMEOUT(statusText(t.second), text(status::kWatching), kLong);
    QVERIFY(Table::enter(t.first, QStringLiteral("TIN")));
    QTRY_VERIFY_WITH_TIMEOUT(handles::wordList(t.second.w())->count() == 1, kLong);

    relay->cut();
    QElapsedTimer cut;
    cut.start();
    QTRY_COMPARE_WITH_TIMEOUT(statusText(t.second), text(status::kReconnectingWatching), kLong);
    QVERIFY(Table::enter(t.host, QStringLiteral("CAT")));
    QVERIFY(Table::enter(t.first, QStringLiteral("QUIT")));
    // The cut lasts 12 s, as the one that dropped spectators did.
    QTest::qWait(int(std::max<qint64>(0, 12000 - cut.elapsed())));
    relay->restore();
    QTRY_COMPARE_WITH_TIMEOUT(statusText(t.second), text(status::kWatching), kLong);
    QTRY_COMPARE_WITH_TIMEOUT(handles::wordList(t.second.w())->count(), 3, kLong);
    QVERIFY(!chatText(t.host).contains(QStringLiteral("stopped watching")));
    QVERIFY(!chatText(t.second).contains(QStringLiteral("has just left")));
    for (Game* g : t.all)
        QVERIFY2(g->boxes.isEmpty(), qPrintable(g->boxes.value(0).title));
    QVERIFY(t.finish());
}

void MultiPlayerStallsTest::hostRemovesAPlayer_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("right click on the row") << false;
    QTest::newRow("Delete on the row, Enter") << true;
}

// Guards the host's Remove Player in the chat window's list: the menu names
// the player of the row (none for the host's own row); chosen, that player's
// copy says "The host removed you from the session" in its box, status and
// chat; both lists follow; bob's word of the running round stays on the card.
void MultiPlayerStallsTest::hostRemovesAPlayer()
{
    QFETCH(bool, byKeyboard);
    Table t;
    QVERIFY(t.open(QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cy")));
    QVERIFY(t.play());
    QVERIFY(Table::enter(t.first, QStringLiteral("TIN")));
    QTRY_COMPARE_WITH_TIMEOUT(roundOf(t.host).ledger().words(1), QStringList{"TIN"}, kLong);

    multiplayer::Chat& chat = *chatOf(t.host);
    chat.show();
    QListWidget& list = const_cast<QListWidget&>(chat.playerList());
    // Nothing to remove on the host's own row, nor on a player's copy.
    list.setCurrentRow(0);
    QVERIFY(!chat.openPlayerMenu());
    QVERIFY(!chatOf(t.first)->removeAction());

    QMenu* menu = nullptr;
    if (byKeyboard) {
        chat.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&chat));
        list.setFocus();
        list.setCurrentRow(1);
        QTest::keyClick(&list, Qt::Key_Delete);
        menu = chat.findChild<QMenu*>(QStringLiteral("mnuPlayers"));
        QTRY_VERIFY(menu && menu->isVisible());
        QCOMPARE(menu->activeAction()->text(), QStringLiteral("Remove Bob from the Session"));
        QTest::keyClick(menu, Qt::Key_Return);
    } else {
        const QPoint at = list.visualItemRect(list.item(1)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &click);
        menu = chat.findChild<QMenu*>(QStringLiteral("mnuPlayers"));
        QTRY_VERIFY(menu && menu->isVisible());
        QCOMPARE(chat.removeAction()->text(), QStringLiteral("Remove Bob from the Session"));
        chat.removeAction()->trigger();
        menu->close();
    }

    QTRY_VERIFY_WITH_TIMEOUT(boxTitled(t.first, text(status::kRemovedTitle)), kLong);
    QVERIFY(t.first.boxes.back().text.startsWith(QStringLiteral("The host removed you from the session.")));
    QCOMPARE(statusText(t.first), text(status::kRemoved));
    QVERIFY(chatText(t.first).contains(QStringLiteral("The host removed you from the session ***")));
    QVERIFY(!chatText(t.first).contains(QStringLiteral("has just left")));
    for (Game* g : {&t.host, &t.second}) {
        QTRY_COMPARE_WITH_TIMEOUT(listRows(*g), (QStringList{"Ann", "Cy"}), kLong);
        QVERIFY(chatText(*g).contains(QStringLiteral("The host removed Bob from the session. ***")));
    }
    QVERIFY(t.host.boxes.isEmpty());
    QVERIFY(boardLive(t.host) && boardLive(t.second));

    QTest::mouseClick(handles::endRoundButton(t.host.w()), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(cardShown(t.host) && cardShown(t.second), kLong);
    QCOMPARE(cardText(t.second), cardText(t.host));
    QVERIFY(cardText(t.host).contains(QStringLiteral("Bob|TIN")));
}

QTEST_MAIN(MultiPlayerStallsTest)
#include "tst_multiplayer_stalls.moc"
