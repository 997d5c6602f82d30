// A whole copy of the game that hosts an Internet game, for the router test:
// it runs inside the test's "LAN" network namespace and is driven through its
// standard input, one command a line:
//   host        opens the hosting window, names the player, chooses INTERNET
//               (without a public listing) and presses OK once the router
//               line has settled
//   leave       leaves the session (Multi-Player menu)
//   shot <dir> <name>
//               saves pictures of the hosting window (as it was when OK was
//               pressed) and the chat window: <dir>/<name>-hosting.png, -chat.png
//   quit        the orderly shutdown (E&xit)
// It prints one line per event:
//   HOSTLINE <ms since INTERNET was chosen> <the hosting window's router line>
//   HOSTED <listening port>
//   CHATLINE <the chat window's status line>
//   CHATHELP <1 when its "What to do?" link is shown, else 0>
//   PLAYERS <count in the chat window's list>
//   LEFT, EXITED, BOX <message box text>
//
// usage: zandle_router_host <data folder> <config folder> <scores folder>

#include "app/GameCopy.h"
#include "../app/MainWindowHandles.h"
#include "app/MainWindow.h"
#include "lobby/ui/HostWindow.h"
#include "tests/net/LobbyWindowControls.h"
#include "multiplayer/ui/Chat.h"
#include "tests/multiplayer/MultiPlayerWindowControls.h"
#include "multiplayer/ui/GameOverNotice.h"
#include "multiplayer/ui/ScoreCard.h"
#include "multiplayer/ui/SessionWindows.h"
#include "app/MultiPlayerMenu.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace zandle;

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

class Driver : public QObject {
public:
    explicit Driver(app::GameCopy& copy) : m_copy(copy)
    {
        m_watch.setInterval(20);
        connect(&m_watch, &QTimer::timeout, this, &Driver::watch);
        m_watch.start();
    }

    void command(const QString& line)
    {
        const QString verb = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("host")) {
            // The hosting window is modal: it is driven from timers while its
            // own loop runs.
            QTimer::singleShot(0, this, &Driver::fillHostWindow);
            QTimer::singleShot(0, this, [this] { handles::multiPlayerAction(m_copy.mainWindow(), 1)->trigger(); });
        } else if (verb == QLatin1String("leave")) {
            handles::multiPlayerAction(m_copy.mainWindow(), 3)->trigger();
            say(QStringLiteral("LEFT"));
        } else if (verb == QLatin1String("shot")) {
            const QString stem = rest.section(QLatin1Char(' '), 0, 0) + QLatin1Char('/')
                + rest.section(QLatin1Char(' '), 1, 1);
            if (!m_hostShot.isNull())
                m_hostShot.save(stem + QStringLiteral("-hosting.png"));
            if (multiplayer::Chat* chat = currentChat())
                chat->grab().save(stem + QStringLiteral("-chat.png"));
            say(QStringLiteral("SHOT"));
        } else if (verb == QLatin1String("quit")) {
            m_copy.exitProgram();
        }
    }

private:
    multiplayer::Chat* currentChat() const
    {
        auto* menu = m_copy.multiPlayer();
        if (!menu || !menu->windows())
            return nullptr;
        return menu->windows()->chat();
    }

    void fillHostWindow()
    {
        auto* window = qobject_cast<lobby::HostWindow*>(QApplication::activeModalWidget());
        if (!window) {
            QTimer::singleShot(20, this, &Driver::fillHostWindow);
            return;
        }
        m_host = window;
        playerNameEdit(*window)->setText(QStringLiteral("Ann"));
        publicListCheck(*window)->setChecked(false);
        m_sinceInternet.start();
        m_lastHostLine.clear();
        // INTERNET: the window asks the router and the public list (the list's
        // request lets events run, so pressing OK waits for a later tick).
        QTimer::singleShot(0, internetButton(*window), &QRadioButton::click);
        QTimer::singleShot(50, this, &Driver::pressOkWhenSettled);
    }

    void pressOkWhenSettled()
    {
        if (!m_host)
            return;
        watch();  // the line as it stands goes out before the window closes
        const QString line = routerLabel(*m_host)->text();
        if (line.isEmpty() || line.contains(QLatin1String("asking")) || !okButton(*m_host)->isEnabled()) {
            QTimer::singleShot(20, this, &Driver::pressOkWhenSettled);
            return;
        }
        m_hostShot = m_host->grab();
        okButton(*m_host)->click();
    }

    void watch()
    {
        if (m_host && m_host->isVisible()) {
            const QString line = routerLabel(*m_host)->text();
            if (line != m_lastHostLine) {
                m_lastHostLine = line;
                say(QStringLiteral("HOSTLINE %1 %2").arg(m_sinceInternet.elapsed()).arg(line));
            }
        }
        const bool hosted = m_copy.session.multiPlayer && m_copy.lobbyConnection.service;
        if (hosted && !m_hosted)
            say(QStringLiteral("HOSTED %1").arg(m_copy.lobbyConnection.service->listeningPort()));
        m_hosted = hosted;
        if (multiplayer::Chat* chat = currentChat()) {
            const QString line = routerStatusLabel(*chat)->isVisible() ? routerStatusLabel(*chat)->text() : QString();
            if (line != m_lastChatLine) {
                m_lastChatLine = line;
                say(QStringLiteral("CHATHELP %1").arg(routerHelpLabel(*chat)->isVisibleTo(chat) ? 1 : 0));
                say(QStringLiteral("CHATLINE %1").arg(line));
            }
            const int players = chat->playerList().count();
            if (players != m_players) {
                m_players = players;
                say(QStringLiteral("PLAYERS %1").arg(players));
            }
        } else {
            m_players = -1;
            m_lastChatLine.clear();
        }
    }

    app::GameCopy& m_copy;
    QTimer m_watch;
    QPointer<lobby::HostWindow> m_host;
    QElapsedTimer m_sinceInternet;
    QString m_lastHostLine;
    QString m_lastChatLine;
    QPixmap m_hostShot;
    int m_players = -1;
    bool m_hosted = false;
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = application.arguments();
    if (args.size() < 4) {
        say(QStringLiteral("usage: zandle_router_host <data folder> <config folder> <scores folder>"));
        return 2;
    }
    app::GameCopyOptions options;
    options.appFolder = args.at(1);
    options.configFolder = args.at(2);
    options.highScoreFolder = args.at(3);
    app::GameCopy copy(options);
    copy.dialogs.setInterceptor([](const platform::MessageRequest& request) {
        say(QStringLiteral("BOX ") + QString(request.text).replace(QLatin1Char('\r'), QLatin1Char('|')));
        return platform::MsgResult::Ok;
    });
    QObject::connect(&copy, &app::GameCopy::exited, &application, [&application](int code) {
        say(QStringLiteral("EXITED"));
        application.exit(code);
    }, Qt::QueuedConnection);
    if (!copy.start())
        return 1;

    Driver driver(copy);
    QString pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &driver, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending += QString::fromUtf8(buffer, int(n));
        qsizetype nl;
        while ((nl = pending.indexOf(QLatin1Char('\n'))) >= 0) {
            const QString line = pending.left(nl).trimmed();
            pending.remove(0, nl + 1);
            if (!line.isEmpty())
                driver.command(line);
        }
    });
    say(QStringLiteral("READY"));
    return QApplication::exec();
}
