// The join window against real sessions on loopback: the three ways of
// refreshing, the second look at a clicked row, the form checks, every join
// outcome, the diagnostics panel and the public list through a scripted
// HTTP peer. Every step ends from the event loop: the helpers wait for it.

#include "lobby/GameListEndpoint.h"
#include "lobby/ui/JoinWindow.h"
#include "lobby/PublicGameList.h"
#include "tests/net/LobbyWindowControls.h"
#include "lobby/SessionSearch.h"
#include "NetTestSupport.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QScopeGuard>
#include <QtTest>

#include <memory>
#include <tuple>

#include <sys/resource.h>

using namespace zandle;
using namespace zandle::nettest;
using lobby::JoinWindow;
using lobby::listTexts;

namespace {

// Runs a real JoinWindow against session hosts on loopback and, where the public game list is
// involved, against a ScriptedHttpPeer that gives one fixed answer to every request. init gives
// each test function a fresh Net with its own discovery port, and host() builds a running session
// with one player in it. A Joiner then owns the window together with every object the window's
// context refers to, and records message boxes, sounds and joins instead of showing or playing
// them. Joiner's helpers click a control and then wait on the controller's busy flag, so each
// check runs only once the step before it has ended in the event loop. The pure rules (form
// faults, address splitting, log trimming) are checked directly, without a window.
constexpr int kPatienceMs = 15000;
// Expected message texts, compared word for word with what the dialog interceptor records.
// kFaultHead is the heading that formFaults puts before its fault lines, each ended by '\r'. When
// there is no fault, formFaults returns an empty string with no heading.
const QString kGone = QStringLiteral("This session appears to be gone now.  Please refresh your search!");
const QString kClickFirst = QStringLiteral("Please click on the session you want to join.");
const QString kFaultHead = QStringLiteral("Please correct the following areas:\r\r");

// A minimal HTTP/1.1 peer standing in for the list script: records each
// request body and answers every request the same way.
class ScriptedHttpPeer : public QObject {
public:
    // Accepts connections on an ephemeral loopback port. Every socket's data goes to onData, which
    // answers once a whole request has arrived.
    ScriptedHttpPeer()
    {
        // One newConnection signal may stand for several queued sockets, so the loop drains
        // nextPendingConnection until it returns null.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        });
        // Port 0 lets the system choose a free port. port() reads it back, so each test puts the
        // peer's real port into the Joiner's webServerHost.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    // Sets the reply for every later request. With silent set, request bodies are still recorded
    // but no reply is ever written, so the client keeps waiting until it gives up or is cancelled.
    void answer(int status, QByteArray body, bool silent = false)
    {
        m_status = status;
        m_body = std::move(body);
        m_silent = silent;
    }
    // Request bodies in arrival order. Tests read first() for the opening list request and last()
    // for the newest one, for example the "More games" cursor request.
    QList<QByteArray> bodies;
    // Reports of dead hosts ("KillServer") are answered with a server error.
    bool failReports = false;

private:
    // Collects a socket's bytes until the header and its full body are in. For example, if the
    // blank line ends at index 96 and Content-Length is 20, the buffer must hold 96 + 4 + 20 = 120
    // bytes before the body is taken. Calls that come in earlier just return and wait for more
    // readyRead signals.
    void onData(QTcpSocket* socket)
    {
        // One buffer per socket, because a request can arrive in several reads. operator[] creates
        // the empty buffer on the first read.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        qsizetype length = 0;
        // The header name is matched after trimming and lower-casing, so "Content-Length" is found
        // in any case. A request with no such header counts as having an empty body.
        for (const QByteArray& line : buffer.left(headEnd).split('\n'))
            if (line.trimmed().toLower().startsWith("content-length:"))
                length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        if (buffer.size() < headEnd + 4 + length)
            return;
        bodies.push_back(buffer.mid(headEnd + 4, length));
        // The buffer is emptied once the body is taken, so a later request on the same socket
        // starts parsing from scratch.
        buffer.clear();
        if (m_silent)
            return;
        // A report is recognised by its body containing "KillServer". It gets an empty 500 reply,
        // while list requests still get the scripted answer.
        if (failReports && bodies.back().contains("KillServer")) {
            socket->write("HTTP/1.1 500 X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        // The reply carries "Connection: close" and the socket is closed after writing, so each
        // request uses a fresh connection. The body length is set from the scripted body.
        socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " X\r\nContent-Type: text/plain\r\n"
                      "Connection: close\r\nContent-Length: " + QByteArray::number(m_body.size()) + "\r\n\r\n"
                      + m_body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    int m_status = 200;
    QByteArray m_body;
    bool m_silent = false;
};

// One joining copy of the program: its session objects, settings, boxes,
// sounds and the join window.
struct Joiner {
    // Builds one joining program around a JoinWindow and shows it. The window is made last because
    // its context refers to the connection state, settings, dialogs, sounds and list held here.
    explicit Joiner(const platform::session::SessionOptions& options, quint16 listPort = 0,
                    const std::function<void(settings::Settings&)>& remembered = {})
        : sound(QStringLiteral(ZANDLE_DATA_DIR))
    {
        // The window's session service uses the test's options, so its searches and joins use the
        // same loopback discovery port as the hosts in this test function.
        lobbyConnection.serviceOptions = options;
        // The remembered player name the window loads. The vexor test expects the edit to go back
        // to this value once the panel is revealed.
        settings.joinPlayerName = QStringLiteral("Saved");
        // Points the public list at the scripted peer. With no peer, the port is 0 and no list
        // object is made below.
        settings.webServerHost = QStringLiteral("127.0.0.1:%1").arg(listPort);
        // Runs after the defaults so it can override them, and before the window exists, so the
        // window loads the changed values when it is built.
        if (remembered)
            remembered(settings);
        // Every message box is recorded by text and title and answered Ok at once. No modal dialog
        // ever blocks the event loop, and tests compare boxes against the expected texts.
        dialogs.setInterceptor([this](const platform::MessageRequest& r) {
            boxes << r.text;
            titles << r.title;
            return platform::MsgResult::Ok;
        });
        sound.setOutputPresentOverride(true);
        // Each sound becomes "beep" or "file@slot", for example "Wave6.wav@3". Tests count these
        // strings instead of playing audio.
        sound.setListener([this](const platform::SoundEvent& e) {
            heard << (e.kind == platform::SoundEvent::Kind::Beep
                          ? QStringLiteral("beep")
                          : QStringLiteral("%1@%2").arg(QFileInfo(e.path).fileName()).arg(e.slot));
        });
        // A PublicGameList exists only when a peer port is given, with a 3-second request timeout.
        // Otherwise list.get() passes null into the window context.
        if (listPort) {
            lobby::PublicGameListOptions o;
            o.timeoutMs = 3000;
            list = std::make_unique<lobby::PublicGameList>(lobby::gamelist::Window::Join,
                                                           lobby::gameListEndpoint(settings), o);
        }
        // The join callback records the player name, with " watching" added for a spectator. It
        // also notes whether the window was already hidden at that moment, which successfulJoin
        // expects.
        lobby::JoinWindowContext context{lobbyConnection, settings, dialogs, sound, list.get(),
                                         [this](const lobby::JoinedSession& j) {
                                             joined << j.playerName + (j.watching ? QStringLiteral(" watching")
                                                                                  : QString());
                                             windowHiddenWhenJoined = !window->isVisible();
                                         },
                                         {}};
        // Fixes the random draw that picks the formal-name number. successfulJoin sets randomValue
        // to 0.0, 0.5 and 0.99999 and expects 1, 50 and 99.
        context.random = [this] { return randomValue; };
        // How long a local-network search waits. 300 ms keeps LAN refreshes short here;
        // closingEndsTheStep raises it so the search is still running when the window closes.
        context.lanPauseMs = 300;
        window = std::make_unique<JoinWindow>(context);
        window->show();
    }

    // Waits until no step is under way any more.
    bool settled(int ms = kPatienceMs)
    {
        // QTest::qWaitFor keeps processing events until the controller is idle. It returns false
        // if that takes longer than ms.
        return QTest::qWaitFor([this] { return !window->controller().isBusy(); }, ms);
    }
    // Clicks Refresh and waits for the refresh to end. A QVERIFY failure inside a helper only
    // returns from the helper; the failure is still recorded against the running test.
    void refresh()
    {
        QTest::mouseClick(refreshButton(*window), Qt::LeftButton);
        QVERIFY(settled());
    }
    // Picks Internet, then either the typed-address source or the public list. The address text is
    // set in both cases, though it only shows for a typed address.
    void chooseInternet(bool specifyIp, const QString& address = {})
    {
        QTest::mouseClick(internetButton(*window), Qt::LeftButton);
        QTest::mouseClick(specifyIp ? typedAddressButton(*window) : publicListButton(*window), Qt::LeftButton);
        addressEdit(*window)->setText(address);
    }
    // Clicks the centre of the row's rectangle in the viewport, as a user would. That starts the
    // second look at the session, and the helper waits for it to end.
    void clickRow(int row)
    {
        QListView* list = sessionList(*window);
        const QRect r = list->visualRect(list->model()->index(row, list->modelColumn()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(settled());
    }
    void ok()
    {
        QTest::mouseClick(okButton(*window), Qt::LeftButton);
        QVERIFY(settled());
    }
    // The diagnostics log is split on CRLF with empty parts dropped, so the trailing CRLF after
    // the last entry yields no empty line.
    QStringList logLines() const
    {
        return window->controller().eventLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    QStringList rows() const { return listTexts(sessionList(*window)); }

    // Filled in by the window: the chosen session, the open service, the player and formal names,
    // and the local player id that successfulJoin checks.
    lobby::ConnectionState lobbyConnection;
    settings::Settings settings;
    platform::Dialogs dialogs;
    platform::SoundBoard sound;
    std::unique_ptr<lobby::PublicGameList> list;
    // Declared last so it is destroyed first, before the list, sounds, dialogs, settings and
    // connection state its context refers to.
    std::unique_ptr<JoinWindow> window;
    // Parallel lists. titles[i] belongs to boxes[i].
    QStringList boxes;
    QStringList titles;
    QStringList heard;
    QStringList joined;
    // Set inside the join callback. It is true only if the window had hidden itself before
    // reporting the join.
    bool windowHiddenWhenJoined = false;
    // Value returned by context.random. 0.5 is the default; successfulJoin sets it per row.
    double randomValue = 0.5;
};

}  // namespace

class JoinWindowTest : public QObject {
    Q_OBJECT

    platform::session::SessionOptions m_options;
    // Owns every host made with host(). A fresh one is made for each test function, and it is torn
    // down in cleanup or by remove() to make a session vanish mid-test.
    std::unique_ptr<Net> m_net;

    // A host on this machine with its player "Hoster".
    SessionService* host(SessionData& made, int maxPlayers = 10, const QString& password = {},
                         const QString& name = QStringLiteral("Word Fest"), qint32 flags = 0)
    {
        // Brings up a host on a free port, opens a session with the program's application GUID as
        // creator and adds the player "Hoster". It returns null at the first step that fails, so
        // callers QVERIFY the result. Each session therefore starts with one player, and tests use
        // a count of 1 to show that nobody joined.
        SessionService* s = m_net->add();
        s->setHostPort(freePort());
        if (s->initializeConnection({}) != kOk)
            return nullptr;
        made = SessionService::createSessionData();
        made.guidApplication = kZandleApplicationGuid;
        made.sessionName = name;
        made.maxPlayers = maxPlayers;
        made.password = password;
        made.flags = flags;
        if (openAndWait(*s, made, kOpenCreate) != kOk)
            return nullptr;
        if (!createPlayerAndWait(*s, QStringLiteral("Hoster"), QStringLiteral("Hoster7")))
            return nullptr;
        return s;
    }

    QString typed(const SessionService* h) const { return QStringLiteral("127.0.0.1:%1").arg(h->listeningPort()); }

private slots:
    // Qt runs init before each test function, so every function starts with its own Net and a
    // fresh discovery port.
    void init()
    {
        // A discovery port of our own: sessions of other test runs stay out of sight.
        m_options = loopbackOptions();
        m_options.discoveryPort = freePort();
        m_net = std::make_unique<Net>(m_options);
    }
    // Runs after each test function. Dropping m_net closes all hosts, and the override-cursor
    // check shows no busy cursor was left behind.
    void cleanup()
    {
        m_net.reset();
        QVERIFY(!QApplication::overrideCursor());
    }

    // Checks the window as it first opens: its title, narrow width, LAN and public-list defaults,
    // the remembered name, the password box disabled and the wait panel hidden.
    void loadState()
    {
        Joiner j(m_options);
        JoinWindow& w = *j.window;
        QCOMPARE(w.objectName(), QStringLiteral("frmJoin"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Join a Zandle Session"));
        QCOMPARE(w.width(), JoinWindow::kNarrowWidth);
        QVERIFY(lanButton(w)->isChecked());
        QVERIFY(publicListButton(w)->isChecked());
        QVERIFY(!sourceFrame(w)->isVisible() && !sourceLabel(w)->isVisible() && !addressEdit(w)->isVisible());
        QCOMPARE(playerNameEdit(w)->text(), QStringLiteral("Saved"));
        QVERIFY(!passwordEdit(w)->isEnabled() && !passwordLabel(w)->isEnabled());
        QCOMPARE(passwordEdit(w)->echoMode(), QLineEdit::Password);
        QVERIFY(!waitPanel(w)->isVisible());
        QVERIFY(!realNameEdit(w)->isVisible());
        QVERIFY(!w.controller().sessionChosen());
        // The diagnostics panel lies beyond the window's edge.
        QVERIFY(eventLogView(w)->geometry().left() >= JoinWindow::kNarrowWidth);

        // The source frame appears only for Internet, and the address box only for Internet with
        // the typed-address source. Switching to LAN and back keeps the source chosen before.
        QTest::mouseClick(internetButton(w), Qt::LeftButton);
        QVERIFY(sourceFrame(w)->isVisible() && sourceLabel(w)->isVisible() && !addressEdit(w)->isVisible());
        QTest::mouseClick(typedAddressButton(w), Qt::LeftButton);
        QVERIFY(addressEdit(w)->isVisible() && addressLabel(w)->isVisible());
        QTest::mouseClick(lanButton(w), Qt::LeftButton);
        QVERIFY(!sourceFrame(w)->isVisible() && !addressEdit(w)->isVisible());
        QTest::mouseClick(internetButton(w), Qt::LeftButton);
        QVERIFY(addressEdit(w)->isVisible());   // "Specify IP" still selected
    }

    // A LAN refresh lists a row as "name    (current/max)" with four spaces, leaves the row's
    // address empty and keeps the session id as text. The log traces each search step in order.
    void lanRefreshListsTheRunningSession()
    {
        SessionData made;
        QVERIFY(host(made));
        Joiner j(m_options);
        j.refresh();
        QCOMPARE(j.rows(), QStringList{QStringLiteral("Word Fest    (1/10)")});
        QCOMPARE(listTexts(rowAddressList(*j.window)), QStringList{QString()});
        QCOMPARE(listTexts(rowSessionIdList(*j.window)), QStringList{lobby::search::guidText(made.guidInstance)});
        QCOMPARE(j.logLines(), QStringList({
                                   QStringLiteral("Refresh Sessions (LAN)"),
                                   QStringLiteral("EnumSessions: IP="),
                                   QStringLiteral("EnumSessions: InitAddress"),
                                   QStringLiteral("EnumSessions: Creating Session Data..."),
                                   QStringLiteral("EnumSessions: Setting GUID..."),
                                   QStringLiteral("EnumSessions: Enumerate..."),
                                   QStringLiteral("EnumSessions: Found Session 'Word Fest'"),
                               }));
        QVERIFY(j.window->controller().eventLog().endsWith(QStringLiteral("'Word Fest'\r\n")));
        // One click sound for the Refresh press. Nothing else makes a sound on a successful
        // search.
        QCOMPARE(j.heard, QStringList{QStringLiteral("Wave6.wav@3")});
        QVERIFY(j.boxes.isEmpty());
        QVERIFY(!waitPanel(*j.window)->isVisible());
        QVERIFY(!j.window->isBusy());
    }

    void lanRefreshListsEverySessionAndTheClickTakesTheRowsSession()
    {
        // Guards against a local-network refresh that lists only the first
        // game heard, leaving a second game on the LAN invisible.
        SessionData alpha, beta;
        QVERIFY(host(alpha, 10, {}, QStringLiteral("Alpha")));
        QVERIFY(host(beta, 10, {}, QStringLiteral("Beta")));
        Joiner j(m_options);
        j.refresh();
        QStringList found = j.rows();
        // Sorted before comparing, since the two hosts may answer in either order.
        found.sort();
        QCOMPARE(found, QStringList({QStringLiteral("Alpha    (1/10)"), QStringLiteral("Beta    (1/10)")}));
        QCOMPARE(listTexts(rowSessionIdList(*j.window)).size(), 2);

        // Both sessions answer every local-network look, so only the id tells
        // them apart: each click takes the session its row lists.
        JoinWindow& w = *j.window;
        // Going 1, 0, 1 changes the choice on every click, so a choice stuck on its first row
        // would fail the id comparison.
        for (int row : {1, 0, 1}) {
            j.clickRow(row);
            QVERIFY(w.controller().sessionChosen());
            const lobby::FoundSession& listed = w.controller().sessions().at(row);
            QCOMPARE(j.lobbyConnection.chosenSession.guidInstance, listed.session.guidInstance);
            QVERIFY(j.logLines().contains(QStringLiteral("Session OK: ") + listed.session.sessionName));
        }
        QVERIFY(j.boxes.isEmpty());
    }

    void typedAddress_data()
    {
        // "<port>" and "<free>" are replaced in typedAddress once the host's port and an unused
        // port are known. An empty box or log line means none is expected.
        QTest::addColumn<QString>("address");   // "<port>": the host's port
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("address and port") << "127.0.0.1:<port>" << 1 << ""
                                          << "EnumSessions: Found Session 'Word Fest'";
        QTest::newRow("name that cannot be located")
            << "nohost.invalid" << 0 << "Unable to locate IP address.  Please be sure it is correct."
            << "EnumSessions: ERROR - Could not locate IP";
        QTest::newRow("malformed address")
            << "300.1.2.3" << 0 << "The IP address entered is not valid.  Please be sure it is correct."
            << "EnumSessions: ERROR - Invalid IP";
        // 70000 is above the largest TCP port, 65535, so the address is refused as invalid before
        // any search.
        QTest::newRow("port out of range")
            << "127.0.0.1:70000" << 0 << "The IP address entered is not valid.  Please be sure it is correct."
            << "EnumSessions: ERROR - Invalid IP";
        // A port where nothing listens: the search runs and finds nothing, and no box is shown,
        // only a log line.
        QTest::newRow("nobody there") << "127.0.0.1:<free>" << 0 << "" << "EnumSessions: No session found.";
        // An empty address is refused by the form check before any search starts, so the log stays
        // empty.
        QTest::newRow("empty box") << "" << 0 << "Please enter an IP number if specifying an IP to connect to."
                                   << "";
    }

    // Each row types its address, refreshes and checks the row count, the one box if any, and the
    // first two and last log lines. When a box is expected, its title is checked too.
    void typedAddress()
    {
        QFETCH(QString, address);
        QFETCH(int, rows);
        QFETCH(QString, box);
        QFETCH(QString, logLine);
        SessionData made;
        SessionService* h = host(made);
        QVERIFY(h);
        // Substituted after host() so the real listening port is known.
        address.replace(QStringLiteral("<port>"), QString::number(h->listeningPort()));
        address.replace(QStringLiteral("<free>"), QString::number(freePort()));

        Joiner j(m_options);
        j.chooseInternet(true, address);
        j.refresh();
        QCOMPARE(j.rows().size(), rows);
        // An empty box column means no box at all, not one empty box.
        QCOMPARE(j.boxes, box.isEmpty() ? QStringList{} : QStringList{box});
        if (!box.isEmpty())
            QCOMPARE(j.titles.first(), QStringLiteral("Zandle Word Game"));
        if (!logLine.isEmpty()) {
            // The log repeats the address exactly as typed, both in the refresh heading and in the
            // EnumSessions line.
            QCOMPARE(j.logLines().value(0), QStringLiteral("Refresh Sessions (") + address + QLatin1Char(')'));
            QCOMPARE(j.logLines().value(1), QStringLiteral("EnumSessions: IP=") + address);
            QCOMPARE(j.logLines().last(), logLine);
        } else {
            QVERIFY(j.window->controller().eventLog().isEmpty());
        }
        if (rows == 1) {
            QCOMPARE(j.rows().first(), QStringLiteral("Word Fest    (1/10)"));
            QCOMPARE(listTexts(rowAddressList(*j.window)).value(0), address);   // the port stays
        }
        QVERIFY(!j.window->isBusy());
        QVERIFY(!waitPanel(*j.window)->isVisible());
    }

    void clickFetchesTheSession_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("open session") << "";
        QTest::newRow("password session") << "sesame";
    }

    // After a refresh, clicking the row looks at the session once more, records it as chosen and
    // enables the password controls only when the session has a password.
    void clickFetchesTheSession()
    {
        QFETCH(QString, password);
        SessionData made;
        SessionService* h = host(made, 10, password);
        QVERIFY(h);
        Joiner j(m_options);
        j.chooseInternet(true, typed(h));
        j.refresh();
        QCOMPARE(j.rows().size(), 1);
        // The log's length before the click, so only the lines written by the click are compared
        // below.
        const int before = j.logLines().size();
        j.clickRow(0);
        QVERIFY(j.window->controller().sessionChosen());
        QCOMPARE(j.lobbyConnection.chosenSession.guidInstance, made.guidInstance);
        const bool protectedSession = !password.isEmpty();
        QCOMPARE(passwordEdit(*j.window)->isEnabled(), protectedSession);
        QCOMPARE(passwordLabel(*j.window)->isEnabled(), protectedSession);
        QStringList expected{
            QStringLiteral("Session Chosen..."),
            QStringLiteral("EnumSessionsSilent: IP=127.0.0.1"),   // the second look goes without the port
            QStringLiteral("EnumSessionsSilent: InitAddress"),
            QStringLiteral("EnumSessionsSilent: Creating Session Data..."),
            QStringLiteral("EnumSessionsSilent: Setting GUID..."),
            QStringLiteral("EnumSessionsSilent: Enumerate..."),
            QStringLiteral("Session Chosen: Retrieving Session Info..."),
            QStringLiteral("Session OK: Word Fest"),
            QStringLiteral("Session OK: ") + lobby::search::guidText(made.guidInstance),
        };
        // Only a password session adds the "Password Required" line after the two "Session OK"
        // lines.
        if (protectedSession)
            expected << QStringLiteral("Session Chosen: *Password Required*");
        QCOMPARE(j.logLines().mid(before), expected);
        QVERIFY(!waitPanel(*j.window)->isVisible());
        QVERIFY(!j.window->isBusy());
        QVERIFY(j.boxes.isEmpty());
    }

    // OK before any row is clicked shows kClickFirst and joins nothing. Clicking a row afterwards
    // hides the wait panel, and the host still has only Hoster.
    void okBeforeAnyClickAsksForOne()
    {
        SessionData made;
        SessionService* h = host(made);
        QVERIFY(h);
        Joiner j(m_options);
        j.ok();
        QCOMPARE(j.boxes, QStringList{kClickFirst});
        QVERIFY(j.window->isVisible());
        QVERIFY(!j.window->isBusy());
        // The wait panel stays over the buttons until a row is clicked.
        QVERIFY(waitPanel(*j.window)->isVisible());
        QCOMPARE(waitCaption(*j.window)->text(), QStringLiteral("Joining session..."));
        j.chooseInternet(true, typed(h));
        j.refresh();
        j.clickRow(0);
        QVERIFY(!waitPanel(*j.window)->isVisible());
        QCOMPARE(h->enumPlayers()->count(), 1);
        QVERIFY(j.joined.isEmpty());
    }

    // Feeds formFaults directly. The name line appears before the password line, and a name that
    // shows as nothing gets its own line in place of the name line.
    void validateJoin_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("passwordNeeded");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("faults");
        const QString nameLine = QStringLiteral("Please enter a Player Name.\r");
        const QString passwordLine = QStringLiteral("The Session selected requires a password.\r");
        // "name" is refused in any mix of case, while "names" passes, so only the whole word is
        // refused.
        QTest::newRow("name") << "name" << false << "" << kFaultHead + nameLine;
        QTest::newRow("Name") << "Name" << false << "" << kFaultHead + nameLine;
        QTest::newRow("NAME") << "NAME" << false << "" << kFaultHead + nameLine;
        QTest::newRow("nAmE with password given") << "nAmE" << true << "x" << kFaultHead + nameLine;
        // An empty name gets the ordinary name line, not the invisible-name line.
        QTest::newRow("empty") << "" << false << "" << kFaultHead + nameLine;
        QTest::newRow("missing password") << "Bob" << true << "" << kFaultHead + passwordLine;
        QTest::newRow("both") << "" << true << "" << kFaultHead + nameLine + passwordLine;
        QTest::newRow("names") << "names" << true << "x" << "";
        QTest::newRow("password not needed") << "Bob" << false << "" << "";
        // A name that would show as nothing at all is refused at the box.
        const QString invisibleLine = QString::fromLatin1(wire::kInvisibleNameFault) + QLatin1Char('\r');
        QTest::newRow("zero-width characters only")
            << QStringLiteral("\u200B\u200B\u2060") << false << "" << kFaultHead + invisibleLine;
        QTest::newRow("line separator and filler only")
            << QStringLiteral("\u2028\u3164") << true << "" << kFaultHead + invisibleLine + passwordLine;
        // Invisible characters around a visible name are accepted: only a name made up of nothing
        // but such characters is refused.
        QTest::newRow("invisible characters around a name") << QStringLiteral("\u200BBob\u200B") << false << ""
                                                            << "";
    }

    void validateJoin()
    {
        QFETCH(QString, name);
        QFETCH(bool, passwordNeeded);
        QFETCH(QString, password);
        QFETCH(QString, faults);
        QCOMPARE(lobby::JoinController::formFaults(name, passwordNeeded, password), faults);
    }

    // Each row makes a session that refuses this joiner. Some refusals come back from the host,
    // and others are caught by the form check before any contact.
    void refusedJoin_data()
    {
        QTest::addColumn<int>("maxPlayers");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("sessionPassword");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typedPassword");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("logLine");
        // With maxPlayers 1, Hoster already holds the only seat.
        QTest::newRow("full") << 1 << 0 << "" << "bob" << "" << "The session is full." << "";
        QTest::newRow("join disabled") << 10 << 32 << "" << "bob" << ""
                                       << "The session is not accepting any more players." << "";
        // Only the host's password refusal writes the log line checked here. The other refusals
        // leave it empty.
        QTest::newRow("wrong password") << 10 << 0 << "sesame" << "bob" << "open up"
                                        << "The password entered is incorrect."
                                        << "Join failed... password incorrect";
        QTest::newRow("no password typed")
            << 10 << 0 << "sesame" << "bob" << ""
            << kFaultHead + QStringLiteral("The Session selected requires a password.\r") << "";
        QTest::newRow("design name") << 10 << 0 << "" << "Name" << ""
                                     << kFaultHead + QStringLiteral("Please enter a Player Name.\r") << "";
    }

    // After any refusal, the window stays open and idle with its wait panel hidden, nobody has
    // joined, and the host still lists only Hoster.
    void refusedJoin()
    {
        QFETCH(int, maxPlayers);
        QFETCH(int, flags);
        QFETCH(QString, sessionPassword);
        QFETCH(QString, name);
        QFETCH(QString, typedPassword);
        QFETCH(QString, box);
        QFETCH(QString, logLine);
        SessionData made;
        SessionService* h = host(made, maxPlayers, sessionPassword, QStringLiteral("Word Fest"), flags);
        QVERIFY(h);
        Joiner j(m_options);
        j.chooseInternet(true, typed(h));
        j.refresh();
        QCOMPARE(j.rows().size(), 1);
        j.clickRow(0);
        QVERIFY(j.window->controller().sessionChosen());
        playerNameEdit(*j.window)->setText(name);
        passwordEdit(*j.window)->setText(typedPassword);
        j.ok();
        QCOMPARE(j.boxes, QStringList{box});
        if (!logLine.isEmpty())
            QCOMPARE(j.logLines().last(), logLine);
        QVERIFY(j.joined.isEmpty());
        QVERIFY(j.window->isVisible());
        QVERIFY(!waitPanel(*j.window)->isVisible());
        QVERIFY(!j.window->isBusy());
        QCOMPARE(h->enumPlayers()->count(), 1);
    }

    // Guards "Watch": a spectator gets in where a player could not (a full
    // session, one that takes no more players) and takes no player's place;
    // a wrong password keeps it out as it keeps a player out; a session whose
    // host is of an older version is refused with a box that says why,
    // without a word to that host.
    void watch_data()
    {
        QTest::addColumn<int>("maxPlayers");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("olderHost");
        QTest::addColumn<QString>("typedPassword");
        QTest::addColumn<QString>("box");
        QTest::newRow("a full session") << 1 << 0 << false << "sesame" << "";
        QTest::newRow("a session that takes no more players") << 10 << 32 << false << "sesame" << "";
        QTest::newRow("a wrong password") << 10 << 0 << false << "open up" << "The password entered is incorrect.";
        QTest::newRow("an older host")
            << 10 << 0 << true << "sesame"
            << "This game's host has an older version of Zandle, whose games cannot be watched. You can still join "
               "it as a player.";
    }
    // Uses its own Net so the host can be made with watchable off for the older-host row. Every
    // session has the password "sesame", and only the typed password varies.
    void watch()
    {
        QFETCH(int, maxPlayers);
        QFETCH(int, flags);
        QFETCH(bool, olderHost);
        QFETCH(QString, typedPassword);
        QFETCH(QString, box);
        platform::session::SessionOptions hostOptions = m_options;
        hostOptions.watchable = !olderHost;
        Net hosts(hostOptions);
        SessionService* h = hosts.add();
        h->setHostPort(freePort());
        QCOMPARE(h->initializeConnection({}), kOk);
        SessionData made = SessionService::createSessionData();
        made.guidApplication = kZandleApplicationGuid;
        made.sessionName = QStringLiteral("Word Fest");
        made.maxPlayers = maxPlayers;
        made.password = QStringLiteral("sesame");
        made.flags = flags;
        QCOMPARE(openAndWait(*h, made, kOpenCreate), kOk);
        QVERIFY(createPlayerAndWait(*h, QStringLiteral("Hoster"), QStringLiteral("Hoster7")));
        Joiner j(m_options);
        j.chooseInternet(true, typed(h));
        j.refresh();
        j.clickRow(0);
        playerNameEdit(*j.window)->setText(QStringLiteral("zoe"));
        passwordEdit(*j.window)->setText(typedPassword);
        // The host's connection count before Watch. The older-host row expects it unchanged.
        const int connectionsBefore = h->connectionCount();
        QTest::mouseClick(watchButton(*j.window), Qt::LeftButton);
        QVERIFY(j.settled());
        if (box.isEmpty()) {
            QCOMPARE(j.boxes, QStringList{});
            // The typed "zoe" is reported as "Zoe": the name's first letter is capitalised, as
            // "alice" becomes "Alice" in successfulJoin.
            QCOMPARE(j.joined, QStringList{QStringLiteral("Zoe watching")});
            QVERIFY(j.lobbyConnection.service->isWatching());
            // QTRY because the host registers the spectator in its own time, after the joiner
            // already reports watching.
            QTRY_COMPARE(h->spectators().size(), qsizetype(1));
            QVERIFY(j.logLines().contains(QStringLiteral("Attempting to watch: 'Word Fest    (1/%1)'").arg(maxPlayers)));
        } else {
            QCOMPARE(j.boxes, QStringList{box});
            QVERIFY(j.joined.isEmpty());
            QVERIFY(j.window->isVisible());
            QVERIFY(h->spectators().isEmpty());
            if (olderHost)
                QCOMPARE(h->connectionCount(), connectionsBefore);
        }
        // In every row, a spectator takes no seat, so Hoster stays the only player.
        QCOMPARE(h->enumPlayers()->count(), 1);
    }

    // Pins the formal-name number at its ends and middle: 0.0 gives 1, 0.5 gives 50, and 0.99999
    // gives 99.
    void successfulJoin_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<double>("random");
        QTest::addColumn<int>("number");
        QTest::newRow("open session, lowest number") << "" << 0.0 << 1;
        QTest::newRow("open session, middle") << "" << 0.5 << 50;
        QTest::newRow("password session, highest number") << "sesame" << 0.99999 << 99;
    }

    // A full join: the window hides, is accepted and reports the capitalised name. The name is
    // saved to settings, and the host lists the new player with the formal name "Alice" plus the
    // drawn number.
    void successfulJoin()
    {
        QFETCH(QString, password);
        QFETCH(double, random);
        QFETCH(int, number);
        SessionData made;
        SessionService* h = host(made, 10, password);
        QVERIFY(h);
        Joiner j(m_options);
        j.randomValue = random;
        j.chooseInternet(true, typed(h));
        j.refresh();
        j.clickRow(0);
        playerNameEdit(*j.window)->setText(QStringLiteral("alice"));
        passwordEdit(*j.window)->setText(password);
        // Clicks that arrive while the join is under way change nothing.
        bool nestedClicksRan = false;
        // A zero-delay timer fires from the event loop that ok() runs while waiting, that is,
        // after OK has started the join. The calls therefore arrive mid-join.
        QTimer::singleShot(0, j.window.get(), [&] {
            nestedClicksRan = true;
            j.window->refreshSessions();
            j.window->chooseSessionRow(0);
            j.window->joinChosenSession();
        });
        j.ok();
        QVERIFY(nestedClicksRan);
        QCOMPARE(j.boxes, QStringList{});
        QCOMPARE(j.joined, QStringList{QStringLiteral("Alice")});
        // Exactly one of each step in the log shows that the nested refresh, row choice and join
        // were all ignored.
        QCOMPARE(j.logLines().count(QStringLiteral("Session Chosen...")), 1);
        QCOMPARE(j.logLines().filter(QStringLiteral("Refresh Sessions")).size(), 1);
        QCOMPARE(j.logLines().filter(QStringLiteral("Attempting to join")).size(), 1);
        QVERIFY(j.windowHiddenWhenJoined);
        QCOMPARE(j.window->result(), int(QDialog::Accepted));
        QVERIFY(!j.window->isVisible());
        QVERIFY(!j.window->isBusy());
        QCOMPARE(j.settings.joinPlayerName, QStringLiteral("Alice"));
        QCOMPARE(playerNameEdit(*j.window)->text(), QStringLiteral("Alice"));
        // Two click sounds: one for Refresh and one for OK.
        QCOMPARE(j.heard.count(QStringLiteral("Wave6.wav@3")), 2);   // refresh, OK
        QVERIFY(j.logLines().contains(QStringLiteral("Attempting to join: 'Word Fest    (1/10)'")));

        const QString formal = QStringLiteral("Alice%1").arg(number);
        QCOMPARE(j.lobbyConnection.playerName, QStringLiteral("Alice"));
        QCOMPARE(j.lobbyConnection.formalName, formal);
        QVERIFY(j.lobbyConnection.service && j.lobbyConnection.service->isOpen());
        QCOMPARE(j.lobbyConnection.myPlayerId, j.lobbyConnection.service->localPlayerId());
        const auto players = h->enumPlayers();
        QVERIFY(players);
        QCOMPARE(players->count(), 2);
        QCOMPARE(players->shortName(2), QStringLiteral("Alice"));
        QCOMPARE(players->formalName(2), formal);
        QCOMPARE(players->id(2), j.lobbyConnection.myPlayerId);
    }

    // The host is removed after the refresh, so the click's second look finds nothing. The window
    // shows kGone, clears the choice, and OK then asks for a click again.
    void sessionGoneBetweenRefreshAndClick()
    {
        SessionData made;
        SessionService* h = host(made);
        QVERIFY(h);
        Joiner j(m_options);
        j.chooseInternet(true, typed(h));
        j.refresh();
        QCOMPARE(j.rows().size(), 1);
        m_net->remove(h);
        j.clickRow(0);
        QCOMPARE(j.boxes, QStringList{kGone});
        QCOMPARE(j.logLines().last(), QStringLiteral("EnumSessionsSilent: No session found."));
        QVERIFY(!j.window->controller().sessionChosen());
        // The chosen session in the connection state is left empty, not kept from the row.
        QVERIFY(j.lobbyConnection.chosenSession.guidInstance.isNull());
        QVERIFY(!j.window->isBusy());
        j.ok();
        QCOMPARE(j.boxes.last(), kClickFirst);
    }

    void anotherSessionAtTheAddressIsNotTaken()
    {
        // The clicked row's session left and another one now answers at the same
        // address: the second look must not take the newcomer for it.
        SessionData first, second;
        // The newcomer gets the same name and a new free port. Only the session id kept from the
        // row can show that it is a different session.
        SessionService* h = host(first);
        QVERIFY(h);
        Joiner j(m_options);
        j.chooseInternet(true, typed(h));
        j.refresh();
        QCOMPARE(j.rows().size(), 1);
        m_net->remove(h);
        QVERIFY(host(second, 10, {}, QStringLiteral("Word Fest")));
        j.clickRow(0);
        QCOMPARE(j.boxes, QStringList{kGone});
        QVERIFY(!j.window->controller().sessionChosen());
    }

    // Only the exact lowercase "vexor" reveals the diagnostics panel. Case changes and trailing
    // space do not.
    void vexorRevealsThePanel_data()
    {
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<bool>("revealed");
        QTest::newRow("exact") << "vexor" << true;
        QTest::newRow("capital") << "Vexor" << false;
        QTest::newRow("upper") << "VEXOR" << false;
        QTest::newRow("trailing space") << "vexor " << false;
        QTest::newRow("other name") << "Zed" << false;
    }

    // The reveal happens when focus leaves the name box, so the window is made active and focus is
    // moved in and out of the edit explicitly.
    void vexorRevealsThePanel()
    {
        QFETCH(QString, typedName);
        QFETCH(bool, revealed);
        Joiner j(m_options);
        JoinWindow& w = *j.window;
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        playerNameEdit(w)->setFocus();
        QTRY_VERIFY(playerNameEdit(w)->hasFocus());
        playerNameEdit(w)->clear();
        QTest::keyClicks(playerNameEdit(w), typedName);
        QCOMPARE(w.width(), JoinWindow::kNarrowWidth);   // nothing before the box is left
        sessionList(w)->setFocus();
        QTRY_VERIFY(!playerNameEdit(w)->hasFocus());
        QCOMPARE(w.diagnosticsShown(), revealed);
        QCOMPARE(w.width(), revealed ? JoinWindow::kWideWidth : JoinWindow::kNarrowWidth);
        // When the panel opens, the typed word is replaced by the remembered name "Saved". Other
        // names are left as typed.
        QCOMPARE(playerNameEdit(w)->text(), revealed ? QStringLiteral("Saved") : typedName);
    }

    void publicListFindsEachSessionOnceAndReportsLostHosts()
    {
        SessionData made;
        QVERIFY(host(made));
        ScriptedHttpPeer peer;
        // Entries are separated by pipe pairs. The duplicate address is logged twice as returned
        // but found only once.
        peer.answer(200, "|127.0.0.1||nohost.invalid||127.0.0.1|");
        Joiner j(m_options, peer.port());
        j.chooseInternet(false);
        j.refresh();
        QCOMPARE(j.rows(), QStringList{QStringLiteral("Word Fest    (1/10)")});
        QCOMPARE(listTexts(rowAddressList(*j.window)).value(0), QStringLiteral("127.0.0.1"));
        // The hidden host list keeps every listed entry, including the duplicate and the dead one.
        QCOMPARE(listTexts(publicHostList(*j.window)).size(), 3);
        const QStringList log = j.logLines();
        QCOMPARE(log.first(), QStringLiteral("Refresh Sessions (Public List)"));
        QVERIFY(log.contains(QStringLiteral("Requesting games list from CGI script")));
        QCOMPARE(log.count(QStringLiteral("CGI returned: 127.0.0.1")), 2);
        QVERIFY(log.contains(QStringLiteral("EnumSessionsMulti: IP=nohost.invalid")));
        QCOMPARE(log.count(QStringLiteral("EnumSessionsMulti: Found Session 'Word Fest'")), 1);
        QVERIFY(j.window->controller().publicListSearched());
        // What could not be reached is told in one line.
        QCOMPARE(j.logLines().filter(QStringLiteral("did not answer")).size(), 1);
        // The report is sent after the search, so the test waits for it instead of checking at
        // once.
        QTRY_VERIFY_WITH_TIMEOUT(
            peer.bodies.contains("=&servername=&netport=&game_status=KillServer&IP_Num=nohost.invalid"), kPatienceMs);
        // A search of the list: the older fields as before, then the player's own language.
        QCOMPARE(peer.bodies.first(), QByteArray("=&servername=&netport=&game_status=List&language=en"));
        QVERIFY(j.boxes.isEmpty());

        // The row's second look goes to the listed address.
        j.clickRow(0);
        QVERIFY(j.window->controller().sessionChosen());
        QCOMPARE(j.lobbyConnection.chosenSession.guidInstance, made.guidInstance);
    }

    void longPublicListRefresh_data()
    {
        QTest::addColumn<int>("names");
        QTest::addColumn<int>("dead");
        QTest::addColumn<int>("deadBeforeLive");
        QTest::addColumn<int>("refreshes");
        QTest::addColumn<bool>("closeWhileSearching");
        QTest::newRow("names and dead addresses at 1,024 open files, refreshed twice")
            << 40 << 600 << 600 << 2 << false;
        // The live game is the last host searched; 501 more are listed after it.
        QTest::newRow("dead addresses beyond the most searched at 1,024 open files, closed while searching")
            << 0 << 1500 << lobby::gamelist::kMostHostsSearched - 1 << 1 << true;
    }

    // Lowers the open-file limit to at most 1024 and feeds a long answer. It checks that the
    // single live game is still found, that no more hosts than kMostHostsSearched are asked in one
    // refresh, and that overlapping refreshes and a close mid-search end without boxes.
    void longPublicListRefresh()
    {
        // Guards against the use of searches after they were deleted (under
        // UBSan: "member call on address ... which does not point to an object
        // of type 'QObject'" in the search's destructor and in the service's
        // retire step) when a refresh of a long public list ran out of open
        // files, refreshes overlapped and the window closed mid-search; against
        // a live game missing behind hundreds of dead entries; and against a
        // refresh that searches a padded answer without end. A sanitizer report
        // fails the test in the sanitizer build's ctest run.
        QFETCH(int, names);
        QFETCH(int, dead);
        QFETCH(int, deadBeforeLive);
        QFETCH(int, refreshes);
        QFETCH(bool, closeWhileSearching);
        // The current limit is saved so the guard can restore it.
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_NOFILE, &saved) == 0);
        rlimit desktop = saved;
        desktop.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 1024);
        QVERIFY(setrlimit(RLIMIT_NOFILE, &desktop) == 0);
        // The guard restores the saved limit however the function returns, including an early
        // return from a failed QVERIFY.
        const auto restore = qScopeGuard([&saved] { setrlimit(RLIMIT_NOFILE, &saved); });

        SessionData made;
        QVERIFY(host(made));
        QByteArray answer;
        // Names are looked up (a few at a time); "localhost" answers at once,
        // so no lookup outlives the test.
        for (int i = 0; i < names; ++i)
            answer += i % 2 ? "|localhost|" : "|LocalHost|";
        for (int i = 0; i < dead; ++i) {
            // The live game is placed just before dead entry number deadBeforeLive. In the first
            // row, deadBeforeLive equals dead, so it is appended after the loop instead.
            if (i == deadBeforeLive)
                answer += "|127.0.0.1|";   // the live game
            answer += "|198.18." + QByteArray::number(i / 250) + "." + QByteArray::number(i % 250 + 1) + "|";
        }
        if (deadBeforeLive >= dead)
            answer += "|127.0.0.1|";
        // Names plus dead entries plus the live game: 40 + 600 + 1 = 641 in the first row, and 0 +
        // 1500 + 1 = 1501 in the second.
        const int listed = names + dead + 1;
        const int notSearched = std::max(0, listed - lobby::gamelist::kMostHostsSearched);
        ScriptedHttpPeer peer;
        peer.answer(200, answer);
        peer.failReports = true;
        Joiner j(m_options, peer.port());
        j.chooseInternet(false);
        for (int i = 0; i < refreshes; ++i) {
            // A second refresh while the first one searches replaces it.
            QTimer::singleShot(50, j.window.get(), [&j] { j.window->refreshSessions(); });
            QTest::mouseClick(refreshButton(*j.window), Qt::LeftButton);
            // Waits past the 50 ms timer so the replacing refresh has begun before settled checks
            // for idle. Otherwise a fast first refresh could end first and let the timer fire
            // after the wait.
            QTest::qWait(100);
            QVERIFY(j.settled(60000));
        }
        QCOMPARE(j.rows(), QStringList{QStringLiteral("Word Fest    (1/10)")});
        QCOMPARE(listTexts(publicHostList(*j.window)).size(), listed);
        const QStringList skipped = j.logLines().filter(QStringLiteral("not searched"));
        if (notSearched == 0) {
            QVERIFY(skipped.isEmpty());
        } else {
            QCOMPARE(skipped.value(0), QStringLiteral("EnumSessionsMulti: %1 more listed host(s) not searched "
                                                      "(at most %2 a refresh)")
                                           .arg(notSearched)
                                           .arg(lobby::gamelist::kMostHostsSearched));
            // The last refresh asked that many hosts, no more.
            const QStringList log = j.logLines();
            // Counts only from the last refresh heading, so the cap is checked for a single
            // refresh rather than summed over both.
            const QStringList last = log.mid(log.lastIndexOf(QStringLiteral("Refresh Sessions (Public List)")));
            QCOMPARE(last.filter(QStringLiteral("EnumSessionsMulti: IP=")).size(), lobby::gamelist::kMostHostsSearched);
        }
        // Starts a fresh refresh and closes the window 100 ms later, while it is searching. The
        // second of waiting afterwards gives late callbacks a chance to run.
        if (closeWhileSearching) {
            QTimer::singleShot(100, j.window.get(), [&j] { j.window->close(); });
            QTest::mouseClick(refreshButton(*j.window), Qt::LeftButton);
            QTRY_VERIFY(!j.window->isVisible());
            QVERIFY(!j.window->controller().isBusy());
            QTest::qWait(1000);
        }
        // No box for a dead host, nor for a report the list could not take.
        QVERIFY(j.boxes.isEmpty());
    }

    // The notice reads "no games listed" only when the search asks for any language with no
    // free-seat filter. An empty joinLanguage, meaning the player's own language, or a free-seat
    // filter gives the "nothing matches" wording.
    void emptyPublicListShowsTheNoticeOncePerOpening_data()
    {
        QTest::addColumn<QString>("joinLanguage");
        QTest::addColumn<bool>("freeSeat");
        QTest::addColumn<QString>("starts");
        QTest::addColumn<QString>("ends");
        const QString everything = QStringLiteral("There are no games listed on the Zandle Public Game List.\r\nIn order");
        const QString typeAddress = QStringLiteral(
            "\r\n\r\nAlternatively, you could also try specifying their IP address if you know what it is.");
        const QString nothingMatches = QStringLiteral("No game on the Zandle Public Game List matches your search.\r\n");
        const QString refreshAgain = QStringLiteral("please try refreshing every 15 seconds or so.");
        QTest::newRow("every game") << QStringLiteral("Any") << false << everything << typeAddress;
        QTest::newRow("the player's language") << QString() << false << nothingMatches << refreshAgain;
        QTest::newRow("a free seat") << QStringLiteral("Any") << true << nothingMatches << refreshAgain;
    }

    void emptyPublicListShowsTheNoticeOncePerOpening()
    {
        // Guards against a player told that nobody has listed a game when
        // the list holds games that the search (by default the player's own
        // language) leaves out, and against the notice shown more than once.
        QFETCH(QString, joinLanguage);
        QFETCH(bool, freeSeat);
        QFETCH(QString, starts);
        QFETCH(QString, ends);
        ScriptedHttpPeer peer;
        peer.answer(200, "no games");
        // The search settings are set before the window loads them.
        Joiner j(m_options, peer.port(), [&](settings::Settings& s) {
            s.joinLanguage = joinLanguage;
            s.joinFreeSeat = freeSeat;
        });
        j.chooseInternet(false);
        j.refresh();
        QCOMPARE(j.boxes.size(), 1);
        QVERIFY2(j.boxes.first().startsWith(starts), qPrintable(j.boxes.first()));
        QVERIFY2(j.boxes.first().endsWith(ends), qPrintable(j.boxes.first()));
        QVERIFY(j.window->controller().noGamesNoticeShown());
        // A second empty refresh in the same opening logs "No sessions found." again, but adds no
        // second box.
        j.refresh();
        QCOMPARE(j.boxes.size(), 1);
        QCOMPARE(j.logLines().count(QStringLiteral("No sessions found.")), 2);
        QVERIFY(!waitPanel(*j.window)->isVisible());
        QVERIFY(!j.window->isBusy());
    }

    // A 500 reply from the list shows one error box and ends the refresh idle. Since no list was
    // received, the no-games notice is not marked as shown.
    void failedPublicListEndsTheRefresh()
    {
        ScriptedHttpPeer peer;
        peer.answer(500, "broken");
        Joiner j(m_options, peer.port());
        j.chooseInternet(false);
        j.refresh();
        QCOMPARE(j.boxes.size(), 1);
        QVERIFY(j.boxes.first().startsWith(QStringLiteral("An error has occured: Error # 500")));
        QVERIFY(j.boxes.first().endsWith(QStringLiteral("Failed to receive response from Internet.")));
        QVERIFY(!j.window->controller().noGamesNoticeShown());
        QCOMPARE(j.logLines().last(), QStringLiteral("No sessions found."));
        QVERIFY(!j.window->isBusy());
        QVERIFY(!waitPanel(*j.window)->isVisible());
    }

    // Step 0 is a LAN search held long by lanPauseMs. Step 1 waits on a peer that never answers.
    // Step 2 is a join with a wrong password. Each step is ended once by closing the window and
    // once by Cancel.
    void closingEndsTheStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("useCancel");
        QTest::newRow("local-network search, closed") << 0 << false;
        QTest::newRow("local-network search, Cancel") << 0 << true;
        QTest::newRow("waiting for the game list, closed") << 1 << false;
        QTest::newRow("waiting for the game list, Cancel") << 1 << true;
        QTest::newRow("joining, closed") << 2 << false;
        QTest::newRow("joining, Cancel") << 2 << true;
    }

    void closingEndsTheStep()
    {
        // Guards against a step that goes on after its window closed (the
        // search, the list request or the join reporting into a window that is
        // gone, or a session joined that nobody switched to): closing or
        // Cancel ends it at once, with nothing more reported.
        QFETCH(int, step);
        QFETCH(bool, useCancel);
        ScriptedHttpPeer peer;
        peer.answer(200, "", true);   // never answers
        SessionData made;
        SessionService* h = host(made, 10, QStringLiteral("sesame"));
        QVERIFY(h);
        Joiner j(m_options, peer.port());
        // A second window built on the Joiner's objects, so its boxes land in j.boxes. It gets its
        // own join counter and a 60-second LAN pause.
        lobby::JoinWindowContext context{j.lobbyConnection, j.settings, j.dialogs, j.sound, j.list.get(), {}, {}};
        int joined = 0;
        context.sessionJoined = [&joined](const lobby::JoinedSession&) { ++joined; };
        context.lanPauseMs = 60000;   // far longer than the test
        JoinWindow w(context);
        w.show();
        // Internet keeps the public-list source chosen by default, so the refresh below waits on
        // the silent peer.
        if (step == 1) {
            internetButton(w)->click();
        } else if (step == 2) {
            internetButton(w)->click();
            typedAddressButton(w)->click();
            addressEdit(w)->setText(typed(h));
            w.refreshSessions();
            QTRY_VERIFY_WITH_TIMEOUT(!w.controller().isBusy(), kPatienceMs);
            w.chooseSessionRow(0);
            QTRY_VERIFY_WITH_TIMEOUT(w.controller().sessionChosen(), kPatienceMs);
            // A wrong password: the host holds its answer for a while.
            passwordEdit(w)->setText(QStringLiteral("wrong"));
            playerNameEdit(w)->setText(QStringLiteral("Zed"));
        }
        if (step == 2)
            w.joinChosenSession();
        else
            w.refreshSessions();
        // Before ending the step, it must be under way and showing the busy cursor; otherwise the
        // timing below would prove nothing.
        QVERIFY(w.controller().isBusy());
        QVERIFY(QApplication::overrideCursor());
        QTest::qWait(100);
        QElapsedTimer clock;
        clock.start();
        if (useCancel)
            QTest::mouseClick(cancelButton(w), Qt::LeftButton);
        else
            w.close();
        // Closing or Cancel must return within a second, not wait for the step's own timeout.
        QVERIFY(clock.elapsed() < 1000);
        QVERIFY(!w.isVisible());
        QVERIFY(!w.controller().isBusy());
        QVERIFY(!w.isBusy());
        QVERIFY(!QApplication::overrideCursor());
        const int boxes = int(j.boxes.size());
        // Waits 2.5 seconds for anything the ended step might still report. No box may arrive and
        // no join may be counted.
        QTest::qWait(2500);
        QCOMPARE(int(j.boxes.size()), boxes);
        QCOMPARE(joined, 0);
        QCOMPARE(h->enumPlayers()->count(), 1);
        // Either no service was made or it is closed again; a half-joined session is not left
        // open.
        QVERIFY(!j.lobbyConnection.service || !j.lobbyConnection.service->isOpen());
    }

    // Cancel with nothing under way rejects the dialog and plays the one click sound.
    void cancelCloses()
    {
        Joiner j(m_options);
        QTest::mouseClick(cancelButton(*j.window), Qt::LeftButton);
        QVERIFY(!j.window->isVisible());
        QCOMPARE(j.window->result(), int(QDialog::Rejected));
        QCOMPARE(j.heard, QStringList{QStringLiteral("Wave6.wav@3")});
        QVERIFY(j.joined.isEmpty());
    }

    // splitAddress splits at the first colon only, so "h:1:2" keeps "1:2" as the port text.
    void searchRules_data()
    {
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("portText");
        QTest::addColumn<int>("port");
        QTest::newRow("plain") << "10.0.0.1" << "10.0.0.1" << "" << 0;
        QTest::newRow("port") << "10.0.0.1:2300" << "10.0.0.1" << "2300" << 2300;
        // leadingNumber reads digits up to the first non-digit: "23x0" gives 23 and "1:2" gives 1.
        // A plain host has an empty port text and gives 0.
        QTest::newRow("port with junk") << "h:23x0" << "h" << "23x0" << 23;
        QTest::newRow("two colons") << "h:1:2" << "h" << "1:2" << 1;
        // A port too large for an int is held at 2147483647, the largest int, rather than
        // wrapping.
        QTest::newRow("huge port") << "h:99999999999" << "h" << "99999999999" << 2147483647;
    }

    void searchRules()
    {
        QFETCH(QString, full);
        QFETCH(QString, host);
        QFETCH(QString, portText);
        QFETCH(int, port);
        const auto split = lobby::search::splitAddress(full);
        QCOMPARE(split.host, host);
        QCOMPARE(split.portText, portText);
        QCOMPARE(lobby::search::leadingNumber(split.portText), port);
    }

    // Each line is "line " plus 25 digits plus CRLF, which is 32 characters. 32,768 lines make
    // 1,048,576 characters, and 40,960 lines make a quarter more, which is still kept whole. One
    // more line triggers the trim.
    void eventLogKeepsItsNewestLines_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("trimmed");
        // 32-character lines: 32,768 fill kMostLogChars, a quarter more starts the trim.
        QTest::newRow("within the bound") << 32768 << false;
        QTest::newRow("a quarter over the bound") << 40960 << false;
        QTest::newRow("past it") << 40961 << true;
        QTest::newRow("many refreshes' worth") << 400000 << true;
    }

    void eventLogKeepsItsNewestLines()
    {
        // Guards against a join window whose event log grows with every
        // refresh of a long public list (a list of 20,000 entries added about
        // 15 MB of resident size a refresh), and against a trim that cuts a
        // line in two or drops the newest lines.
        QFETCH(int, lines);
        QFETCH(bool, trimmed);
        QString log;
        for (int i = 0; i < lines; ++i)
            lobby::search::appendToLog(log, QStringLiteral("line %1\r\n").arg(i, 25, 10, QLatin1Char('0')));
        // The log never exceeds kMostLogChars plus a quarter, however many lines are appended.
        QVERIFY(log.size() <= lobby::search::kMostLogChars + lobby::search::kMostLogChars / 4);
        QVERIFY(log.endsWith(QStringLiteral("line %1\r\n").arg(lines - 1, 25, 10, QLatin1Char('0'))));
        QVERIFY(log.startsWith(QStringLiteral("line ")));
        // A length that is a multiple of 32 shows that the trim removed whole lines only, and the
        // start check shows no partial line leads.
        QCOMPARE(log.size() % 32, 0);
        QCOMPARE(log.startsWith(QStringLiteral("line %1").arg(0, 25, 10, QLatin1Char('0'))), !trimmed);
        if (trimmed)
            QVERIFY(log.size() >= lobby::search::kMostLogChars);
    }

    void publicListSearch()
    {
        // Guards against a search the player cannot make or that is
        // forgotten, a session shown that it leaves out (also when the list
        // server is of an older version and does not search), and a "More
        // games" that repeats rows or never ends.
        SessionData locked;
        SessionService* lockedHost = host(locked, 10, QStringLiteral("pw"), QStringLiteral("Secret Words"));
        QVERIFY(lockedHost);
        ScriptedHttpPeer peer;
        // The first page lists the locked host and ends with a "next=" cursor line, which makes
        // "More games" appear.
        peer.answer(200, "|127.0.0.1|\nnext=1.42");
        Joiner j(m_options, peer.port(), [](settings::Settings& s) {
            s.language = QStringLiteral("de");
            s.joinBoard = 5;
        });
        JoinWindow& w = *j.window;
        // The search controls are found by object name, and the QVERIFY below fails if any of them
        // is missing.
        QGroupBox* search = w.findChild<QGroupBox*>(QStringLiteral("fraSearch"));
        QComboBox* language = w.findChild<QComboBox*>(QStringLiteral("cboLanguage"));
        QComboBox* board = w.findChild<QComboBox*>(QStringLiteral("cboBoard"));
        QCheckBox* freeSeat = w.findChild<QCheckBox*>(QStringLiteral("chkFreeSeat"));
        QCheckBox* noPassword = w.findChild<QCheckBox*>(QStringLiteral("chkNoPassword"));
        QLineEdit* name = w.findChild<QLineEdit*>(QStringLiteral("txtNameFilter"));
        QPushButton* more = w.findChild<QPushButton*>(QStringLiteral("cmdMoreGames"));
        QVERIFY(search && language && board && freeSeat && noPassword && name && more);

        // Only for the public list; the controls below make room for it.
        QVERIFY(!search->isVisible());
        const int refreshY = refreshButton(w)->y();
        j.chooseInternet(false);
        QVERIFY(search->isVisible());
        // Showing the search box moves the controls below it down by kSearchHeight and grows the
        // window by the same amount. Switching to a typed address undoes both.
        QCOMPARE(refreshButton(w)->y(), refreshY + JoinWindow::kSearchHeight);
        QCOMPARE(w.height(), JoinWindow::kHeight + JoinWindow::kSearchHeight);
        QVERIFY(search->geometry().bottom() < refreshButton(w)->y());
        QTest::mouseClick(typedAddressButton(w), Qt::LeftButton);
        QVERIFY(!search->isVisible());
        QCOMPARE(w.height(), JoinWindow::kHeight);
        QTest::mouseClick(publicListButton(w), Qt::LeftButton);
        QVERIFY(search->isVisible());

        // The player's own language and the remembered board.
        QCOMPARE(language->currentText(), QStringLiteral("Deutsch"));
        QCOMPARE(board->currentData().toInt(), 5);
        // Clicks at x = 6 so the press lands on the checkbox's indicator at the left edge.
        QTest::mouseClick(freeSeat, Qt::LeftButton, {}, QPoint(6, freeSeat->height() / 2));
        QTest::mouseClick(noPassword, Qt::LeftButton, {}, QPoint(6, noPassword->height() / 2));
        QTest::keyClicks(name, QStringLiteral("WORD"));
        j.refresh();
        // Each active filter adds a field after the language. The language is "de" from the
        // player's language setting, since joinLanguage is still empty.
        QCOMPARE(peer.bodies.first(),
                 QByteArray("=&servername=&netport=&game_status=List&language=de&board=5&free_seat=1&no_password=1"
                            "&name=WORD"));
        // The listed host's session asks for a password: not shown.
        QCOMPARE(j.rows(), QStringList{});
        QVERIFY(j.logLines().contains(
            QStringLiteral("EnumSessionsMulti: Found Session 'Secret Words' (not what the search asks for)")));
        QVERIFY(j.boxes.isEmpty());
        QVERIFY(more->isVisible());
        QVERIFY(more->geometry().bottom() < sessionList(w)->y());

        // The next page: asked with the cursor, its sessions added.
        m_net->remove(lockedHost);
        SessionData open;
        QVERIFY(host(open, 10, {}, QStringLiteral("Word Fest")));
        peer.answer(200, "|127.0.0.1|");
        QTest::mouseClick(more, Qt::LeftButton);
        QVERIFY(j.settled());
        // The next-page request repeats the same search and adds the cursor the previous answer
        // gave.
        QVERIFY(peer.bodies.last().endsWith("&name=WORD&cursor=1.42"));
        QCOMPARE(j.rows(), QStringList{QStringLiteral("Word Fest    (1/10)")});
        QVERIFY(!more->isVisible());

        // Remembered as chosen; the player's own language stays "theirs".
        QCOMPARE(j.settings.joinLanguage, QString());
        QCOMPARE(j.settings.joinBoard, 5);
        language->setCurrentIndex(language->findData(QStringLiteral("en")));
        board->setCurrentIndex(0);
        noPassword->click();
        name->clear();
        QCOMPARE(j.settings.joinLanguage, QStringLiteral("en"));
        QCOMPARE(j.settings.joinBoard, 0);
        QCOMPARE(j.settings.joinFreeSeat, true);
        QCOMPARE(j.settings.joinNoPassword, false);
        QCOMPARE(j.settings.joinName, QString());
        language->setCurrentIndex(0);
        // Index 0 is stored as "Any", and with board 0 the request then drops both the language
        // and board fields.
        QCOMPARE(j.settings.joinLanguage, QStringLiteral("Any"));
        j.refresh();
        QCOMPARE(peer.bodies.last(), QByteArray("=&servername=&netport=&game_status=List&free_seat=1"));

        // The next window starts where this one left.
        const settings::Settings kept = j.settings;
        // A new window made from the kept settings must show the same search: any language and the
        // free-seat box checked.
        Joiner again(m_options, peer.port(), [&kept](settings::Settings& s) { s = kept; });
        QComboBox* languageAgain = again.window->findChild<QComboBox*>(QStringLiteral("cboLanguage"));
        QCOMPARE(languageAgain->currentText(), QStringLiteral("Any language"));
        QVERIFY(again.window->findChild<QCheckBox*>(QStringLiteral("chkFreeSeat"))->isChecked());
    }

    void renderShots()
    {
        SessionData made;
        SessionService* h = host(made, 10, QStringLiteral("pw"));
        QVERIFY(h);
        Joiner j(m_options);
        JoinWindow& w = *j.window;
        j.chooseInternet(true, typed(h));
        j.refresh();
        for (const auto& [name, players, most] : {std::tuple{"Friday Words", 3, 8}, std::tuple{"Lunch Break", 10, 10}}) {
            SessionData extra;
            extra.guidInstance = QUuid::createUuid();
            extra.sessionName = QString::fromLatin1(name);
            extra.currentPlayers = players;
            extra.maxPlayers = most;
            w.controller().sessions().add(QStringLiteral("198.51.100.7"), extra);
        }
        j.clickRow(0);
        sessionList(w)->setCurrentIndex(sessionList(w)->model()->index(0, 0));
        const QString out = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("join-shots"));
        QDir().mkpath(out);
        QVERIFY(w.grab().save(out + QStringLiteral("/join-narrow.png")));
        // Typing "vexor" and moving focus away opens the diagnostics panel for the wide shot.
        playerNameEdit(w)->setText(QStringLiteral("vexor"));
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        playerNameEdit(w)->setFocus();
        QTRY_VERIFY(playerNameEdit(w)->hasFocus());
        sessionList(w)->setFocus();
        QTRY_VERIFY(w.diagnosticsShown());
        QVERIFY(w.grab().save(out + QStringLiteral("/join-wide.png")));
        internetButton(w)->click();
        publicListButton(w)->click();
        // A peer that never answers keeps the refresh waiting, so the wait panel and its caption
        // can be captured.
        ScriptedHttpPeer silent;
        silent.answer(200, "", true);
        j.settings.webServerHost = QStringLiteral("127.0.0.1:%1").arg(silent.port());
        w.refreshSessions();
        QCOMPARE(waitCaption(w)->text(), QStringLiteral("Looking for Zandle Session(s)..."));
        QVERIFY(w.grab().save(out + QStringLiteral("/join-wait.png")));
        // Ends the waiting refresh so the last shot shows the idle window with filters set.
        w.controller().cancel();
        w.findChild<QCheckBox*>(QStringLiteral("chkFreeSeat"))->setChecked(true);
        w.findChild<QLineEdit*>(QStringLiteral("txtNameFilter"))->setText(QStringLiteral("Words"));
        QVERIFY(w.grab().save(out + QStringLiteral("/join-search.png")));
    }
};

// Creates the QApplication and runs every private slot, calling init and cleanup around each test
// function and each data row.
QTEST_MAIN(JoinWindowTest)
#include "tst_join_window.moc"
