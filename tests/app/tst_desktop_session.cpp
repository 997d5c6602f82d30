// The real program under a real X server, registered with a small session
// manager of the test's own (the X session management protocol, through
// libSM): the desktop saving its session must leave the game running with
// its settings written, and the end of the desktop session must run the
// game's orderly shutdown and end it with status 0.
#include "GameProcess.h"

#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <vector>

extern "C" {
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
}

namespace {

// Accepts one client and does what the desktop does at a checkpoint or a
// logout. Everything runs on the test's event loop.
class SessionManager : public QObject {
public:
    // Sets up the manager side of session management: libSM is registered with newClient as the
    // hook for each client, libICE opens its listening sockets, and each socket gets a read
    // notifier that accepts. On any failure m_error holds libSM's or libICE's message and setup
    // stops there, so m_listeners may stay null.
    SessionManager()
    {
        // A client that goes away is an ordinary event here, not a reason
        // to end the test program (libICE's default).
        IceSetIOErrorHandler([](IceConn) {});
        char error[256] = {};
        if (!SmsInitialize("ZandleTest", "1.0", &SessionManager::newClient, this, &SessionManager::anyHost,
                           int(sizeof error), error)) {
            m_error = QString::fromLocal8Bit(error);
            return;
        }
        IceListenObj* listeners = nullptr;
        // The call fills m_listenerCount and the listener array; the array is freed in the
        // destructor with IceFreeListenObjs.
        if (!IceListenForConnections(&m_listenerCount, &listeners, int(sizeof error), error)) {
            m_error = QString::fromLocal8Bit(error);
            return;
        }
        m_listeners = listeners;
        for (int i = 0; i < m_listenerCount; ++i) {
            // anyHost always returns True, so the game is accepted without ICE authentication
            // data.
            IceSetHostBasedAuthProc(listeners[i], &SessionManager::anyHost);
            // The notifiers are children of the manager and go with it; the index i picks which
            // listener a readable socket belongs to.
            auto* notifier = new QSocketNotifier(IceGetListenConnectionNumber(listeners[i]), QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this, i] { accept(m_listeners[i]); });
        }
        // The composed list of listener addresses is what SESSION_MANAGER carries to the game;
        // libICE allocates it, so it is released with free.
        char* ids = IceComposeNetworkIdList(m_listenerCount, listeners);
        m_networkIds = QString::fromLatin1(ids);
        ::free(ids);
    }

    // The client's notifiers go first so none fires on a closed descriptor, then the SM
    // connection, its ICE connection and the listeners.
    ~SessionManager() override
    {
        m_notifiers.clear();
        if (m_client)
            SmsCleanUp(m_client);
        if (m_ice)
            IceCloseConnection(m_ice);
        if (m_listeners)
            IceFreeListenObjs(m_listenerCount, m_listeners);
    }

    QString error() const { return m_error; }
    QString networkIds() const { return m_networkIds; }
    bool registered() const { return m_registered; }
    bool saveDone() const { return m_saveDone; }
    bool saveSucceeded() const { return m_saveSucceeded; }

    // True from newClient until an I/O error on the connection clears m_client.
    bool connected() const { return m_client != nullptr; }

    // Sends SaveYourself: save type both, the shutdown flag as given, no interaction, not fast.
    // m_saveDone is reset first so the test waits for this save's answer, and the flush sends it
    // at once rather than when libICE next writes.
    void saveYourself(bool shutdown)
    {
        m_saveDone = false;
        SmsSaveYourself(m_client, SmSaveBoth, shutdown ? True : False, SmInteractStyleNone, False);
        IceFlush(m_ice);
    }
    // Ends a checkpoint; without a client it does nothing, as die does.
    void saveComplete()
    {
        if (m_client) {
            SmsSaveComplete(m_client);
            IceFlush(m_ice);
        }
    }
    void die()
    {
        if (m_client) {
            SmsDie(m_client);
            IceFlush(m_ice);
        }
    }

private:
    static Bool anyHost(char*) { return True; }

    // libSM calls this once a client opens session management on an accepted connection. It keeps
    // the connection, offers every callback in the mask and returns 1 to accept.
    static Status newClient(SmsConn conn, SmPointer data, unsigned long* mask, SmsCallbacks* cb, char**)
    {
        auto* self = static_cast<SessionManager*>(data);
        self->m_client = conn;
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
                | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
                | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
                | SmsGetPropertiesProcMask;
        // libSM hands previousId over to be freed; the reply carries a generated ID or, if none
        // was made, a fixed one. m_registered takes the reply's status, which the test polls.
        cb->register_client.callback = [](SmsConn c, SmPointer d, char* previousId) -> Status {
            ::free(previousId);
            char* id = SmsGenerateClientID(c);
            const Status ok = SmsRegisterClientReply(c, id ? id : const_cast<char*>("1zandle-test"));
            ::free(id);
            static_cast<SessionManager*>(d)->m_registered = ok;
            return ok;
        };
        // Interaction is granted at once, so a client asking for it is never left waiting; phase 2
        // is answered the same way below.
        cb->interact_request.callback = [](SmsConn c, SmPointer, int) { SmsInteract(c); };
        cb->interact_done.callback = [](SmsConn, SmPointer, Bool) {};
        cb->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
        cb->save_yourself_phase2_request.callback = [](SmsConn c, SmPointer) { SmsSaveYourselfPhase2(c); };
        // The test reads these two flags after a saveYourself call.
        cb->save_yourself_done.callback = [](SmsConn, SmPointer d, Bool success) {
            auto* manager = static_cast<SessionManager*>(d);
            manager->m_saveDone = true;
            manager->m_saveSucceeded = success;
        };
        // This callback and the two property callbacks only free what libSM hands them; no
        // property is kept, so get_properties returns an empty list.
        cb->close_connection.callback = [](SmsConn, SmPointer, int count, char** reasons) {
            SmFreeReasons(count, reasons);
        };
        cb->set_properties.callback = [](SmsConn, SmPointer, int count, SmProp** props) {
            for (int i = 0; i < count; ++i)
                SmFreeProperty(props[i]);
            ::free(props);
        };
        cb->delete_properties.callback = [](SmsConn, SmPointer, int count, char** names) {
            for (int i = 0; i < count; ++i)
                ::free(names[i]);
            ::free(names);
        };
        cb->get_properties.callback = [](SmsConn c, SmPointer) { SmsReturnProperties(c, 0, nullptr); };
        // The callbacks are capture-less lambdas, so they reach the manager only through
        // manager_data, set here to self for every one.
        for (auto* callback : {&cb->register_client.manager_data, &cb->interact_request.manager_data,
                               &cb->interact_done.manager_data, &cb->save_yourself_request.manager_data,
                               &cb->save_yourself_phase2_request.manager_data,
                               &cb->save_yourself_done.manager_data, &cb->close_connection.manager_data,
                               &cb->set_properties.manager_data, &cb->delete_properties.manager_data,
                               &cb->get_properties.manager_data})
            *callback = self;
        return 1;
    }

    // Accepts one pending connection and reads its set-up synchronously; a failed accept, an I/O
    // error or a refused set-up leaves no client.
    void accept(IceListenObj listener)
    {
        IceAcceptStatus status = IceAcceptFailure;
        IceConn ice = IceAcceptConnection(listener, &status);
        if (!ice || status != IceAcceptSuccess)
            return;
        // The client answers at once; its connection set-up is read here.
        IceConnectStatus connect = IceConnectPending;
        while ((connect = IceConnectionStatus(ice)) == IceConnectPending)
            if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError)
                return;
        if (connect != IceConnectAccepted) {
            IceCloseConnection(ice);
            return;
        }
        // From here on the connection's messages are read by a notifier on the event loop, which
        // is what drives the libSM callbacks.
        m_ice = ice;
        auto notifier = std::make_unique<QSocketNotifier>(IceConnectionNumber(ice), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, this, [this] {
            // An I/O error means the game has gone: the notifier, SM and ICE connections are
            // dropped and both pointers nulled, so connected() turns false and the destructor does
            // not close them twice.
            if (m_ice && IceProcessMessages(m_ice, nullptr, nullptr) == IceProcessMessagesIOError) {
                m_notifiers.clear();
                if (m_client)
                    SmsCleanUp(m_client);
                m_client = nullptr;
                IceCloseConnection(m_ice);
                m_ice = nullptr;
            }
        });
        m_notifiers.push_back(std::move(notifier));
    }

    // Empty when the constructor got through every step.
    QString m_error;
    QString m_networkIds;
    int m_listenerCount = 0;
    IceListenObj* m_listeners = nullptr;
    IceConn m_ice = nullptr;
    SmsConn m_client = nullptr;
    std::vector<std::unique_ptr<QSocketNotifier>> m_notifiers;
    bool m_registered = false;
    bool m_saveDone = false;
    bool m_saveSucceeded = false;
};

}  // namespace

// One Xvfb serves both rows; each row gets its own manager, home and game process.
class DesktopSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sessionEvents_data();
    void sessionEvents();

private:
    QProcess m_xserver;
    QString m_display;
};

// SIGPIPE is ignored so writing to a game that has exited gives an error rather than ending the
// test. Xvfb writes its display number to file descriptor 1 once it accepts clients, so "5" read
// there becomes ":5".
void DesktopSession::initTestCase()
{
    // Writing to a client that has gone must come back as an error here.
    std::signal(SIGPIPE, SIG_IGN);
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("Xvfb is not installed (tools/install-deps.sh installs it)");
    // The server prints its display number on stdout once it takes clients.
    m_xserver.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY(m_xserver.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(m_xserver.canReadLine(), 20000);
    m_display = QStringLiteral(":") + QString::fromLatin1(m_xserver.readLine().trimmed());
}

void DesktopSession::cleanupTestCase()
{
    m_xserver.terminate();
    m_xserver.waitForFinished(10000);
}

// A checkpoint is a save without shutdown; a logout is a save with shutdown followed by Die.
void DesktopSession::sessionEvents_data()
{
    QTest::addColumn<bool>("logout");
    QTest::newRow("the desktop saves its session") << false;
    QTest::newRow("the desktop session ends") << true;
}

// The manager must exist before the game starts so its addresses go into SESSION_MANAGER; the game
// runs on Xvfb through the xcb platform with a temporary home.
void DesktopSession::sessionEvents()
{
    // Guards two faults of the end of the desktop session: the game that died
    // at logout without its shutdown (settings unsaved, a public listing left
    // behind), and the game that quit when the desktop merely saved its
    // session.
    QFETCH(bool, logout);
    SessionManager manager;
    QVERIFY2(manager.error().isEmpty(), qPrintable(manager.error()));

    QTemporaryDir home;
    QProcessEnvironment desktop;
    desktop.insert(QStringLiteral("DISPLAY"), m_display);
    desktop.insert(QStringLiteral("SESSION_MANAGER"), manager.networkIds());
    // The ICE authority file lives in the temporary home, so the run leaves nothing in the real
    // one.
    desktop.insert(QStringLiteral("ICEAUTHORITY"), home.filePath(QStringLiteral("ICEauthority")));
    QProcess game;
    zandle_test::startGameProcess(game, home, QStringLiteral("xcb"), desktop);
    QVERIFY(game.waitForStarted(10000));
    // saveYourself uses m_client unchecked, so registration must come first.
    QTRY_VERIFY_WITH_TIMEOUT(manager.registered(), 20000);
    const QString settings = zandle_test::gameSettingsFile(home);
    // The settings file is absent before the save, so finding it afterwards shows the save wrote
    // it.
    QVERIFY(!QFile::exists(settings));

    manager.saveYourself(logout);
    QTRY_VERIFY_WITH_TIMEOUT(manager.saveDone(), 20000);
    QVERIFY(manager.saveSucceeded());
    QVERIFY(QFile::exists(settings));
    if (logout) {
        // die does nothing without a client, so a lost connection would otherwise show only as the
        // game never ending.
        QVERIFY(manager.connected());
        manager.die();
        QVERIFY(game.waitForFinished(20000));
        QCOMPARE(game.exitStatus(), QProcess::NormalExit);
        QCOMPARE(game.exitCode(), 0);
    } else {
        manager.saveComplete();
        // A checkpoint ends nothing: the game is still there a while later.
        QTest::qWait(2000);
        QCOMPARE(game.state(), QProcess::Running);
        QVERIFY(manager.connected());
        // After the checkpoint the game is ended with SIGTERM, and that too must give status 0.
        game.terminate();
        QVERIFY(game.waitForFinished(20000));
        QCOMPARE(game.exitCode(), 0);
    }
    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The key is taken as proof that the file holds the game's settings and not an empty file.
    QVERIFY(file.readAll().contains("Port_Setting="));
}

// The test process needs no GUI of its own; only the game connects to the X server.
QTEST_GUILESS_MAIN(DesktopSession)
#include "tst_desktop_session.moc"
