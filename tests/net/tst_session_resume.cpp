// Taking a seat back after a lost connection, on loopback with short
// time-outs: a relay between one member and the host is cut and restored
// (CutProxy), and hand-made peers (RawPeer) try seats with tokens that are
// not theirs.

#include "CutProxy.h"
#include "NetTestSupport.h"
#include "RawPeer.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zandle::nettest;
namespace wire = zandle::platform::session::wire;

namespace {

SessionOptions shortOptions()
{
    SessionOptions o = loopbackOptions();
    o.heartbeatIntervalMs = 200;
    o.peerTimeoutMs = 1000;
    o.connectTimeoutMs = 1000;
    o.resumeWindowMs = 4000;
    o.reconnectFirstDelayMs = 50;
    o.reconnectMaxDelayMs = 200;
    return o;
}

QString textOf(const Message& in)
{
    Message m = in;
    (void)m.readLong();
    return m.readString().valueOr(QString());
}

// What one service has been handed since the last look: text messages with
// their sender, in order, and how many notices of joins, leaves and losses.
struct Heard2 {
    QStringList texts;
    int notices = 0;
};
Heard2 heardSince(SessionService& s)
{
    Heard2 out;
    for (const Heard& h : drain(s)) {
        if (h.isNotice())
            ++out.notices;
        else
            out.texts << QString::number(h.from) + QLatin1Char(' ') + textOf(h.message);
    }
    return out;
}

// Waits until `s` has been handed `count` text messages; all of them.
QStringList textsHeard(SessionService& s, int count, int* notices = nullptr)
{
    QStringList texts;
    (void)QTest::qWaitFor(
        [&] {
            const Heard2 h = heardSince(s);
            texts += h.texts;
            if (notices)
                *notices += h.notices;
            return texts.size() >= count;
        },
        5000);
    const Heard2 late = heardSince(s);   // nothing more may come
    texts += late.texts;
    if (notices)
        *notices += late.notices;
    return texts;
}

// A member through a relay the test can cut.
struct RelayedMember {
    std::unique_ptr<CutProxy> proxy;
    SessionService* service = nullptr;
};

RelayedMember joinThroughRelay(Net& net, const SessionData& session, const QString& name)
{
    RelayedMember m;
    m.proxy = std::make_unique<CutProxy>(QHostAddress(QHostAddress::LocalHost), session.hostPort);
    SessionData viaRelay = session;
    viaRelay.hostPort = m.proxy->port();
    m.service = net.join(viaRelay, name);
    return m;
}

// A hand-made member that claims a seat: its id and token.
struct ClaimedSeat {
    std::unique_ptr<RawPeer> peer;
    PlayerId id = 0;
    QByteArray token;
};

ClaimedSeat claimSeat(const SessionData& session, const QString& name)
{
    ClaimedSeat seat;
    seat.peer = std::make_unique<RawPeer>(session.hostPort);
    wire::Writer w;
    w.str(name).str(name);
    QByteArray created;
    if (!seat.peer->handshake(session) || !seat.peer->write(wire::frame(wire::FrameType::ClaimSeat, w.bytes()))
        || !seat.peer->expect(wire::FrameType::PlayerCreated, &created)
        || !seat.peer->expect(wire::FrameType::SeatToken, &seat.token))
        return seat;
    wire::Reader r(created);
    seat.id = r.i32();
    return seat;
}

// Asks for seat `id` with `token` on a new connection: the frame type of the
// answer (0: none), and the error number of a refusal.
quint8 tryResume(const SessionData& session, PlayerId id, const QByteArray& token, QByteArray* newToken = nullptr,
                 HResult* refusal = nullptr)
{
    RawPeer peer(session.hostPort);
    QByteArray challenge;
    if (!peer.write(wire::frame(wire::FrameType::Hello, wire::helloPayload(wire::HelloPurpose::Resume,
                                                                           session.guidApplication,
                                                                           session.guidInstance)))
        || !peer.expect(wire::FrameType::Challenge, &challenge))
        return 0;
    const QByteArray nonce = challenge.left(wire::kNonceBytes);
    wire::Writer w;
    w.i32(id).u32(0).raw(wire::resumeProof(token, nonce, session.guidInstance, id));
    if (!peer.write(wire::frame(wire::FrameType::Resume, w.bytes())))
        return 0;
    quint8 type = 0;
    QByteArray payload;
    while (peer.readFrame(type, payload)) {
        if (type == quint8(wire::FrameType::Resumed)) {
            if (newToken)
                peer.expect(wire::FrameType::SeatToken, newToken);
            return type;
        }
        if (type == quint8(wire::FrameType::Refused)) {
            if (refusal)
                *refusal = wire::Reader(payload).i32();
            return type;
        }
    }
    return 0;
}

// A spectator through a relay the test can cut.
RelayedMember watchThroughRelay(Net& net, const SessionData& session, const QString& name)
{
    RelayedMember m;
    m.proxy = std::make_unique<CutProxy>(QHostAddress(QHostAddress::LocalHost), session.hostPort);
    SessionService* s = net.add();
    s->initializeConnection({});
    SessionData viaRelay = session;
    viaRelay.hostAddress = QHostAddress(QHostAddress::LocalHost);
    viaRelay.hostPort = m.proxy->port();
    if (openAndWait(*s, viaRelay, kOpenWatch) != kOk || !createPlayerAndWait(*s, name, name))
        return m;
    m.service = s;
    return m;
}

// Sends `text` as a chat line of `from` to everybody.
void say(SessionService& from, const QString& text)
{
    Message m;
    m.writeLong(3);
    m.writeString(text);
    (void)from.send(from.localPlayerId(), kAllPlayers, m);
}

}  // namespace

class SessionResumeTest : public QObject {
    Q_OBJECT

private slots:
    // Guards against a member whose link drops for a moment losing its seat,
    // its messages or the others' messages: it comes back as the same player,
    // everything sent to it meanwhile arrives once and in order, and what it
    // sent into the dead link or while cut off reaches everybody once.
    void memberTakesItsSeatBackWithEverythingInOrder()
    {
        Net net(shortOptions());
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hana"));
        QVERIFY(host);
        RelayedMember ana = joinThroughRelay(net, session, QStringLiteral("Ana"));
        QVERIFY(ana.service);
        SessionService* ben = net.join(session, QStringLiteral("Ben"));
        QVERIFY(ben);
        const PlayerId anaId = ana.service->localPlayerId();
        const PlayerId benId = ben->localPlayerId();
        const PlayerId hostId = host->localPlayerId();
        QTRY_COMPARE_WITH_TIMEOUT(ana.service->enumPlayers()->count(), 3, 5000);   // Ben's join has reached Ana
        drain(*host);
        drain(*ana.service);
        drain(*ben);

        QSignalSpy hostAway(host, &SessionService::playerAway);
        QSignalSpy hostBack(host, &SessionService::playerBack);
        QSignalSpy benAway(ben, &SessionService::playerAway);
        QSignalSpy benBack(ben, &SessionService::playerBack);
        QSignalSpy interrupted(ana.service, &SessionService::connectionInterrupted);
        QSignalSpy resumed(ana.service, &SessionService::connectionResumed);

        ana.proxy->cut();
        // Sent into the dead link before anybody notices: lost on the way.
        QCOMPARE(ana.service->send(anaId, kAllPlayers, textMessage(3, QStringLiteral("a1"))), kOk);
        QCOMPARE(ben->send(benId, kAllPlayers, textMessage(3, QStringLiteral("b1"))), kOk);
        QTRY_COMPARE_WITH_TIMEOUT(interrupted.size(), 1, 5000);
        QVERIFY(ana.service->reconnecting());
        QVERIFY(ana.service->isOpen());
        QTRY_COMPARE_WITH_TIMEOUT(hostAway.size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(benAway.size(), 1, 5000);
        QCOMPARE(hostAway.at(0).at(0).value<PlayerInfo>().id, anaId);
        // While cut off: sent once it is back.
        QCOMPARE(ana.service->send(anaId, kAllPlayers, textMessage(3, QStringLiteral("a2"))), kOk);
        QCOMPARE(ben->send(benId, kAllPlayers, textMessage(3, QStringLiteral("b2"))), kOk);
        QCOMPARE(host->send(hostId, anaId, textMessage(68, QStringLiteral("h-private"))), kOk);
        // The seat is still taken: Ana is on every roster.
        QCOMPARE(host->enumPlayers()->count(), 3);

        ana.proxy->restore();
        // Ana keeps talking while her copy takes the seat back: nothing may
        // go out before the host has given it back.
        QStringList whileComingBack;
        QElapsedTimer patience;
        patience.start();
        while (resumed.isEmpty() && patience.elapsed() < 5000) {
            const QString text = QStringLiteral("c%1").arg(whileComingBack.size());
            QCOMPARE(ana.service->send(anaId, kAllPlayers, textMessage(3, text)), kOk);
            whileComingBack << text;
            QTest::qWait(1);
        }
        QCOMPARE(resumed.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(hostBack.size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(benBack.size(), 1, 5000);
        QVERIFY(!ana.service->reconnecting());
        QCOMPARE(ana.service->localPlayerId(), anaId);

        const QString a = QString::number(anaId) + QLatin1Char(' ');
        const QString b = QString::number(benId) + QLatin1Char(' ');
        const QString h = QString::number(hostId) + QLatin1Char(' ');
        int notices = 0;
        // Each sender's messages in the order sent (senders among themselves in any).
        const QStringList atAna = textsHeard(*ana.service, 3, &notices);
        QCOMPARE(atAna.size(), 3);
        QCOMPARE(atAna.filter(b), (QStringList{b + "b1", b + "b2"}));
        QCOMPARE(atAna.filter(h), (QStringList{h + "h-private"}));
        QStringList fromAna = {a + "a1", a + "a2"};
        for (const QString& text : std::as_const(whileComingBack))
            fromAna << a + text;
        QCOMPARE(textsHeard(*ben, int(fromAna.size()), &notices), fromAna);
        const QStringList atHost = textsHeard(*host, int(fromAna.size()) + 2, &notices);
        QCOMPARE(atHost.size(), fromAna.size() + 2);
        QCOMPARE(atHost.filter(a), fromAna);
        QCOMPARE(atHost.filter(b), (QStringList{b + "b1", b + "b2"}));
        // Nobody left or joined.
        QCOMPARE(notices, 0);
        // And after it, the link works as before.
        QCOMPARE(ana.service->send(anaId, kAllPlayers, textMessage(3, QStringLiteral("a3"))), kOk);
        QCOMPARE(textsHeard(*ben, 1), QStringList{a + "a3"});
        QCOMPARE(host->refusedResumes(), 0);
    }

    // Guards against a seat kept forever, or kept without telling the player:
    // past the window the host releases it as a leave, and the member gives up
    // with the session lost.
    void seatNotTakenBackInTimeIsReleased()
    {
        Net net(shortOptions());
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hana"));
        QVERIFY(host);
        RelayedMember ana = joinThroughRelay(net, session, QStringLiteral("Ana"));
        QVERIFY(ana.service);
        const PlayerId anaId = ana.service->localPlayerId();
        drain(*host);
        QSignalSpy left(host, &SessionService::playerLeft);
        QSignalSpy lost(ana.service, &SessionService::sessionLost);
        QElapsedTimer clock;
        clock.start();
        ana.proxy->cut();
        QTRY_COMPARE_WITH_TIMEOUT(left.size(), 1, 10000);
        // Away from the peer time-out on, released a window later.
        QVERIFY2(clock.elapsed() >= shortOptions().resumeWindowMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(left.at(0).at(0).value<PlayerInfo>().id, anaId);
        QCOMPARE(host->enumPlayers()->count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 10000);
        QCOMPARE(ana.service->lostReason(), SessionService::LostReason::HostUnreachable);
        QVERIFY(!ana.service->reconnecting());
        // Restored too late: the seat is not there to take.
        ana.proxy->restore();
        settle(500);
        QCOMPARE(host->enumPlayers()->count(), 1);
    }

    // Guards against copies of the earlier version losing their game with this
    // one: a host that offers no seats and a member that claims none play as
    // before (a lost connection is a leave at once).
    void copiesWithoutSeatsLeaveAsBefore_data()
    {
        QTest::addColumn<bool>("hostResumable");
        QTest::addColumn<bool>("memberResumable");
        QTest::newRow("older host") << false << true;
        QTest::newRow("older member") << true << false;
    }
    void copiesWithoutSeatsLeaveAsBefore()
    {
        QFETCH(bool, hostResumable);
        QFETCH(bool, memberResumable);
        SessionOptions hostOptions = shortOptions();
        hostOptions.resumable = hostResumable;
        SessionOptions memberOptions = shortOptions();
        memberOptions.resumable = memberResumable;
        Net hosts(hostOptions);
        Net members(memberOptions);
        SessionData session;
        SessionService* host = hosts.host(session, QStringLiteral("Hana"));
        QVERIFY(host);
        QCOMPARE(bool(session.flags & wire::kSessionResumable), hostResumable);
        RelayedMember ana = joinThroughRelay(members, session, QStringLiteral("Ana"));
        QVERIFY(ana.service);
        QSignalSpy away(host, &SessionService::playerAway);
        QSignalSpy left(host, &SessionService::playerLeft);
        QSignalSpy lost(ana.service, &SessionService::sessionLost);
        QSignalSpy interrupted(ana.service, &SessionService::connectionInterrupted);
        ana.proxy->cut();
        QTRY_COMPARE_WITH_TIMEOUT(left.size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 5000);
        QCOMPARE(away.size(), 0);
        QCOMPARE(interrupted.size(), 0);
    }

    // Guards against a seat taken by somebody who does not hold its current
    // token: a made-up one, another seat's, one already spent by a resume, or
    // any after the seat was released. Each refusal is counted.
    void resumeWithoutTheSeatsTokenIsRefused_data()
    {
        QTest::addColumn<QString>("attempt");
        QTest::newRow("forged token") << QStringLiteral("forged");
        QTest::newRow("token of another seat") << QStringLiteral("other seat");
        QTest::newRow("token spent by a resume") << QStringLiteral("spent");
        QTest::newRow("seat released") << QStringLiteral("released");
    }
    void resumeWithoutTheSeatsTokenIsRefused()
    {
        QFETCH(QString, attempt);
        Net net(shortOptions());
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hana"));
        QVERIFY(host);
        session.hostAddress = QHostAddress(QHostAddress::LocalHost);
        ClaimedSeat ana = claimSeat(session, QStringLiteral("Ana"));
        ClaimedSeat ben = claimSeat(session, QStringLiteral("Ben"));
        QVERIFY(ana.id != 0 && ben.id != 0);
        QCOMPARE(ana.token.size(), wire::kSeatTokenBytes);
        QVERIFY(ana.token != ben.token);
        QSignalSpy left(host, &SessionService::playerLeft);

        QByteArray token;
        if (attempt == QLatin1String("forged")) {
            token = wire::newSeatToken();
        } else if (attempt == QLatin1String("other seat")) {
            token = ben.token;
        } else if (attempt == QLatin1String("spent")) {
            QByteArray fresh;
            QCOMPARE(tryResume(session, ana.id, ana.token, &fresh), quint8(wire::FrameType::Resumed));
            QVERIFY(fresh.size() == wire::kSeatTokenBytes && fresh != ana.token);
            token = ana.token;
            QCOMPARE(host->refusedResumes(), 0);
        } else {
            ana.peer->reset();
            QTRY_COMPARE_WITH_TIMEOUT(left.size(), 1, 10000);
            token = ana.token;
        }
        QCOMPARE(tryResume(session, ana.id, token), quint8(wire::FrameType::Refused));
        QCOMPARE(host->refusedResumes(), 1);
        // The seat's holder is not disturbed by a refused attempt. (After a
        // spent token, the connection that took the seat back has closed
        // since: a leave.)
        if (attempt == QLatin1String("forged") || attempt == QLatin1String("other seat")) {
            QCOMPARE(host->enumPlayers()->count(), 3);
            QCOMPARE(left.size(), 0);
        }
    }

    // Guards against a spectator being dropped by a moment's stall (a fault
    // of the last version): cut past the peer time-out and restored, it takes
    // its place back with no password, hears once what was said
    // meanwhile, and the host never hears it stopped watching nor tells the
    // players anything. With a host or a spectator of the last version it
    // goes as before: its connection lost, it has stopped watching.
    void spectatorTakesItsPlaceBack_data()
    {
        QTest::addColumn<bool>("hostOffers");
        QTest::addColumn<bool>("spectatorClaims");
        QTest::newRow("both of this version") << true << true;
        QTest::newRow("older host") << false << true;
        QTest::newRow("older spectator") << true << false;
    }
    void spectatorTakesItsPlaceBack()
    {
        QFETCH(bool, hostOffers);
        QFETCH(bool, spectatorClaims);
        SessionOptions hostOptions = shortOptions();
        hostOptions.spectatorSeats = hostOffers;
        SessionOptions spectatorOptions = shortOptions();
        spectatorOptions.spectatorSeats = spectatorClaims;
        Net hosts(hostOptions);
        Net spectators(spectatorOptions);
        SessionData session;
        SessionService* host = hosts.host(session, QStringLiteral("Hana"), 10, QStringLiteral("secret"));
        QVERIFY(host);
        QCOMPARE(bool(session.flags & wire::kSessionSpectatorSeats), hostOffers);
        SessionService* ana = hosts.join(session, QStringLiteral("Ana"), nullptr, QStringLiteral("secret"));
        QVERIFY(ana);
        session.password = QStringLiteral("secret");
        RelayedMember zoe = watchThroughRelay(spectators, session, QStringLiteral("Zoe"));
        QVERIFY(zoe.service);
        const PlayerId zoeId = zoe.service->localPlayerId();
        drain(*zoe.service);
        drain(*ana);
        QSignalSpy stopped(host, &SessionService::spectatorLeft);
        QSignalSpy lost(zoe.service, &SessionService::sessionLost);
        QSignalSpy interrupted(zoe.service, &SessionService::connectionInterrupted);
        QSignalSpy resumed(zoe.service, &SessionService::connectionResumed);
        QSignalSpy anaAway(ana, &SessionService::playerAway);

        zoe.proxy->cut();
        if (!(hostOffers && spectatorClaims)) {
            QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 5000);
            QCOMPARE(interrupted.size(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(interrupted.size(), 1, 5000);
        say(*ana, QStringLiteral("while Zoe is cut off"));
        say(*host, QStringLiteral("and from the host"));
        settle(1500);   // past the host's peer time-out: it holds her place
        QCOMPARE(stopped.size(), 0);
        zoe.proxy->restore();
        QTRY_COMPARE_WITH_TIMEOUT(resumed.size(), 1, 5000);
        QCOMPARE(zoe.service->localPlayerId(), zoeId);
        QVERIFY(zoe.service->isWatching());
        // Each once (the two senders' lines cross at the host in either order).
        QStringList heard = textsHeard(*zoe.service, 2);
        heard.sort();
        QStringList expected{QString::number(ana->localPlayerId()) + QStringLiteral(" while Zoe is cut off"),
                             QString::number(host->localPlayerId()) + QStringLiteral(" and from the host")};
        expected.sort();
        QCOMPARE(heard, expected);
        QCOMPARE(stopped.size(), 0);
        QCOMPARE(lost.size(), 0);
        QCOMPARE(anaAway.size(), 0);
        QCOMPARE(host->spectators().size(), 1);
        QCOMPARE(host->enumPlayers()->count(), 2);
        // What she says goes to the host's player alone, as before.
        drain(*host);
        say(*zoe.service, QStringLiteral("hello"));
        QCOMPARE(textsHeard(*host, 1), QStringList{QString::number(zoeId) + QStringLiteral(" hello")});
    }

    // Guards Remove Player at the session: the removed player's connection
    // closes after what was sent to it, everybody else is told it left, and
    // its seat cannot be taken back with its token (refused as removed, and
    // counted); a made-up token for that seat hears nothing of the removal.
    // Only the host removes, only a player of the session, never itself.
    void removedPlayerCannotTakeItsSeatBack()
    {
        Net net(shortOptions());
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hana"));
        QVERIFY(host);
        session.hostAddress = QHostAddress(QHostAddress::LocalHost);
        SessionService* ben = net.join(session, QStringLiteral("Ben"));
        QVERIFY(ben);
        ClaimedSeat ana = claimSeat(session, QStringLiteral("Ana"));
        QVERIFY(ana.id != 0);
        QTRY_COMPARE_WITH_TIMEOUT(ben->enumPlayers()->count(), 3, 5000);
        QSignalSpy benHeardLeft(ben, &SessionService::playerLeft);

        QCOMPARE(host->removePlayer(host->localPlayerId()), kErrInvalidPlayer);
        QCOMPARE(host->removePlayer(123456), kErrInvalidPlayer);
        QCOMPARE(ben->removePlayer(ana.id), kErrFail);
        Message last;
        last.writeLong(68);
        last.writeString(QStringLiteral("the last word"));
        QCOMPARE(host->send(host->localPlayerId(), ana.id, last), kOk);
        QCOMPARE(host->removePlayer(ana.id), kOk);
        // The last word arrives, then the connection closes without a Bye.
        QByteArray relayed;
        QVERIFY(ana.peer->expect(wire::FrameType::Relayed, &relayed));
        QVERIFY(relayed.endsWith(last.bytes()));
        quint8 type = 0;
        QByteArray payload;
        while (ana.peer->readFrame(type, payload, 3000))
            QVERIFY(type != quint8(wire::FrameType::Bye));
        QVERIFY(!ana.peer->stillOpen());
        QTRY_COMPARE_WITH_TIMEOUT(benHeardLeft.size(), 1, 5000);
        QCOMPARE(benHeardLeft.at(0).at(0).value<PlayerInfo>().id, ana.id);
        QCOMPARE(host->enumPlayers()->count(), 2);

        HResult refusal = kOk;
        QCOMPARE(tryResume(session, ana.id, wire::newSeatToken(), nullptr, &refusal), quint8(wire::FrameType::Refused));
        QCOMPARE(refusal, kErrNoSessions);
        QCOMPARE(tryResume(session, ana.id, ana.token, nullptr, &refusal), quint8(wire::FrameType::Refused));
        QCOMPARE(refusal, kErrRemoved);
        QCOMPARE(host->refusedResumes(), 2);
        QCOMPARE(host->enumPlayers()->count(), 2);
    }
};

QTEST_GUILESS_MAIN(SessionResumeTest)
#include "tst_session_resume.moc"
