#include "app/GameCopy.h"
#include "platform/core/TerminationSignals.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QSessionManager>

namespace {

void describeOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "A word game: find words in sixteen letter cubes against the clock,\n"
        "alone or with up to ten players on a network."));
    parser.addHelpOption();
    parser.addVersionOption();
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
    {
        // --help and --version answer without a display: they are read before
        // the window system is opened.
        QCoreApplication early(argc, argv);
        QCommandLineParser parser;
        describeOptions(parser);
        parser.parse(QCoreApplication::arguments());
        if (parser.isSet(QStringLiteral("help")))
            parser.showHelp(0);
        if (parser.isSet(QStringLiteral("version")))
            parser.showVersion();
    }

    QApplication application(argc, argv);
    // Qt has taken its own options (-platform, -display, ...) out by now;
    // anything left that is not ours is an error.
    QCommandLineParser parser;
    describeOptions(parser);
    parser.process(application);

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
