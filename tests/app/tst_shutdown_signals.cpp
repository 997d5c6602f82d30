// The real program, run as a process, told to end by a signal: it must run
// its orderly shutdown (settings written) and exit with status 0.
#include "GameProcess.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Whether process `pid` catches `signalNumber` (its handlers are in place).
bool catches(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask & (quint64(1) << (signalNumber - 1)));
        }
    }
    return false;
}

}  // namespace

class ShutdownSignals : public QObject {
    Q_OBJECT
private slots:
    void signalRunsTheShutdown_data();
    void signalRunsTheShutdown();
};

void ShutdownSignals::signalRunsTheShutdown_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void ShutdownSignals::signalRunsTheShutdown()
{
    // Guards the logout or kill that skipped the shutdown: the program died
    // by the signal, its settings unsaved and a public listing left behind.
    QFETCH(int, signalNumber);
    QTemporaryDir home;
    QProcess game;
    zandle_test::startGameProcess(game, home, QStringLiteral("offscreen"));
    QVERIFY(game.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(catches(game.processId(), signalNumber), 20000);
    const QString settings = zandle_test::gameSettingsFile(home);
    QVERIFY(!QFile::exists(settings));

    ::kill(pid_t(game.processId()), signalNumber);
    QVERIFY(game.waitForFinished(20000));
    QCOMPARE(game.exitStatus(), QProcess::NormalExit);
    QCOMPARE(game.exitCode(), 0);
    QVERIFY(QFile::exists(settings));
    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("Port_Setting="));
}

QTEST_GUILESS_MAIN(ShutdownSignals)
#include "tst_shutdown_signals.moc"
