// Request bodies and answer parsing of the public game list, without a network.

#include "lobby/GameListProtocol.h"

#include <QtTest>

using namespace zandle::lobby::gamelist;

class TestGameListProtocol : public QObject {
    Q_OBJECT
private slots:
    void requestBodies_data();
    void requestBodies();
    void buildFormDataJoinsFieldsInOrder();
    void parseGameList_data();
    void parseGameList();
    void internetIP_data();
    void internetIP();
    void responseCodes_data();
    void responseCodes();
    void failureTexts_data();
    void failureTexts();
    void announcementAnswers_data();
    void announcementAnswers();
};

void TestGameListProtocol::requestBodies_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start") << startBody(QStringLiteral("Zandle Game"), QStringLiteral("0"))
                           << QStringLiteral("=&servername=Zandle Game&netport=0&game_status=Start");
    QTest::newRow("start keeps odd characters")
        << startBody(QStringLiteral("50% & more"), QStringLiteral(" 2300x"))
        << QStringLiteral("=&servername=50% & more&netport= 2300x&game_status=Start");
    QTest::newRow("stop") << stopBody() << QStringLiteral("=&servername=&netport=&game_status=Stop");
    QTest::newRow("list") << listBody() << QStringLiteral("=&servername=&netport=&game_status=List");
    QTest::newRow("kill") << killServerBody(QStringLiteral("203.0.113.9"))
                          << QStringLiteral("=&servername=&netport=&game_status=KillServer&IP_Num=203.0.113.9");
    QTest::newRow("my ip") << myIpBody() << QStringLiteral("=&servername=&game_status=MyIP");
}

void TestGameListProtocol::requestBodies()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(body, expected);
}

void TestGameListProtocol::buildFormDataJoinsFieldsInOrder()
{
    QCOMPARE(buildFormData({QStringLiteral("a")}, {QStringLiteral("1")}), QStringLiteral("a=1"));
    QCOMPARE(buildFormData({QString(), QStringLiteral("b"), QStringLiteral("c")},
                           {QString(), QStringLiteral("x y"), QString()}),
             QStringLiteral("=&b=x y&c="));
    QCOMPARE(buildFormData({}, {}), QString());
}

void TestGameListProtocol::parseGameList_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("two hosts") << QStringLiteral("|203.0.113.9||198.51.100.7|")
                               << QStringList{QStringLiteral("203.0.113.9"), QStringLiteral("198.51.100.7")};
    QTest::newRow("text between entries ignored") << QStringLiteral("|x|y|z|")
                                                  << QStringList{QStringLiteral("x"), QStringLiteral("z")};
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("no bar") << QStringLiteral("No games") << QStringList{};
    QTest::newRow("unclosed entry dropped") << QStringLiteral("|a||b") << QStringList{QStringLiteral("a")};
    QTest::newRow("empty entry kept") << QStringLiteral("||") << QStringList{QString()};
    QTest::newRow("leading and trailing text") << QStringLiteral("hosts:|a|\r\n")
                                               << QStringList{QStringLiteral("a")};

    QString longAnswer;
    QStringList many;
    for (int i = 0; i < 200; ++i) {
        const QString host = QStringLiteral("10.1.%1.%2").arg(i / 10).arg(i % 10 + 100);
        many << host;
        longAnswer += QLatin1Char('|') + host + QLatin1Char('|');
    }
    QVERIFY(longAnswer.size() > 2048);
    QTest::newRow("long answer") << longAnswer << many;
}

void TestGameListProtocol::parseGameList()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, entries);
    QString log = QStringLiteral("before\r\n");
    QCOMPARE(zandle::lobby::gamelist::parseGameList(answer, &log), entries);
    QString expectedLog = QStringLiteral("before\r\n");
    for (const QString& e : entries)
        expectedLog += QStringLiteral("CGI returned: ") + e + QStringLiteral("\r\n");
    QCOMPARE(log, expectedLog);
}

void TestGameListProtocol::internetIP_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("address");
    QTest::newRow("script form") << QStringLiteral("IP=203.0.113.9") << QStringLiteral("203.0.113.9");
    QTest::newRow("longest address") << QStringLiteral("IP=255.255.255.255") << QStringLiteral("255.255.255.255");
    QTest::newRow("bare address loses two") << QStringLiteral("203.0.113.9") << QStringLiteral("3.0.113.9");
    QTest::newRow("text after position 20 ignored") << QStringLiteral("IP=1.2.3.4          99") << QStringLiteral("1.2.3.4");
    QTest::newRow("only positions up to 20") << QStringLiteral("IP=123456789012345678901") << QStringLiteral("12345678901234567");
    QTest::newRow("letters dropped") << QStringLiteral("IP=a1b.2c") << QStringLiteral("1.2");
    QTest::newRow("short") << QStringLiteral("IP") << QString();
    QTest::newRow("three") << QStringLiteral("IP7") << QStringLiteral("7");
    QTest::newRow("empty") << QString() << QString();
}

void TestGameListProtocol::internetIP()
{
    QFETCH(QString, answer);
    QFETCH(QString, address);
    QCOMPARE(internetIPFromAnswer(answer), address);
}

void TestGameListProtocol::responseCodes_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<int>("code");
    QTest::newRow("own time-out wins") << int(QNetworkReply::OperationCanceledError) << 0 << true << 12002;
    QTest::newRow("qt time-out") << int(QNetworkReply::TimeoutError) << 0 << false << 12002;
    QTest::newRow("http 400") << int(QNetworkReply::ProtocolInvalidOperationError) << 400 << false << 400;
    QTest::newRow("http 500") << int(QNetworkReply::InternalServerError) << 500 << false << 500;
    QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << 0 << false << 12029;
    QTest::newRow("no such host") << int(QNetworkReply::HostNotFoundError) << 0 << false << 12007;
    QTest::newRow("closed early") << int(QNetworkReply::RemoteHostClosedError) << 0 << false << 12030;
    QTest::newRow("other") << int(QNetworkReply::ProtocolFailure) << 0 << false << -int(QNetworkReply::ProtocolFailure);
}

void TestGameListProtocol::responseCodes()
{
    QFETCH(int, error);
    QFETCH(int, httpStatus);
    QFETCH(bool, timedOut);
    QFETCH(int, code);
    QCOMPARE(responseCode(QNetworkReply::NetworkError(error), httpStatus, timedOut), code);
}

void TestGameListProtocol::failureTexts_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    const QString timeout = QStringLiteral(
        "The operation has timed out.  Please ensure that you have a good internet connection.\r"
        "If you are behind a firewall, please ensure that Zandle is allowed to access the internet.");
    QTest::newRow("join time-out") << int(Window::Join) << 12002 << timeout;
    QTest::newRow("hosting time-out") << int(Window::Hosting) << 12002 << timeout;
    QTest::newRow("join other") << int(Window::Join) << 404
                                << QStringLiteral("An error has occured: Error # 404: Info\r"
                                                  "Failed to receive response from Internet.");
    QTest::newRow("hosting other") << int(Window::Hosting) << 500
                                   << QStringLiteral("An error has occured: Error # 500: Info\r"
                                                     "Please try to correct this.  If you repeatedly get this "
                                                     "error, please contact Tech Support (help@example.org).");
    QTest::newRow("negative code has no space") << int(Window::Join) << -99
                                                << QStringLiteral("An error has occured: Error #-99: Info\r"
                                                                  "Failed to receive response from Internet.");
    QTest::newRow("zero has the space") << int(Window::Join) << 0
                                        << QStringLiteral("An error has occured: Error # 0: Info\r"
                                                          "Failed to receive response from Internet.");
    QTest::newRow("main window shows nothing") << int(Window::Main) << 500 << QString();
    QTest::newRow("main window time-out") << int(Window::Main) << 12002 << QString();
}

void TestGameListProtocol::failureTexts()
{
    QFETCH(int, window);
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(failureText(Window(window), code, QStringLiteral("Info"), QStringLiteral("help@example.org")), text);
}

void TestGameListProtocol::announcementAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("announcement");
    QTest::newRow("listed") << QStringLiteral("OK") << int(Announcement::Listed);
    QTest::newRow("listed, line end") << QStringLiteral("OK\r\n") << int(Announcement::Listed);
    QTest::newRow("not reachable") << QStringLiteral("Unreachable") << int(Announcement::Unreachable);
    QTest::newRow("checking") << QStringLiteral("Checking") << int(Announcement::Checking);
    QTest::newRow("case matters") << QStringLiteral("unreachable") << int(Announcement::Unknown);
    QTest::newRow("empty") << QString() << int(Announcement::Unknown);
    QTest::newRow("error page") << QStringLiteral("<html>Unreachable</html>") << int(Announcement::Unknown);
}

void TestGameListProtocol::announcementAnswers()
{
    // Guards the reading of the list server's answer to "Start", on which the
    // hosting status line's forwarding advice depends.
    QFETCH(QString, answer);
    QFETCH(int, announcement);
    QCOMPARE(int(announcementFromAnswer(answer)), announcement);
}

QTEST_GUILESS_MAIN(TestGameListProtocol)
#include "tst_gamelist_protocol.moc"
