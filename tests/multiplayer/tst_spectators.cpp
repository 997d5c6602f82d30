// Spectators over real session services on loopback, one process: a host,
// its players and the copies that watch them. A spectator takes no player's
// place, sees every word as it is filed and ends with the players' card; the
// limit, the password and an older host refuse it; nothing it sends changes
// a card.

#include "SessionSeats.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace zandle::mptest;
namespace session = zandle::platform::session;
namespace wire = zandle::platform::session::wire;

namespace {

// Every column of the card as one line: the card compared whole.
QStringList cardOf(Seat& s)
{
    QStringList lines;
    const ScoreSheet& card = s.ctl().card();
    for (int column = 0; column < card.playerCount(); ++column)
        lines << card.columnName(column) + QStringLiteral(" = ") + card.rows(column).join(u'|');
    return lines;
}

// A service that joins `hosted` to watch, with `password`: the outcome.
session::HResult watchWith(session::SessionService& service, const session::SessionData& hosted,
                           const QString& password)
{
    if (service.initializeConnection({}) != session::kOk)
        return session::kErrFail;
    session::SessionData target = hosted;
    target.hostAddress = QHostAddress(QHostAddress::LocalHost);
    target.password = password;
    const session::HResult opened = zandle::nettest::openAndWait(service, target, session::kOpenWatch);
    if (opened != session::kOk)
        return opened;
    return zandle::nettest::createPlayerAndWait(service, QStringLiteral("Eye"), QStringLiteral("Eye")).ok()
               ? session::kOk
               : session::kErrFail;
}

}  // namespace

class SpectatorsTest : public QObject {
    Q_OBJECT
private slots:
    // Guards against a spectator that misses words, files them under the
    // wrong player, takes a player's place (in the public count, on the card,
    // in the count SCORE waits for) or ends with another card: Zoe watches a
    // three-player round from its start, Yan comes in mid-round and must see
    // the board, the words entered so far and the clock where the host's is.
    void spectatorsSeeEveryWordAndTheSameCard()
    {
        Seats t;
        QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann"), QStringLiteral("Bea")}));
        Seat zoe(QStringLiteral("Zoe"));
        QCOMPARE(zoe.watch(t.hosted), session::kOk);
        QVERIFY(QTest::qWaitFor([&] { return zoe.phase() == RoundPhase::NoRound; }, 10000));
        QVERIFY(zoe.ctl().isSpectator());
        // Not a player anywhere: not in any roster, not in the public count.
        QCOMPARE(t.host().rows(), QStringList({"Hank", "Ann", "Bea"}));
        QCOMPARE(zoe.rows(), QStringList({"Hank", "Ann", "Bea"}));
        QCOMPARE(t.host().lobbyConnection.service->currentSession().currentPlayers, 3);
        QVERIFY(QTest::qWaitFor([&] { return t.host().chatText().contains("Zoe is watching the game"); }, 10000));

        t.host().ctl().startPressed();
        QVERIFY(t.allIn(RoundPhase::Playing));
        QVERIFY(QTest::qWaitFor([&] { return zoe.phase() == RoundPhase::Playing; }, 10000));
        QCOMPARE(zoe.ctl().ledger().names(), QStringList({"Hank", "Ann", "Bea"}));
        QCOMPARE(zoe.round.letter(1), QStringLiteral("C"));

        t.at(1).word("CAT");
        t.at(2).word("TIE");
        t.host().word("RUN");
        t.at(1).word("QUIT");
        QVERIFY(QTest::qWaitFor([&] { return zoe.filed.size() == 4; }, 10000));
        // Who and what, as each came (one sender's in its order).
        QVERIFY(zoe.filed.indexOf("Ann: CAT") < zoe.filed.indexOf("Ann: QUIT"));
        for (const char* line : {"Ann: CAT", "Bea: TIE", "Hank: RUN", "Ann: QUIT"})
            QVERIFY2(zoe.filed.contains(QString::fromLatin1(line)), line);
        // A spectator's own word goes nowhere, its card included.
        zoe.word("TIN");

        // Yan comes in 40 s into the round: the host's clock says 2:20.
        t.host().ticks->advance(40000);
        QCOMPARE(t.host().round.secondsLeft(), 140);
        Seat yan(QStringLiteral("Yan"));
        QCOMPARE(yan.watch(t.hosted), session::kOk);
        QVERIFY(QTest::qWaitFor([&] { return yan.phase() == RoundPhase::Playing; }, 10000));
        QCOMPARE(yan.round.secondsLeft(), 140);
        QCOMPARE(yan.round.letter(16), QStringLiteral("P"));
        QCOMPARE(yan.filed.size(), 4);
        t.at(2).word("SIT");
        QVERIFY(QTest::qWaitFor([&] { return yan.filed.contains("Bea: SIT") && zoe.filed.contains("Bea: SIT"); },
                                10000));

        // Every clock runs out: the host scores without waiting for anybody
        // who watches, and every card is the same.
        for (auto& s : t.seats)
            s->clockRunsOut();
        zoe.clockRunsOut();
        yan.clockRunsOut();
        QVERIFY(t.allIn(RoundPhase::Scored));
        QVERIFY(QTest::qWaitFor([&] { return zoe.phase() == RoundPhase::Scored && yan.phase() == RoundPhase::Scored; },
                                10000));
        const QStringList card = cardOf(t.host());
        QCOMPARE(card.size(), 3);
        QVERIFY(card.at(1).contains("CAT") && card.at(1).contains("QUIT"));
        QVERIFY(!card.join(u' ').contains("TIN"));
        QCOMPARE(cardOf(t.at(1)), card);
        QCOMPARE(cardOf(t.at(2)), card);
        QCOMPARE(cardOf(zoe), card);
        QCOMPARE(cardOf(yan), card);
    }

    // Guards a copy that cannot check the host's language (no dictionary for
    // it) playing or watching its rounds with another list than everybody's:
    // a player and a spectator without German are told so once and stay out
    // of every round; a spectator with German watches as ever.
    void aLanguageIsPlayedAndWatchedOnlyWithItsDictionary()
    {
        Seats t;
        QVERIFY(t.add(QStringLiteral("Hank")));
        zandle::round::GameRules german = zandle::round::GameRules::standard();
        german.language = QStringLiteral("de");
        t.host().round.setRules(german);
        for (auto [name, languages] : {std::pair{"Ann", QStringList{"fr", "de"}}, std::pair{"Bea", QStringList{"fr"}}}) {
            t.seats.push_back(std::make_unique<Seat>(QString::fromLatin1(name)));
            t.seats.back()->languages = languages;
            QVERIFY(t.seats.back()->join(t.hosted));
        }
        QVERIFY(QTest::qWaitFor([&] { return t.at(2).languageBoxes == QStringList{"de"}; }, 10000));
        QVERIFY(t.at(2).status().contains(QStringLiteral("Deutsch")));
        QVERIFY(t.at(1).languageBoxes.isEmpty());
        QCOMPARE(t.at(1).round.rules().language, QStringLiteral("de"));
        QVERIFY(t.at(2).round.rules().language.isEmpty());
        Seat zoe(QStringLiteral("Zoe"));
        zoe.languages = {QStringLiteral("de")};
        Seat yan(QStringLiteral("Yan"));
        QCOMPARE(zoe.watch(t.hosted), session::kOk);
        QCOMPARE(yan.watch(t.hosted), session::kOk);
        QVERIFY(QTest::qWaitFor([&] { return yan.languageBoxes == QStringList{"de"}; }, 10000));

        t.host().ctl().startPressed();
        QVERIFY(QTest::qWaitFor([&] { return t.host().phase() == RoundPhase::Playing && t.at(1).phase() == RoundPhase::Playing
                                             && zoe.phase() == RoundPhase::Playing; },
                                10000));
        QCOMPARE(t.host().ctl().ledger().names(), QStringList({"Hank", "Ann"}));
        QCOMPARE(t.at(2).phase(), RoundPhase::Spectating);
        t.at(1).word("CAT");
        QVERIFY(QTest::qWaitFor([&] { return zoe.filed.contains("Ann: CAT"); }, 10000));
        QVERIFY(yan.phase() != RoundPhase::Playing);
        QVERIFY(yan.filed.isEmpty());
        // Told once, though the rules come before every start.
        QCOMPARE(t.at(2).languageBoxes.size(), 1);
        QCOMPARE(yan.languageBoxes.size(), 1);
    }

    // Guards the limit beside the players': ten spectators watch, the
    // eleventh gets a refusal of its own (not "full", not a lost host), and
    // the ten take no player's place.
    void theEleventhSpectatorIsRefused()
    {
        Seats t;
        QVERIFY(t.build({QStringLiteral("Hank")}));
        std::vector<std::unique_ptr<session::SessionService>> eyes;
        for (int i = 0; i < wire::kMaxSpectators; ++i) {
            eyes.push_back(std::make_unique<session::SessionService>(zandle::nettest::loopbackOptions()));
            QCOMPARE(watchWith(*eyes.back(), t.hosted, QString()), session::kOk);
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(t.host().lobbyConnection.service->spectators().size()), wire::kMaxSpectators, 10000);
        session::SessionService eleventh(zandle::nettest::loopbackOptions());
        QCOMPARE(watchWith(eleventh, t.hosted, QString()), session::kErrSpectatorsFull);
        // A player still finds its place.
        QVERIFY(t.add(QStringLiteral("Ann")));
        QVERIFY(t.settled());
        QCOMPARE(t.host().lobbyConnection.service->currentSession().currentPlayers, 2);
        // One goes: there is room again.
        eyes.front()->close();
        QTRY_COMPARE_WITH_TIMEOUT(int(t.host().lobbyConnection.service->spectators().size()), wire::kMaxSpectators - 1, 10000);
        session::SessionService next(zandle::nettest::loopbackOptions());
        QCOMPARE(watchWith(next, t.hosted, QString()), session::kOk);
    }

    // Guards against a spectator forging a player's part: whatever it sends,
    // to everybody or to one player, reaches no player's copy, changes no
    // card, and is counted at the host as refused.
    void whatASpectatorSendsChangesNoCard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("toOnePlayer");
        QTest::newRow("a word to everybody") << "<~~~>WORD=CAT" << false;
        QTest::newRow("a word to one player") << "<~~~>WORD=CAT" << true;
        QTest::newRow("its end") << "<~~~>DONE<~~~>" << false;
        QTest::newRow("the host's end") << "<~~~>ENDGAME<~~~>" << false;
        QTest::newRow("a chat line") << "hello" << false;
    }
    void whatASpectatorSendsChangesNoCard()
    {
        QFETCH(QString, text);
        QFETCH(bool, toOnePlayer);
        Seats t;
        QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann"), QStringLiteral("Bea")}));
        Seat eve(QStringLiteral("Eve"));
        QCOMPARE(eve.watch(t.hosted), session::kOk);
        t.host().ctl().startPressed();
        QVERIFY(t.allIn(RoundPhase::Playing));
        QVERIFY(QTest::qWaitFor([&] { return eve.phase() == RoundPhase::Playing; }, 10000));

        session::Message forged;
        forged.writeLong(3);
        forged.writeString(text);
        const PlayerId to = toOnePlayer ? t.at(1).id() : session::kAllPlayers;
        QCOMPARE(eve.lobbyConnection.service->send(eve.id(), to, forged), session::kOk);
        QTRY_COMPARE_WITH_TIMEOUT(t.host().model->link().malformedCount(), qint64(1), 10000);
        QCOMPARE(t.host().malformed.last().fault, protocol::Fault::FromSpectator);
        // Anything Ann or Bea had heard would come before this line.
        QVERIFY(t.marker(t.host(), t.at(1), QStringLiteral("after")));
        QVERIFY(t.marker(t.host(), t.at(2), QStringLiteral("after")));
        for (auto& s : t.seats) {
            QCOMPARE(s->phase(), RoundPhase::Playing);
            QVERIFY(s->filed.isEmpty());
            QVERIFY(!s->chatText().contains("hello"));
        }
        QCOMPARE(t.at(1).model->link().malformedCount(), qint64(0));
        // The round still scores as the players played it.
        t.at(1).word("CAT");
        for (auto& s : t.seats)
            s->clockRunsOut();
        eve.clockRunsOut();
        QVERIFY(t.allIn(RoundPhase::Scored));
        QVERIFY(QTest::qWaitFor([&] { return eve.phase() == RoundPhase::Scored; }, 10000));
        const QStringList card = cardOf(t.host());
        QVERIFY(card.at(0).endsWith(" = "));   // nothing in the host's column
        QCOMPARE(cardOf(t.at(1)), card);
        QCOMPARE(cardOf(eve), card);
    }

    // Guards the password for spectators: a wrong one is refused as for a
    // player, and the throttle holds the next answer to that network back;
    // the right one lets it watch.
    void aWrongPasswordKeepsASpectatorOut()
    {
        Seats t;
        t.seats.push_back(std::make_unique<Seat>(QStringLiteral("Hank")));
        t.host().password = QStringLiteral("sesame");
        QVERIFY(t.host().host(t.hosted));
        QVERIFY(t.hosted.requiresPassword());

        session::SessionService first(zandle::nettest::loopbackOptions());
        QCOMPARE(watchWith(first, t.hosted, QStringLiteral("open")), session::kErrInvalidPassword);
        QElapsedTimer held;
        held.start();
        session::SessionService second(zandle::nettest::loopbackOptions());
        QCOMPARE(watchWith(second, t.hosted, QStringLiteral("barley")), session::kErrInvalidPassword);
        QVERIFY2(held.elapsed() >= wire::kWrongPasswordDelayMs - 50, qPrintable(QString::number(held.elapsed())));
        QVERIFY(t.host().lobbyConnection.service->spectators().isEmpty());

        session::SessionService third(zandle::nettest::loopbackOptions());
        QCOMPARE(watchWith(third, t.hosted, QStringLiteral("sesame")), session::kOk);
    }

    // Guards against an older host being asked something it does not know
    // (it would drop the connection, and the box would blame the network):
    // a session whose host does not offer watching is refused at once, with
    // a refusal that says so, and its players are untouched.
    void anOlderHostCannotBeWatched()
    {
        Seats t;
        t.seats.push_back(std::make_unique<Seat>(QStringLiteral("Hank")));
        t.host().lobbyConnection.serviceOptions.watchable = false;
        QVERIFY(t.host().host(t.hosted));
        QVERIFY(!t.hosted.watchable());
        session::SessionService eye(zandle::nettest::loopbackOptions());
        QCOMPARE(watchWith(eye, t.hosted, QString()), session::kErrNotWatchable);
        QCOMPARE(t.host().lobbyConnection.service->connectionCount(), 0);
        QVERIFY(t.add(QStringLiteral("Ann")));
        QVERIFY(t.settled());
    }
};

QTEST_MAIN(SpectatorsTest)
#include "tst_spectators.moc"
