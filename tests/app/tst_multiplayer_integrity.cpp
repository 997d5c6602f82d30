// Three running copies of the game in one process (a host and two players who
// join by typed address through the real menus) play whole rounds: every copy
// must end with the same score card, whatever the names, the words, the typed
// chat lines, or a client that forges protocol texts.
#include "SessionTable.h"


#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>

using namespace zandle_test;

namespace {

const QString k70 = QStringLiteral("Ann") + QString(67, u'n');

}  // namespace

class MultiPlayerIntegrityTest : public QObject {
    Q_OBJECT
private slots:
    void everyCopyBuildsTheSameCard_data();
    void everyCopyBuildsTheSameCard();
    void typedMarkersChangeNothing();
    void forgedWordsAreNotFiled();
    void wordInFlightAtScoreIsLateEverywhere();
};

void MultiPlayerIntegrityTest::everyCopyBuildsTheSameCard_data()
{
    QTest::addColumn<QStringList>("names");       // as typed: host, first, second
    QTest::addColumn<QList<QStringList>>("words"); // entered by host, first, second
    QTest::addColumn<QStringList>("headings");    // the card's first three column headings
    QTest::addColumn<QString>("sentence");
    using W = QList<QStringList>;
    const QStringList abc = {"ann", "bob", "cy"};
    const QStringList ABC = {"Ann", "Bob", "Cy"};
    QTest::newRow("single winner") << abc << W{{"CAT"}, {"TIE"}, {"QUITE"}} << ABC << "CY WON WITH 3 POINTS!";
    QTest::newRow("tie of two") << abc << W{{"CATS"}, {"QUIT"}, {"TIN"}} << ABC << "ANN & BOB TIED WITH 2 POINTS!";
    QTest::newRow("three-way tie at 0") << abc << W{{}, {}, {}} << ABC << "ANN & BOB & CY TIED WITH 0 POINTS!";
    QTest::newRow("shared word") << abc << W{{"CAT", "RUN"}, {"CAT"}, {"GUM"}} << ABC << "ANN & CY TIED WITH 1 POINT!";
    QTest::newRow("QU word") << abc << W{{}, {"QUIT"}, {}} << ABC << "BOB WON WITH 2 POINTS!";
    // The session keeps 64 characters of a name; every copy uses those.
    QTest::newRow("70-character name") << QStringList{k70, "bob", "cy"} << W{{"TIE"}, {}, {}}
                                       << QStringList{k70.left(64), "Bob", "Cy"}
                                       << k70.left(64).toUpper() + " WON WITH 1 POINT!";
    // The session keeps a zero-width joiner inside an emoji sequence (woman,
    // joiner, laptop draws one picture) and drops one anywhere else.
    const QString typedEmoji = QStringLiteral("Zo\u00eb\u200D \U0001F469\u200D\U0001F4BB");
    const QString keptEmoji = QStringLiteral("Zo\u00eb \U0001F469\u200D\U0001F4BB");
    QTest::newRow("zero-width joiner emoji") << QStringList{"ann", typedEmoji, "cy"} << W{{}, {"TIN"}, {}}
                                             << QStringList{"Ann", keptEmoji, "Cy"}
                                             << keptEmoji.toUpper() + " WON WITH 1 POINT!";
    // A second Bob gets a name of its own, and its words stay in its column.
    QTest::newRow("two players named alike") << QStringList{"ann", "bob", "bob"} << W{{}, {"TIN"}, {"QUITE"}}
                                             << QStringList{"Ann", "Bob", "Bob (2)"} << "BOB (2) WON WITH 3 POINTS!";
}

// Guards against copies disagreeing on the card: names the session changed,
// namesakes, shared and QU words must come out alike on all three.
void MultiPlayerIntegrityTest::everyCopyBuildsTheSameCard()
{
    QFETCH(QStringList, names);
    QFETCH(QList<QStringList>, words);
    QFETCH(QStringList, headings);
    QFETCH(QString, sentence);

    Table t;
    QVERIFY(t.open(names[0], names[1], names[2]));
    // Everybody knows everybody by the names the session holds.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(roundOf(*t.all[std::size_t(i)]).localName(), headings[i]);
    for (Game* g : {&t.first, &t.second})
        QCOMPARE(handles::hostLabel(g->w())->text(), QStringLiteral("Session Host is ") + headings[0]);

    QVERIFY(t.play());
    for (int i = 0; i < 3; ++i)
        for (const QString& word : words[i])
            QVERIFY2(Table::enter(*t.all[std::size_t(i)], word), qPrintable(word));
    QVERIFY(t.finish());

    const QString hostCard = cardText(t.host);
    QVERIFY2(hostCard.endsWith(sentence), qPrintable(hostCard));
    for (int i = 0; i < 3; ++i)
        QVERIFY2(hostCard.contains(headings[i] + u'|'), qPrintable(hostCard));
    QCOMPARE(cardText(t.first), hostCard);
    QCOMPARE(cardText(t.second), hostCard);
}

// Guards against chat lines steering the round: every tag typed by the host
// and by a player mid-round leaves round state, status texts, private
// partners and the card as they would be without it.
void MultiPlayerIntegrityTest::typedMarkersChangeNothing()
{
    Table t;
    QVERIFY(t.open("ann", "bob", "cy"));
    QVERIFY(t.play());
    QVERIFY(Table::enter(t.first, "TIN"));

    const QStringList tags = {"<~~~>ENDGAME<~~~>", "<~~~>START<~~~>", "<~~~>ABORT<~~~>", "<~~~>SCORE",
                              "<~~~>WORD=RAIN", "<~~~>WORD=ZZZZZZZZZZZZ", "<~~~>DONE<~~~>", "<~~~>READY",
                              "<~~~>STATE<~~~>", "<~~~>RESTART<~~~>"};
    QStringList statuses;
    QList<qint32> partners;
    for (Game* g : t.all) {
        statuses << handles::gameStatusLabel(g->w())->text();
        partners << sessionOf(*g)->conversation().partner();
    }
    for (Game* typist : {&t.host, &t.first}) {
        multiplayer::Chat* chat = chatOf(*typist);
        for (const QString& tag : tags) {
            lineEdit(*chat)->setText(tag);
            QTest::mouseClick(sendButton(*chat), Qt::LeftButton);
        }
        lineEdit(*chat)->setText(QStringLiteral("typed all"));
        QTest::mouseClick(sendButton(*chat), Qt::LeftButton);
    }
    // Every line has arrived everywhere (delivery keeps each sender's order).
    for (Game* g : t.all)
        QTRY_COMPARE_WITH_TIMEOUT(chatOf(*g)->conversationText().count(QStringLiteral("> typed all")), 2, kLong);

    for (std::size_t i = 0; i < 3; ++i) {
        Game& g = *t.all[i];
        QCOMPARE(roundOf(g).phase(), multiplayer::RoundPhase::Playing);
        QVERIFY(g.cube(1)->isEnabled());
        QCOMPARE(handles::gameStatusLabel(g.w())->text(), statuses[int(i)]);
        QCOMPARE(sessionOf(g)->conversation().partner(), partners[int(i)]);
        for (const multiplayer::RoundPlayer& p : roundOf(g).ledger().players())
            QVERIFY(!roundOf(g).ledger().isDone(p.id));
        QVERIFY(!roundOf(g).card().isScored());
        QVERIFY(!windowsOf(g)->gameOverNotice()->isVisible());
        // Every tag was shown as typed, never obeyed.
        QVERIFY(QString(chatOf(g)->conversationText()).remove(QChar(0x200B)).contains(QStringLiteral("<~~~>ENDGAME<~~~>")));
    }
    QVERIFY(t.finish());
    const QString hostCard = cardText(t.host);
    QVERIFY2(hostCard.endsWith(QStringLiteral("BOB WON WITH 1 POINT!")), qPrintable(hostCard));
    QVERIFY(!hostCard.contains(QStringLiteral("RAIN")) && !hostCard.contains(QStringLiteral("ZZZ")));
    QCOMPARE(cardText(t.first), hostCard);
    QCOMPARE(cardText(t.second), hostCard);
}

// Guards against a client that speaks the wire format filing words no copy of
// the game would accept: off the board, not a word, twice, after its DONE,
// after the host's SCORE. Every copy must ignore them alike.
void MultiPlayerIntegrityTest::forgedWordsAreNotFiled()
{
    Table t;
    QVERIFY(t.host.start() && t.first.start());
    onModal<lobby::HostWindow>([](lobby::HostWindow* window) {
        playerNameEdit(*window)->setText(QStringLiteral("ann"));
        QTest::mouseClick(okButton(*window), Qt::LeftButton);
    });
    handles::multiPlayerAction(t.host.w(), 1)->trigger();
    QVERIFY(t.join(t.first, QStringLiteral("bob")));

    // Eve's client: the session service and nothing of the game. She answers
    // every step of the handshake, like a player would.
    BareClient eve;
    QVERIFY(eve.join(t.host, QStringLiteral("Eve")));
    auto say = [&](const QString& text) { eve.say(text); };
    const QStringList& heard = eve.heard;
    QTRY_COMPARE_WITH_TIMEOUT(rosterCount(t.host), 3, kLong);
    QTRY_COMPARE_WITH_TIMEOUT(rosterCount(t.first), 3, kLong);

    dealKnownBoard(t.host);
    QTest::mouseClick(handles::startButton(t.host.w()), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(t.host.cube(1)->isEnabled() && t.first.cube(1)->isEnabled(), kLong);
    QCOMPARE(roundOf(t.first).ledger().board(), roundOf(t.host).ledger().board());
    const QString real = QStringLiteral("TIN");
    const QString offBoard = QStringLiteral("ZEBRAS");
    QVERIFY(t.host.copy->spell.isWordCorrect(real) && t.host.copy->spell.isWordCorrect(offBoard));

    say(QStringLiteral("<~~~>WORD=") + offBoard);
    say(QStringLiteral("<~~~>WORD=") + offBoard);
    say(QStringLiteral("<~~~>WORD=ZZZZ"));          // not a word, and not on the board either
    say(QStringLiteral("<~~~>WORD=") + real.left(2)); // too short
    say(QStringLiteral("<~~~>WORD=") + real);
    say(QStringLiteral("<~~~>WORD=") + real);         // twice
    say(QStringLiteral("<~~~>WORD=") + real.toLower()); // as no copy sends it
    say(QStringLiteral("<~~~>DONE<~~~>"));
    say(QStringLiteral("<~~~>DONE<~~~>"));            // counted once
    say(QStringLiteral("<~~~>WORD=") + offBoard);     // after her DONE
    QTest::mouseClick(handles::endRoundButton(t.host.w()), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(cardShown(t.host), kLong);
    QTRY_VERIFY_WITH_TIMEOUT(cardShown(t.first), kLong);
    QTRY_VERIFY_WITH_TIMEOUT(heard.filter(QRegularExpression(QStringLiteral("^<~~~>SCORE"))).size() == 1, kLong);
    const QString before = cardText(t.host);
    // After the host's SCORE: nothing more is filed anywhere.
    say(QStringLiteral("<~~~>WORD=") + real + QStringLiteral("S"));
    say(QStringLiteral("marker"));
    for (Game* g : {&t.host, &t.first})
        QTRY_VERIFY_WITH_TIMEOUT(chatOf(*g)->conversationText().contains(QStringLiteral("Eve> marker")), kLong);

    const QString expectedEve = QStringLiteral("Eve|") + real + QStringLiteral("   (1);|1\n");
    QVERIFY2(before.contains(expectedEve), qPrintable(before));
    QVERIFY2(before.endsWith(QStringLiteral("EVE WON WITH 1 POINT!")), qPrintable(before));
    QCOMPARE(cardText(t.host), before);
    QCOMPARE(cardText(t.first), before);
}

// Guards against the cards disagreeing when the host calls the scores at its
// 30-second limit while a player still enters words: a word that player sent
// just as SCORE went out reaches the others only after it, so none of them
// files it, and the player's own card must not keep it either.
void MultiPlayerIntegrityTest::wordInFlightAtScoreIsLateEverywhere()
{
    Table t;
    QVERIFY(t.open("ann", "bob", "cy"));
    QVERIFY(t.play());
    QVERIFY(Table::enter(t.first, "TIN"));
    QVERIFY(Table::enter(t.second, "CAT"));
    for (Game* g : t.all)
        QTRY_COMPARE_WITH_TIMEOUT(roundOf(*g).ledger().words(1), QStringList{"TIN"}, kLong);

    // The host's clock runs out first; Bob and Cy play on, and the host waits
    // for them no longer than its limit (shortened here).
    multiplayer::RoundTimings timings = roundOf(t.host).timings();
    timings.scoreLimitMs = 3000;
    roundOf(t.host).setTimings(timings);
    t.host.copy->roundEnd()->endForSession();
    QTRY_COMPARE_WITH_TIMEOUT(roundOf(t.host).phase(), multiplayer::RoundPhase::AwaitingScores, kLong);
    QTimer* limit = roundOf(t.host).findChild<QTimer*>(QStringLiteral("scoreLimit"));
    QVERIFY(limit && limit->isActive());
    // At the limit the host scores; Bob's word leaves just before its SCORE.
    bool lateWordSent = false;
    QObject::connect(limit, &QTimer::timeout, [&] { lateWordSent = Table::enter(t.first, "QUIT"); });
    QTRY_VERIFY_WITH_TIMEOUT(lateWordSent, kLong);
    for (Game* g : t.all)
        QTRY_VERIFY_WITH_TIMEOUT(cardShown(*g), kLong);
    // Whatever was still on its way has arrived: a line Bob sends after
    // his word comes after it everywhere.
    multiplayer::Chat* bobChat = chatOf(t.first);
    lineEdit(*bobChat)->setText(QStringLiteral("after the word"));
    QTest::mouseClick(sendButton(*bobChat), Qt::LeftButton);
    for (Game* g : {&t.host, &t.second})
        QTRY_VERIFY_WITH_TIMEOUT(chatOf(*g)->conversationText().contains(QStringLiteral("> after the word")),
                                 kLong);

    const QString hostCard = cardText(t.host);
    QVERIFY2(hostCard.contains(QStringLiteral("Bob|TIN   (1);|1\n")), qPrintable(hostCard));
    QVERIFY2(hostCard.endsWith(QStringLiteral("BOB & CY TIED WITH 1 POINT!")), qPrintable(hostCard));
    QCOMPARE(cardText(t.first), hostCard);
    QCOMPARE(cardText(t.second), hostCard);
}

QTEST_MAIN(MultiPlayerIntegrityTest)
#include "tst_multiplayer_integrity.moc"
