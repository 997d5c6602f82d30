#include "app/GameCopy.h"
#include "platform/core/TerminationSignals.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QSessionManager>

#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void describeOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "A word game: trace words through a grid of letter cubes (4×4, 5×5 or 6×6)\n"
        "against the clock (Timed), or in Find Them All until every word is found, in\n"
        "English and other languages (Game > Language). Alone, every round goes\n"
        "into the History, with Round Statistics, replays and a challenge code\n"
        "that deals the same board to a friend; up to ten players share a board\n"
        "on a local network or the Internet. Themes: System, Light, Dark, High Contrast.\n"
        "Keys, files and exit status: man 6 zandle. The manual: Help > Help Contents."));
    parser.addHelpOption();
    parser.addVersionOption();
}

// The window system's own options (Qt reads and removes them when it opens
// the display): known here so that the first pass, made before any display
// is opened, can tell them from a mistyped option. Only --help-all lists them.
struct WindowSystemOption {
    const char* name;
    const char* valueName;  // null: a switch
    const char* description;
};
constexpr WindowSystemOption windowSystemOptions[] = {
    {"platform", "name", "The window system to use (xcb, wayland, offscreen)."},
    {"platformpluginpath", "path", "Where to look for window system plugins."},
    {"platformtheme", "name", "The desktop theme plugin to use."},
    {"plugin", "name", "An extra input plugin to load."},
    {"qwindowgeometry", "geometry", "The main window's size and place (WxH+X+Y)."},
    {"geometry", "geometry", "The same as -qwindowgeometry (X11)."},
    {"qwindowicon", "file", "The windows' icon."},
    {"icon", "file", "The same as -qwindowicon (X11)."},
    {"qwindowtitle", "title", "The first window's title."},
    {"title", "title", "The same as -qwindowtitle (X11)."},
    {"display", "display", "The X display to open (overrides DISPLAY)."},
    {"session", "id", "The desktop session to restore."},
    {"style", "style", "The widget style (for example fusion)."},
    {"stylesheet", "file", "A style sheet for every window."},
    {"qmljsdebugger", "port", "Debugger port (not used by this program)."},
    {"reverse", nullptr, "Lay the windows out right to left."},
    {"widgetcount", nullptr, "Print the number of widgets left at exit."},
    {"nograb", nullptr, "Never grab the mouse or keyboard (X11)."},
    {"dograb", nullptr, "Grab the mouse and keyboard even under a debugger (X11)."},
    {"sync", nullptr, "Talk to the X server synchronously, for debugging (X11)."},
    {"testability", nullptr, "Load the testability driver."},
};

void knowWindowSystemOptions(QCommandLineParser& parser, bool shown)
{
    for (const WindowSystemOption& known : windowSystemOptions) {
        QCommandLineOption option(QString::fromLatin1(known.name),
                                  shown ? QString::fromUtf8(known.description) : QString(),
                                  known.valueName ? QString::fromLatin1(known.valueName) : QString());
        if (!shown)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// The program's name as the user typed it, without the folder: what "Usage:"
// and the messages show.
QByteArray programName(int argc, char* argv[])
{
    const QByteArray name = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toLocal8Bit()
                                     : QByteArray();
    return name.isEmpty() ? QByteArrayLiteral("zandle") : name;
}

// Reads the command line before the display is opened: --help and --version
// answer, and a mistake is reported, without one. Returns only when the
// program is to go on.
void readOptionsWithoutDisplay(int argc, char* argv[])
{
    // The help's "Usage:" line names the program as argv[0] does: given
    // without its folder.
    QByteArray name = programName(argc, argv);
    std::vector<char*> shortArgv(argv, argv + argc);
    if (!shortArgv.empty())
        shortArgv.front() = name.data();
    int shortArgc = argc;
    QCoreApplication early(shortArgc, shortArgv.data());
    const auto parserWith = [](QCommandLineParser& parser, bool windowSystemShown) {
        // Qt's options are written with one dash (-platform xcb).
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        describeOptions(parser);
        knowWindowSystemOptions(parser, windowSystemShown);
    };
    QCommandLineParser parser;
    parserWith(parser, false);
    const auto fail = [](const QString& text) {
        std::fprintf(stderr, "zandle: %s\nTry 'zandle --help' for the options.\n", qPrintable(text));
        std::exit(1);
    };
    if (!parser.parse(QCoreApplication::arguments()))
        fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("help-all"))) {
        QCommandLineParser everything;
        parserWith(everything, true);
        everything.showHelp(0);
    }
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty())
        fail(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));
}

// What the window system said while it was being opened, so that a failure
// to open it ends in one plain line instead of Qt's abort; passed on as it
// was when the window system opens after all.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
QList<HeldMessage> heldWindowSystemMessages;

void whileOpeningDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray category(context.category ? context.category : "");
    if (type == QtFatalMsg) {
        QString why;
        const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
        if ((platform.isEmpty() || platform.startsWith(QLatin1String("xcb")))
            && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            why = QStringLiteral("no display (DISPLAY is not set)");
        } else {
            // "could not connect to display :9" says which display it was.
            for (const HeldMessage& held : std::as_const(heldWindowSystemMessages)) {
                if (held.text.contains(QLatin1String("display"), Qt::CaseInsensitive))
                    why = held.text.trimmed();
            }
            if (why.isEmpty())
                why = QStringLiteral("the window system could not be started");
        }
        std::fprintf(stderr, "zandle: cannot open a window: %s. Zandle needs a graphical desktop session.\n",
                     qPrintable(why));
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (category.startsWith("qt.qpa")) {
        heldWindowSystemMessages.append({type, category, message});
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// The window system is open: what it said on the way is told after all.
void passOnHeldMessages()
{
    qInstallMessageHandler(nullptr);
    for (const HeldMessage& held : std::as_const(heldWindowSystemMessages)) {
        const QMessageLogContext context(nullptr, 0, nullptr, held.category.constData());
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(held.type, context, held.text)));
    }
    heldWindowSystemMessages.clear();
}

// The program icon in every size it is drawn at (compiled in, so windows have
// it wherever the program runs from).
QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/zandle-%1.png").arg(size), QSize(size, size));
    return icon;
}

void nameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("Zandle"));
    QCoreApplication::setOrganizationName(QStringLiteral("TolvaneSoftware"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZANDLE_VERSION));
}

}  // namespace

int main(int argc, char* argv[])
{
    nameTheProgram();
    readOptionsWithoutDisplay(argc, argv);

    // Without a display the window system's plugin aborts the program; the
    // handler turns that into one line and exit status 1.
    qInstallMessageHandler(whileOpeningDisplay);
    QApplication application(argc, argv);
    passOnHeldMessages();
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tolvanesoftware.Zandle"));
    // The program decides when it ends (pausing hides the only window).
    QApplication::setQuitOnLastWindowClosed(false);

    zandle::app::GameCopy game;
    QObject::connect(&game, &zandle::app::GameCopy::exited, &application, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    // A kill, Ctrl+C or a closed terminal runs the same shutdown as "Exit".
    zandle::platform::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &zandle::platform::TerminationSignals::received, &game,
                     [&game] { game.exitProgram(); });
    // The desktop saving its session: what must last is written now. The
    // session manager asks the same when it only takes a checkpoint, so the
    // game goes on; when the session ends, its windows are closed next and
    // that runs the shutdown as "Exit" does.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &game,
                     [&game](QSessionManager&) { game.commitData(); });
    if (!game.start())
        return 1;
    // Told to end while starting up: the shutdown has already run.
    if (game.hasExited())
        return 0;
    return QApplication::exec();
}
