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
    QTest::newRow("--bogus") << QStringList{QStringLiteral("--bogus")} << 1 << QStringLiteral("Unknown option 'bogus'");
    QTest::newRow("-bogus") << QStringList{QStringLiteral("-bogus")} << 1 << QStringLiteral("Unknown option 'bogus'");
    QTest::newRow("argument") << QStringList{QStringLiteral("words.txt")} << 1
                              << QStringLiteral("Unexpected argument 'words.txt'");
    // The window system's own options are not mistakes, but do not hide one.
    QTest::newRow("Qt option, then bogus")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--bogus")} << 1
        << QStringLiteral("Unknown option 'bogus'");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--version");
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0 << QStringLiteral("--version");
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                               << QStringLiteral("Zandle " ZANDLE_VERSION_TEXT);
    QTest::newRow("Qt option, then --version")
        << QStringList{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--version")} << 0
        << QStringLiteral("Zandle " ZANDLE_VERSION_TEXT);
}

void CommandLine::answersWithoutDisplay()
{
    // Guards options read only once the display was open: without one the
    // program aborted (exit 134) instead of answering or saying what is wrong.
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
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
    // Nothing of the settings is written when the program does not run.
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("config/TolvaneSoftware/Zandle.conf"))));
}

QTEST_GUILESS_MAIN(CommandLine)
#include "tst_command_line.moc"
