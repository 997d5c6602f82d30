// The program's connection set-up over the session service, error texts and
// the local address.

#include "lobby/Connection.h"
#include "lobby/LocalAddress.h"
#include "NetTestSupport.h"

#include <QPointer>
#include <QtTest>

using namespace zandle;
using namespace zandle::lobby;
using namespace zandle::nettest;

// Tests the lobby's connection helpers: creating and setting up the session service, hosting and
// finding a session over loopback, and closing a connection. They also cover error texts, reading
// the hosting port from a setting, and picking the local address from interfaces, routes and
// resolver answers. Each test builds its own ConnectionState, passes it to createService,
// setUpConnection and closeConnection in that order, and checks what those leave in the state. The
// address and port helpers are pure functions fed with made-up tables, so they run without
// touching the real network.
class LobbyConnectionTest : public QObject {
    Q_OBJECT

private slots:

    void setUpConnectionReportsItsFailure_data()
    {
        // Situation 0 never creates a service; situation 1 creates one, sets it up once and opens
        // a session, so the final set-up call is the second one on a busy service.
        QTest::addColumn<int>("situation");
        QTest::newRow("no service created") << 0;
        QTest::newRow("a session still open") << 1;
    }

    void setUpConnectionReportsItsFailure()
    {
        // The failure is returned for the caller's box ("Could not initialize
        // connection!", shown by the windows); nothing here stops or waits.
        QFETCH(int, situation);
        // A fresh state with no service, so situation 0 asks setUpConnection to work on nothing.
        ConnectionState state;
        state.serviceOptions = loopbackOptions();
        // The first set-up must succeed here, so that the failure checked at the end comes from
        // the open session and not from the service.
        if (situation >= 1) {
            createService(state);
            QCOMPARE(setUpConnection(state, session::NetAddress{}), session::kOk);
        }
        if (situation == 1) {
            state.chosenSession.guidApplication = session::kZandleApplicationGuid;
            state.chosenSession.maxPlayers = 2;
            QCOMPARE(openAndWait(*state.service, state.chosenSession, session::kOpenCreate), session::kOk);
        }
        // Only the failure is asserted, not a particular code, because the two situations may fail
        // differently.
        QVERIFY(setUpConnection(state, session::NetAddress{}) != session::kOk);
        // The box text is a fixed constant, checked apart from the failure itself.
        QCOMPARE(QString::fromLatin1(kConnectionSetUpFailedText), QStringLiteral("Could not initialize connection!"));
    }

    void hostAndFindThroughTheModule()
    {
        ConnectionState hostState;
        hostState.serviceOptions = loopbackOptions();
        createService(hostState);
        QCOMPARE(setUpConnection(hostState, session::NetAddress{}), session::kOk);
        // A setting of "0" falls back to the default hosting port, as the hostingPort rows show.
        hostState.service->setHostPort(hostingPortFromSetting(QStringLiteral("0")));
        hostState.chosenSession = session::SessionService::createSessionData();
        hostState.chosenSession.guidApplication = session::kZandleApplicationGuid;
        hostState.chosenSession.sessionName = QStringLiteral("Module Game");
        hostState.chosenSession.maxPlayers = 4;
        // The flags value is carried into the created session unchanged; this test does not check
        // its meaning.
        hostState.chosenSession.flags = 8192;
        QCOMPARE(openAndWait(*hostState.service, hostState.chosenSession, session::kOpenCreate), session::kOk);
        hostState.playerName = QStringLiteral("Hank");
        // valueOr(0) turns a failed player creation into 0, which the next line rejects.
        hostState.myPlayerId =
            createPlayerAndWait(*hostState.service, QStringLiteral("Hank"), QStringLiteral("Hank12")).valueOr(0);
        QVERIFY(hostState.myPlayerId != 0);

        // A typed address with its port, as the join window's search does it.
        ConnectionState joinState;
        joinState.serviceOptions = loopbackOptions();
        createService(joinState);
        // The joiner uses the port the host actually listens on, read from its service, rather
        // than assuming the default.
        QCOMPARE(setUpConnection(joinState, {QStringLiteral("127.0.0.1"), hostState.service->listeningPort()}),
                 session::kOk);
        session::SessionData filter = session::SessionService::createSessionData();
        filter.guidApplication = session::kZandleApplicationGuid;
        // Only sessions with the program's application GUID match, because the filter is otherwise
        // left as created.
        const auto found = searchAndWait(*joinState.service, filter, 0, 66);
        QVERIFY(found);
        QVERIFY(found->count() >= 1);
        // The first result is item(1), as the check for a count of at least one implies.
        QCOMPARE(found->item(1).sessionName, QStringLiteral("Module Game"));
        // The instance GUID, filled in when the host opened its session, shows that the found
        // session is the host's own.
        QCOMPARE(found->item(1).guidInstance, hostState.chosenSession.guidInstance);

        // Closing lets the host's session go at once, though the service
        // object itself goes from the event loop.
        QPointer<session::SessionService> old = hostState.service.get();
        closeConnection(hostState);
        QVERIFY(!hostState.service);
        // Right after closing, the object still exists but is no longer open; its deletion is
        // deferred.
        QVERIFY(old && !old->isOpen());
        // QTRY_VERIFY spins the event loop until the deferred deletion clears the pointer, or
        // times out.
        QTRY_VERIFY(!old);
    }

    void createServiceInsideItsOwnSignal()
    {
        // Guards against a search result handler that starts the next search
        // (a refresh while one is under way): the old service must survive
        // its own signal and go afterwards, without a word more.
        ConnectionState state;
        state.serviceOptions = loopbackOptions();
        createService(state);
        QCOMPARE(setUpConnection(state, session::NetAddress{}), session::kOk);
        QPointer<session::SessionService> first = state.service.get();
        int finished = 0;
        QObject context;
        // The handler runs on the first service's own signal, replaces state.service and sets the
        // new one up while that service is still emitting.
        connect(first, &session::SessionService::searchFinished, &context, [&] {
            ++finished;
            createService(state);
            setUpConnection(state, session::NetAddress{});
        });
        session::SessionData filter;
        first->enumSessions(filter, 50, 66);
        // Waits for the search to finish; the handler then runs once.
        QTRY_COMPARE(finished, 1);
        QVERIFY(state.service.get() != first);
        // The first service must be deleted later by the event loop, not inside its own signal.
        QTRY_VERIFY(!first);
        // Still one after the deletion, so the replaced service emitted nothing more while going
        // away.
        QCOMPARE(finished, 1);
    }

    void closeConnectionWithdrawsAPublicListing_data()
    {
        QTest::addColumn<bool>("created");
        QTest::addColumn<bool>("onPublicList");
        // All four combinations, so the withdraw callback is seen to depend on the listing flag
        // alone, with or without a service.
        QTest::newRow("nothing created, not listed") << false << false;
        QTest::newRow("nothing created, listed") << false << true;
        QTest::newRow("created, not listed") << true << false;
        QTest::newRow("created, listed") << true << true;
    }

    void closeConnectionWithdrawsAPublicListing()
    {
        QFETCH(bool, created);
        QFETCH(bool, onPublicList);
        ConnectionState state;
        int stops = 0;
        // Counts calls, so the test can tell a single withdraw from none or from two.
        state.withdrawListing = [&] { ++stops; };
        state.onPublicList = onPublicList;
        if (created) {
            createService(state);
            // A non-empty address, so the check below shows that closing resets it.
            state.address = session::SessionService::createINetAddress(QStringLiteral("10.0.0.1"), 5);
        }
        closeConnection(state);
        QVERIFY(!state.service);
        // closeConnection resets the address even when no service was ever created.
        QVERIFY(state.address.isNone());
        QCOMPARE(stops, onPublicList ? 1 : 0);
        // closeConnection calls the withdraw callback but leaves the flag itself to the caller.
        QCOMPARE(state.onPublicList, onPublicList);   // left as it was
    }

    void errorDescriptions_data()
    {
        QTest::addColumn<qint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("invalid password") << session::kErrInvalidPassword << "The password for the session is not correct.";
        QTest::newRow("no sessions") << session::kErrNoSessions << "The session is no longer available.";
        // Entered as a raw value, since no named constant is used for it here.
        QTest::newRow("E_FAIL") << qint32(-2147467259) << "The network service could not complete the request.";
        QTest::newRow("E_UNEXPECTED") << session::kErrUnexpected << "The address could not be located.";
        QTest::newRow("invalid argument") << qint32(5) << "The address or another value given is not valid.";
        QTest::newRow("invalid player") << session::kErrInvalidPlayer << "The player is not in the session.";
        QTest::newRow("full") << session::kErrSessionFull << "The session is full.";
        QTest::newRow("lost") << session::kErrConnectionLost << "The connection to the session was lost.";
        QTest::newRow("join disabled") << session::kErrJoinDisabled << "The session is not accepting new players.";
        // Codes with no entry, positive or negative, all get the same fallback text.
        QTest::newRow("unknown") << qint32(12345) << "Error description not found.";
        QTest::newRow("unknown negative") << qint32(-1) << "Error description not found.";
    }

    void errorDescriptions()
    {
        QFETCH(qint32, code);
        QFETCH(QString, text);
        // errorDescription maps each code straight to the text shown to the user.
        QCOMPARE(errorDescription(code), text);
    }

    void hostingPort_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("port");
        // The setting parses like a leading number: leading blanks are skipped, trailing letters
        // ignored, so "2300abc" gives 2300, while 0, empty, letters, negatives and anything above
        // 65535 fall back to 47624.
        QTest::newRow("default setting 0") << "0" << 47624;
        QTest::newRow("empty") << "" << 47624;
        QTest::newRow("a port") << "27660" << 27660;
        QTest::newRow("leading number") << "2300abc" << 2300;
        QTest::newRow("blank first") << "  2300" << 2300;
        QTest::newRow("letters") << "abc" << 47624;
        QTest::newRow("highest") << "65535" << 65535;
        QTest::newRow("too high") << "65536" << 47624;
        QTest::newRow("huge") << "99999999999999999999" << 47624;
        QTest::newRow("negative") << "-5" << 47624;
        QTest::newRow("one") << "1" << 1;
    }

    void hostingPort()
    {
        QFETCH(QString, setting);
        QFETCH(int, port);
        // The result is cast to int, so the test also shows it fits in a 16-bit port.
        QCOMPARE(int(hostingPortFromSetting(setting)), port);
    }

    void lastIPv4Text_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("text");
        QTest::newRow("last of two") << QStringList{"192.168.1.10", "10.0.0.5"} << "10.0.0.5";
        QTest::newRow("loopback only") << QStringList{"127.0.0.1"} << "127.0.0.1";
        QTest::newRow("IPv6 after IPv4 ignored") << QStringList{"10.0.0.5", "fe80::1"} << "10.0.0.5";
        // With no IPv4 entry the text is empty; IPv6 entries never count.
        QTest::newRow("IPv6 only") << QStringList{"::1"} << "";
        QTest::newRow("none") << QStringList{} << "";
    }

    void lastIPv4Text()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QString, text);
        QList<QHostAddress> list;
        for (const QString& a : addresses)
            list.append(QHostAddress(a));
        QCOMPARE(lobby::lastIPv4Text(list), text);
    }

    void chooseLocalIP_data()
    {
        // Interfaces as "name addr up|down [lo]"; the default route's interface; the resolver's answer.
        QTest::addColumn<QStringList>("interfaces");
        QTest::addColumn<QString>("defaultRoute");
        QTest::addColumn<QStringList>("resolved");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("loopback only") << QStringList{"lo 127.0.0.1 up lo"} << "" << QStringList{"127.0.1.1"}
                                       << "127.0.0.1";
        QTest::newRow("one LAN interface, host name on loopback")
            << QStringList{"lo 127.0.0.1 up lo", "eth0 192.168.1.20 up"} << "eth0" << QStringList{"127.0.1.1"}
            << "192.168.1.20";
        QTest::newRow("one LAN interface, no default route")
            << QStringList{"lo 127.0.0.1 up lo", "eth0 192.168.1.20 up"} << "" << QStringList{} << "192.168.1.20";
        QTest::newRow("two, default route on the second")
            << QStringList{"lo 127.0.0.1 up lo", "docker0 172.17.0.1 up", "wlan0 10.0.0.7 up"} << "wlan0"
            << QStringList{} << "10.0.0.7";
        // A default route on a down interface is passed over for the first interface that is up.
        QTest::newRow("default route interface down: first up one")
            << QStringList{"eth0 192.168.1.20 down", "wlan0 10.0.0.7 up"} << "eth0" << QStringList{} << "10.0.0.7";
        // The 169.254 address is skipped, so eth1 is chosen.
        QTest::newRow("link-local skipped") << QStringList{"eth0 169.254.3.4 up", "eth1 10.1.1.1 up"} << ""
                                            << QStringList{} << "10.1.1.1";
        // With only loopback interfaces, the resolver's last IPv4 answer is used, as in
        // lastIPv4Text.
        QTest::newRow("nothing but the resolver") << QStringList{"lo 127.0.0.1 up lo"} << ""
                                                  << QStringList{"192.168.1.10", "10.0.0.5"} << "10.0.0.5";
        QTest::newRow("nothing at all") << QStringList{} << "" << QStringList{} << "";
    }

    void chooseLocalIP()
    {
        // Guards against "Local IP" showing 127.0.0.1 (the host name resolves
        // to loopback on Linux) while the machine has a LAN address.
        QFETCH(QStringList, interfaces);
        QFETCH(QString, defaultRoute);
        QFETCH(QStringList, resolved);
        QFETCH(QString, chosen);
        QList<lobby::InterfaceAddress> table;
        for (const QString& line : interfaces) {
            const QStringList f = line.split(QLatin1Char(' '));
            // Fields are name, address, whether the third word is "up", and whether a fourth word
            // (the "lo" marker) exists, which flags a loopback interface.
            table.append({f[0], QHostAddress(f[1]), f[2] == QLatin1String("up"), f.size() > 3});
        }
        QList<QHostAddress> answer;
        for (const QString& a : resolved)
            answer.append(QHostAddress(a));
        // chooseLocalAddress returns the text shown, empty when nothing fits.
        QCOMPARE(lobby::chooseLocalAddress(table, defaultRoute, answer), chosen);
    }

    void defaultRouteInterface()
    {
        // Guards against taking a network route (or a route that is down) for the default one.
        const QString routes = QStringLiteral(
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
            "wlan0\t00000000\t0100000A\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
            "eth1\t00000000\t0101A8C0\t0002\t0\t0\t10\t00000000\t0\t0\t0\n"
            "usb0\t00000000\t0101A8C0\t0003\t0\t0\t700\t00000000\t0\t0\t0\n");
        // The rows are in /proc/net/route layout. eth0 has a non-zero destination, eth1's flags
        // differ from wlan0's, and usb0 comes after wlan0 with a larger metric, so wlan0 is the
        // only answer that fits both row order and metric.
        QCOMPARE(lobby::defaultRouteInterface(routes), QStringLiteral("wlan0"));
        // Keeps only the header and the eth0 row, leaving no default route, so the result is an
        // empty string.
        QCOMPARE(lobby::defaultRouteInterface(routes.section(QLatin1Char('\n'), 0, 1)), QString());
    }

    void hiAndLoByte_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("hi");
        QTest::addColumn<int>("lo");
        QTest::newRow("version 1.1") << 0x0101 << 1 << 1;
        QTest::newRow("version 2.2 granted as 0x0202") << 0x0202 << 2 << 2;
        // The high byte is the upper eight bits: 0x0301 gives 3 high and 1 low.
        QTest::newRow("minor in high byte") << 0x0301 << 3 << 1;
        QTest::newRow("zero") << 0 << 0 << 0;
        // 0xFFFF gives 255 for each byte.
        QTest::newRow("all bits") << 0xFFFF << 255 << 255;
    }

    void hiAndLoByte()
    {
        QFETCH(int, value);
        QFETCH(int, hi);
        QFETCH(int, lo);
        // The quint16 cast keeps each value within 16 bits, so only two bytes exist to split.
        QCOMPARE(int(highByte(quint16(value))), hi);
        QCOMPARE(int(lowByte(quint16(value))), lo);
    }
};

// QTEST_MAIN supplies main with the application object the tests' event loop needs; the moc
// include is required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(LobbyConnectionTest)
#include "tst_lobby_connection.moc"
