// What keeps a multi-player session from stalling, driven through the round
// controllers over the real session service on loopback (no window): a copy
// that cannot play arriving while the host plays, a player cut off as the
// host starts, one that never answers, a player the host removes, spectators
// who lose their link, and what each copy is told when its session is lost.
// Links are cut by relays the test holds; time-outs are short.

#include "SessionSeats.h"
#include "tests/net/CutProxy.h"

#include <QElapsedTimer>
#include <QtTest>

#include <map>

using namespace zandle::mptest;
namespace session = zandle::platform::session;
using Lost = session::SessionService::LostReason;
using zandle::nettest::CutProxy;

Q_DECLARE_METATYPE(zandle::platform::session::SessionService::LostReason)

namespace {

constexpr int kWindowMs = 6000;

QString scored(const QString& word, int points) { return word + QStringLiteral("   (%1)").arg(points); }

session::SessionOptions shortOptions(int windowMs = kWindowMs)
{
    session::SessionOptions o = zandle::nettest::loopbackOptions();
    o.heartbeatIntervalMs = 200;
    o.peerTimeoutMs = 1000;
    o.connectTimeoutMs = 1000;
    o.resumeWindowMs = windowMs;
    o.reconnectFirstDelayMs = 50;
    o.reconnectMaxDelayMs = 200;
    return o;
}

// Hank hosts; the others join or watch, each directly or through a relay
// the test can cut.
struct Table {
    Seats t;
    std::vector<std::unique_ptr<CutProxy>> relays;
    std::map<QString, CutProxy*> linkOf;

    explicit Table(RoundTimings timings = RoundTimings{5000, 300, 3000, 50}, int hostWindowMs = kWindowMs)
    {
        t.seats.push_back(std::make_unique<Seat>(QStringLiteral("Hank")));
        hank().lobbyConnection.serviceOptions = shortOptions(hostWindowMs);
        hank().timings = timings;
        m_timings = timings;
    }

    Seat& hank() { return t.at(0); }
    bool open() { return hank().host(t.hosted); }

    // A player (or, `watch`, a spectator) named `name`, through a relay when `relayed`.
    Seat* add(const QString& name, bool relayed, bool watch = false, int windowMs = kWindowMs)
    {
        auto seat = std::make_unique<Seat>(name);
        Seat* s = seat.get();
        s->lobbyConnection.serviceOptions = shortOptions(windowMs);
        s->timings = m_timings;
        if (relayed) {
            relays.push_back(std::make_unique<CutProxy>(QHostAddress(QHostAddress::LocalHost), t.hosted.hostPort));
            s->viaPort = relays.back()->port();
            linkOf[name] = relays.back().get();
        }
        const bool ok = watch ? s->watch(t.hosted) == session::kOk : s->join(t.hosted);
        if (!ok)
            return nullptr;
        if (watch)
            m_spectators.push_back(std::move(seat));
        else
            t.seats.push_back(std::move(seat));
        return s;
    }

    CutProxy& link(const QString& name) { return *linkOf.at(name); }

    bool playing()
    {
        hank().ctl().startPressed();
        return t.allIn(RoundPhase::Playing);
    }

private:
    RoundTimings m_timings;
    std::vector<std::unique_ptr<Seat>> m_spectators;
};

// A copy of the last version, scripted: it says LANGUAGES (English alone) and
// asks for the state with RULES, answers every step of a start, and plays
// `words` once the host says PLAY. It never says FEATURES.
void playAsTheLastVersion(BarePeer& peer, const QStringList& words)
{
    peer.onText = [&peer, words](PlayerId, qint32, const QString& text) {
        if (text.startsWith(QStringLiteral("<~~~>START")) || text.startsWith(QStringLiteral("<~~~>TIME="))
            || text.startsWith(QStringLiteral("<~~~>DICE=")))
            peer.say(QStringLiteral("<~~~>READY"));
        if (text.startsWith(QStringLiteral("<~~~>PLAY")))
            for (const QString& w : words)
                peer.say(QStringLiteral("<~~~>WORD=") + w);
    };
}

bool joinAsTheLastVersion(BarePeer& peer, const session::SessionData& hosted, PlayerId hostId)
{
    if (!peer.join(hosted))
        return false;
    peer.say(QStringLiteral("<~~~>LANGUAGES="), 68, hostId);
    peer.say(QStringLiteral("<~~~>STATE<~~~>RULES"));
    return true;
}

}  // namespace

class SessionStallsTest : public QObject {
    Q_OBJECT
private slots:
    // Guards against the host's board freezing behind a box while it plays
    // (a fault of the last version): a German round is in play when a copy
    // that cannot play it arrives (a player or a spectator without the German
    // dictionary, or an older copy that knows no languages). The host is told
    // in its status line and its chat, keeps playing (a word it enters is
    // filed everywhere) and can end the round; the newcomer is told why.
    void refusedCopyArrivesWhileTheHostPlays_data()
    {
        QTest::addColumn<QString>("who");
        QTest::newRow("a player without German") << "player";
        QTest::newRow("a spectator without German") << "spectator";
        QTest::newRow("an older copy") << "older";
    }
    void refusedCopyArrivesWhileTheHostPlays()
    {
        QFETCH(QString, who);
        Table table;
        Seat& hank = table.hank();
        zandle::round::GameRules german = zandle::round::GameRules::standard();
        german.language = QStringLiteral("de");
        hank.round.setRules(german);
        QVERIFY(table.open());
        Seat* ann = [&] {
            auto s = std::make_unique<Seat>(QStringLiteral("Ann"));
            s->languages = {QStringLiteral("de")};
            Seat* raw = s.get();
            table.t.seats.push_back(std::move(s));
            return raw->join(table.t.hosted) ? raw : nullptr;
        }();
        QVERIFY(ann && table.t.settled());
        QVERIFY(table.playing());

        Seat bea(QStringLiteral("Bea"));
        BarePeer olde(QStringLiteral("Olde"), shortOptions());
        QString expected;
        if (who == QLatin1String("player")) {
            QVERIFY(bea.join(table.t.hosted));
            expected = QStringLiteral("Bea cannot play in Deutsch (German): their copy of Zandle has no dictionary for it.");
        } else if (who == QLatin1String("spectator")) {
            QCOMPARE(bea.watch(table.t.hosted), session::kOk);
            expected = QStringLiteral("Bea cannot watch in Deutsch (German): their copy of Zandle has no dictionary for it.");
        } else {
            QVERIFY(olde.join(table.t.hosted));
            olde.say(QStringLiteral("<~~~>STATE<~~~>RULES"));
            expected = QStringLiteral("Olde has an older copy of Zandle that cannot play in Deutsch (German).");
        }
        QTRY_VERIFY_WITH_TIMEOUT(hank.status().contains(expected), 10000);
        QVERIFY(hank.status().startsWith(QString::fromLatin1(status::kPlaying) + u'\n'));
        QVERIFY(hank.chatText().contains(QStringLiteral(" - ") + expected));
        // The newcomer was told why, once.
        if (who == QLatin1String("older"))
            QTRY_VERIFY_WITH_TIMEOUT(olde.heard.filter(QStringLiteral("Sorry, you cannot play in this game")).size() == 1,
                                     5000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(bea.languageBoxes, QStringList{"de"}, 5000);

        // The host plays on.
        QCOMPARE(hank.phase(), RoundPhase::Playing);
        QVERIFY(hank.screen().boardLive);
        QVERIFY(hank.screen().endEnabled);
        hank.word(QStringLiteral("CAT"));
        QTRY_COMPARE_WITH_TIMEOUT(ann->ctl().ledger().words(0), QStringList{"CAT"}, 5000);
        hank.ctl().endPressed();
        ann->clockRunsOut();
        QTRY_COMPARE_WITH_TIMEOUT(hank.phase(), RoundPhase::Scored, 10000);
        QCOMPARE(hank.column(0), QStringList{scored("CAT", 1)});
    }

    // Guards against one link dropping at Start cancelling the round for
    // everybody (a fault of the last version): Bea's link is cut as Hank
    // presses Start. As soon as the host notices she is away she is left out,
    // and Hank, Ann and Olde (a copy of the last version) play without her
    // column, long before the answer limit. Back again, Bea reads why she
    // is out and plays the next round.
    void playerCutAtStartIsLeftOut()
    {
        Table table(RoundTimings{60000, 300, 3000, 50});
        QVERIFY(table.open());
        Seat* ann = table.add(QStringLiteral("Ann"), false);
        Seat* bea = table.add(QStringLiteral("Bea"), true);
        QVERIFY(ann && bea);
        Seat& hank = table.hank();
        BarePeer olde(QStringLiteral("Olde"), shortOptions());
        playAsTheLastVersion(olde, {QStringLiteral("TIN")});
        QVERIFY(table.t.settled());
        QVERIFY(joinAsTheLastVersion(olde, table.t.hosted, hank.id()));
        for (Seat* s : {&hank, ann, bea})
            QTRY_COMPARE_WITH_TIMEOUT(s->model->roster().count(), 4, 5000);

        table.link(QStringLiteral("Bea")).cut();
        QElapsedTimer sincePressed;
        sincePressed.start();
        hank.ctl().startPressed();
        QTRY_VERIFY_WITH_TIMEOUT(hank.phase() == RoundPhase::Playing && ann->phase() == RoundPhase::Playing, 20000);
        qInfo("the others played %lld ms after Start", qint64(sincePressed.elapsed()));
        for (Seat* s : {&hank, ann})
            QCOMPARE(s->ctl().ledger().names(), (QStringList{"Hank", "Ann", "Olde"}));
        const QString note = QStringLiteral("The connection to Bea was lost as the game started: Bea is left out of this game.");
        QVERIFY(hank.status().contains(note));
        QVERIFY(hank.chatText().contains(note));
        QVERIFY(ann->chatText().contains(note));
        // The copy of the last version plays, and reads nothing it does not know.
        QTRY_COMPARE_WITH_TIMEOUT(ann->ctl().ledger().words(2), QStringList{"TIN"}, 5000);
        QVERIFY(olde.heard.filter(QStringLiteral("LEFTOUT")).isEmpty());
        QVERIFY(olde.heard.filter(QStringLiteral("FEATURES")).isEmpty());

        table.link(QStringLiteral("Bea")).restore();
        QTRY_COMPARE_WITH_TIMEOUT(bea->status(), QString::fromLatin1(status::kLeftOutAway), 10000);
        QCOMPARE(bea->phase(), RoundPhase::Spectating);
        QVERIFY(!bea->ctl().inGame());
        QVERIFY(bea->chatText().contains(QString::fromLatin1(status::kLeftOutAway)));
        ann->word(QStringLiteral("CAT"));
        QTRY_COMPARE_WITH_TIMEOUT(hank.ctl().ledger().words(1), QStringList{"CAT"}, 5000);
        QVERIFY(!bea->clock.isRunning());

        for (Seat* s : {&hank, ann})
            s->clockRunsOut();
        QTRY_VERIFY_WITH_TIMEOUT(hank.phase() == RoundPhase::Scored && ann->phase() == RoundPhase::Scored, 10000);
        QCOMPARE(ann->ctl().card().result(), hank.ctl().card().result());
        QTRY_COMPARE_WITH_TIMEOUT(bea->status(), QString::fromLatin1(status::kGameJustEnded), 5000);
        hank.ctl().startPressed();
        QTRY_VERIFY_WITH_TIMEOUT(bea->phase() == RoundPhase::Playing, 10000);
        QCOMPARE(bea->ctl().ledger().names(), (QStringList{"Hank", "Ann", "Bea", "Olde"}));
    }

    // Guards against a copy that never answers making every Start wait for
    // it with no way for the host to be rid of it (a fault of the last
    // version): Eve, an older copy, is connected and silent. Each start goes
    // on without her; after two in a row she is marked in the host's list and
    // the host is told it may remove her. Removed, she reads why in a private
    // line (she knows no REMOVED=), cannot take her seat back with its token,
    // and the others' lists and chats follow.
    void silentCopyIsMarkedAndRemoved()
    {
        Table table(RoundTimings{1000, 300, 3000, 50});
        QVERIFY(table.open());
        Seat* ann = table.add(QStringLiteral("Ann"), false);
        QVERIFY(ann);
        Seat& hank = table.hank();
        QVERIFY(table.t.settled());
        BarePeer eve(QStringLiteral("Eve"), shortOptions());
        QVERIFY(eve.join(table.t.hosted));
        QTRY_COMPARE_WITH_TIMEOUT(ann->model->roster().count(), 3, 10000);

        for (int start = 1; start <= 2; ++start) {
            hank.ctl().startPressed();
            QVERIFY(QTest::qWaitFor([&] { return hank.phase() == RoundPhase::Playing && ann->phase() == RoundPhase::Playing; },
                                    10000));
            QCOMPARE(ann->ctl().ledger().names(), (QStringList{"Hank", "Ann"}));
            QCOMPARE(hank.model->roster().rowText(2), start == 1 ? QStringLiteral("Eve") : QStringLiteral("Eve (not answering)"));
            for (Seat* s : {&hank, ann})
                s->clockRunsOut();
            QVERIFY(QTest::qWaitFor([&] { return hank.phase() == RoundPhase::Scored && ann->phase() == RoundPhase::Scored; },
                                    10000));
        }
        QVERIFY(hank.status().contains(QStringLiteral("Eve has not answered 2 starts in a row.  You may remove them")));
        QVERIFY(hank.model->roster().isUnanswering(eve.id));

        QVERIFY(hank.model->removePlayer(eve.id));
        QTRY_VERIFY_WITH_TIMEOUT(eve.heard.contains(QString::fromLatin1(status::kRemovedLine)), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(eve.service.lostReason(), Lost::Removed, 10000);
        QVERIFY(hank.lobbyConnection.service->refusedResumes() >= 1);
        for (Seat* s : {&hank, ann}) {
            QTRY_COMPARE_WITH_TIMEOUT(s->model->roster().names(), (QStringList{"Hank", "Ann"}), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(s->chatText().contains(QStringLiteral(" - The host removed Eve from the session. ***")), 5000);
            QVERIFY(!s->chatText().contains(QStringLiteral("Eve has just left")));
        }
        // The next start names nobody who is gone.
        hank.ctl().startPressed();
        QVERIFY(QTest::qWaitFor([&] { return ann->phase() == RoundPhase::Playing; }, 10000));
        QCOMPARE(ann->ctl().ledger().names(), (QStringList{"Hank", "Ann"}));
    }

    // Guards the host's Remove Player mid-round: the removed player is told
    // "The host removed you from the session" (box, status and chat), its
    // copy cannot take the seat back, everybody's list follows, and the words
    // it played stay on every card.
    void removedPlayerIsToldAndItsWordsStay()
    {
        Table table;
        QVERIFY(table.open());
        Seat* ann = table.add(QStringLiteral("Ann"), false);
        Seat* bea = table.add(QStringLiteral("Bea"), false);
        QVERIFY(ann && bea && table.t.settled());
        Seat& hank = table.hank();
        QVERIFY(table.playing());
        ann->word(QStringLiteral("CAT"));
        ann->word(QStringLiteral("SIT"));
        bea->word(QStringLiteral("SIT"));
        for (Seat* s : {&hank, bea})
            QTRY_COMPARE_WITH_TIMEOUT(s->ctl().ledger().words(1), (QStringList{"CAT", "SIT"}), 5000);

        QVERIFY(!hank.model->removePlayer(hank.id()));   // never the host itself
        QVERIFY(!bea->model->removePlayer(ann->id()));   // only the host removes
        QVERIFY(hank.model->removePlayer(ann->id()));
        QTRY_COMPARE_WITH_TIMEOUT(ann->hostLeftBoxes, QStringList{"Hank"}, 10000);
        QCOMPARE(ann->ctl().hostLoss(), Lost::Removed);
        QCOMPARE(ann->lobbyConnection.service->lostReason(), Lost::Removed);
        const LossNotice told = lossNotice(ann->ctl().hostLoss(), QStringLiteral("Hank"), false);
        QCOMPARE(told.title, QString::fromLatin1(status::kRemovedTitle));
        QVERIFY(told.text.startsWith(QStringLiteral("The host removed you from the session.")));
        QCOMPARE(ann->status(), QString::fromLatin1(status::kRemoved));
        QVERIFY(ann->chatText().contains(QStringLiteral(" - The host removed you from the session ***")));
        QVERIFY(!ann->chatText().contains(QStringLiteral("has just left the session")));
        QVERIFY(hank.lobbyConnection.service->refusedResumes() >= 1);
        for (Seat* s : {&hank, bea}) {
            QTRY_COMPARE_WITH_TIMEOUT(s->model->roster().names(), (QStringList{"Hank", "Bea"}), 5000);
            QVERIFY(s->chatText().contains(QStringLiteral(" - The host removed Ann from the session. ***")));
        }

        for (Seat* s : {&hank, bea})
            s->clockRunsOut();
        QTRY_VERIFY_WITH_TIMEOUT(hank.phase() == RoundPhase::Scored && bea->phase() == RoundPhase::Scored, 10000);
        for (Seat* s : {&hank, bea}) {
            QCOMPARE(s->ctl().card().columnName(1), QStringLiteral("Ann"));
            QCOMPARE(s->column(1), (QStringList{scored("CAT", 1), QStringLiteral("SIT    *")}));
        }
        QCOMPARE(bea->ctl().card().result(), hank.ctl().card().result());
    }

    // Guards against a spectator being dropped by any stall and told the host
    // left (a fault of the last version): Zoe's link is cut past the peer
    // time-out and restored within the window. She is told she is cut off,
    // comes back without a seat or a password, sees what was played
    // meanwhile and ends with the players' card; the host never says she
    // stopped watching. Cut longer than the host keeps her place, she is
    // told that, not that the host left.
    void spectatorComesBack_data()
    {
        QTest::addColumn<bool>("tooLong");
        QTest::newRow("cut within the window") << false;
        QTest::newRow("cut past the host's window") << true;
    }
    void spectatorComesBack()
    {
        QFETCH(bool, tooLong);
        // The host keeps her place a shorter while than she keeps trying.
        Table table(RoundTimings{5000, 300, 3000, 50}, tooLong ? 2000 : kWindowMs);
        QVERIFY(table.open());
        Seat* ann = table.add(QStringLiteral("Ann"), false);
        QVERIFY(ann && table.t.settled());
        Seat* zoe = table.add(QStringLiteral("Zoe"), true, true, 3 * kWindowMs);
        QVERIFY(zoe);
        Seat& hank = table.hank();
        QVERIFY(table.playing());
        QTRY_COMPARE_WITH_TIMEOUT(zoe->phase(), RoundPhase::Playing, 5000);
        QVERIFY(zoe->chatText().contains(QString::fromLatin1(status::kWatchingHelp)));
        ann->word(QStringLiteral("CAT"));
        QTRY_VERIFY_WITH_TIMEOUT(zoe->filed.contains(QStringLiteral("Ann: CAT")), 5000);

        table.link(QStringLiteral("Zoe")).cut();
        QTRY_COMPARE_WITH_TIMEOUT(zoe->status(), QString::fromLatin1(status::kReconnectingWatching), 5000);
        ann->word(QStringLiteral("TIN"));
        hank.word(QStringLiteral("GUM"));
        if (tooLong) {
            QTRY_VERIFY_WITH_TIMEOUT(hank.chatText().contains(QStringLiteral("Zoe has stopped watching")), 10000);
            table.link(QStringLiteral("Zoe")).restore();
            QTRY_COMPARE_WITH_TIMEOUT(zoe->hostLeftBoxes, QStringList{"Hank"}, 10000);
            QCOMPARE(zoe->ctl().hostLoss(), Lost::SeatReleased);
            QCOMPARE(zoe->status(), QString::fromLatin1(status::kSeatReleased));
            QVERIFY(lossNotice(Lost::SeatReleased, QStringLiteral("Hank"), true)
                        .text.endsWith(QStringLiteral("you may watch another game from the Multi-Player menu.")));
            QVERIFY(!zoe->chatText().contains(QStringLiteral("has just left the session")));
            return;
        }
        QTest::qWait(1500);   // well past the peer time-out: the host holds her place
        QVERIFY(!hank.chatText().contains(QStringLiteral("Zoe has stopped watching")));
        table.link(QStringLiteral("Zoe")).restore();
        QTRY_COMPARE_WITH_TIMEOUT(zoe->status(), QString::fromLatin1(status::kWatching), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(zoe->filed.contains(QStringLiteral("Ann: TIN")) && zoe->filed.contains(QStringLiteral("Hank: GUM")),
                                 5000);
        for (Seat* s : {&hank, ann})
            s->clockRunsOut();
        QTRY_COMPARE_WITH_TIMEOUT(zoe->phase(), RoundPhase::Scored, 10000);
        QCOMPARE(zoe->ctl().card().result(), hank.ctl().card().result());
        QVERIFY(zoe->hostLeftBoxes.isEmpty());
        QVERIFY(!hank.chatText().contains(QStringLiteral("Zoe has stopped watching")));
        QVERIFY(!zoe->chatText().contains(QStringLiteral("has just left the session")));
    }

    // Guards against every loss of a session being told as "The host has
    // left" with every other player listed as having just left (faults of the
    // last version): each reason has its own title, box, status line and one
    // chat line, and the other players are not said to have left.
    void eachLossIsToldAsItHappened_data()
    {
        QTest::addColumn<Lost>("why");
        QTest::newRow("the host left") << Lost::HostLeft;
        QTest::newRow("the host cannot be reached") << Lost::HostUnreachable;
        QTest::newRow("the host gave the seat up") << Lost::SeatReleased;
        QTest::newRow("the host removed the player") << Lost::Removed;
    }
    void eachLossIsToldAsItHappened()
    {
        QFETCH(Lost, why);
        Table table(RoundTimings{5000, 300, 3000, 50}, why == Lost::SeatReleased ? 1500 : kWindowMs);
        QVERIFY(table.open());
        Seat* ann = table.add(QStringLiteral("Ann"), true, false, why == Lost::SeatReleased ? 4 * kWindowMs : 3000);
        Seat* bea = table.add(QStringLiteral("Bea"), false);
        QVERIFY(ann && bea && table.t.settled());
        Seat& hank = table.hank();
        switch (why) {
        case Lost::HostLeft:
            QCOMPARE(hank.lobbyConnection.service->close(), session::kOk);
            break;
        case Lost::HostUnreachable:
            table.link(QStringLiteral("Ann")).cut();
            break;
        case Lost::SeatReleased:
            table.link(QStringLiteral("Ann")).cut();
            QTRY_VERIFY_WITH_TIMEOUT(hank.chatText().contains(QStringLiteral("Ann did not come back in time")), 10000);
            table.link(QStringLiteral("Ann")).restore();
            break;
        case Lost::Removed:
            QVERIFY(hank.model->removePlayer(ann->id()));
            break;
        case Lost::None:
            break;
        }
        QTRY_COMPARE_WITH_TIMEOUT(ann->hostLeftBoxes, QStringList{"Hank"}, 15000);
        QCOMPARE(ann->ctl().hostLoss(), why);
        const LossNotice told = lossNotice(why, QStringLiteral("Hank"), false);
        QCOMPARE(ann->status(), told.status);
        QCOMPARE(ann->chatText().count(QStringLiteral(" - ") + told.chatLine + QStringLiteral(" ***")), 1);
        QVERIFY2(!ann->chatText().contains(QStringLiteral("has just left the session")), qPrintable(ann->chatText()));
        // One title and text per reason.
        QStringList titles, texts;
        for (Lost each : {Lost::HostLeft, Lost::HostUnreachable, Lost::SeatReleased, Lost::Removed}) {
            titles << lossNotice(each, QStringLiteral("Hank"), false).title;
            texts << lossNotice(each, QStringLiteral("Hank"), false).text;
        }
        titles.removeDuplicates();
        texts.removeDuplicates();
        QCOMPARE(titles.size(), 4);
        QCOMPARE(texts.size(), 4);
    }

    // Guards against a player reading that another lost its connection and
    // came back when only the host's link went (a fault of the last
    // version): both players are cut off as the host's link would cut them;
    // Ann is back first. Her chat says nothing of Bea's coming and going (her
    // list shows Bea away meanwhile); the host, who saw both go, says so.
    void onlyTheHostsLinkWent()
    {
        Table table;
        QVERIFY(table.open());
        Seat* ann = table.add(QStringLiteral("Ann"), true);
        Seat* bea = table.add(QStringLiteral("Bea"), true);
        QVERIFY(ann && bea && table.t.settled());
        Seat& hank = table.hank();
        QVERIFY(table.playing());
        table.link(QStringLiteral("Ann")).cut();
        table.link(QStringLiteral("Bea")).cut();
        QTRY_VERIFY_WITH_TIMEOUT(hank.model->roster().isAway(ann->id()) && hank.model->roster().isAway(bea->id()), 5000);
        table.link(QStringLiteral("Ann")).restore();
        QTRY_COMPARE_WITH_TIMEOUT(ann->status(), QString::fromLatin1(status::kPlaying), 5000);
        QVERIFY(ann->model->roster().isAway(bea->id()));
        table.link(QStringLiteral("Bea")).restore();
        QTRY_COMPARE_WITH_TIMEOUT(bea->status(), QString::fromLatin1(status::kPlaying), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!ann->model->roster().isAway(bea->id()), 5000);
        QVERIFY2(!ann->chatText().contains(QStringLiteral("Bea has lost the connection")), qPrintable(ann->chatText()));
        QVERIFY(!ann->chatText().contains(QStringLiteral("Bea is back")));
        QVERIFY(hank.chatText().contains(QStringLiteral("Bea has lost the connection")));
        QVERIFY(hank.chatText().contains(QStringLiteral("Bea is back in the game")));
    }

    // Guards against a spectator who comes in mid-round reading the words
    // grouped by player (a fault of the last version): the view lists them
    // in the order they were entered, as a spectator who watched from the
    // start saw them.
    void lateSpectatorSeesWordsInTheirOrder()
    {
        Table table;
        QVERIFY(table.open());
        Seat* ann = table.add(QStringLiteral("Ann"), false);
        Seat* bea = table.add(QStringLiteral("Bea"), false);
        QVERIFY(ann && bea && table.t.settled());
        Seat& hank = table.hank();
        QVERIFY(table.playing());
        const QList<std::pair<Seat*, QString>> entered = {{ann, "CAT"}, {bea, "TIN"}, {ann, "SIT"},
                                                           {&hank, "GUM"}, {bea, "RUN"}, {ann, "QUIT"}};
        QStringList order;
        for (const auto& [seat, word] : entered) {
            seat->word(word);
            order << seat->name + QStringLiteral(": ") + word;
            // Each is filed at the host before the next is entered.
            QTRY_COMPARE_WITH_TIMEOUT(hank.ctl().ledger().filedInOrder().size(), order.size(), 5000);
        }
        Seat zoe(QStringLiteral("Zoe"));
        QCOMPARE(zoe.watch(table.t.hosted), session::kOk);
        QTRY_COMPARE_WITH_TIMEOUT(zoe.filed, order, 5000);
    }
};

QTEST_GUILESS_MAIN(SessionStallsTest)
#include "tst_session_stalls.moc"
