// Malformed, truncated, oversized and garbage input against a live host: the
// offending connection is dropped on its own and the players notice nothing.

#include "NetTestSupport.h"
#include "RawPeer.h"
#include "platform/session/Wire.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

using namespace zandle::nettest;
namespace wire = zandle::platform::session::wire;

namespace {

constexpr int kShortHandshakeMs = 400;

QByteArray lengthHeader(quint32 length)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(length, out.data());
    return out;
}

QByteArray helloWith(const QByteArray& magic, quint16 version, quint8 purpose, const QUuid& app,
                     const QUuid& instance)
{
    wire::Writer w;
    w.raw(magic).u16(version).u8(purpose).guid(app).guid(instance);
    return wire::frame(wire::FrameType::Hello, w.bytes());
}

QByteArray randomBytes(int count, quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray out(count, '\0');
    for (char& c : out)
        c = char(rng.bounded(256));
    return out;
}

}  // namespace

class SessionHostileTest : public QObject {
    Q_OBJECT

    Net* m_net = nullptr;
    SessionData m_session;
    SessionService* m_host = nullptr;
    SessionService* m_ann = nullptr;
    SessionService* m_bob = nullptr;

    // Connections that merely stall are cleared by the handshake time-out, kept
    // short for them. Everything else must be dropped at once: there the
    // time-out is so long that it could not be what dropped it.
    static bool stallCase()
    {
        return QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("stalls"));
    }

    SessionOptions options() const
    {
        SessionOptions o = loopbackOptions();
        o.handshakeTimeoutMs = stallCase() ? kShortHandshakeMs : 120000;
        return o;
    }

    // The players see no notice, no message, no change of roster, and still talk.
    void verifyUntouched()
    {
        QCOMPARE(inbox(*m_host).pending(), 0);
        QCOMPARE(inbox(*m_ann).pending(), 0);
        QCOMPARE(inbox(*m_bob).pending(), 0);
        for (SessionService* s : {m_host, m_ann, m_bob})
            QCOMPARE(s->enumPlayers()->count(), 3);
        QCOMPARE(m_ann->send(m_ann->localPlayerId(), kAllPlayers, textMessage(3, QStringLiteral("still here"))),
                 kOk);
        QTRY_COMPARE(inbox(*m_bob).pending(), 1);
        QTRY_COMPARE(inbox(*m_host).pending(), 1);
        QCOMPARE(inbox(*m_bob).take()->from, m_ann->localPlayerId());
        QCOMPARE(inbox(*m_host).take()->from, m_ann->localPlayerId());
        QTRY_COMPARE(m_host->connectionCount(), 2);
    }

private slots:
    void init()
    {
        m_net = new Net(options());
        // Not the shared default port: a datagram sent to this port number must
        // reach this host alone, whatever else runs on the machine.
        m_net->hostPort = freePort();
        m_host = m_net->host(m_session, QStringLiteral("Hank"));
        QVERIFY(m_host);
        m_ann = m_net->join(m_session, QStringLiteral("Ann"));
        m_bob = m_net->join(m_session, QStringLiteral("Bob"));
        QVERIFY(m_ann && m_bob);
        QTRY_COMPARE(m_ann->enumPlayers()->count(), 3);
        QTRY_COMPARE(inbox(*m_host).pending(), 2);
        drain(*m_host);
        drain(*m_ann);
        drain(*m_bob);
    }

    void cleanup()
    {
        delete m_net;
        m_net = nullptr;
    }

    void badConnectionIsDroppedAlone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QUuid app = kZandleApplicationGuid;
        // The fixture's session is made in init(), after the data: rows that need
        // its instance id say so with a null id, replaced below.
        const QUuid instance;
        const QByteArray magic(wire::kStreamMagic, 4);

        QTest::newRow("nothing at all: stalls") << QByteArray();
        QTest::newRow("web request") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        QTest::newRow("random bytes") << randomBytes(4096, 42);
        QTest::newRow("zero length") << lengthHeader(0);
        QTest::newRow("one byte over the limit") << lengthHeader(wire::kMaxFrameBytes + 1) + QByteArray(70000, 'z');
        QTest::newRow("largest length") << lengthHeader(0xFFFFFFFFu) + QByteArray(100, 'z');
        QTest::newRow("header cut short: stalls") << QByteArray("\x10\x00", 2);
        QTest::newRow("frame cut short: stalls") << lengthHeader(100) + QByteArray(10, 'a');
        QTest::newRow("unknown type") << wire::frame(wire::FrameType(0x7F), QByteArray(8, 'x'));
        QTest::newRow("data before hello") << wire::frame(wire::FrameType::Data, QByteArray(12, '\0'));
        QTest::newRow("relayed from a client") << wire::frame(wire::FrameType::Relayed, QByteArray(12, '\1'));
        QTest::newRow("proof before hello") << wire::frame(wire::FrameType::Proof, QByteArray(32, '\0'));
        QTest::newRow("ping before hello") << wire::frame(wire::FrameType::Ping);
        QTest::newRow("hello wrong magic") << helloWith("HTTP", wire::kProtocolVersion, 1, app, instance);
        QTest::newRow("hello wrong version") << helloWith(magic, 99, 1, app, instance);
        QTest::newRow("hello unknown purpose") << helloWith(magic, wire::kProtocolVersion, 9, app, instance);
        QTest::newRow("hello truncated")
            << wire::frame(wire::FrameType::Hello, magic + QByteArray("\x01\x00\x01", 3) + QByteArray(5, '\0'));
        QTest::newRow("hello with trailing bytes")
            << wire::frame(wire::FrameType::Hello,
                           wire::helloPayload(wire::HelloPurpose::Join, app, instance) + QByteArray("xx"));
        QTest::newRow("hello for another session") << helloWith(magic, wire::kProtocolVersion, 1, app, QUuid::createUuid());
        QTest::newRow("hello for another program")
            << helloWith(magic, wire::kProtocolVersion, 1, QUuid::createUuid(), instance);
        QTest::newRow("hello then silence: stalls") << QByteArray("JOIN");   // marker: a real hello, then nothing
        QTest::newRow("hello then a short proof") << QByteArray("SHORTPROOF");
        QTest::newRow("hello then a second hello") << QByteArray("TWOHELLOS");
        QTest::newRow("hello then a huge frame") << QByteArray("HUGE");
    }

    void badConnectionIsDroppedAlone()
    {
        QFETCH(QByteArray, bytes);
        const QByteArray join = wire::frame(
            wire::FrameType::Hello,
            wire::helloPayload(wire::HelloPurpose::Join, kZandleApplicationGuid, m_session.guidInstance));
        if (bytes == "JOIN")
            bytes = join;
        else if (bytes == "SHORTPROOF")
            bytes = join + wire::frame(wire::FrameType::Proof, QByteArray(5, 'p'));
        else if (bytes == "TWOHELLOS")
            bytes = join + join;
        else if (bytes == "HUGE")
            bytes = join + lengthHeader(wire::kMaxFrameBytes * 4) + QByteArray(1000, 'h');

        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, m_session.hostPort);
        QVERIFY(raw.waitForConnected(3000));
        if (!bytes.isEmpty())
            raw.write(bytes);
        const int dropWithinMs = stallCase() ? kShortHandshakeMs + 3000 : 10000;
        QTRY_COMPARE_WITH_TIMEOUT(raw.state(), QAbstractSocket::UnconnectedState, dropWithinMs);
        verifyUntouched();
    }

    void manyHalfOpenConnectionsDoNotLockPlayersOut()
    {
        // Guards against half-open connections from one address filling the
        // host's pending places: it keeps at most kMaxPendingPerAddress of them,
        // the newest, so a real player from there gets in while they stall
        // (the handshake time-out is two minutes here).
        std::vector<std::unique_ptr<QTcpSocket>> flood;
        for (int i = 0; i < wire::kMaxPendingConnections + 10; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(QHostAddress::LocalHost, m_session.hostPort);
            flood.push_back(std::move(s));
        }
        QTRY_VERIFY(std::all_of(flood.cbegin(), flood.cend(), [](const auto& s) {
            return s->state() == QAbstractSocket::ConnectedState || s->state() == QAbstractSocket::UnconnectedState;
        }));
        settle(200);
        QVERIFY(m_host->connectionCount() <= 2 + wire::kMaxPendingPerAddress);
        QVERIFY(m_net->join(m_session, QStringLiteral("Cleo")));
        QTRY_COMPARE(m_ann->enumPlayers()->count(), 4);
        flood.clear();
        QTRY_COMPARE(m_host->connectionCount(), 3);
    }

    void hostileCloseAfterAnAnsweredRequest_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("maxPlayers");
        QTest::addColumn<QString>("password");
        QTest::newRow("description") << QStringLiteral("describe") << 10 << QString();
        QTest::newRow("wrong instance") << QStringLiteral("other instance") << 10 << QString();
        QTest::newRow("wrong password") << QStringLiteral("wrong password") << 10 << QStringLiteral("secret");
        QTest::newRow("full session") << QStringLiteral("join") << 2 << QString();
    }

    // Guards against the host crashing when a connection it has just answered
    // (and is closing) is reset under it: the answer's write raised the socket
    // error whose handler freed the connection the host was still closing.
    void hostileCloseAfterAnAnsweredRequest()
    {
        QFETCH(QString, request);
        QFETCH(int, maxPlayers);
        QFETCH(QString, password);
        Net net(loopbackOptions());
        net.hostPort = freePort();
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hank"), maxPlayers, password);
        QVERIFY(host);
        SessionService* ann = net.join(session, QStringLiteral("Ann"), nullptr, password);
        QVERIFY(ann);

        const QUuid instance = request == QLatin1String("other instance") ? QUuid::createUuid() : session.guidInstance;
        const auto purpose = request == QLatin1String("describe") ? wire::HelloPurpose::Describe
                                                                  : wire::HelloPurpose::Join;
        const QByteArray hello =
            wire::frame(wire::FrameType::Hello, wire::helloPayload(purpose, kZandleApplicationGuid, instance));
        for (int i = 0; i < 50; ++i) {
            RawPeer raw(session.hostPort);
            QVERIFY(raw.ok());
            QVERIFY(raw.write(hello));
            if (request == QLatin1String("wrong password")) {
                QVERIFY(raw.expect(wire::FrameType::Challenge));
                QVERIFY(raw.write(wire::frame(wire::FrameType::Proof, QByteArray(wire::kProofBytes, 'x'))));
            }
            raw.reset();
            if (i % 10 == 0)
                settle(1);   // sometimes the answer is already under way, sometimes not
        }
        settle(100);

        // The host is alive and still admits and serves players.
        if (request == QLatin1String("join"))
            net.remove(ann);   // make room
        HResult error = kOk;
        SessionService* cleo = net.join(session, QStringLiteral("Cleo"), &error, password);
        QVERIFY2(cleo, qPrintable(QString::number(error, 16)));
        QCOMPARE(cleo->send(cleo->localPlayerId(), kAllPlayers, textMessage(3, QStringLiteral("hello"))), kOk);
        bool heard = false;
        const auto hostHearsCleo = [&] {
            while (const auto m = inbox(*host).take())
                heard = heard || m->from == cleo->localPlayerId();
            return heard;
        };
        QTRY_VERIFY(hostHearsCleo());
    }

    void relayedDataStaysWithinTheFrameLimit_data()
    {
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<bool>("relayed");
        QTest::newRow("largest allowed") << wire::kMaxMessageBytes << true;
        QTest::newRow("one byte over") << wire::kMaxMessageBytes + 1 << false;
        QTest::newRow("largest data frame") << wire::kMaxFrameBytes - 1 - 4 << false;
    }

    // Guards against one member's data frame of nearly the frame limit being
    // relayed a few bytes longer than the limit, which made every receiver
    // drop its link to the host.
    void relayedDataStaysWithinTheFrameLimit()
    {
        QFETCH(int, bodyBytes);
        QFETCH(bool, relayed);
        RawPeer mallory(m_session.hostPort);
        QVERIFY(mallory.joinAs(m_session, QStringLiteral("Mallory")));
        QTRY_COMPARE(m_bob->enumPlayers()->count(), 4);
        drain(*m_host);
        drain(*m_ann);
        drain(*m_bob);

        QVERIFY(mallory.write(RawPeer::data(kAllPlayers, QByteArray(bodyBytes, 'm'))));
        if (relayed) {
            QTRY_COMPARE(inbox(*m_bob).pending(), 1);
            QCOMPARE(inbox(*m_bob).take()->message.size(), bodyBytes);
            QTRY_COMPARE(inbox(*m_ann).pending(), 1);
            QCOMPARE(inbox(*m_ann).take()->message.size(), bodyBytes);
        } else {
            // The sender broke the protocol: it alone is dropped, as a leave.
            QTRY_VERIFY(!mallory.stillOpen());
            QTRY_COMPARE(m_bob->enumPlayers()->count(), 3);
            for (SessionService* s : {m_host, m_ann, m_bob}) {
                QTRY_COMPARE(inbox(*s).pending(), 1);
                const QList<Heard> heard = drain(*s);
                QCOMPARE(heard.size(), 1);
                QCOMPARE(readNotice(heard.first()).kind, Heard::Kind::Left);
            }
        }
        QVERIFY(!m_ann->connectionLost() && !m_bob->connectionLost());
        // What the service itself sends is refused before it could be too long.
        Message tooLong(QByteArray(wire::kMaxMessageBytes + 1, 'x'));
        QCOMPARE(m_ann->send(m_ann->localPlayerId(), kAllPlayers, tooLong), kErrInvalidParams);
        if (relayed)
            mallory.reset();
        QTRY_COMPARE(m_ann->enumPlayers()->count(), 3);
        drain(*m_host);
        drain(*m_ann);
        drain(*m_bob);
        verifyUntouched();
    }

    void namesThatCannotPassForOthers_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("named");
        QTest::newRow("Cyrillic letter for a Latin one") << QStringLiteral("\u0410nn") << QStringLiteral("\u0410nn (2)");
        QTest::newRow("Greek letters") << QStringLiteral("\u0392ob") << QStringLiteral("\u0392ob (2)");
        QTest::newRow("zero-width space inside") << QStringLiteral("B\u200Bob") << "Bob (2)";
        QTest::newRow("line separator") << QStringLiteral("Ann\u2028Hank: you win") << "AnnHank: you win";
        QTest::newRow("only invisible characters") << QStringLiteral("\u200B\u2060\u3164") << "Player";
        QTest::newRow("a name of its own") << QStringLiteral("Cleo") << "Cleo";
    }

    // Guards against a hand-made peer naming itself so that it shows as
    // another player ("Аnn" in Cyrillic beside Ann), as nothing at all, or
    // across two lines of the player list: the host names it, and every
    // player learns that name.
    void namesThatCannotPassForOthers()
    {
        QFETCH(QString, sent);
        QFETCH(QString, named);
        RawPeer mallory(m_session.hostPort);
        QVERIFY(mallory.handshake(m_session));
        wire::Writer w;
        w.str(sent).str(sent);
        QVERIFY(mallory.write(wire::frame(wire::FrameType::CreatePlayer, w.bytes())));
        QByteArray created;
        QVERIFY(mallory.expect(wire::FrameType::PlayerCreated, &created));
        wire::Reader r(created);
        r.i32();
        QCOMPARE(r.str(), named);
        QTRY_COMPARE(inbox(*m_ann).pending(), 1);
        const Heard joined = *inbox(*m_ann).take();
        QCOMPARE(joined.kind, Heard::Kind::Joined);
        QCOMPARE(joined.player.shortName, named);
        QCOMPARE(m_host->enumPlayers()->shortName(4), named);
    }

    void garbageDatagramsDoNotStopTheSearchAnswers()
    {
        QUdpSocket udp;
        QVERIFY(udp.bind(QHostAddress::LocalHost, 0));
        const quint16 port = m_session.hostPort;   // the host also answers on its own port number
        QVERIFY(port != wire::kDefaultPort);
        const QList<QByteArray> junk = {
            QByteArray(),
            QByteArray("ZNDQ"),
            randomBytes(512, 7),
            QByteArray(wire::kQueryDatagramBytes - 1, '\0'),
            wire::queryDatagram(1, kZandleApplicationGuid).left(100),   // too short to be answered
            randomBytes(1400, 9),
        };
        for (const QByteArray& d : junk)
            udp.writeDatagram(d, QHostAddress::LocalHost, port);
        settle(200);
        QVERIFY(!udp.hasPendingDatagrams());   // nothing is answered

        // A proper query is still answered, and only with a reply no larger than it.
        const QByteArray query = wire::queryDatagram(77, kZandleApplicationGuid);
        udp.writeDatagram(query, QHostAddress::LocalHost, port);
        QTRY_VERIFY(udp.hasPendingDatagrams());
        const QByteArray reply = udp.receiveDatagram().data();
        QVERIFY(reply.size() <= query.size());
        const auto parsed = wire::parseReply(reply);
        QVERIFY(parsed);
        QCOMPARE(parsed->queryId, 77u);
        QCOMPARE(parsed->session.guidInstance, m_session.guidInstance);
        verifyUntouched();
    }
};

QTEST_GUILESS_MAIN(SessionHostileTest)
#include "tst_session_hostile.moc"
