#include "app/GameCopy.h"
#include "platform/core/TerminationSignals.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QSessionManager>

#include <cstdio>
#include <cstdlib>

namespace {

void describeOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "A word game: find words in sixteen letter cubes against the clock,\n"
        "alone or with up to ten players on a network."));
    parser.addHelpOption();
    parser.addVersionOption();
}

// The window system's own options (Qt reads and removes them when it opens
// the display): known here so that the first pass, made before any display
// is opened, can tell them from a mistyped option. Hidden from --help.
void knowWindowSystemOptions(QCommandLineParser& parser)
{
    const char* const withValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                     "qwindowgeometry", "geometry", "qwindowicon", "icon", "qwindowtitle",
                                     "title", "display", "session", "style", "stylesheet", "qmljsdebugger"};
    const char* const flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
    for (const char* name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : flags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// Reads the command line before the display is opened: --help and --version
// answer, and a mistake is reported, without one. Returns only when the
// program is to go on.
void readOptionsWithoutDisplay(int argc, char* argv[])
{
    QCoreApplication early(argc, argv);
    QCommandLineParser parser;
    // Qt's options are written with one dash (-platform xcb).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    describeOptions(parser);
    knowWindowSystemOptions(parser);
    const auto fail = [](const QString& text) {
        std::fprintf(stderr, "zandle: %s\nTry 'zandle --help' for the options.\n", qPrintable(text));
        std::exit(1);
    };
    if (!parser.parse(QCoreApplication::arguments()))
        fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty())
        fail(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));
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

    QApplication application(argc, argv);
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
