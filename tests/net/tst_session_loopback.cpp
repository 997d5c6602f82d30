// A host and up to nine members in one process, over real loopback sockets.

#include "NetTestSupport.h"
#include "platform/session/HostProbe.h"
#include "platform/session/Wire.h"

#include <QEventLoop>
#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace zandle::nettest;
namespace wire = zandle::platform::session::wire;

// Each private slot runs as one test case, in the order declared, and a slot with a _data suffix
// supplies rows that its namesake is run once for. Most cases build a fresh session with its own
// Net, so no sockets or notices carry over from one case to the next.
class SessionLoopbackTest : public QObject {
    Q_OBJECT

private:
    // Host "Hank" and nine members "P1".."P9"; every initial notice drained.
    struct Full {
        // Declared first, so it is destroyed after session, host and members, which only hold what
        // net handed out or filled in.
        Net net;
        // Filled in by net.host with the hosted session's identity and port, then read by every
        // join that follows.
        SessionData session;
        SessionService* host = nullptr;
        QList<SessionService*> members;
        // The host is always at index 0 and member k at index k, which the private-message rows
        // rely on when they write 0 for the host.
        QList<SessionService*> all() const { return QList<SessionService*>{host} + members; }
    };

    // Fills f with a host and nine members and returns true only if every service lists all ten
    // players within 10 s. It returns false on the first failed host or join and leaves f partly
    // built, which the callers' QVERIFY turns into a failure.
    static bool build(Full& f)
    {
        f.host = f.net.host(f.session, QStringLiteral("Hank"));
        if (!f.host)
            return false;
        // Member i is named "P<i>" and lands at members index i - 1, so P5 is members.at(4).
        for (int i = 1; i <= 9; ++i) {
            // Reset before each join so that the warning shows the code from this join and not one
            // left over from an earlier loop.
            HResult error = kOk;
            // Joins run one after another, so the join order, and with it the order of the
            // notices, is P1 to P9.
            SessionService* m = f.net.join(f.session, QStringLiteral("P%1").arg(i), &error);
            if (!m) {
                qWarning() << "join" << i << "failed" << error;
                return false;
            }
            f.members.append(m);
        }
        // Every member knows all ten once the last join notice has arrived.
        const bool settled = QTest::qWaitFor(
            [&] {
                // Ten is the host plus the nine members, so the wait ends only when the last
                // Joined notice has reached everyone.
                for (SessionService* s : f.all())
                    if (s->enumPlayers()->count() != 10)
                        return false;
                return true;
            },
            10000);
        // Drained even when the wait timed out, so that any later pending() count starts from zero
        // and counts only what the test itself causes.
        for (SessionService* s : f.all())
            drain(*s);
        return settled;
    }

private slots:
    // Checks the Joined notices, the order of the players and the ids after nine members join one
    // by one.
    void nineMembersJoinInOrderWithNotices()
    {
        Net net;
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hank"));
        QVERIFY(host);
        // net.host fills session in, and a non-null instance id shows the session was really
        // created.
        QVERIFY(!session.guidInstance.isNull());
        // Before anyone joins, the host's list holds only its own player.
        QCOMPARE(host->enumPlayers()->count(), 1);

        QList<SessionService*> members;
        for (int i = 1; i <= 9; ++i) {
            SessionService* m = net.join(session, QStringLiteral("P%1").arg(i));
            QVERIFY2(m, qPrintable(QStringLiteral("member %1").arg(i)));
            members.append(m);
        }
        // One Joined notice per member, so exactly nine are waited for at the host.
        QTRY_COMPARE_WITH_TIMEOUT(inbox(*host).pending(), 9, 10000);

        // The host hears of each member by name, in join order.
        const QList<Heard> heard = drain(*host);
        // heard[i] belongs to member i + 1: for i = 0 the notice must name P1 and carry
        // members[0]'s id.
        for (int i = 0; i < 9; ++i) {
            QVERIFY(heard.at(i).isNotice());
            const Notice n = readNotice(heard.at(i));
            QCOMPARE(n.kind, Heard::Kind::Joined);
            QCOMPARE(n.name, QStringLiteral("P%1").arg(i + 1));
            QCOMPARE(n.player, members.at(i)->localPlayerId());
        }
        // Member k hears of the 9 - k who came after it.
        for (int k = 1; k <= 9; ++k) {
            SessionService* m = members.at(k - 1);
            // For k = 9 the count to wait for is zero, so the last member is only checked to have
            // no notices.
            QTRY_COMPARE_WITH_TIMEOUT(inbox(*m).pending(), 9 - k, 5000);
            const QList<Heard> got = drain(*m);
            for (int j = 0; j < got.size(); ++j)
                QCOMPARE(readNotice(got.at(j)).name, QStringLiteral("P%1").arg(k + 1 + j));
        }
        // Everybody lists the same players in join order, host first.
        const PlayerList reference = *host->enumPlayers();
        QCOMPARE(reference.count(), 10);
        QCOMPARE(reference.shortName(1), QStringLiteral("Hank"));
        QCOMPARE(reference.formalName(1), QStringLiteral("Hank7"));
        QCOMPARE(reference.id(1), host->localPlayerId());
        // Each member's list must match the host's id for id and name for name, index by index, so
        // the order is the same everywhere.
        for (SessionService* m : members) {
            const PlayerList list = *m->enumPlayers();
            QCOMPARE(list.count(), 10);
            for (int i = 1; i <= 10; ++i) {
                QCOMPARE(list.id(i), reference.id(i));
                QCOMPARE(list.shortName(i), reference.shortName(i));
            }
            // playerFriendlyName gives a result that is dereferenced for its value; for the host
            // it is the short name, "Hank".
            QCOMPARE(*m->playerFriendlyName(host->localPlayerId()), QStringLiteral("Hank"));
        }
        // Ids are non-zero and unique.
        QSet<PlayerId> ids;
        for (int i = 1; i <= 10; ++i) {
            QVERIFY(reference.id(i) != 0);
            ids.insert(reference.id(i));
        }
        QCOMPARE(ids.size(), 10);
        // The player count in the host's session record agrees with its player list.
        QCOMPARE(host->currentSession().currentPlayers, 10);
    }

    // Each of the ten sends one broadcast, and each must receive exactly the nine broadcasts of
    // the others.
    void broadcastReachesEveryOtherPlayerButNotTheSender()
    {
        Full f;
        QVERIFY(build(f));
        const QList<SessionService*> all = f.all();
        // Every send happens before any waiting, so all ten broadcasts are in flight at the same
        // time.
        for (SessionService* s : all)
            QCOMPARE(s->send(s->localPlayerId(), kAllPlayers,
                             textMessage(3, QStringLiteral("hello from %1").arg(s->localPlayerId()))),
                     kOk);
        for (SessionService* s : all)
            QTRY_COMPARE_WITH_TIMEOUT(inbox(*s).pending(), 9, 5000);
        // The short pause lets any stray extra delivery arrive, so the exact count of nine below
        // also rules out echoes and duplicates.
        settle(50);
        for (SessionService* s : all) {
            const QList<Heard> got = drain(*s);
            QCOMPARE(got.size(), 9);
            QSet<PlayerId> senders;
            for (const Heard& r : got) {
                QVERIFY(r.from != s->localPlayerId());
                // A broadcast reaches each receiver addressed to that receiver's own id, not to
                // kAllPlayers.
                QCOMPARE(r.to, s->localPlayerId());
                // Reads take the fields in order, so a local copy is read: first the long, then
                // the string.
                Message m = r.message;
                QCOMPARE(*m.readLong(), 3);
                QCOMPARE(*m.readString(), QStringLiteral("hello from %1").arg(r.from));
                senders.insert(r.from);
            }
            // Nine different senders among nine messages means each of the other players was heard
            // exactly once.
            QCOMPARE(senders.size(), 9);
        }
    }

    void privateMessageReachesOnlyItsReceiver_data()
    {
        // The indices are into Full::all(), so 0 is the host and k is member P<k>.
        QTest::addColumn<int>("from");   // 0 = host, k = member k
        QTest::addColumn<int>("to");
        QTest::newRow("member to member") << 3 << 7;
        QTest::newRow("host to member") << 0 << 5;
        QTest::newRow("member to host") << 9 << 0;
        // A member sending to itself must get its message exactly once.
        QTest::newRow("member to itself") << 4 << 4;
    }

    void privateMessageReachesOnlyItsReceiver()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        Full f;
        QVERIFY(build(f));
        // Picks the services by their index in all(), as the data rows set it out.
        SessionService* sender = f.all().at(from);
        SessionService* receiver = f.all().at(to);
        QCOMPARE(sender->send(sender->localPlayerId(), receiver->localPlayerId(),
                              textMessage(68, QStringLiteral("psst"))),
                 kOk);
        // The receiver must end up with exactly one message.
        QTRY_COMPARE_WITH_TIMEOUT(inbox(*receiver).pending(), 1, 5000);
        // The pause gives a misrouted copy time to reach some other inbox before the check below.
        settle(100);
        // take() removes the message, so the loop at the end can expect zero pending everywhere,
        // the receiver included.
        const auto got = inbox(*receiver).take();
        QVERIFY(got);
        QCOMPARE(got->from, sender->localPlayerId());
        QCOMPARE(got->to, receiver->localPlayerId());
        Message m = got->message;
        QCOMPARE(*m.readLong(), 68);
        QCOMPARE(*m.readString(), QStringLiteral("psst"));
        // An empty inbox at every other service shows the message went to nobody but its receiver.
        for (SessionService* s : f.all())
            QCOMPARE(inbox(*s).pending(), 0);
    }

    // Guards against messages handed out out of order or twice, also while a
    // receiver's slot runs a modal window's event loop (a box in a handler).
    void messagesFromOneSenderArriveInOrderAlsoDuringANestedLoop()
    {
        // Order is under test, not the per-player allowance: 2,000 messages at
        // once would be a flood, whose excess the host drops.
        SessionOptions unlimited = loopbackOptions();
        // All four allowance figures are raised well past what 2,000 small messages need, so that
        // the host relays every one of them.
        unlimited.allowance = {1000000, 1000000, 1 << 30, 1 << 30};
        // Every service this Net creates uses these options, the host's relay included.
        Net net(unlimited);
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hank"));
        QVERIFY(host);
        SessionService* a = net.join(session, QStringLiteral("Ann"));
        SessionService* b = net.join(session, QStringLiteral("Bob"));
        QVERIFY(a && b);
        // Bob joined last, so once he lists three players both joins are complete everywhere.
        QTRY_COMPARE(b->enumPlayers()->count(), 3);
        // The Joined notices are cleared so that only the data messages are counted later.
        drain(*host);
        drain(*a);
        drain(*b);

        // 2,000 is enough for deliveries to be in progress while the nested loop started at the
        // 100th message runs.
        constexpr int kCount = 2000;
        for (int i = 0; i < kCount; ++i) {
            Message m;
            m.writeLong(i);
            // The strings take 0 to 49 'x' characters in turn, so frame sizes vary: message 57
            // carries 7 characters.
            m.writeString(QString(i % 50, QLatin1Char('x')));
            // All sends are made before the handler is connected; Bob gets nothing until the event
            // loop first runs, inside the wait below.
            QCOMPARE(a->send(a->localPlayerId(), kAllPlayers, m), kOk);
        }
        // b's 100th message puts up a "box": a nested event loop that runs
        // until 600 have been seen, as a modal window's exec() would.
        QList<qint32> seen;
        int depth = 0;
        int deepest = 0;
        // Records each message's number in arrival order and, at the 100th, runs a nested event
        // loop the way a modal box would.
        connect(b, &SessionService::messageReceived, this, [&](PlayerId, PlayerId, const Message& in) {
            Message m = in;
            // A message with no long in it is recorded as -1, which then fails the order check.
            seen.append(m.readLong().valueOr(-1));
            // Only the 100th arrival opens the box; arrivals inside the box see a larger count and
            // just record.
            if (seen.size() != 100)
                return;
            // depth goes up only when the box opens, so deepest ends at 1 once it has opened and
            // stays 0 if the 100th message never arrives.
            ++depth;
            deepest = std::max(deepest, depth);
            QEventLoop box;
            QTimer check;
            // The timer fires every 1 ms and quits the box once 600 messages have been seen, so
            // messages 101 to 600 are delivered inside the nested loop.
            connect(&check, &QTimer::timeout, &box, [&] {
                if (seen.size() >= 600)
                    box.quit();
            });
            check.start(1);
            // Deliveries keep calling this same handler from inside exec(), which is the re-entry
            // this test is about.
            box.exec();
            --depth;
        });
        // Delivery is complete when the count reaches kCount, whether the messages came inside or
        // outside the box.
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), kCount, 20000);
        QCOMPARE(deepest, 1);
        // A message given out twice or out of order shifts the numbers that follow it, so it fails
        // here at the first index it affects.
        for (int i = 0; i < kCount; ++i)
            QCOMPARE(seen.at(i), i);
        // The host is also one of "all players", so it too holds every message, none of them
        // dropped by its allowance.
        QTRY_COMPARE(inbox(*host).pending(), kCount);
    }

    void sendingBeyondTheAllowanceLosesNothing_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("chars");
        QTest::addColumn<int>("messagesPerSecond");
        QTest::addColumn<int>("bytesPerSecond");
        // The production figures, a thousand short lines at once (the burst).
        QTest::newRow("a thousand short lines") << 1000 << 8 << wire::kPlayerMessagesPerSecond
                                                << wire::kPlayerBytesPerSecond;
        // Past the burst: the rest must wait at the sender, not drop at the host.
        QTest::newRow("past the message burst") << wire::kPlayerMessageBurst + 60 << 8 << 200
                                                << wire::kPlayerBytesPerSecond;
        // Past the byte budget with the longest messages.
        QTest::newRow("past the byte budget") << 8 << wire::kMaxMessageBytes - 16 << wire::kPlayerMessagesPerSecond
                                              << 256 * 1024;
    }

    // Guards against an honest member losing its own messages to the host's
    // allowance: a member that sends faster than the host relays must hold
    // the excess back, not have it dropped, and keep its order.
    void sendingBeyondTheAllowanceLosesNothing()
    {
        // Each row changes only the two rates; the other allowance figures keep their loopback
        // values.
        QFETCH(int, count);
        QFETCH(int, chars);
        QFETCH(int, messagesPerSecond);
        QFETCH(int, bytesPerSecond);
        SessionOptions options = loopbackOptions();
        options.allowance.messagesPerSecond = messagesPerSecond;
        options.allowance.bytesPerSecond = bytesPerSecond;
        Net net(options);
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hank"));
        QVERIFY(host);
        SessionService* a = net.join(session, QStringLiteral("Ann"));
        SessionService* b = net.join(session, QStringLiteral("Bob"));
        QVERIFY(a && b);
        QTRY_COMPARE(b->enumPlayers()->count(), 3);
        drain(*host);
        drain(*a);
        drain(*b);

        for (int i = 0; i < count; ++i) {
            Message m;
            m.writeLong(i);
            // The string gets chars - 8 characters, so the eight counted for the long and the
            // framing are left out.
            m.writeString(QString(chars - 8, QLatin1Char('x')));
            // Each message is checked to fit the maximum size, so a refusal by send cannot be what
            // makes the test fail.
            QVERIFY(m.size() <= wire::kMaxMessageBytes);
            // send must accept every message at once; any excess has to be held back inside the
            // service, not refused here.
            QCOMPARE(a->send(a->localPlayerId(), kAllPlayers, m), kOk);
        }
        QList<qint32> seen;
        // Connected after the sends; deliveries to Bob need the event loop, which first runs
        // inside the QTRY below.
        connect(b, &SessionService::messageReceived, this, [&](PlayerId, PlayerId, const Message& in) {
            Message m = in;
            seen.append(m.readLong().valueOr(-1));
        });
        // Up to 20 s, because the held-back messages leave only as fast as the allowance lets
        // them.
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), count, 20000);
        for (int i = 0; i < count; ++i)
            QCOMPARE(seen.at(i), i);
        // The host gets every message too, which shows the allowance dropped none of them on the
        // way.
        QTRY_COMPARE(inbox(*host).pending(), count);
    }

    void closeIsAnnouncedAtOnceWithTheName()
    {
        Full f;
        QVERIFY(build(f));
        // members.at(4) is P5, because member i sits at index i - 1.
        SessionService* leaver = f.members.at(4);
        const PlayerId leaverId = leaver->localPlayerId();
        // close() answers at once, and the service counts as not open straight after the call.
        QCOMPARE(leaver->close(), kOk);
        QVERIFY(!leaver->isOpen());
        for (SessionService* s : f.all()) {
            if (s == leaver)
                continue;
            // Each of the nine who stay gets exactly one notice within 3 s.
            QTRY_COMPARE_WITH_TIMEOUT(inbox(*s).pending(), 1, 3000);
            const auto got = inbox(*s).take();
            QVERIFY(got->isNotice());
            const Notice n = readNotice(*got);
            QCOMPARE(n.kind, Heard::Kind::Left);
            QCOMPARE(n.player, leaverId);
            QCOMPARE(n.name, QStringLiteral("P5"));
            // Once the notice has arrived, the leaver is already gone from the player list.
            QCOMPARE(s->enumPlayers()->count(), 9);
            // A message it sent before leaving can still be named.
            QCOMPARE(*s->playerFriendlyName(leaverId), QStringLiteral("P5"));
        }
    }

    // When the host closes, each member sees every other player leave and then the connection
    // being lost.
    void hostCloseLeavesEveryMemberAlone()
    {
        Full f;
        QVERIFY(build(f));
        const PlayerId hostId = f.host->localPlayerId();
        QCOMPARE(f.host->close(), kOk);
        for (SessionService* m : f.members) {
            // The host and the eight other members leave, then the session is lost.
            QTRY_COMPARE_WITH_TIMEOUT(inbox(*m).pending(), 10, 3000);
            QVERIFY(m->connectionLost());
            QList<Heard> got = drain(*m);
            // Lost comes last; takeLast removes it, so the loop below sees only the Left notices.
            QCOMPARE(got.takeLast().kind, Heard::Kind::Lost);
            QSet<PlayerId> gone;
            for (const Heard& r : got) {
                const Notice n = readNotice(r);
                QCOMPARE(n.kind, Heard::Kind::Left);
                gone.insert(n.player);
            }
            // The Left notices name the host and never the member itself.
            QVERIFY(gone.contains(hostId));
            QVERIFY(!gone.contains(m->localPlayerId()));
            const PlayerList left = *m->enumPlayers();
            // A member on its own lists just its own player.
            QCOMPARE(left.count(), 1);
            QCOMPARE(left.id(1), m->localPlayerId());
            // Sending after the connection is lost answers kErrConnectionLost rather than going
            // anywhere.
            QCOMPARE(m->send(m->localPlayerId(), kAllPlayers, textMessage(3, QStringLiteral("x"))),
                     kErrConnectionLost);
        }
    }

    void joinAnswers_data()
    {
        // The passwords are compared exactly, case included, and an empty session password means
        // none is asked for.
        QTest::addColumn<QString>("sessionPassword");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<qint32>("expected");
        QTest::newRow("right password") << "s3cret" << "s3cret" << kOk;
        QTest::newRow("wrong password") << "s3cret" << "secret" << kErrInvalidPassword;
        QTest::newRow("missing password") << "s3cret" << "" << kErrInvalidPassword;
        QTest::newRow("case matters") << "s3cret" << "S3CRET" << kErrInvalidPassword;
        QTest::newRow("no password needed") << "" << "anything" << kOk;
    }

    void joinAnswers()
    {
        QFETCH(QString, sessionPassword);
        QFETCH(QString, offered);
        QFETCH(qint32, expected);
        Net net;
        SessionData session;
        // 10 is the player limit, as in the other hosted sessions, and sessionPassword is the
        // password the guest must offer.
        SessionService* host = net.host(session, QStringLiteral("Hank"), 10, sessionPassword);
        QVERIFY(host);
        // The session record shows a password is required exactly when one was set.
        QCOMPARE(session.requiresPassword(), !sessionPassword.isEmpty());
        HResult error = kOk;
        SessionService* m = net.join(session, QStringLiteral("Guest"), &error, offered);
        QCOMPARE(error, expected);
        // A service comes back only when the join succeeded.
        QCOMPARE(m != nullptr, expected == kOk);
        // A refused attempt leaves nothing behind on the host.
        QTRY_COMPARE(host->connectionCount(), expected == kOk ? 1 : 0);
        // A refused guest never becomes a player: the host stays alone, or two players after a
        // join.
        QCOMPARE(host->enumPlayers()->count(), expected == kOk ? 2 : 1);
    }

    void fullSessionIsRefused()
    {
        Full f;
        QVERIFY(build(f));
        HResult error = kOk;
        // build has already filled all ten places, so an eleventh join is refused with
        // kErrSessionFull.
        QVERIFY(!f.net.join(f.session, QStringLiteral("Eleven"), &error));
        QCOMPARE(error, kErrSessionFull);
        // The pause gives any stray Joined notice time to arrive, so the empty inboxes show a
        // refused join is heard by nobody.
        settle(100);
        for (SessionService* s : f.all()) {
            QCOMPARE(inbox(*s).pending(), 0);
            QCOMPARE(s->enumPlayers()->count(), 10);
        }
        // A place that frees up can be taken again.
        f.members.at(0)->close();
        // Waited for because the host learns of the departure only through its event loop.
        QTRY_COMPARE(f.host->enumPlayers()->count(), 9);
        // With nine players, the refused name joins without trouble.
        QVERIFY(f.net.join(f.session, QStringLiteral("Eleven"), &error));
    }

    // A limit of 2 counts the host itself: host plus Second fill it, and Third is refused.
    void smallSessionLimitCountsTheHost()
    {
        Net net;
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hank"), 2);
        QVERIFY(host);
        QVERIFY(net.join(session, QStringLiteral("Second")));
        HResult error = kOk;
        QVERIFY(!net.join(session, QStringLiteral("Third"), &error));
        QCOMPARE(error, kErrSessionFull);
    }

    // Hosted by hand rather than through net.host, because the session's flags have to be set
    // before it is opened.
    void joinDisabledSessionIsRefused()
    {
        Net net;
        SessionData session;
        SessionService* host = net.add();
        QCOMPARE(host->initializeConnection({}), kOk);
        session.guidApplication = kZandleApplicationGuid;
        session.sessionName = QStringLiteral("Closed");
        session.maxPlayers = 4;
        // With join disabled set, the session is opened but refuses every join with
        // kErrJoinDisabled.
        session.flags = kSessionJoinDisabled;
        QCOMPARE(openAndWait(*host, session, kOpenCreate), kOk);
        HResult error = kOk;
        QVERIFY(!net.join(session, QStringLiteral("Guest"), &error));
        QCOMPARE(error, kErrJoinDisabled);
    }

    // Joins that aim at a closed session, or at a different session behind the same port, get
    // kErrNoSessions.
    void goneSessionAnswersNoSessions()
    {
        Net net;
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hank"));
        QVERIFY(host);
        // Copied before close() so the old session's identity and port are kept for the joins
        // below.
        SessionData old = session;
        host->close();
        HResult error = kOk;
        QVERIFY(!net.join(old, QStringLiteral("Late"), &error));
        QCOMPARE(error, kErrNoSessions);

        // A new session on the same port is not the old one.
        SessionData other;
        SessionService* second = net.host(other, QStringLiteral("Hank"));
        QVERIFY(second);
        // The old record now points at the new host's port, but its instance id is still the old
        // one, so that host refuses it.
        old.hostPort = other.hostPort;
        QVERIFY(!net.join(old, QStringLiteral("Late"), &error));
        QCOMPARE(error, kErrNoSessions);
    }

    // The steps run in order, and each expected code depends on the state the earlier steps left
    // behind.
    void stateErrors()
    {
        SessionService s(loopbackOptions());
        SessionData d;
        // Before initializeConnection, open, search, createPlayer and send all answer kErrFail.
        QCOMPARE(openAndWait(s, d, kOpenCreate), kErrFail);                  // no connection set up
        QCOMPARE(searchAndWait(s, d, 0, 66).error(), kErrFail);
        QCOMPARE(createPlayerAndWait(s, QStringLiteral("a"), QStringLiteral("b")).error(), kErrFail);
        QCOMPARE(s.send(1, 0, Message{}), kErrFail);
        QCOMPARE(s.initializeConnection({}), kOk);
        d.guidApplication = kZandleApplicationGuid;
        // A limit of 11 and a limit of 0 are both refused with kErrInvalidParams, while 3 is
        // accepted.
        d.maxPlayers = 11;
        QCOMPARE(openAndWait(s, d, kOpenCreate), kErrInvalidParams);
        d.maxPlayers = 0;
        QCOMPARE(openAndWait(s, d, kOpenCreate), kErrInvalidParams);
        d.maxPlayers = 3;
        QCOMPARE(openAndWait(s, d, kOpenCreate), kOk);
        // While a session is open, neither a second initializeConnection nor a second open is
        // allowed.
        QCOMPARE(s.initializeConnection({}), kErrFail);              // a session is open
        SessionData again = d;
        QCOMPARE(openAndWait(s, again, kOpenCreate), kErrFail);
        const auto id = createPlayerAndWait(s, QStringLiteral("Hank"), QStringLiteral("Hank1"));
        QVERIFY(id);
        // A second local player on the same service is refused.
        QCOMPARE(createPlayerAndWait(s, QStringLiteral("Again"), QString()).error(), kErrFail);
        Message big;
        // A string of kMaxMessageBytes characters makes a message send refuses as too big.
        big.writeString(QString(wire::kMaxMessageBytes, QLatin1Char('a')));
        QCOMPARE(s.send(*id, 0, big), kErrInvalidParams);
        // 12345 is no player in this session, so both the send and the name lookup answer
        // kErrInvalidPlayer.
        QCOMPARE(s.send(*id, 12345, Message{}), kErrInvalidPlayer);
        QCOMPARE(s.playerFriendlyName(12345).error(), kErrInvalidPlayer);
        // Names are capped and cleaned of control characters.
        QCOMPARE(s.close(), kOk);
        QCOMPARE(s.initializeConnection({}), kOk);
        QCOMPARE(openAndWait(s, d, kOpenCreate), kOk);
        // 200 characters plus CR LF as the player's name; the name kept is cut to kMaxNameChars.
        const auto longId = createPlayerAndWait(s, QString(200, QLatin1Char('n')) + QStringLiteral("\r\n"), QString());
        QVERIFY(longId);
        QCOMPARE(s.playerFriendlyName(*longId)->size(), wire::kMaxNameChars);
    }

    void outcomesComeFromTheEventLoop_data()
    {
        QTest::addColumn<int>("operation");
        // Each row starts one asynchronous operation whose single outcome must come later, from
        // the event loop.
        QTest::newRow("host a session") << 0;
        QTest::newRow("open refused at once") << 1;
        QTest::newRow("create the host's player") << 2;
        QTest::newRow("search a malformed address") << 3;
        QTest::newRow("join") << 4;
    }

    void outcomesComeFromTheEventLoop()
    {
        // Guards against an operation that answers from inside the call that
        // started it: the caller's code after the call would run after its
        // own result handler (the re-entry the lobby windows once had to survive).
        QFETCH(int, operation);
        Net net;
        SessionData hosted;
        // Only the join row needs a session to join, so only it hosts one.
        SessionService* host = operation == 4 ? net.host(hosted, QStringLiteral("Hank")) : nullptr;
        SessionService& s = *net.add();
        QSignalSpy opened(&s, &SessionService::opened);
        QSignalSpy openFailed(&s, &SessionService::openFailed);
        QSignalSpy created(&s, &SessionService::playerCreated);
        QSignalSpy searchFailed(&s, &SessionService::searchFailed);
        SessionData d;
        d.guidApplication = kZandleApplicationGuid;
        d.maxPlayers = 4;
        switch (operation) {
        case 0:
            QCOMPARE(s.initializeConnection({}), kOk);
            s.open(d, kOpenCreate);
            break;
        case 1:
            s.open(d, kOpenCreate);   // no connection set up
            break;
        case 2:
            QCOMPARE(s.initializeConnection({}), kOk);
            QCOMPARE(openAndWait(s, d, kOpenCreate), kOk);
            // openAndWait already caused an opened signal; clearing it leaves only createPlayer's
            // outcome to count.
            opened.clear();
            s.createPlayer(QStringLiteral("Hank"), QStringLiteral("Hank1"));
            break;
        case 3:
            QCOMPARE(s.initializeConnection(SessionService::createINetAddress(QStringLiteral("10.0.0.300"), 0)), kOk);
            s.enumSessions(d, 0, 66);
            break;
        case 4: {
            QVERIFY(host);
            QCOMPARE(s.initializeConnection({}), kOk);
            SessionData target = hosted;
            // The join is aimed at the loopback address on the hosted session's port.
            target.hostAddress = QHostAddress(QHostAddress::LocalHost);
            s.open(target, kOpenJoin);
            break;
        }
        }
        // Zero straight after the call shows that no outcome signal was sent from inside the call.
        const int now = int(opened.size() + openFailed.size() + created.size() + searchFailed.size());
        QCOMPARE(now, 0);
        // Exactly one of the four outcome signals must come once the event loop runs.
        QTRY_COMPARE(int(opened.size() + openFailed.size() + created.size() + searchFailed.size()), 1);
        settle(50);
        // A second outcome after the pause would show one operation reported twice.
        QCOMPARE(int(opened.size() + openFailed.size() + created.size() + searchFailed.size()), 1);
    }

    void endedOperationsSayNothing_data()
    {
        QTest::addColumn<int>("ending");
        // Rows 0 and 1 start a join, rows 2 and 3 a search, and row 4 the host's own open, each
        // ended before it can finish.
        QTest::newRow("close during a join") << 0;
        QTest::newRow("service deleted during a join") << 1;
        QTest::newRow("search stopped") << 2;
        QTest::newRow("service deleted during a search") << 3;
        QTest::newRow("close before the host's open is reported") << 4;
    }

    void endedOperationsSayNothing()
    {
        // Guards against a window's Cancel (or the program's exit) leaving an
        // operation running that reports into a window already gone: after
        // close(), stopSearch() or deletion nothing more is reported, and the
        // connection to the other side is let go at once. The other side here
        // takes the connection and never answers, so the step is still under
        // way when it is ended.
        QFETCH(int, ending);
        // Accepts connections but never writes, so a join or search sent to it stays unanswered.
        QTcpServer mute;
        QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
        QList<QTcpSocket*> accepted;
        // The accepted sockets are kept so that their state shows when the service lets the
        // connection go.
        connect(&mute, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* socket = mute.nextPendingConnection())
                accepted.append(socket);
        });
        // Held in a unique_ptr so that rows 1 and 3 can delete the service while its operation is
        // still running.
        auto owned = std::make_unique<SessionService>(loopbackOptions());
        SessionService* s = owned.get();
        // The connections use watcher as their context, and any outcome, found session or end of
        // search adds to reported.
        QObject watcher;
        int reported = 0;
        for (auto signal : {&SessionService::openFailed, &SessionService::searchFailed})
            connect(s, signal, &watcher, [&reported] { ++reported; });
        connect(s, &SessionService::opened, &watcher, [&reported] { ++reported; });
        connect(s, &SessionService::sessionFound, &watcher, [&reported] { ++reported; });
        connect(s, &SessionService::searchFinished, &watcher, [&reported] { ++reported; });
        SessionData target;
        target.guidApplication = kZandleApplicationGuid;
        // A fresh random instance id, which no running session has.
        target.guidInstance = QUuid::createUuid();
        target.hostAddress = QHostAddress(QHostAddress::LocalHost);
        target.hostPort = mute.serverPort();
        SessionData filter;
        filter.guidApplication = kZandleApplicationGuid;
        switch (ending) {
        case 0:
        case 1:
            QCOMPARE(s->initializeConnection({}), kOk);
            s->open(target, kOpenJoin);
            break;
        case 2:
        case 3:
            QCOMPARE(s->initializeConnection(
                         SessionService::createINetAddress(QStringLiteral("127.0.0.1"), mute.serverPort())),
                     kOk);
            // A long 5-second search against the mute server's address, so the search is still
            // running when it is ended.
            s->enumSessions(filter, 5000, kEnumAll | kEnumPasswordRequired);
            break;
        case 4: {
            QCOMPARE(s->initializeConnection({}), kOk);
            SessionData own;
            own.guidApplication = kZandleApplicationGuid;
            own.maxPlayers = 2;
            // Row 4 opens a session of its own, so nothing connects to the mute server and the
            // wait below is skipped.
            s->open(own, kOpenCreate);
            break;
        }
        }
        // Waits until the mute server holds the connection, so the ending comes while the step is
        // still under way.
        if (ending != 4)
            QTRY_COMPARE(accepted.size(), 1);   // the step is under way
        switch (ending) {
        case 0:
        case 4:
            s->close();
            break;
        case 2:
            s->stopSearch();
            QVERIFY(!s->isSearching());
            break;
        // Rows 1 and 3 delete the service in the middle of its operation.
        default:
            owned.reset();
            break;
        }
        if (ending != 4)
            QTRY_COMPARE_WITH_TIMEOUT(accepted.first()->state(), QAbstractSocket::UnconnectedState, 1000);
        // The pause is longer than the mute server needs to answer, so a late report would have
        // time to arrive.
        settle(ending == 4 ? 100 : 1000);
        QCOMPARE(reported, 0);
    }

    void joinWithNobodyAnsweringEndsAfterTheTimeOut()
    {
        // Guards against a join to a host that takes the connection and never
        // answers: it must end in kErrNoSessions after the connect time-out,
        // not wait for ever.
        QTcpServer mute;
        QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
        SessionOptions options = loopbackOptions();
        // A 300 ms connect time-out, well short of the 5 s that openAndWait waits.
        options.connectTimeoutMs = 300;
        SessionService s(options);
        QCOMPARE(s.initializeConnection({}), kOk);
        SessionData target;
        target.guidApplication = kZandleApplicationGuid;
        target.guidInstance = QUuid::createUuid();
        target.hostAddress = QHostAddress(QHostAddress::LocalHost);
        target.hostPort = mute.serverPort();
        QElapsedTimer clock;
        clock.start();
        // The mute server accepts the connection and never answers, so only the time-out can end
        // the join.
        QCOMPARE(openAndWait(s, target, kOpenJoin, 5000), kErrNoSessions);
        // 250 rather than 300 leaves some slack for timer precision, while still showing the join
        // did not fail straight away.
        QVERIFY(clock.elapsed() >= 250);
        QVERIFY(!s.isOpen());
    }

    // A member can send only as its own player, both through the service and over a raw socket
    // speaking the protocol.
    void forgedSenderIsNeverBelieved()
    {
        Net net;
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hank"));
        QVERIFY(host);
        SessionService* ann = net.join(session, QStringLiteral("Ann"));
        SessionService* bob = net.join(session, QStringLiteral("Bob"));
        QVERIFY(ann && bob);
        QTRY_COMPARE(ann->enumPlayers()->count(), 3);

        // Through the service: sending as somebody else is refused.
        QCOMPARE(ann->send(bob->localPlayerId(), kAllPlayers, textMessage(3, QStringLiteral("I am Bob"))),
                 kErrInvalidPlayer);
        QCOMPARE(ann->send(host->localPlayerId(), kAllPlayers, textMessage(3, QStringLiteral("I am Hank"))),
                 kErrInvalidPlayer);

        // A hand-made client that speaks the protocol itself.
        QTcpSocket raw;
        // Connects straight to the host's port, without any service in between.
        raw.connectToHost(QHostAddress::LocalHost, session.hostPort);
        QVERIFY(raw.waitForConnected(3000));
        // Collects the raw bytes and gives them back one whole frame at a time.
        wire::FrameBuffer in;
        // Polls every 5 ms for up to 5 s, skips Ping frames, and returns whether the first other
        // frame is of the expected type.
        auto nextFrame = [&](wire::FrameType expected, QByteArray& payload) {
            quint8 type = 0;
            for (QDeadlineTimer dl(5000); !dl.hasExpired();) {
                if (in.next(type, payload) == wire::FrameBuffer::Next::Frame) {
                    if (type == quint8(wire::FrameType::Ping))
                        continue;
                    return type == quint8(expected);
                }
                QTest::qWait(5);
                in.append(raw.readAll());
            }
            return false;
        };
        // Opens the exchange with a Hello that asks to join this application's session, named by
        // its instance id.
        raw.write(wire::frame(wire::FrameType::Hello,
                              wire::helloPayload(wire::HelloPurpose::Join, kZandleApplicationGuid,
                                                 session.guidInstance)));
        QByteArray payload;
        QVERIFY(nextFrame(wire::FrameType::Challenge, payload));
        // The session has no password, so the proof uses an empty one together with the first
        // kNonceBytes of the Challenge payload.
        raw.write(wire::frame(wire::FrameType::Proof,
                              wire::joinProof(QString(), payload.left(wire::kNonceBytes), session.guidInstance)));
        QVERIFY(nextFrame(wire::FrameType::Welcome, payload));
        wire::Writer name;
        // A player is created with a short name and then a formal name, in that order.
        name.str(QStringLiteral("Mallory")).str(QStringLiteral("Mallory1"));
        raw.write(wire::frame(wire::FrameType::CreatePlayer, name.bytes()));
        QVERIFY(nextFrame(wire::FrameType::PlayerCreated, payload));
        // The PlayerCreated payload begins with the new player's id as a 32-bit integer.
        const PlayerId malloryId = wire::Reader(payload).i32();
        // Four players once the raw client's player reaches Bob; the drains below then clear the
        // Joined notices.
        QTRY_COMPARE(bob->enumPlayers()->count(), 4);
        drain(*host);
        drain(*ann);
        drain(*bob);

        // Its messages carry its own id whatever it puts inside them.
        wire::Writer data;
        data.i32(kAllPlayers).raw(textMessage(3, QStringLiteral("from Mallory")).bytes());
        raw.write(wire::frame(wire::FrameType::Data, data.bytes()));
        QTRY_COMPARE(inbox(*bob).pending(), 1);
        QCOMPARE(inbox(*bob).take()->from, malloryId);
        QTRY_COMPARE(inbox(*ann).pending(), 1);
        QCOMPARE(inbox(*ann).take()->from, malloryId);
        QTRY_COMPARE(inbox(*host).pending(), 1);
        QCOMPARE(inbox(*host).take()->from, malloryId);

        // A relayed frame claiming to come from the host is a protocol breach:
        // Mallory is dropped, and nobody receives a message "from the host".
        wire::Writer forged;
        // A Relayed frame states a sender and then a receiver, here the host's id; coming from a
        // member, the host treats it as a breach.
        forged.i32(host->localPlayerId()).i32(kAllPlayers).raw(textMessage(3, QStringLiteral("I am Hank")).bytes());
        raw.write(wire::frame(wire::FrameType::Relayed, forged.bytes()));
        // The host closes the raw client's connection.
        QTRY_COMPARE_WITH_TIMEOUT(raw.state(), QAbstractSocket::UnconnectedState, 5000);
        // All three remaining services hear exactly one thing: that the raw client's player left.
        for (SessionService* s : {ann, bob, host}) {
            QTRY_COMPARE(inbox(*s).pending(), 1);
            const auto got = inbox(*s).take();
            QVERIFY(got->isNotice());
            const Notice n = readNotice(*got);
            QCOMPARE(n.kind, Heard::Kind::Left);
            QCOMPARE(n.player, malloryId);
            QCOMPARE(n.name, QStringLiteral("Mallory"));
        }
        settle(100);
        // Nothing more arrives, so the forged message reached nobody.
        QCOMPARE(inbox(*ann).pending() + inbox(*bob).pending() + inbox(*host).pending(), 0);
    }

    // ---- Searching ----------------------------------------------------------

    void localSearchReportsEverySessionOnce()
    {
        // The search runs over broadcast, finds the two sessions of this application once each,
        // and leaves out a session of another program.
        SessionOptions options = loopbackOptions();
        // The query goes out twice: every host answers twice, and each session
        // must still be listed once.
        options.broadcastAddresses.append(options.broadcastAddresses.first());
        Net net(options);
        SessionData open, locked;
        // One session with no password and a limit of 6, and one behind the password "pw" with a
        // limit of 4.
        SessionService* hostA = net.host(open, QStringLiteral("Hank"), 6, QString(), QStringLiteral("Open Game"));
        SessionService* hostB = net.host(locked, QStringLiteral("Lena"), 4, QStringLiteral("pw"),
                                         QStringLiteral("Locked Game"));
        QVERIFY(hostA && hostB);
        // Ann's join brings the open session's player count to 2, which the search must report.
        QVERIFY(net.join(open, QStringLiteral("Ann")));

        // A host of another program is not reported.
        SessionData foreign;
        // A host of another program, told apart only by its random application id.
        SessionService* other = net.add();
        other->initializeConnection({});
        foreign.guidApplication = QUuid::createUuid();
        foreign.sessionName = QStringLiteral("Other Program");
        foreign.maxPlayers = 5;
        QCOMPARE(openAndWait(*other, foreign, kOpenCreate), kOk);

        SessionService* searcher = net.add();
        // The searcher is set up with an empty address and port 0.
        QCOMPARE(searcher->initializeConnection(SessionService::createINetAddress(QString(), 0)), kOk);
        SessionData filter = SessionService::createSessionData();
        filter.guidApplication = kZandleApplicationGuid;
        QSignalSpy heard(searcher, &SessionService::sessionFound);
        // A wait of 0, and flags that include kEnumPasswordRequired so the locked session is
        // listed as well.
        const auto found = searchAndWait(*searcher, filter, 0, kEnumAll | kEnumPasswordRequired);
        QVERIFY(found);
        // Each session is reported once as it answers, and again in the whole list.
        QCOMPARE(heard.size(), found->count());
        QHash<QUuid, SessionData> byId;
        for (const SessionData& s : found->all()) {
            // No instance id may appear twice in the result list.
            QVERIFY(!byId.contains(s.guidInstance));
            QCOMPARE(s.guidApplication, kZandleApplicationGuid);
            byId.insert(s.guidInstance, s);
        }
        QVERIFY(!byId.contains(foreign.guidInstance));
        QVERIFY(byId.contains(open.guidInstance));
        QVERIFY(byId.contains(locked.guidInstance));
        const SessionData a = byId.value(open.guidInstance);
        QCOMPARE(a.sessionName, QStringLiteral("Open Game"));
        QCOMPARE(a.currentPlayers, 2);
        QCOMPARE(a.maxPlayers, 6);
        QVERIFY(!a.requiresPassword());
        QCOMPARE(a.hostPort, hostA->listeningPort());
        QVERIFY(a.password.isEmpty());
        const SessionData b = byId.value(locked.guidInstance);
        QCOMPARE(b.sessionName, QStringLiteral("Locked Game"));
        QCOMPARE(b.currentPlayers, 1);
        QCOMPARE(b.maxPlayers, 4);
        QVERIFY(b.requiresPassword());
        QVERIFY(b.password.isEmpty());   // never travels

        // Without the password flag, password sessions are left out.
        const auto withoutLocked = searchAndWait(*searcher, filter, 0, kEnumAll);
        QVERIFY(withoutLocked);
        for (const SessionData& s : withoutLocked->all())
            QVERIFY(s.guidInstance != locked.guidInstance);

        // A found session can be joined as it was reported.
        SessionData chosen = a;
        SessionService* joiner = net.add();
        joiner->initializeConnection({});
        // The data as reported, with no fields changed, is enough to join.
        QCOMPARE(openAndWait(*joiner, chosen, kOpenJoin), kOk);
    }

    void searchReportsSessionsAsTheyAnswer()
    {
        // Guards against a search that shows nothing until its whole wait is
        // over: a session is reported the moment it answers, long before the
        // end of a long search, and a stopped search reports nothing more.
        Net net;
        SessionData session;
        QVERIFY(net.host(session, QStringLiteral("Hank"), 10, QString(), QStringLiteral("Async Game")));
        SessionService* searcher = net.add();
        searcher->initializeConnection({});
        SessionData filter;
        filter.guidApplication = kZandleApplicationGuid;
        QSignalSpy heard(searcher, &SessionService::sessionFound);
        QSignalSpy finished(searcher, &SessionService::searchFinished);
        QElapsedTimer clock;
        clock.start();
        // A 20-second search; the session has to show long before that.
        searcher->enumSessions(filter, 20000, kEnumAll | kEnumPasswordRequired);
        QVERIFY(searcher->isSearching());
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, 5000);
        // Reported well inside the first 5 s, so not held back until the search ends.
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(heard.at(0).at(0).value<SessionData>().guidInstance, session.guidInstance);
        searcher->stopSearch();
        settle(300);
        // stopSearch leaves no searchFinished and no further sessionFound.
        QCOMPARE(finished.size(), 0);
        QCOMPARE(heard.size(), 1);

        // A player joining shows in the next search.
        QVERIFY(net.join(session, QStringLiteral("Ann")));
        const auto again = searchAndWait(*searcher, filter, 0, kEnumAll | kEnumPasswordRequired);
        QVERIFY(again);
        QCOMPARE(again->count(), 1);
        // A fresh search shows the new count of 2 once Ann has joined.
        QCOMPARE(again->item(1).currentPlayers, 2);
    }

    void hostProbeAsksManyHostsInABoundedPool()
    {
        // Guards against a refresh of a long public list that opens sockets
        // for every listed host at once (a desktop's 1,024 open files ran out
        // and live games after the 600th entry went missing): hundreds of
        // silent hosts and a live one listed last are all asked through one
        // socket, at most kMaxProbesAtOnce at a time, each reported once; the
        // live game is found, the silent ones reported as such, malformed and
        // unknown entries at once.
        SessionOptions options = loopbackOptions();
        // A free port for discovery, so the probe's datagrams reach only what this test sets up.
        options.discoveryPort = freePort();
        options.enumWaitMs = 300;
        Net net(options);
        SessionData live;
        QVERIFY(net.host(live, QStringLiteral("Hank"), 10, QString(), QStringLiteral("Listed Game")));
        // A port no one holds, so datagrams sent to it get no answer.
        const quint16 nobody = freePort();   // datagrams there go unanswered

        const int silentHosts = 600;
        QList<NetAddress> hosts;
        // Index 0 is a malformed IPv4 address and index 1 a name under .invalid, which never
        // resolves; indices 2 to 601 are the silent hosts.
        hosts << NetAddress{QStringLiteral("10.0.0.300"), 0} << NetAddress{QStringLiteral("gone.invalid"), 0};
        for (int i = 0; i < silentHosts; ++i)
            hosts << NetAddress{QStringLiteral("127.0.0.1"), nobody};
        hosts << NetAddress{QStringLiteral("127.0.0.1"), 0};
        // The live host is last, so it is asked only after the silent ones before it have moved
        // through the pool.
        const int liveIndex = int(hosts.size()) - 1;

        // The entries in /proc/self/fd are the process's open file descriptors, counted again each
        // time a host finishes.
        const auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
        const auto filesBefore = openFiles();
        HostProbe probe(options);
        QHash<int, QList<HResult>> outcomes;
        QList<SessionData> found;
        uint mostFiles = 0;
        // Every outcome is kept per host index, so a host reported twice shows as two entries.
        connect(&probe, &HostProbe::hostDone, this, [&](int host, HResult outcome) {
            outcomes[host].append(outcome);
            mostFiles = std::max(mostFiles, openFiles());
        });
        connect(&probe, &HostProbe::sessionFound, this, [&](int host, const SessionData& session) {
            // Only the live index may report a session.
            QCOMPARE(host, liveIndex);
            found.append(session);
        });
        QSignalSpy finished(&probe, &HostProbe::finished);
        probe.start(hosts, kZandleApplicationGuid);
        // Nothing may be reported from inside start(); every outcome comes from the event loop.
        QCOMPARE(outcomes.size(), 0);   // nothing from inside start()
        QVERIFY(finished.wait(30000));

        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().guidInstance, live.guidInstance);
        QCOMPARE(found.first().sessionName, QStringLiteral("Listed Game"));
        QCOMPARE(outcomes.size(), int(hosts.size()));
        for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
            QCOMPARE(it.value().size(), 1);
        // The malformed address fails with kErrInvalidParams, the unknown name with
        // kErrUnexpected, and a silent host with kErrNoSessions.
        QCOMPARE(outcomes.value(0).first(), kErrInvalidParams);
        QCOMPARE(outcomes.value(1).first(), kErrUnexpected);
        QCOMPARE(outcomes.value(2).first(), kErrNoSessions);
        QCOMPARE(outcomes.value(liveIndex).first(), kOk);
        // The list is long enough to fill the pool, so the most hosts in flight reaches the cap
        // exactly.
        QCOMPARE(probe.mostHostsInFlight(), wire::kMaxProbesAtOnce);
        // One socket for the whole list, whatever its length.
        QVERIFY2(mostFiles <= filesBefore + 4, qPrintable(QStringLiteral("%1 -> %2").arg(filesBefore).arg(mostFiles)));
        QCOMPARE(finished.size(), 1);
    }

    void hostProbeStoppedSaysNothing()
    {
        // Guards against a probe that goes on reporting into a join window
        // that was closed: after stop() nothing is reported.
        SessionOptions options = loopbackOptions();
        options.discoveryPort = freePort();
        Net net(options);
        SessionData live;
        QVERIFY(net.host(live, QStringLiteral("Hank")));
        HostProbe probe(options);
        int reported = 0;
        connect(&probe, &HostProbe::hostDone, this, [&] { ++reported; });
        connect(&probe, &HostProbe::sessionFound, this, [&] { ++reported; });
        connect(&probe, &HostProbe::finished, this, [&] { ++reported; });
        // One live host and one malformed address, with the probe stopped at once, before the
        // event loop has run.
        probe.start({NetAddress{QStringLiteral("127.0.0.1"), 0}, NetAddress{QStringLiteral("10.0.0.300"), 0}},
                    kZandleApplicationGuid);
        probe.stop();
        // Longer than the live host needs to answer, so a late report would arrive within the
        // pause.
        settle(600);
        QCOMPARE(reported, 0);
    }

    void hostProbeGoneWhileLookingNamesUp()
    {
        // Guards against a lookup tied to the probe's life: with the probe
        // destroyed while its names were being looked up, Qt 6.4 never freed
        // the answers' slots (a leak the sanitizer build's run reports, which
        // fails this test there), and an answer must reach nobody.
        SessionOptions options = loopbackOptions();
        options.discoveryPort = freePort();
        int reported = 0;
        {
            HostProbe probe(options);
            connect(&probe, &HostProbe::hostDone, this, [&] { ++reported; });
            connect(&probe, &HostProbe::sessionFound, this, [&] { ++reported; });
            connect(&probe, &HostProbe::finished, this, [&] { ++reported; });
            QList<NetAddress> names;
            // Enough names to fill the lookup limit, alternating between two spellings.
            for (int i = 0; i < wire::kMaxLookupsAtOnce; ++i)
                names << NetAddress{i % 2 ? QStringLiteral("localhost") : QStringLiteral("LocalHost"), 0};
            probe.start(names, kZandleApplicationGuid);
            // Waits until the probe has hosts in flight, so its lookups are running when the block
            // ends and the probe is destroyed.
            QTRY_VERIFY(probe.hostsInFlight() > 0);
        }
        // Gives any answer to a finished lookup the time to arrive and reach a slot, of which none
        // may remain.
        settle(600);
        QCOMPARE(reported, 0);
    }

    void typedAddressWithPortFindsThatSession()
    {
        Net net;
        SessionData first, second;
        SessionService* hostA = net.host(first, QStringLiteral("Hank"), 10, QString(), QStringLiteral("First"));
        SessionService* hostB = net.host(second, QStringLiteral("Lena"), 8, QStringLiteral("pw"),
                                         QStringLiteral("Second"));
        QVERIFY(hostA && hostB);
        // Each host listens on its own port, so a search aimed at one port must find only that
        // host's session.
        QVERIFY(hostA->listeningPort() != hostB->listeningPort());
        SessionData filter;
        filter.guidApplication = kZandleApplicationGuid;
        for (SessionService* host : {hostA, hostB}) {
            const SessionData own = host->currentSession();
            SessionService* searcher = net.add();
            QCOMPARE(searcher->initializeConnection(
                         SessionService::createINetAddress(QStringLiteral("127.0.0.1"), host->listeningPort())),
                     kOk);
            const auto found = searchAndWait(*searcher, filter, 2000, 66);
            QVERIFY(found);
            QVERIFY(found->count() >= 1);
            const SessionData item = found->item(1);
            QCOMPARE(item.guidInstance, own.guidInstance);
            QCOMPARE(item.sessionName, own.sessionName);
            QCOMPARE(item.maxPlayers, own.maxPlayers);
            QCOMPARE(item.currentPlayers, 1);
            // Only the second host's session is behind a password.
            QCOMPARE(item.requiresPassword(), host == hostB);
            QCOMPARE(item.hostPort, host->listeningPort());
            // The reported address is the loopback address the search was sent to.
            QCOMPARE(item.hostAddress, QHostAddress(QHostAddress::LocalHost));
        }
    }

    void typedAddressWithNobodyThereFindsNothing()
    {
        // A port nobody listens on: an empty list, not an error.
        QTcpServer probe;
        // Listening on port 0 takes a port the system chooses, and closing the server leaves that
        // port with no listener.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        SessionService s(loopbackOptions());
        s.initializeConnection(SessionService::createINetAddress(QStringLiteral("127.0.0.1"), port));
        SessionData filter;
        filter.guidApplication = kZandleApplicationGuid;
        // With nobody there, the search completes with an empty list rather than an error.
        const auto found = searchAndWait(s, filter, 300, 66);
        QVERIFY(found);
        QCOMPARE(found->count(), 0);
    }

    void unusableAddresses_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<qint32>("expected");
        // Names that do not resolve end in kErrUnexpected, with or without a port.
        QTest::newRow("unknown name") << "no-such-host.invalid" << 0 << kErrUnexpected;
        QTest::newRow("unknown name with port") << "zandle.test.invalid" << 2300 << kErrUnexpected;
        // Malformed addresses and out-of-range ports all end in error code 5.
        QTest::newRow("octet too big") << "10.0.0.300" << 0 << qint32(5);
        QTest::newRow("three parts") << "10.0.5" << 0 << qint32(5);
        QTest::newRow("five parts") << "1.2.3.4.5" << 0 << qint32(5);
        QTest::newRow("empty part") << "10..0.5" << 0 << qint32(5);
        QTest::newRow("blank inside") << "my host" << 0 << qint32(5);
        QTest::newRow("bad character") << "host!name" << 0 << qint32(5);
        QTest::newRow("empty label") << "a..b" << 0 << qint32(5);
        // Ports outside 0 to 65535 count as unusable, both above the range and below it.
        QTest::newRow("port too big") << "127.0.0.1" << 70000 << qint32(5);
        QTest::newRow("negative port") << "127.0.0.1" << -1 << qint32(5);
    }

    void unusableAddresses()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(qint32, expected);
        SessionService s(loopbackOptions());
        // initializeConnection accepts any address; the problem only shows when a search is made
        // with it.
        QCOMPARE(s.initializeConnection(SessionService::createINetAddress(host, port)), kOk);
        SessionData filter;
        filter.guidApplication = kZandleApplicationGuid;
        // searchAndWait returns a result whose error() is the search's failure code.
        QCOMPARE(searchAndWait(s, filter, 0, 66).error(), expected);
        // A second search of the same address: the same answer.
        QCOMPARE(searchAndWait(s, filter, 0, kEnumAll).error(), expected);
    }
};

// Runs the test class in a QCoreApplication event loop without a GUI; the included moc file is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(SessionLoopbackTest)
#include "tst_session_loopback.moc"
