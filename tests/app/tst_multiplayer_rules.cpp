// Sessions under other rules than the standard ones: three running copies
// play a 5×5 round with a four-letter minimum through to identical score
// cards, and a copy that speaks the protocol as older versions do (it never
// says it plays the host's rules) is refused under them, but plays as
// before under the standard rules. Three copies play a German round with
// the German dictionary; a copy without it, and a copy of the version before
// languages, are refused at join with a box that names the language.
#include "GermanSession.h"
#include "SessionTable.h"

#include "multiplayer/ui/PuzzlePreview.h"
#include "multiplayer/ui/ScoreCard.h"
#include "words/DictionaryBuilder.h"
#include "app/ChosenRules.h"
#include "round/Language.h"

using namespace zandle_test;

namespace {

//   C A T S X
//   O B I E Y
//   D R N X Z
//   G U M P W
//   H J K L V
const QString kFive = QStringLiteral("CATSXOBIEYDRNXZGUMPWHJKLV");

round::Letters fiveBoard(bool widened)
{
    round::Letters letters;
    for (int k = 0; k < kFive.size(); ++k)
        letters[std::size_t(k)] = widened && kFive[k] == u'Q' ? QStringLiteral("QU") : QString(kFive[k]);
    return letters;
}

// The host's rules: a 5×5 board (its cubes all one letter, the deal is
// replaced anyway) and words of four letters at least.
round::GameRules fiveByFive()
{
    round::GameRules rules = round::GameRules::standard();
    rules.geometry = round::BoardGeometry::square(5);
    rules.minWordLength = 4;
    rules.cubes.clear();
    for (QChar letter : kFive)
        rules.cubes << QString(6, letter);
    return rules;
}

}  // namespace

class MultiPlayerRulesTest : public QObject {
    Q_OBJECT
private slots:
    void fiveByFiveRoundWithThreeCopies();
    void olderCopyAtJoin_data();
    void olderCopyAtJoin();
    void germanRoundWithThreeCopies();
    void copyWithoutTheLanguageAtJoin_data();
    void copyWithoutTheLanguageAtJoin();
};

void MultiPlayerRulesTest::fiveByFiveRoundWithThreeCopies()
{
    // Guards copies that play the host's board under their own rules: a
    // player that keeps 4×4 (its board refused, or words checked by the
    // wrong neighbours), a word shorter than the host's minimum filed
    // somewhere, a Puzzle window of 16 cells, and cards that differ.
    Table t;
    for (Game* g : t.all)
        QVERIFY(g->start());
    t.host.copy->round.setRules(fiveByFive());
    onModal<lobby::HostWindow>([](lobby::HostWindow* window) {
        playerNameEdit(*window)->setText(QStringLiteral("ann"));
        QTest::mouseClick(okButton(*window), Qt::LeftButton);
    });
    handles::multiPlayerAction(t.host.w(), 1)->trigger();
    QVERIFY(t.host.copy->lobbyConnection.service && t.host.copy->lobbyConnection.service->isOpen());
    for (auto [guest, name] : {std::pair{&t.first, "bob"}, std::pair{&t.second, "cy"}}) {
        QVERIFY(t.join(*guest, QLatin1String(name)));
        QTRY_VERIFY_WITH_TIMEOUT(takesPart(*guest), kLong);
    }
    QTRY_VERIFY_WITH_TIMEOUT(rosterCount(t.host) == 3 && rosterCount(t.first) == 3 && rosterCount(t.second) == 3, kLong);
    // The host's rules reached every player before any round.
    for (Game* g : {&t.first, &t.second}) {
        QTRY_COMPARE_WITH_TIMEOUT(g->copy->round.geometry(), round::BoardGeometry::square(5), kLong);
        QCOMPARE(g->copy->round.rules().minWordLength, 4);
        QCOMPARE(g->w()->cubeCount(), 25);
        // In a session the rules are the host's: the menu is locked.
        QVERIFY(!g->w()->findChild<QMenu*>(QStringLiteral("boardMenu"))->isEnabled());
    }

    roundOf(t.host).setDeal([] { return fiveBoard(false); });
    QTest::mouseClick(handles::startButton(t.host.w()), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(boardLive(t.host) && boardLive(t.first) && boardLive(t.second), kLong);
    for (Game* g : t.all)
        QCOMPARE(g->copy->round.board(), fiveBoard(true));
    // BRINE zigzags between rows 2 and 3 (cells 7, 12, 8, 13, 9: neighbours
    // on a 5-wide board only); BAIT is found twice and cancelled; BIN is too
    // short under these rules: refused, never sent, and the pick dropped.
    QVERIFY(Table::enter(t.host, QStringLiteral("BITE")));
    QVERIFY(Table::enter(t.first, QStringLiteral("BRINE")));
    QVERIFY(Table::enter(t.first, QStringLiteral("BAIT")));
    QVERIFY(Table::enter(t.second, QStringLiteral("BIN")));
    QCOMPARE(t.second.copy->round.wordCount(), 0);
    QCOMPARE(t.second.copy->round.word(), QString());   // refused as too short and dropped, as a refused word is
    QTest::mouseClick(handles::cancelEntryButton(t.second.w()), Qt::LeftButton);
    QVERIFY(Table::enter(t.second, QStringLiteral("SITE")));
    QVERIFY(Table::enter(t.second, QStringLiteral("BAIT")));
    QCOMPARE(t.first.copy->round.wordCount(), 2);
    QCOMPARE(t.second.copy->round.wordCount(), 2);
    QVERIFY(t.finish());

    const QString hostCard = cardText(t.host);
    QVERIFY2(!hostCard.contains(QStringLiteral("BIN;")) && hostCard.contains(QStringLiteral("BRINE")),
             qPrintable(hostCard));
    QVERIFY2(hostCard.endsWith(QStringLiteral("BOB WON WITH 3 POINTS!")), qPrintable(hostCard));
    QCOMPARE(cardText(t.first), hostCard);
    QCOMPARE(cardText(t.second), hostCard);
    for (Game* g : t.all) {
        multiplayer::PuzzlePreview& puzzle = scoreCardOf(*g)->puzzle();
        QCOMPARE(puzzle.geometry(), round::BoardGeometry::square(5));
        QCOMPARE(puzzle.letters().join(QString()), kFive);
    }
}

void MultiPlayerRulesTest::olderCopyAtJoin_data()
{
    QTest::addColumn<bool>("standardRules");
    QTest::newRow("5x5 rules: refused") << false;
    QTest::newRow("standard rules: plays as before") << true;
}

void MultiPlayerRulesTest::olderCopyAtJoin()
{
    // Guards a copy of an older version playing another board than
    // everybody else (it reads DICE= as 4×4 letters and checks words by 4×4
    // neighbours) without a word to anybody; and such a copy shut out of
    // games it can play, the standard ones.
    QFETCH(bool, standardRules);
    Game host;
    QVERIFY(host.start());
    if (!standardRules)
        host.copy->round.setRules(fiveByFive());
    onModal<lobby::HostWindow>([](lobby::HostWindow* window) {
        playerNameEdit(*window)->setText(QStringLiteral("ann"));
        QTest::mouseClick(okButton(*window), Qt::LeftButton);
    });
    handles::multiPlayerAction(host.w(), 1)->trigger();
    QVERIFY(host.copy->lobbyConnection.service && host.copy->lobbyConnection.service->isOpen());

    // The older copy: it asks for the state as today's copies do, without
    // saying it plays the host's rules, and answers every start step.
    BareClient old;
    QVERIFY(old.join(host, QStringLiteral("Olde")));
    QTRY_COMPARE_WITH_TIMEOUT(rosterCount(host), 2, kLong);
    old.say(QStringLiteral("<~~~>STATE<~~~>"));
    QTRY_VERIFY_WITH_TIMEOUT(!old.heardPrivate.isEmpty(), kLong);
    QVERIFY(old.heardPrivate.front().startsWith(QStringLiteral("<~~~>STATE=")));
    // Nothing of the new protocol ever reaches it.
    for (const QString& text : old.heardPrivate + old.heard)
        QVERIFY2(!text.startsWith(QStringLiteral("<~~~>RULES")), qPrintable(text));

    if (!standardRules) {
        // It is told why, in words it shows as a private message ...
        QTRY_COMPARE_WITH_TIMEOUT(old.heardPrivate.size(), 2, kLong);
        QVERIFY2(old.heardPrivate[1].contains(QStringLiteral("cannot play in this game"))
                     && old.heardPrivate[1].contains(QStringLiteral("5\u00d75")),
                 qPrintable(old.heardPrivate[1]));
        // ... and the host reads it in its status line and its chat, never
        // in a box that would take its board's input.
        const QString told = QStringLiteral("Olde has an older copy of Zandle that cannot play on this game's board.");
        QTRY_VERIFY_WITH_TIMEOUT(statusText(host).contains(told), kLong);
        QVERIFY(chatOf(host)->conversationText().contains(told));
    }
    QVERIFY(host.boxes.isEmpty());

    // The next START names it under the standard rules only, and the round
    // goes ahead either way.
    QTest::mouseClick(handles::startButton(host.w()), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(old.heard.begin(), old.heard.end(),
                                         [](const QString& t) { return t.startsWith(QStringLiteral("<~~~>START")); }),
                             kLong);
    const QString start = *std::find_if(old.heard.begin(), old.heard.end(),
                                        [](const QString& t) { return t.startsWith(QStringLiteral("<~~~>START")); });
    const QString oldId = QString::number(old.id);
    const QStringList named = start.mid(QStringLiteral("<~~~>START<~~~>").size()).split(u',');
    QCOMPARE(named.contains(oldId), standardRules);
    QTRY_VERIFY_WITH_TIMEOUT(boardLive(host), kLong);
    QCOMPARE(host.copy->round.geometry().cellCount(), standardRules ? 16 : 25);
}

void MultiPlayerRulesTest::germanRoundWithThreeCopies()
{
    // Guards a German session played by copies that check words with the
    // English list, a board whose own letters (Ä, Ö) do not reach the
    // players, and cards that differ between copies.
    GermanData german(true);
    Table t(german.path());
    for (Game* g : t.all)
        QVERIFY(g->start());
    QVERIFY(hostGerman(t.host));
    for (auto [guest, name] : {std::pair{&t.first, "bob"}, std::pair{&t.second, "cy"}}) {
        QVERIFY(t.join(*guest, QLatin1String(name)));
        QTRY_VERIFY_WITH_TIMEOUT(takesPart(*guest), kLong);
    }
    QTRY_VERIFY_WITH_TIMEOUT(rosterCount(t.host) == 3 && rosterCount(t.first) == 3 && rosterCount(t.second) == 3, kLong);
    for (Game* g : {&t.first, &t.second}) {
        QTRY_COMPARE_WITH_TIMEOUT(g->copy->round.rules().language, QStringLiteral("de"), kLong);
        // The language is the host's while the session lasts.
        QVERIFY(!g->w()->findChild<QMenu*>(QStringLiteral("languageMenu"))->isEnabled());
    }
    roundOf(t.host).setDeal([] { return germanBoard(false); });
    QTest::mouseClick(handles::startButton(t.host.w()), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(boardLive(t.host) && boardLive(t.first) && boardLive(t.second), kLong);
    for (Game* g : t.all) {
        QCOMPARE(g->copy->round.board(), germanBoard(true));
        QCOMPARE(g->cube(10)->text(), QStringLiteral("Ä"));
    }
    // TIE is English, not German: refused on the copy that tries it. TIER
    // is found twice and cancelled.
    QVERIFY(Table::enter(t.host, QStringLiteral("HUND")));
    QVERIFY(Table::enter(t.host, QStringLiteral("BIER")));
    QVERIFY(Table::enter(t.first, QStringLiteral("TIER")));
    QVERIFY(Table::enter(t.first, QStringLiteral("BÄR")));
    QVERIFY(Table::enter(t.second, QStringLiteral("TIE")));
    QCOMPARE(t.second.copy->round.wordCount(), 0);
    QTest::mouseClick(handles::cancelEntryButton(t.second.w()), Qt::LeftButton);
    QVERIFY(Table::enter(t.second, QStringLiteral("TIER")));
    QVERIFY(Table::enter(t.second, QStringLiteral("HIER")));
    QCOMPARE(t.host.copy->round.wordCount(), 2);
    QCOMPARE(t.first.copy->round.wordCount(), 2);
    QCOMPARE(t.second.copy->round.wordCount(), 2);
    QVERIFY(t.finish());

    const QString hostCard = cardText(t.host);
    QVERIFY2(hostCard.contains(QStringLiteral("BIER")) && hostCard.contains(QStringLiteral("HUND"))
                 && hostCard.contains(QStringLiteral("BÄR")) && !hostCard.contains(QStringLiteral("TIE;")),
             qPrintable(hostCard));
    QVERIFY2(hostCard.endsWith(QStringLiteral("ANN WON WITH 4 POINTS!")), qPrintable(hostCard));
    QCOMPARE(cardText(t.first), hostCard);
    QCOMPARE(cardText(t.second), hostCard);
    const round::Letters shown = germanBoard(true);
    const QString puzzle = QStringList(shown.begin(), shown.begin() + kGerman.size()).join(QString());
    for (Game* g : t.all)
        QCOMPARE(scoreCardOf(*g)->puzzle().letters().join(QString()), puzzle);
}

void MultiPlayerRulesTest::copyWithoutTheLanguageAtJoin_data()
{
    QTest::addColumn<bool>("lastVersion");
    QTest::newRow("a copy without the German dictionary") << false;
    QTest::newRow("a copy of the version before languages") << true;
}

void MultiPlayerRulesTest::copyWithoutTheLanguageAtJoin()
{
    // Guards a copy that cannot check German words playing a German round
    // (its words judged by another list than everybody's) and a refusal
    // that does not say which language is missing; and a copy of the last
    // version sent rules it reads as malformed.
    QFETCH(bool, lastVersion);
    GermanData german(true);
    GermanData none(false);
    Game host({}, german.path());
    QVERIFY(host.start());
    QVERIFY(hostGerman(host));
    const QString refusedName = lastVersion ? QStringLiteral("Olde") : QStringLiteral("Bob");
    session::PlayerId refusedId = 0;
    BareClient old;
    std::unique_ptr<Game> guest;
    if (lastVersion) {
        // It says it plays the host's rules, and names no language.
        QVERIFY(old.join(host, refusedName));
        QTRY_COMPARE_WITH_TIMEOUT(rosterCount(host), 2, kLong);
        old.say(QStringLiteral("<~~~>STATE<~~~>RULES"));
        QTRY_COMPARE_WITH_TIMEOUT(old.heardPrivate.size(), 2, kLong);
        QVERIFY(old.heardPrivate[0].startsWith(QStringLiteral("<~~~>STATE=")));
        QVERIFY2(old.heardPrivate[1].contains(QStringLiteral("cannot play in this game"))
                     && old.heardPrivate[1].contains(QStringLiteral("Deutsch (German)")),
                 qPrintable(old.heardPrivate[1]));
        refusedId = old.id;
    } else {
        guest = std::make_unique<Game>(QString(), none.path());
        QVERIFY(guest->start());
        QVERIFY(Table::joinByAddress(host, *guest, refusedName));
        // Its own box names the language and the file it lacks.
        QTRY_VERIFY_WITH_TIMEOUT(!guest->boxes.isEmpty(), kLong);
        QCOMPARE(guest->boxes.back().title, QStringLiteral("You cannot play in this game's language"));
        QVERIFY2(guest->boxes.back().text.contains(QStringLiteral("Deutsch (German)"))
                     && guest->boxes.back().text.contains(QStringLiteral("spellcheck-de.dct")),
                 qPrintable(guest->boxes.back().text));
        QVERIFY(guest->copy->round.rules().language.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(statusText(*guest).contains(QStringLiteral("Deutsch")), kLong);
        refusedId = roundOf(*guest).self();
    }
    // The host is told in its status line and its chat, not in a box.
    const QString expected = lastVersion
        ? QStringLiteral("Olde has an older copy of Zandle that cannot play in Deutsch (German).")
        : QStringLiteral("Bob cannot play in Deutsch (German): their copy of Zandle has no dictionary for it.");
    QTRY_VERIFY_WITH_TIMEOUT(statusText(host).contains(expected), kLong);
    QVERIFY(chatOf(host)->conversationText().contains(expected));
    QVERIFY(host.boxes.isEmpty());

    // The next START names it not, and the round goes ahead without it.
    QTest::mouseClick(handles::startButton(host.w()), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(boardLive(host), kLong);
    QCOMPARE(roundOf(host).ledger().players().size(), 1);
    if (lastVersion) {
        const auto start = std::find_if(old.heard.begin(), old.heard.end(),
                                        [](const QString& t) { return t.startsWith(QStringLiteral("<~~~>START")); });
        QVERIFY(start != old.heard.end());
        QVERIFY(!start->mid(QStringLiteral("<~~~>START<~~~>").size()).split(u',').contains(QString::number(refusedId)));
        // Nothing it would read as malformed ever reached it.
        for (const QString& text : old.heardPrivate + old.heard)
            QVERIFY2(!text.startsWith(QStringLiteral("<~~~>RULES")), qPrintable(text));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(roundOf(*guest).phase(), multiplayer::RoundPhase::Spectating, kLong);
        QVERIFY(!boardLive(*guest));
        QCOMPARE(guest->boxes.size(), 1);   // said once
    }
}

QTEST_MAIN(MultiPlayerRulesTest)
#include "tst_multiplayer_rules.moc"
