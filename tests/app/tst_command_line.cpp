// The program's command line, read before any display is opened: the options
// answer and mistakes are reported on a machine without a display, instead
// of the window system's abort (exit 134).
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class CommandLine : public QObject {
    Q_OBJECT
private slots:
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
};

void CommandLine::answersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");  // part of what it prints (stdout or stderr)
    QTest::addColumn<QString>("display");  // DISPLAY for the run; empty = none
    QTest::newRow("--bogus") << QStringList{QStringLiteral("--bogus")} << 1
                             << QStringLiteral("Unknown option 'bogus'") << QString();
    QTest::newRow("-bogus") << QStringList{QStringLiteral("-bogus")} << 1 << QStringLiteral("Unknown option 'bogus'")
                            << QString();
    QTest::newRow("argument") << QStringList{QStringLiteral("words.txt")} << 1
                              << QStringLiteral("Unexpected argument 'words.txt'") << QString();
    // The window system's own options are not mistakes, but do not hide one.
    QTest::newRow("Qt option, then bogus")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--bogus")} << 1
        << QStringLiteral("Unknown option 'bogus'") << QString();
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--version") << QString();
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0 << QStringLiteral("--version") << QString();
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                               << QStringLiteral("Zandle " ZANDLE_VERSION_TEXT) << QString();
    QTest::newRow("Qt option, then --version")
        << QStringList{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--version")} << 0
        << QStringLiteral("Zandle " ZANDLE_VERSION_TEXT) << QString();
    // --help advertises --help-all; it answered only once a display was open.
    QTest::newRow("--help-all") << QStringList{QStringLiteral("--help-all")} << 0 << QStringLiteral("-platform <name>")
                                << QString();
    // "Usage:" names the program, not the folder it was started from.
    QTest::newRow("Usage: names the program") << QStringList{QStringLiteral("--help")} << 0
                                              << QStringLiteral("Usage: zandle [options]") << QString();
    // Playing without a display: one plain line and exit status 1, not the
    // window system's "Reinstalling the application may fix this problem" abort.
    QTest::newRow("no display") << QStringList{} << 1 << QStringLiteral("zandle: cannot open a window: no display")
                                << QString();
    QTest::newRow("a display that is not there") << QStringList{} << 1
                                                 << QStringLiteral("zandle: cannot open a window: ")
                                                 << QStringLiteral(":87");
}

void CommandLine::answersWithoutDisplay()
{
    // Guards options read only once the display was open: without one the
    // program aborted (exit 134) instead of answering or saying what is wrong.
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, display);
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    QProcess game;
    game.setProcessEnvironment(env);
    game.start(QStringLiteral(ZANDLE_DATA_DIR "zandle"), arguments);
    QVERIFY(game.waitForStarted(10000));
    QVERIFY(game.waitForFinished(20000));
    const QString printed = QString::fromLocal8Bit(game.readAllStandardOutput() + game.readAllStandardError());
    QCOMPARE(game.exitStatus(), QProcess::NormalExit);
    QVERIFY2(game.exitCode() == exitCode, qPrintable(QStringLiteral("exit %1: %2").arg(game.exitCode()).arg(printed)));
    QVERIFY2(printed.contains(output), qPrintable(printed));
    // A failure is told in one line (and a hint), never in Qt's words.
    if (exitCode != 0) {
        QVERIFY2(printed.trimmed().count(QLatin1Char('\n')) <= 1, qPrintable(printed));
        QVERIFY2(!printed.contains(QStringLiteral("Reinstalling")), qPrintable(printed));
    }
    // Nothing of the settings is written when the program does not run.
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("config/TolvaneSoftware/Zandle.conf"))));
}

QTEST_GUILESS_MAIN(CommandLine)
#include "tst_command_line.moc"
