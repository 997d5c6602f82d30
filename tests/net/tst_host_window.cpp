// The hosting window against the real session service on loopback: the form
// checks, hosting on the local network and on the Internet (with a scripted
// game-list script on 127.0.0.1), the hosting port, and a failed attempt.

#include "lobby/Connection.h"
#include "lobby/ui/HostWindow.h"
#include "lobby/PublicGameList.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "settings/Settings.h"
#include "tests/net/LobbyWindowControls.h"
#include "tests/net/NetTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace zandle;
using lobby::HostedSession;
using lobby::HostWindow;
namespace session = zandle::platform::session;

namespace {

// Upper bound in milliseconds for every wait that expects an outcome: host() and the timed QTRY
// checks give up after this long, so a stuck attempt fails the test instead of hanging it.
constexpr int kPatienceMs = 10000;
// The window's localIP hook returns kLocalIP, and ScriptedList answers "MyIP" with kInternetIP, so
// the address field shows which of the two sources filled it.
const QString kLocalIP = QStringLiteral("192.0.2.10");
const QString kInternetIP = QStringLiteral("203.0.113.9");

// Builds the exact text a refused form shows. An empty list gives an empty string, which is what
// formFaults returns for a valid form. {"A","B"} gives the header, two carriage returns, then
// "A\rB\r".
QString lines(const QStringList& faults)
{
    if (faults.isEmpty())
        return {};
    return QStringLiteral("Please correct the following areas:\r\r") + faults.join(u'\r') + u'\r';
}

// A minimal game-list script: records each POST body and answers "MyIP" with
// an address and everything else with "OK".
class ScriptedList : public QObject {
public:
    // Listens on loopback port 0 so the system picks a free port for each Copy. Every accepted
    // socket has its readyRead routed to onData, which parses and answers one request per
    // connection.
    ScriptedList()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the loop drains
            // them all.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    // The port is read from the live server, so the URL is only valid after the constructor's
    // listen has succeeded.
    QString address() const
    {
        return QStringLiteral("http://127.0.0.1:%1/cgi-bin/zandleserver/zandle.cgi").arg(m_server.serverPort());
    }
    // Every complete request body in arrival order, held ones included. The tests compare the
    // count and the exact text.
    QStringList bodies;
    // Requests wait for release() instead of being answered at once.
    bool hold = false;
    // Clears hold first, so requests that arrive from now on are answered at once. std::exchange
    // empties m_held before the held requests are answered, in the order they came.
    void release()
    {
        hold = false;
        for (const auto& [socket, body] : std::exchange(m_held, {}))
            answer(socket, body);
    }

private:
    // Bytes are gathered per socket because a request can arrive in pieces. Nothing happens until
    // the blank line ending the header is present and Content-Length more bytes follow it. With
    // the header ending at index 100 and a length of 30, 134 bytes are needed.
    void onData(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        qsizetype length = 0;
        // The header name is matched case-insensitively. A request without Content-Length counts
        // as having an empty body.
        for (const QByteArray& line : buffer.left(headEnd).split('\n'))
            if (line.trimmed().toLower().startsWith("content-length:"))
                length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        if (buffer.size() < headEnd + 4 + length)
            return;
        const QString body = QString::fromUtf8(buffer.mid(headEnd + 4, length));
        // Only one request per connection is handled: answer() closes the connection after
        // replying.
        buffer.clear();
        bodies << body;
        // A held request is still recorded in bodies, so a test can see that it arrived while its
        // answer is withheld.
        if (hold) {
            m_held.push_back({socket, body});
            return;
        }
        answer(socket, body);
    }

    // Any body carrying game_status=MyIP gets "IP=" plus kInternetIP, and every other body gets
    // "OK". The reply declares Connection: close, and disconnectFromHost lets the pending write
    // finish before the socket closes.
    void answer(QTcpSocket* socket, const QString& body)
    {
        const QByteArray answer = body.contains(QLatin1String("game_status=MyIP"))
                                      ? QByteArray("IP=") + kInternetIP.toLatin1()
                                      : QByteArray("OK");
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    // One receive buffer per socket pointer, created on first data. Entries are cleared after each
    // request but never removed.
    QHash<QTcpSocket*, QByteArray> m_buffers;
    // Held requests with the socket each answer must go back to.
    std::vector<std::pair<QTcpSocket*, QString>> m_held;
};

// What the program saw when a box came up.
struct Box {
    QString text;
    QString title;
    // Whether an override cursor was set at the moment the box was raised, which shows whether the
    // busy pointer was already cleared.
    bool busyPointer = false;
    // Whether the window's wait panel was visible when the box came up.
    bool waitPanelShown = false;
};

// One running copy's side of hosting: its session objects, settings, boxes,
// sounds, public-list client and the hosting window.
struct Copy {
    // Wires the Copy for observation. Sound output is forced present so events reach the listener,
    // and each sound is logged as "file@slot". Every message box is recorded and answered Ok
    // without being shown. The public-list client reads the script's address through a lambda on
    // each request.
    Copy()
        : sound(QStringLiteral(ZANDLE_DATA_DIR))
    {
        lobbyConnection.serviceOptions = nettest::loopbackOptions();
        sound.setOutputPresentOverride(true);
        sound.setListener([this](const platform::SoundEvent& e) {
            // For example, slot 3 of Wave6.wav is logged as "Wave6.wav@3".
            heard << QStringLiteral("%1@%2").arg(QFileInfo(e.path).fileName()).arg(e.slot);
        });
        dialogs.setInterceptor([this](const platform::MessageRequest& request) {
            Box b;
            b.text = request.text;
            b.title = request.title;
            b.busyPointer = QApplication::overrideCursor() != nullptr;
            // The window is null before open() and after a test resets it, and then the flag is
            // false.
            b.waitPanelShown = window && waitPanel(*window)->isVisible();
            boxes << b;
            return platform::MsgResult::Ok;
        });
        // The script is declared before list, so it is built before this lambda can be called.
        list = std::make_unique<lobby::PublicGameList>(lobby::gamelist::Window::Hosting,
                                                       [this] { return script.address(); });
    }

    // Each call replaces any earlier window. portText is read when the window asks for it, not
    // copied now. The sessionHosted hook records the hand-over together with the window's
    // visibility and the cursor state at that instant. A random source is injected only when the
    // test set one; otherwise the context keeps whatever it defaults to.
    HostWindow& open()
    {
        lobby::HostWindowContext context{lobbyConnection, settings, dialogs, sound};
        context.portText = [this] { return portText; };
        context.gameList = list.get();
        context.sessionHosted = [this](const HostedSession& h) {
            hosted << h;
            windowHiddenAtHandOver = !window->isVisible();
            busyAtHandOver = QApplication::overrideCursor() != nullptr;
        };
        context.localIP = [] { return kLocalIP; };
        if (random)
            context.random = [this] { return *random; };
        window = std::make_unique<HostWindow>(context);
        window->show();
        return *window;
    }

    // Sets all four fields directly. The password defaults to empty, so calling fill again also
    // clears an earlier password.
    void fill(const QString& sessionName, const QString& player, const QString& maxPlayers,
              const QString& password = {})
    {
        sessionNameEdit(*window)->setText(sessionName);
        playerNameEdit(*window)->setText(player);
        maxPlayersEdit(*window)->setText(maxPlayers);
        passwordEdit(*window)->setText(password);
    }

    void clickOK() { QTest::mouseClick(okButton(*window), Qt::LeftButton); }
    // "OK", then the wait for its outcome: the hand-over or a box.
    bool host()
    {
        // Counts outcomes of both kinds. host() returns true as soon as either a hand-over or a
        // box is added, and false on timeout, so callers must check which of the two happened.
        const auto before = hosted.size() + boxes.size();
        clickOK();
        return QTest::qWaitFor([&] { return hosted.size() + boxes.size() > before; }, kPatienceMs);
    }

    // The host's player as the session itself lists it.
    std::optional<session::PlayerInfo> hostPlayer() const
    {
        // Gives nullopt when there is no service, when enumeration fails, or when the session
        // holds anything but exactly one player.
        if (!lobbyConnection.service)
            return std::nullopt;
        const auto players = lobbyConnection.service->enumPlayers();
        if (!players || players->count() != 1)
            return std::nullopt;
        return players->all().first();
    }

    // Members are destroyed in reverse order, so window goes first, before the list, dialogs,
    // sound and settings it was given.
    ScriptedList script;
    lobby::ConnectionState lobbyConnection;
    settings::Settings settings;
    platform::Dialogs dialogs;
    platform::SoundBoard sound;
    std::unique_ptr<lobby::PublicGameList> list;
    // "0" is the default; the hostingPort rows show that it leads to the default port.
    QString portText = QStringLiteral("0");
    // Left empty unless a test sets it, in which case open() passes a fixed value to the window.
    std::optional<double> random;

    QList<Box> boxes;
    QStringList heard;
    QList<HostedSession> hosted;
    bool windowHiddenAtHandOver = false;
    bool busyAtHandOver = false;
    // Declared last so it is built after, and destroyed before, everything its context refers to.
    std::unique_ptr<HostWindow> window;
};

// Looks for `name` on the local network from another service, as a joining
// copy does.
std::optional<session::SessionData> findOnNetwork(const QString& name)
{
    // Uses its own service, as a separate copy would. It makes up to ten attempts, each
    // initializing and searching for sessions with the application guid. It returns the first
    // session whose name matches. An initialization failure ends the search with nullopt straight
    // away.
    session::SessionService finder(nettest::loopbackOptions());
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (finder.initializeConnection({}) != session::kOk)
            return std::nullopt;
        session::SessionData filter;
        filter.guidApplication = session::kZandleApplicationGuid;
        const auto found = nettest::searchAndWait(finder, filter, 0, 66);
        if (found)
            for (const session::SessionData& s : found->all())
                if (s.sessionName == name)
                    return s;
    }
    return std::nullopt;
}

// Tries to bind the port on every IPv4 interface. The probe closes when it goes out of scope, so a
// free port is free again afterwards.
bool portIsFree(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::AnyIPv4, port);
}

// Uses up every file descriptor this process may open, so the next socket
// the session service asks for is refused. Everything is given back at the end.
class NoFreeDescriptors {
public:
    // Finds the highest open descriptor in /proc/self/fd and lowers the soft limit to one above
    // it. It then duplicates stdin until dup fails, which takes every free slot below the limit.
    // With descriptor 40 as the highest, the limit becomes 41 and every gap below 41 is filled.
    NoFreeDescriptors()
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        // Starting at 2 keeps the limit at 3 or more, so the three standard descriptors always
        // stay within it.
        int highest = 2;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& entry : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
            highest = std::max(highest, entry.toInt());
        rlimit tight = m_saved;
        // Only the soft limit is lowered; the hard limit stays, so release() can raise it back.
        tight.rlim_cur = rlim_t(highest + 1);
        // When setrlimit fails, m_ok stays false and the loop below takes nothing.
        m_ok = setrlimit(RLIMIT_NOFILE, &tight) == 0;
        // dup returns the lowest free descriptor, and -1 once none is left under the limit, which
        // ends the loop.
        for (int fd; m_ok && (fd = dup(0)) >= 0;)
            m_taken.push_back(fd);
    }
    ~NoFreeDescriptors() { release(); }
    bool ok() const { return m_ok; }
    // Closes every taken descriptor and restores the saved limits. The destructor calls it too; a
    // second call closes nothing and only sets the limits again.
    void release()
    {
        for (int fd : m_taken)
            ::close(fd);
        m_taken.clear();
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }

private:
    rlimit m_saved{};
    bool m_ok = false;
    std::vector<int> m_taken;
};

}  // namespace

class TestHostWindow : public QObject {
    Q_OBJECT
private slots:
    void loadFillsTheForm();
    void validateHost_data();
    void validateHost();
    void maxPlayersTakesTwoCharacters();
    void hostsOnTheLocalNetwork();
    void playerNames_data();
    void playerNames();
    void internetAnnouncement_data();
    void internetAnnouncement();
    void switchingBackToLan();
    void lanChosenWhileAddressIsFetched();
    void cancelWhileAddressIsFetchedLeavesNoBox();
    void cancelWhileHostingLeavesNoSession_data();
    void cancelWhileHostingLeavesNoSession();
    void hostingPort_data();
    void hostingPort();
    void refusedFormKeepsTheWindow();
    void failedOpenShowsTheErrorAndKeepsTheWindow();
    void cancelChangesNothing();
    void rendersBothChoices();
};

// The form is loaded from the settings. A leftover onPublicList flag must be cleared just by
// opening the window. In LAN mode the public-list box is hidden but still checked.
void TestHostWindow::loadFillsTheForm()
{
    Copy c;
    c.settings.hostSessionName = QStringLiteral("Friday Words");
    c.settings.hostPlayerName = QStringLiteral("Maria");
    c.lobbyConnection.onPublicList = true;   // left over from an earlier hosting
    HostWindow& w = c.open();

    QCOMPARE(w.objectName(), QStringLiteral("frmCreateHost"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Host a Zandle Session"));
    QCOMPARE(sessionNameEdit(w)->text(), QStringLiteral("Friday Words"));
    QCOMPARE(playerNameEdit(w)->text(), QStringLiteral("Maria"));
    QCOMPARE(addressEdit(w)->text(), kLocalIP);
    QCOMPARE(addressEdit(w)->toolTip(), kLocalIP);
    QCOMPARE(addressLabel(w)->text(), QStringLiteral("Local IP:"));
    QVERIFY(lanButton(w)->isChecked());
    QVERIFY(!publicListCheck(w)->isVisible());
    QVERIFY(!publicListLabel(w)->isVisible());
    QVERIFY(publicListCheck(w)->isChecked());
    QVERIFY(!formalNameEdit(w)->isVisible());
    QVERIFY(!waitPanel(w)->isVisible());
    QCOMPARE(passwordEdit(w)->echoMode(), QLineEdit::Normal);
    QVERIFY(!c.lobbyConnection.onPublicList);
}

// Faults are expected in form order: session name, max-players value, range, player name. An empty
// max-players field gives both the value fault and the range fault. The player name "host" is
// refused in any letter case, while "hosts" is accepted.
void TestHostWindow::validateHost_data()
{
    QTest::addColumn<QString>("sessionName");
    QTest::addColumn<QString>("maxPlayers");
    QTest::addColumn<QString>("player");
    QTest::addColumn<QStringList>("faults");

    const QString session = QStringLiteral("Please enter a Session Name.");
    const QString value = QStringLiteral("Please enter a value for Max Players.");
    const QString range = QStringLiteral("Max Players should be a number between 1 and 10.");
    const QString player = QStringLiteral("Please enter a Player Name.");

    QTest::newRow("all good") << "Zandle Game" << "10" << "Maria" << QStringList{};
    QTest::newRow("one player") << "Zandle Game" << "1" << "Maria" << QStringList{};
    QTest::newRow("blanks around") << "Zandle Game" << " 5" << "Maria" << QStringList{};
    QTest::newRow("no max players") << "Zandle Game" << "" << "Maria" << QStringList{value, range};
    QTest::newRow("zero") << "Zandle Game" << "0" << "Maria" << QStringList{range};
    QTest::newRow("eleven") << "Zandle Game" << "11" << "Maria" << QStringList{range};
    QTest::newRow("negative") << "Zandle Game" << "-1" << "Maria" << QStringList{range};
    // As the row name says, ".5" counts as 0 and so fails the range check.
    QTest::newRow("half rounds to even 0") << "Zandle Game" << ".5" << "Maria" << QStringList{range};
    QTest::newRow("number then letter") << "Zandle Game" << "5a" << "Maria" << QStringList{range};
    QTest::newRow("letters") << "Zandle Game" << "ab" << "Maria" << QStringList{range};
    QTest::newRow("host") << "Zandle Game" << "10" << "host" << QStringList{player};
    QTest::newRow("Host") << "Zandle Game" << "10" << "Host" << QStringList{player};
    QTest::newRow("HOST") << "Zandle Game" << "10" << "HOST" << QStringList{player};
    QTest::newRow("hOsT") << "Zandle Game" << "10" << "hOsT" << QStringList{player};
    QTest::newRow("hosts is a name") << "Zandle Game" << "10" << "hosts" << QStringList{};
    QTest::newRow("no player") << "Zandle Game" << "10" << "" << QStringList{player};
    QTest::newRow("no session name") << "" << "10" << "Maria" << QStringList{session};
    QTest::newRow("several") << "" << "0" << "Host" << QStringList{session, range, player};
    QTest::newRow("everything empty") << "" << "" << "" << QStringList{session, value, range, player};
    // A name that would show as nothing at all is refused at the box.
    const QString invisible = QString::fromLatin1(platform::session::wire::kInvisibleNameFault);
    // The invisible-name fault text goes through lines() like any other fault.
    QTest::newRow("zero-width characters only") << "Zandle Game" << "10" << QStringLiteral("\u200B\u200D\uFEFF")
                                                << QStringList{invisible};
    QTest::newRow("Hangul fillers only") << "Zandle Game" << "10" << QStringLiteral("\u3164\u3164")
                                         << QStringList{invisible};
}

// Checks the static form check first, then the real OK press. A bad form must give exactly one box
// with the same text and no hand-over. A good form must give a hand-over and no box.
void TestHostWindow::validateHost()
{
    QFETCH(QString, sessionName);
    QFETCH(QString, maxPlayers);
    QFETCH(QString, player);
    QFETCH(QStringList, faults);

    Copy c;
    HostWindow& w = c.open();
    c.fill(sessionName, player, maxPlayers);

    QCOMPARE(lobby::HostController::formFaults(w.form()), lines(faults));
    QVERIFY(c.host());
    if (faults.isEmpty()) {
        QVERIFY(c.boxes.isEmpty());
        QCOMPARE(c.hosted.size(), 1);
    } else {
        QCOMPARE(c.boxes.size(), 1);
        QCOMPARE(c.boxes[0].text, lines(faults));
        QVERIFY(c.boxes[0].title.isEmpty() || c.boxes[0].title == QLatin1String(platform::kProgramTitle));
        QVERIFY(c.hosted.isEmpty());
    }
}

// The field holds at most two characters, so the third keystroke is dropped.
void TestHostWindow::maxPlayersTakesTwoCharacters()
{
    Copy c;
    HostWindow& w = c.open();
    maxPlayersEdit(w)->clear();
    QTest::keyClicks(maxPlayersEdit(w), QStringLiteral("123"));
    QCOMPARE(maxPlayersEdit(w)->text(), QStringLiteral("12"));
}

// Typed keystrokes go through the real editors. The lowercase "anna" comes back capitalized
// everywhere it is stored.
void TestHostWindow::hostsOnTheLocalNetwork()
{
    Copy c;
    c.settings.hostSessionName = QStringLiteral("Old Name");
    HostWindow& w = c.open();
    QVERIFY(publicListCheck(w)->isChecked());   // hidden, but checked: LAN never announces
    sessionNameEdit(w)->clear();
    QTest::keyClicks(sessionNameEdit(w), QStringLiteral("Friday Words"));
    playerNameEdit(w)->clear();
    QTest::keyClicks(playerNameEdit(w), QStringLiteral("anna"));
    maxPlayersEdit(w)->clear();
    QTest::keyClicks(maxPlayersEdit(w), QStringLiteral("4"));
    QTest::keyClicks(passwordEdit(w), QStringLiteral("secret"));
    QVERIFY(c.host());

    QCOMPARE(c.boxes.size(), 0);
    QCOMPARE(c.hosted.size(), 1);
    QCOMPARE(c.hosted[0].playerName, QStringLiteral("Anna"));
    QCOMPARE(c.hosted[0].ipText, kLocalIP);
    QVERIFY(c.hosted[0].lan);
    QVERIFY(c.windowHiddenAtHandOver);
    // The hand-over comes while the window is already hidden but the busy cursor is still on; the
    // cursor is removed only after sessionHosted returns.
    QVERIFY(c.busyAtHandOver);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // A button press plays Wave6.wav on slot 3; here that is the one OK press.
    QCOMPARE(c.heard, QStringList{QStringLiteral("Wave6.wav@3")});

    // The session service holds an open session with the host's player in it.
    QVERIFY(c.lobbyConnection.service && c.lobbyConnection.service->isOpen() && c.lobbyConnection.service->isHost());
    const auto me = c.hostPlayer();
    QVERIFY(me.has_value());
    QCOMPARE(me->shortName, QStringLiteral("Anna"));
    // The formal name is the short name followed by a number from 1 to 99 with no leading zero.
    const auto formal = QRegularExpression(QStringLiteral("^Anna([1-9][0-9]?)$")).match(me->formalName);
    QVERIFY2(formal.hasMatch(), qPrintable(me->formalName));
    QVERIFY(formal.captured(1).toInt() >= 1 && formal.captured(1).toInt() <= 99);
    QCOMPARE(me->id, c.lobbyConnection.myPlayerId);
    QCOMPARE(c.lobbyConnection.playerName, QStringLiteral("Anna"));
    QCOMPARE(c.lobbyConnection.formalName, me->formalName);
    QCOMPARE(formalNameEdit(w)->text(), me->formalName);
    QCOMPARE(playerNameEdit(w)->text(), QStringLiteral("Anna"));
    QVERIFY(!c.lobbyConnection.onPublicList);

    QCOMPARE(c.settings.hostSessionName, QStringLiteral("Friday Words"));
    QCOMPARE(c.settings.hostPlayerName, QStringLiteral("Anna"));

    // Another copy finds it with the right name, size and password flag.
    const auto found = findOnNetwork(QStringLiteral("Friday Words"));
    QVERIFY(found.has_value());
    QCOMPARE(found->maxPlayers, 4);
    QVERIFY(found->requiresPassword());
    QCOMPARE(found->currentPlayers, 1);

    // And it can join with the password.
    session::SessionService member(nettest::loopbackOptions());
    QCOMPARE(member.initializeConnection({}), session::kOk);
    session::SessionData target = *found;
    target.password = QStringLiteral("secret");
    QCOMPARE(nettest::openAndWait(member, target, session::kOpenJoin), session::kOk);

    // Nothing went to the public list.
    QTest::qWait(50);
    QVERIFY(c.script.bodies.isEmpty());
}

// All five rows agree with formal number = floor(random × 99) + 1, so 0.5 gives 49.5, then 49,
// then 50, and 0.9999999 gives 99. Only the first letter is raised, so "mcDonald" becomes
// "McDonald".
void TestHostWindow::playerNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("random");
    QTest::addColumn<QString>("friendly");
    QTest::addColumn<QString>("formal");

    QTest::newRow("lowest number") << "bob" << 0.0 << "Bob" << "Bob1";
    QTest::newRow("middle") << "Bob" << 0.5 << "Bob" << "Bob50";
    QTest::newRow("highest number") << "x" << 0.9999999 << "X" << "X99";
    QTest::newRow("only the first letter") << "mcDonald" << 0.25 << "McDonald" << "McDonald25";
    QTest::newRow("accented") << QStringLiteral("élodie") << 0.1 << QStringLiteral("Élodie")
                              << QStringLiteral("Élodie10");
}

// The injected random fixes the formal name exactly. The short name must match in the session, in
// the saved settings and in the hand-over.
void TestHostWindow::playerNames()
{
    QFETCH(QString, typed);
    QFETCH(double, random);
    QFETCH(QString, friendly);
    QFETCH(QString, formal);

    Copy c;
    c.random = random;
    c.open();
    c.fill(QStringLiteral("Names"), typed, QStringLiteral("10"));
    QVERIFY(c.host());

    QCOMPARE(c.hosted.size(), 1);
    const auto me = c.hostPlayer();
    QVERIFY(me.has_value());
    QCOMPARE(me->shortName, friendly);
    QCOMPARE(me->formalName, formal);
    QCOMPARE(c.settings.hostPlayerName, friendly);
    QCOMPARE(c.hosted[0].playerName, friendly);
}

void TestHostWindow::internetAnnouncement_data()
{
    QTest::addColumn<bool>("listed");
    QTest::newRow("add to Server List") << true;
    QTest::newRow("not listed") << false;
}

// The port text must show up as netport in the announcement. Choosing Internet sends one "MyIP"
// request, whose exact body is checked. Unchecking the box must stop the later "Start"
// announcement while hosting still goes ahead.
void TestHostWindow::internetAnnouncement()
{
    QFETCH(bool, listed);

    Copy c;
    c.portText = QStringLiteral("27660");
    HostWindow& w = c.open();
    // The click lands six pixels from the left edge, at mid-height, rather than at the widget's
    // centre.
    QTest::mouseClick(internetButton(w), Qt::LeftButton, {}, QPoint(6, internetButton(w)->height() / 2));
    QVERIFY(internetButton(w)->isChecked());
    QCOMPARE(addressLabel(w)->text(), QStringLiteral("Internet IP:"));
    QTRY_COMPARE(addressEdit(w)->text(), kInternetIP);
    QCOMPARE(addressEdit(w)->toolTip(), kInternetIP);
    QVERIFY(publicListCheck(w)->isVisible());
    QVERIFY(publicListLabel(w)->isVisible());
    QCOMPARE(c.script.bodies, QStringList{QStringLiteral("=&servername=&game_status=MyIP")});

    if (!listed)
        QTest::mouseClick(publicListCheck(w), Qt::LeftButton, {}, QPoint(6, publicListCheck(w)->height() / 2));
    QCOMPARE(publicListCheck(w)->isChecked(), listed);
    c.fill(QStringLiteral("Zandle Game"), QStringLiteral("Maria"), QStringLiteral("10"));
    QVERIFY(c.host());

    QCOMPARE(c.boxes.size(), 0);
    QCOMPARE(c.hosted.size(), 1);
    QVERIFY(!c.hosted[0].lan);
    QCOMPARE(c.hosted[0].ipText, kInternetIP);
    QCOMPARE(c.lobbyConnection.onPublicList, listed);
    QVERIFY(c.lobbyConnection.service && c.lobbyConnection.service->isOpen());

    if (listed) {
        // The announcement is sent after the hand-over, so the test waits for the second body.
        QTRY_COMPARE_WITH_TIMEOUT(c.script.bodies.size(), 2, kPatienceMs);
        // The older fields as before; then what this version tells the list
        // about the game (the rules the settings name, the host alone in ten seats).
        QCOMPARE(c.script.bodies[1], QStringLiteral("=&servername=Zandle Game&netport=27660&game_status=Start"
                                                    "&language=en&board=4&min_length=3&mode=Timed&players=1"
                                                    "&max_players=10&password=0"));
    } else {
        // Give a stray request every chance to arrive before concluding there is none.
        QTRY_COMPARE_WITH_TIMEOUT(c.list->pendingCount(), 0, kPatienceMs);
        QTest::qWait(100);
        QCOMPARE(c.script.bodies.size(), 1);
    }
}

// Going back to LAN restores the local address without a new request. The single body left is the
// earlier "MyIP".
void TestHostWindow::switchingBackToLan()
{
    Copy c;
    HostWindow& w = c.open();
    internetButton(w)->click();
    QTRY_COMPARE(addressEdit(w)->text(), kInternetIP);
    lanButton(w)->click();
    QCOMPARE(addressLabel(w)->text(), QStringLiteral("Local IP:"));
    QCOMPARE(addressEdit(w)->text(), kLocalIP);
    QCOMPARE(addressEdit(w)->toolTip(), kLocalIP);
    QVERIFY(!publicListCheck(w)->isVisible());
    QVERIFY(!publicListLabel(w)->isVisible());

    c.fill(QStringLiteral("Zandle Game"), QStringLiteral("Maria"), QStringLiteral("10"));
    QVERIFY(c.host());
    QCOMPARE(c.hosted.size(), 1);
    QVERIFY(c.hosted[0].lan);
    QCOMPARE(c.hosted[0].ipText, kLocalIP);
    QVERIFY(!c.lobbyConnection.onPublicList);
    QTRY_COMPARE_WITH_TIMEOUT(c.list->pendingCount(), 0, kPatienceMs);
    QCOMPARE(c.script.bodies.size(), 1);   // the "MyIP" only
}

void TestHostWindow::lanChosenWhileAddressIsFetched()
{
    // Guards against "OK" hosting with an address still on its way, and
    // against a late Internet address overwriting the local one after the
    // player went back to LAN.
    Copy c;
    HostWindow& w = c.open();
    c.fill(QStringLiteral("Zandle Game"), QStringLiteral("Maria"), QStringLiteral("10"));
    // Holding keeps "MyIP" unanswered, so OK stays disabled while the address is pending.
    c.script.hold = true;
    internetButton(w)->click();
    QTRY_COMPARE(c.script.bodies.size(), 1);
    QVERIFY(!okButton(w)->isEnabled());
    // The controller is called directly, past the disabled button. The null service afterwards
    // shows that nothing was created.
    w.controller().host(w.form());         // ignored until the address is known
    QVERIFY(c.lobbyConnection.service == nullptr);
    lanButton(w)->click();                   // the player changes his mind
    QVERIFY(okButton(w)->isEnabled());
    c.script.release();
    // The held answer is released after LAN is chosen, and the wait gives it time to arrive and be
    // ignored.
    QTest::qWait(200);

    QVERIFY(c.hosted.isEmpty());
    QVERIFY(lanButton(w)->isChecked());
    QCOMPARE(addressLabel(w)->text(), QStringLiteral("Local IP:"));
    QCOMPARE(addressEdit(w)->text(), kLocalIP);
    QVERIFY(!publicListCheck(w)->isVisible());

    QVERIFY(c.host());
    QCOMPARE(c.hosted.size(), 1);
    QVERIFY(c.hosted[0].lan);
    QCOMPARE(c.hosted[0].ipText, kLocalIP);
}

void TestHostWindow::cancelWhileAddressIsFetchedLeavesNoBox()
{
    // Guards against the address request outliving the window: Cancel while
    // "MyIP" waits used to leave the wait running, and its time-out box came
    // up over the main window long after the hosting window had gone.
    Copy c;
    // The list is replaced before open(), so the window gets the one with the 500 ms time-out.
    lobby::PublicGameListOptions quick;
    quick.timeoutMs = 500;
    c.list = std::make_unique<lobby::PublicGameList>(lobby::gamelist::Window::Hosting,
                                                     [&c] { return c.script.address(); }, quick);
    HostWindow& w = c.open();
    c.script.hold = true;
    internetButton(w)->click();
    QTRY_COMPARE(c.script.bodies.size(), 1);
    QTest::mouseClick(cancelButton(w), Qt::LeftButton);
    QVERIFY(!w.isVisible());
    // Destroying the window must leave no request pending in the list.
    c.window.reset();   // the menu deletes the closed window
    QCOMPARE(c.list->pendingCount(), 0);
    // Well past the request's time-out: still no box.
    QTest::qWait(quick.timeoutMs * 3);
    QVERIFY(c.boxes.isEmpty());
}

void TestHostWindow::cancelWhileHostingLeavesNoSession_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Cancel") << false;
    QTest::newRow("the window closed") << true;
}

// Right after OK the attempt is still running, with the busy cursor set. Closing the window or
// pressing Cancel must clear the cursor at once. After a 300 ms pause there must be no hand-over,
// no box and no open or discoverable session.
void TestHostWindow::cancelWhileHostingLeavesNoSession()
{
    // Guards against a hosting attempt that goes on after the window was
    // closed: a session left open that the program never switched to, or a
    // hand-over to a window already gone.
    QFETCH(bool, closeBox);
    Copy c;
    HostWindow& w = c.open();
    c.fill(QStringLiteral("Half Hosted"), QStringLiteral("maria"), QStringLiteral("10"));
    c.clickOK();
    QVERIFY(w.controller().isBusy());
    QVERIFY(QApplication::overrideCursor() != nullptr);
    if (closeBox)
        w.close();
    else
        QTest::mouseClick(cancelButton(w), Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QTest::qWait(300);
    QVERIFY(c.hosted.isEmpty());
    QVERIFY(c.boxes.isEmpty());
    QVERIFY(!c.lobbyConnection.service || !c.lobbyConnection.service->isOpen());
    QVERIFY(!findOnNetwork(QStringLiteral("Half Hosted")).has_value());
}

// Letters and "0" both fall back to wire::kDefaultPort. The occupied row holds the wanted port so
// the session must choose another.
void TestHostWindow::hostingPort_data()
{
    QTest::addColumn<QString>("portText");
    QTest::addColumn<bool>("occupy");
    QTest::addColumn<int>("wanted");

    QTest::newRow("port setting") << "27660" << false << 27660;
    QTest::newRow("letters: default port") << "abc" << false << int(session::wire::kDefaultPort);
    QTest::newRow("0: default port") << "0" << false << int(session::wire::kDefaultPort);
    QTest::newRow("port taken: another one") << "27661" << true << 27661;
}

// The squatter keeps the port bound through every attempt. Each attempt uses a fresh Copy, whose
// listening port must equal the chosen session's hostPort.
void TestHostWindow::hostingPort()
{
    QFETCH(QString, portText);
    QFETCH(bool, occupy);
    QFETCH(int, wanted);

    QTcpServer squatter;
    if (occupy)
        QVERIFY(squatter.listen(QHostAddress::AnyIPv4, quint16(wanted)));

    // Other programs (or tests running beside this one) may hold the wanted
    // port for a moment: then the session takes another one, which is right.
    // An attempt only counts as wrong when the wanted port was free to take.
    bool settled = false;
    for (int attempt = 0; attempt < 5 && !settled; ++attempt) {
        Copy c;
        c.portText = portText;
        c.open();
        c.fill(QStringLiteral("Port Game"), QStringLiteral("Maria"), QStringLiteral("10"));
        QVERIFY(c.host());

        QCOMPARE(c.hosted.size(), 1);
        QVERIFY(c.lobbyConnection.service && c.lobbyConnection.service->isOpen());
        const quint16 port = c.lobbyConnection.service->listeningPort();
        QVERIFY(port != 0);
        QCOMPARE(int(c.lobbyConnection.chosenSession.hostPort), int(port));
        if (occupy) {
            QVERIFY(int(port) != wanted);
            settled = true;
        } else {
            // If 27660 is wanted and taken, the attempt settles; if another port is taken while
            // 27660 is busy elsewhere, it settles too; if another port is taken while 27660 is
            // free, the loop retries, up to five times.
            settled = int(port) == wanted || !portIsFree(quint16(wanted));
        }
    }
    QVERIFY2(settled, "the port setting was not used although the port was free");
}

// "host" is capitalized to "Host" and saved, and a fresh, unopened service is created before the
// check refuses it. The box appears with no busy cursor or wait panel. Cancel then leaves the
// service in place, and both presses play the sound.
void TestHostWindow::refusedFormKeepsTheWindow()
{
    Copy c;
    HostWindow& w = c.open();
    c.fill(QStringLiteral("Zandle Game"), QStringLiteral("host"), QStringLiteral("10"));
    QVERIFY(c.host());

    QCOMPARE(c.boxes.size(), 1);
    QCOMPARE(c.boxes[0].text, lines({QStringLiteral("Please enter a Player Name.")}));
    QVERIFY(!c.boxes[0].busyPointer);
    QVERIFY(!c.boxes[0].waitPanelShown);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(w.isVisible());
    QVERIFY(!waitPanel(w)->isVisible());
    QVERIFY(c.hosted.isEmpty());
    // The steps before the check are done: name, settings, fresh service objects.
    QCOMPARE(playerNameEdit(w)->text(), QStringLiteral("Host"));
    QCOMPARE(c.settings.hostPlayerName, QStringLiteral("Host"));
    QVERIFY(c.lobbyConnection.service != nullptr);
    QVERIFY(!c.lobbyConnection.service->isOpen());

    // "Cancel" now leaves the objects of the attempt as they are.
    QTest::mouseClick(cancelButton(w), Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QVERIFY(c.lobbyConnection.service != nullptr);
    QCOMPARE(c.heard, (QStringList{QStringLiteral("Wave6.wav@3"), QStringLiteral("Wave6.wav@3")}));
}

void TestHostWindow::failedOpenShowsTheErrorAndKeepsTheWindow()
{
    Copy c;
    HostWindow& w = c.open();
    c.fill(QStringLiteral("Broken Game"), QStringLiteral("maria"), QStringLiteral("10"));

    {
        // The service cannot get a socket for the session.
        NoFreeDescriptors exhausted;
        QVERIFY(exhausted.ok());
        c.clickOK();
    }
    QTRY_COMPARE(c.boxes.size(), 1);
    // The box text is the fixed message, the error number, and lobby::errorDescription for
    // kErrFail.
    QCOMPARE(c.boxes[0].text,
             QStringLiteral("An error has occured while attempting to create the session.\r\r"
                            "Error #-2147467259 : ")
                 + lobby::errorDescription(session::kErrFail));
    QVERIFY(c.boxes[0].title.isEmpty() || c.boxes[0].title == QLatin1String(platform::kProgramTitle));
    QVERIFY(!c.boxes[0].busyPointer);
    QVERIFY(!c.boxes[0].waitPanelShown);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(w.isVisible());
    QVERIFY(!waitPanel(w)->isVisible());
    QVERIFY(c.hosted.isEmpty());
    QVERIFY(!c.lobbyConnection.onPublicList);
    QVERIFY(c.lobbyConnection.service && !c.lobbyConnection.service->isOpen());
    // The name is capitalized and saved even though the open failed.
    QCOMPARE(c.settings.hostPlayerName, QStringLiteral("Maria"));

    // With sockets available again a second press hosts on fresh objects.
    QVERIFY(c.host());
    QCOMPARE(c.boxes.size(), 1);
    QCOMPARE(c.hosted.size(), 1);
    QVERIFY(c.lobbyConnection.service && c.lobbyConnection.service->isOpen());
    QVERIFY(findOnNetwork(QStringLiteral("Broken Game")).has_value());
}

// Cancel before OK must leave the settings at their defaults, create no service, and play only the
// press sound.
void TestHostWindow::cancelChangesNothing()
{
    Copy c;
    HostWindow& w = c.open();
    c.fill(QStringLiteral("Never Hosted"), QStringLiteral("zed"), QStringLiteral("3"));
    QTest::mouseClick(cancelButton(w), Qt::LeftButton);

    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QCOMPARE(c.heard, QStringList{QStringLiteral("Wave6.wav@3")});
    QVERIFY(c.hosted.isEmpty());
    QVERIFY(c.boxes.isEmpty());
    QVERIFY(c.lobbyConnection.service == nullptr);
    QCOMPARE(c.settings.hostSessionName, QStringLiteral("Zandle Game"));
    QCOMPARE(c.settings.hostPlayerName, QStringLiteral("Host"));
}

// For each choice, the window's visible direct children, apart from the wait panel, must lie
// inside it and must not overlap. An image is saved only when ZANDLE_SHOTS_DIR is set.
void TestHostWindow::rendersBothChoices()
{
    Copy c;
    HostWindow& w = c.open();
    const QString shots = qEnvironmentVariable("ZANDLE_SHOTS_DIR");

    for (QRadioButton* choice : {lanButton(w), internetButton(w)}) {
        choice->click();
        // Choosing Internet starts the address request; the pause lets the layout settle before
        // measuring.
        QTest::qWait(50);
        // Every visible control lies inside the window, and no two of the
        // rows' controls overlap.
        QList<QWidget*> shown;
        for (QWidget* child : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child != waitPanel(w))
                shown << child;
        for (QWidget* a : shown) {
            QVERIFY2(w.rect().contains(a->geometry()), qPrintable(a->objectName()));
            for (QWidget* b : shown)
                if (a != b && !a->isAncestorOf(b) && !b->isAncestorOf(a))
                    QVERIFY2(!a->geometry().intersects(b->geometry()),
                             qPrintable(a->objectName() + QLatin1Char('/') + b->objectName()));
        }
        const QImage image = w.grab().toImage();
        QVERIFY(!image.isNull());
        if (!shots.isEmpty())
            image.save(QDir(shots).filePath(choice->text().toLower() + QStringLiteral(".png")));
    }
    // The wait panel as it appears over the window.
    waitPanel(w)->show();
    waitPanel(w)->raise();
    QVERIFY(w.rect().contains(waitPanel(w)->geometry()));
    if (!shots.isEmpty())
        w.grab().save(QDir(shots).filePath(QStringLiteral("wait.png")));
}

// Runs every private slot, with data rows, in one application. The .moc include is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestHostWindow)
#include "tst_host_window.moc"
