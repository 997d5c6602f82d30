// Request bodies and answer parsing of the public game list, without a network.

#include "lobby/GameListProtocol.h"
#include "round/Language.h"

#include <QtTest>

using namespace zandle::lobby::gamelist;

// A search as a table column.
struct GameSearchRow {
    // The only field; wrapping the search gives it a type of its own for the metatype declaration
    // below to register.
    GameSearch search;
};
// Registers the row with Qt's metatype system, which QTest::addColumn and QFETCH need for any
// column type that is not built in.
Q_DECLARE_METATYPE(GameSearchRow)

class TestGameListProtocol : public QObject {
    Q_OBJECT
private slots:
    // Each *_data slot fills a table, and QtTest runs the slot of the same name once per row of
    // it.
    void requestBodies_data();
    void requestBodies();
    // Checks how names and values are paired, with no data table.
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
    void startTellsTheGame_data();
    void startTellsTheGame();
    void searchBodies_data();
    void searchBodies();
    void nextPageCursors_data();
    void nextPageCursors();
    // Runs once over the whole language list rather than per row.
    void everyLanguageHasATag();
};

// Bodies are compared as exact strings: nothing is percent-encoded, so the second row's '%', '&'
// and leading space go out as typed.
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
    // Unlike Stop and List, which keep servername and netport present but empty, MyIP has no
    // netport field at all.
    QTest::newRow("my ip") << myIpBody() << QStringLiteral("=&servername=&game_status=MyIP");
}

// Only compares; each body was built when its row was added.
void TestGameListProtocol::requestBodies()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(body, expected);
}

void TestGameListProtocol::buildFormDataJoinsFieldsInOrder()
{
    // Names and values pair up by index into name=value pieces joined by '&': a null name gives a
    // bare '=', a null value gives 'c=', and the space in 'x y' is not encoded.
    QCOMPARE(buildFormData({QStringLiteral("a")}, {QStringLiteral("1")}), QStringLiteral("a=1"));
    QCOMPARE(buildFormData({QString(), QStringLiteral("b"), QStringLiteral("c")},
                           {QString(), QStringLiteral("x y"), QString()}),
             QStringLiteral("=&b=x y&c="));
    // Two empty lists give an empty string, not a lone '='.
    QCOMPARE(buildFormData({}, {}), QString());
}

void TestGameListProtocol::parseGameList_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("entries");

    // An entry is the text between an opening '|' and the next '|'.
    QTest::newRow("two hosts") << QStringLiteral("|203.0.113.9||198.51.100.7|")
                               << QStringList{QStringLiteral("203.0.113.9"), QStringLiteral("198.51.100.7")};
    // After a closing bar, text up to the next opening bar is skipped: in '|x|y|z|' the bars pair
    // around x and z, so y falls between pairs.
    QTest::newRow("text between entries ignored") << QStringLiteral("|x|y|z|")
                                                  << QStringList{QStringLiteral("x"), QStringLiteral("z")};
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("no bar") << QStringLiteral("No games") << QStringList{};
    // In '|a||b' the bar before b opens an entry that never closes, so b is dropped.
    QTest::newRow("unclosed entry dropped") << QStringLiteral("|a||b") << QStringList{QStringLiteral("a")};
    // Two adjacent bars are one pair around nothing, giving one empty entry.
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
    // Checks the fixture itself: the row only counts if the answer runs past 2048 characters.
    QVERIFY(longAnswer.size() > 2048);
    QTest::newRow("long answer") << longAnswer << many;
}

void TestGameListProtocol::parseGameList()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, entries);
    // The log starts with text of its own, so the comparison shows the parser appends to it
    // instead of replacing it.
    QString log = QStringLiteral("before\r\n");
    QCOMPARE(zandle::lobby::gamelist::parseGameList(answer, &log), entries);
    QString expectedLog = QStringLiteral("before\r\n");
    // One 'CGI returned: ' line per parsed entry, in order, each ended by CR LF; an answer with no
    // entries leaves the log as it was.
    for (const QString& e : entries)
        expectedLog += QStringLiteral("CGI returned: ") + e + QStringLiteral("\r\n");
    QCOMPARE(log, expectedLog);
}

void TestGameListProtocol::internetIP_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("address");
    // The first two characters are always skipped, then only digits and dots are kept from the
    // rest of the first twenty; the '=' after 'IP' goes because it is neither.
    QTest::newRow("script form") << QStringLiteral("IP=203.0.113.9") << QStringLiteral("203.0.113.9");
    QTest::newRow("longest address") << QStringLiteral("IP=255.255.255.255") << QStringLiteral("255.255.255.255");
    // A bare address loses its leading '20' to the two skipped characters.
    QTest::newRow("bare address loses two") << QStringLiteral("203.0.113.9") << QStringLiteral("3.0.113.9");
    QTest::newRow("text after position 20 ignored") << QStringLiteral("IP=1.2.3.4          99") << QStringLiteral("1.2.3.4");
    // Of the 21 digits after 'IP=', only the fourth through twentieth characters are read: 17
    // digits.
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
    // A time-out flagged by the caller gives 12002 even though Qt reports only a cancellation;
    // Qt's own time-out maps to the same code.
    QTest::newRow("own time-out wins") << int(QNetworkReply::OperationCanceledError) << 0 << true << 12002;
    QTest::newRow("qt time-out") << int(QNetworkReply::TimeoutError) << 0 << false << 12002;
    // When an HTTP status is present, that status is the code.
    QTest::newRow("http 400") << int(QNetworkReply::ProtocolInvalidOperationError) << 400 << false << 400;
    QTest::newRow("http 500") << int(QNetworkReply::InternalServerError) << 500 << false << 500;
    QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << 0 << false << 12029;
    QTest::newRow("no such host") << int(QNetworkReply::HostNotFoundError) << 0 << false << 12007;
    QTest::newRow("closed early") << int(QNetworkReply::RemoteHostClosedError) << 0 << false << 12030;
    // Errors without a fixed code come back as the negated Qt error value, so they cannot collide
    // with HTTP statuses.
    QTest::newRow("other") << int(QNetworkReply::ProtocolFailure) << 0 << false << -int(QNetworkReply::ProtocolFailure);
}

void TestGameListProtocol::responseCodes()
{
    QFETCH(int, error);
    QFETCH(int, httpStatus);
    QFETCH(bool, timedOut);
    QFETCH(int, code);
    // The column holds an int, so it is cast back to the enum before the call.
    QCOMPARE(responseCode(QNetworkReply::NetworkError(error), httpStatus, timedOut), code);
}

void TestGameListProtocol::failureTexts_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // Both windows that show errors share this time-out text; its two lines are separated by a
    // lone CR.
    const QString timeout = QStringLiteral(
        "The operation has timed out.  Please ensure that you have a good internet connection.\r"
        "If you are behind a firewall, please ensure that Zandle is allowed to access the internet.");
    QTest::newRow("join time-out") << int(Window::Join) << 12002 << timeout;
    QTest::newRow("hosting time-out") << int(Window::Hosting) << 12002 << timeout;
    // Other codes read 'Error # <code>: <info>' and end with a second line that depends on the
    // window; only Hosting names the support address passed in.
    QTest::newRow("join other") << int(Window::Join) << 404
                                << QStringLiteral("An error has occured: Error # 404: Info\r"
                                                  "Failed to receive response from Internet.");
    QTest::newRow("hosting other") << int(Window::Hosting) << 500
                                   << QStringLiteral("An error has occured: Error # 500: Info\r"
                                                     "Please try to correct this.  If you repeatedly get this "
                                                     "error, please contact Tech Support (help@example.org).");
    // The space after '#' appears for zero and positive codes only, so -99 prints as '#-99'.
    QTest::newRow("negative code has no space") << int(Window::Join) << -99
                                                << QStringLiteral("An error has occured: Error #-99: Info\r"
                                                                  "Failed to receive response from Internet.");
    QTest::newRow("zero has the space") << int(Window::Join) << 0
                                        << QStringLiteral("An error has occured: Error # 0: Info\r"
                                                          "Failed to receive response from Internet.");
    // The main window gets an empty text for these codes, time-out included.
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
    // The answer must be exactly one of the known words, a trailing line end aside; a different
    // case or markup around the word gives Unknown.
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

void TestGameListProtocol::startTellsTheGame_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("shortest");
    QTest::addColumn<bool>("findThemAll");
    QTest::addColumn<QString>("tail");
    // An empty language announces as 'en'; the new fields follow the older ones in the fixed order
    // language, board, min_length, mode, players, max_players, password.
    QTest::newRow("English 4x4") << "" << 4 << 3 << false
                                 << "&language=en&board=4&min_length=3&mode=Timed&players=2&max_players=6&password=1";
    QTest::newRow("Brazilian 5x5, find them all")
        << "pt-BR" << 5 << 4 << true
        << "&language=pt-BR&board=5&min_length=4&mode=FindThemAll&players=2&max_players=6&password=1";
}

void TestGameListProtocol::startTellsTheGame()
{
    // Guards against an announcement an older list server cannot read (the
    // older fields first, as they were) or a newer one cannot search by.
    QFETCH(QString, language);
    QFETCH(int, side);
    QFETCH(int, shortest);
    QFETCH(bool, findThemAll);
    QFETCH(QString, tail);
    // The rules are built through GameRules::chosen, while players, seat limit and password are
    // set on the announcement afterwards.
    GameAnnouncement game = GameAnnouncement::fromRules(zandle::round::GameRules::chosen(
        side, shortest, findThemAll ? zandle::round::RoundMode::FindThemAll : zandle::round::RoundMode::Timed,
        language));
    game.players = 2;
    game.maxPlayers = 6;
    game.password = true;
    // 'Tom & Jerry' goes out unencoded, just like in the older bodies.
    QCOMPARE(startBody(QStringLiteral("Tom & Jerry"), QStringLiteral("2300"), game),
             QStringLiteral("=&servername=Tom & Jerry&netport=2300&game_status=Start") + tail);
}

void TestGameListProtocol::searchBodies_data()
{
    QTest::addColumn<GameSearchRow>("search");
    QTest::addColumn<QString>("tail");
    GameSearch nothing;
    // Even a search that asks for nothing ends in '&page=1'.
    QTest::newRow("nothing asked: a page") << GameSearchRow{nothing} << "&page=1";
    GameSearch all;
    all.language = QStringLiteral("pt-BR");
    all.board = 5;
    all.minLength = 4;
    all.mode = QStringLiteral("Timed");
    all.freeSeat = true;
    all.noPassword = true;
    // The name is percent-encoded ('&' to %26, '=' to %3D, '%' to %25, space to %20), while the
    // cursor's dot passes unchanged.
    all.nameContains = QStringLiteral("a&b=c% d");
    all.cursor = QStringLiteral("3.17");
    QTest::newRow("everything, values encoded")
        << GameSearchRow{all}
        << "&language=pt-BR&board=5&min_length=4&mode=Timed&free_seat=1&no_password=1&name=a%26b%3Dc%25%20d&cursor=3.17";
    GameSearch name;
    // A non-ASCII name is sent as its UTF-8 bytes, each written as %XX in upper case.
    name.nameContains = QString::fromUtf8("\xc3\x96l");
    QTest::newRow("a name in UTF-8") << GameSearchRow{name} << "&name=%C3%96l";
}

void TestGameListProtocol::searchBodies()
{
    // Guards against a search that a player's text can break (an "&" or "="
    // in the name ending the field early) and a search that older list
    // servers cannot read as a List.
    QFETCH(GameSearchRow, search);
    QFETCH(QString, tail);
    QCOMPARE(listBody(search.search), QStringLiteral("=&servername=&netport=&game_status=List") + tail);
}

void TestGameListProtocol::nextPageCursors_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("cursor");
    // The cursor follows 'next=' on the line after the entries; a trailing CR LF is not part of
    // it.
    QTest::newRow("after the entries") << QStringLiteral("|a||b|\nnext=3.17") << QStringLiteral("3.17");
    QTest::newRow("with a line end") << QStringLiteral("|a|\nnext=12.345\r\n") << QStringLiteral("12.345");
    QTest::newRow("last page") << QStringLiteral("|a||b|") << QString();
    // A value with other text after it, here ';x', gives no cursor at all rather than the '3.17'
    // before it.
    QTest::newRow("not a cursor") << QStringLiteral("|a|\nnext=3.17;x") << QString();
}

void TestGameListProtocol::nextPageCursors()
{
    // Guards against a next page asked with text a list server made up, and
    // a cursor read as a host.
    QFETCH(QString, answer);
    QFETCH(QString, cursor);
    QCOMPARE(nextPageCursor(answer), cursor);
    // Parsing the same answer as a list must not turn the cursor line into a host.
    for (const QString& host : zandle::lobby::gamelist::parseGameList(answer))
        QVERIFY(!host.contains(QStringLiteral("next=")));
}

void TestGameListProtocol::everyLanguageHasATag()
{
    // Guards against a language a host announces under one name and a
    // player searches under another: every language's tag, and back.
    QSet<QString> tags;
    // Each language's tag must be non-empty and map back to its own code; the size check below
    // fails if two languages share a tag.
    for (const zandle::round::Language& language : zandle::round::languages()) {
        const QString tag = languageTag(language.code);
        QVERIFY(!tag.isEmpty());
        QCOMPARE(rulesLanguage(tag), language.code);
        tags.insert(tag);
    }
    QCOMPARE(tags.size(), qsizetype(zandle::round::languages().size()));
    // An empty code tags as 'en', matching the empty language in startTellsTheGame_data.
    QCOMPARE(languageTag(QString()), QStringLiteral("en"));
    QCOMPARE(modeTag(zandle::round::RoundMode::FindThemAll), QStringLiteral("FindThemAll"));
}

// Runs on a core application without a GUI, since no test here needs a display or the network.
QTEST_GUILESS_MAIN(TestGameListProtocol)
#include "tst_gamelist_protocol.moc"
