// History import and export benchmark: a generated JSON history (about
// 450 KB a round, a board with 50,000 possible words and a player's 300, and
// then a few rounds as large as a round may be),
// imported and exported the way the game does it now (a thread of its own,
// the file a round at a time) beside the way it did before (the whole file
// read and parsed on the game's own thread, the rounds merged there), each
// in a process of its own so that its peak memory is its own:
//   - the longest stall of the game's thread (a 5 ms timer's longest gap),
//   - the time it took,
//   - the peak memory above the process's idle memory.
// The machine's load is printed beside the figures.
//
//   bench_history_transfer [--mb N]

#include "scores/HistoryStore.h"
#include "scores/HistoryTransfer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace zandle;

namespace {

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

qint64 statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// `rounds` rounds of a board with `possible` possible words and `players`
// players of `found` words each.
bool writeHistory(const QString& path, int rounds, int possible = 50000, int players = 1, int found = 300)
{
    scores::RoundRecord r;
    r.rules = round::GameRules::standard();
    const char* cells[] = {"C", "A", "T", "S", "O", "QU", "I", "E", "D", "R", "N", "X", "G", "U", "M", "P"};
    for (int k = 0; k < 16; ++k)
        r.board[std::size_t(k)] = QLatin1String(cells[k]);
    r.started = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    r.lengthSeconds = 180;
    r.playedSeconds = 180;
    QList<scores::RecordedWord> words;
    for (int i = 0; i < found; ++i)
        words.append({QStringLiteral("CAT") + QChar(u'A' + i % 26) + QChar(u'A' + (i / 26) % 26)
                          + QChar(u'A' + (i / 676) % 26),
                      i % 180, 1, false});
    for (int p = 0; p < players; ++p)
        r.players.append({QStringLiteral("Player %1").arg(p), p == 0, found, words});
    for (int i = 0; i < possible; ++i)
        r.possibleWords << QStringLiteral("WORD") + QChar(u'A' + i % 26) + QChar(u'A' + (i / 26) % 26)
                               + QChar(u'A' + (i / 676) % 26);
    r.possiblePoints = possible;
    const QByteArray one = scores::roundToJson(r);
    const QByteArray stamp = "\"started\":\"2024-01-01T00:00:00.000Z\"";
    const qsizetype at = one.indexOf(stamp);
    QFile f(path);
    if (at < 0 || !f.open(QIODevice::WriteOnly))
        return false;
    f.write("{\"format\":\"zandle-history\",\"version\":1,\"rounds\":[\n");
    for (int n = 0; n < rounds; ++n) {
        QByteArray line = one;
        line.replace(at, stamp.size(),
                     "\"started\":\"" + r.started.addSecs(qint64(n) * 600).toString(Qt::ISODateWithMs).toLatin1() + '"');
        f.write(n == 0 ? line : ",\n" + line);
    }
    f.write("\n]}\n");
    return f.error() == QFileDevice::NoError;
}

// Measures the longest gap between ticks of a 5 ms timer on this thread.
struct StallMeter {
    QTimer tick;
    QElapsedTimer since;
    qint64 longest = 0;

    StallMeter()
    {
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            longest = std::max(longest, since.restart());
        });
        since.start();
        tick.start();
    }
};

// One case, in this process: prints "ms stall peakKb idleKb rounds".
int runCase(const QString& which, const QString& json, const QString& db)
{
    scores::HistoryStore store(db);
    if (!store.open())
        return 2;
    const qint64 idleKb = statusKb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    qint64 stall = 0;
    int rounds = 0;
    if (which == QLatin1String("import-whole")) {
        // As the game did before: the file read whole, parsed whole, every
        // round in a list, merged, all on the game's own thread.
        QFile file(json);
        if (!file.open(QIODevice::ReadOnly))
            return 3;
        const QByteArray bytes = file.read(scores::kMaxHistoryImportBytes + 1);
        const QJsonDocument whole = QJsonDocument::fromJson(bytes);
        const scores::HistoryJsonRead read = scores::readHistoryJson(bytes);
        const scores::HistoryImportResult done = store.importRounds(read.rounds);
        if (!done.ok || whole.isNull())
            return 4;
        rounds = done.added;
        stall = clock.elapsed();
    } else if (which == QLatin1String("import-stream")) {
        StallMeter meter;
        QObject::connect(&store, &scores::HistoryStore::importFinished, [&](const scores::HistoryImportResult& r) {
            rounds = r.added;
            QCoreApplication::exit(r.ok ? 0 : 1);
        });
        if (!store.startImport(json) || QCoreApplication::exec() != 0)
            return 5;
        stall = meter.longest;
    } else if (which == QLatin1String("export-whole")) {
        // As the game did before: round by round, on the game's own thread.
        const QList<qint64> ids = store.roundIds();
        int next = 0;
        std::optional<scores::RoundRecord> current;
        QFile out(json);
        if (!out.open(QIODevice::WriteOnly))
            return 6;
        scores::writeHistoryJson(out, [&]() -> const scores::RoundRecord* {
            if (next >= ids.size())
                return nullptr;
            current = store.round(ids[next++]);
            return current ? &*current : nullptr;
        });
        rounds = next;
        stall = clock.elapsed();
    } else if (which == QLatin1String("export-stream")) {
        StallMeter meter;
        QObject::connect(&store, &scores::HistoryStore::exportFinished, [&](const scores::HistoryExportResult& r) {
            rounds = r.rounds;
            QCoreApplication::exit(r.ok ? 0 : 1);
        });
        if (!store.startExport(json, scores::HistoryFileFormat::Json) || QCoreApplication::exec() != 0)
            return 7;
        stall = meter.longest;
    } else if (which == QLatin1String("check")) {
        // The check of every page of a large history after opening (the
        // store was opened above): its time, and the game's thread meanwhile.
        StallMeter meter;
        QTimer done;
        QObject::connect(&done, &QTimer::timeout, [&] {
            if (!store.checkUnderWay())
                QCoreApplication::exit(0);
        });
        done.start(10);
        QCoreApplication::exec();
        stall = meter.longest;
        rounds = store.roundCount();
    } else {
        return 8;
    }
    std::printf("%lld %lld %lld %lld %d\n", clock.elapsed(), stall, statusKb("VmHWM:"), idleKb, rounds);
    return 0;
}

struct Figures {
    bool ok = false;
    qint64 ms = 0, stall = 0, peakKb = 0, idleKb = 0;
    int rounds = 0;
};

Figures inChild(const QString& which, const QString& file, const QString& db)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--case"), which, file, db});
    Figures f;
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return f;
    const QList<QByteArray> v = child.readAllStandardOutput().trimmed().split(' ');
    if (v.size() != 5)
        return f;
    f = {true, v[0].toLongLong(), v[1].toLongLong(), v[2].toLongLong(), v[3].toLongLong(), v[4].toInt()};
    return f;
}

void print(const char* what, const Figures& f)
{
    if (!f.ok) {
        std::printf("  %-44s failed\n", what);
        return;
    }
    std::printf("  %-44s %6d rounds  %8.1f s  longest stall %7lld ms  peak %5lld MB above idle (%lld MB)\n", what,
                f.rounds, f.ms / 1000.0, f.stall, (f.peakKb - f.idleKb) / 1024, f.idleKb / 1024);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--case"))
        return runCase(args[2], args[3], args[4]);
    int mb = 100;
    if (args.size() == 3 && args[1] == QLatin1String("--mb"))
        mb = args[2].toInt();
    QTemporaryDir dir;
    const QString json = dir.filePath(QStringLiteral("history.json"));
    const int rounds = std::max(1, mb * 1024 * 1024 / (450 * 1024));
    if (!writeHistory(json, rounds))
        return 1;
    std::printf("bench_history_transfer: %d rounds, %lld MB of JSON; load %s\n", rounds,
                QFileInfo(json).size() >> 20, qPrintable(loadAverage()));
    const QString whole = dir.filePath(QStringLiteral("whole.sqlite"));
    const QString stream = dir.filePath(QStringLiteral("stream.sqlite"));
    print("import, before: whole, on the game's thread", inChild(QStringLiteral("import-whole"), json, whole));
    print("import, now: streamed, on its own thread", inChild(QStringLiteral("import-stream"), json, stream));
    print("export, before: on the game's thread",
          inChild(QStringLiteral("export-whole"), dir.filePath(QStringLiteral("a.json")), stream));
    print("export, now: on its own thread",
          inChild(QStringLiteral("export-stream"), dir.filePath(QStringLiteral("b.json")), stream));
    std::printf("a history of %lld MB opened:\n", QFileInfo(stream).size() >> 20);
    print("every page checked, on its own thread", inChild(QStringLiteral("check"), json, stream));
    // The largest rounds a file may hold (every bound of a round's fields
    // reached: 200,000 possible words, ten players of 10,000 words each).
    const QString largest = dir.filePath(QStringLiteral("largest.json"));
    if (!writeHistory(largest, 8, 200000, 10, 10000))
        return 1;
    std::printf("8 rounds at the bounds of a round, %lld MB of JSON:\n", QFileInfo(largest).size() >> 20);
    print("import, before: whole, on the game's thread",
          inChild(QStringLiteral("import-whole"), largest, dir.filePath(QStringLiteral("whole-largest.sqlite"))));
    print("import, now: streamed, on its own thread",
          inChild(QStringLiteral("import-stream"), largest, dir.filePath(QStringLiteral("stream-largest.sqlite"))));
    std::printf("load after: %s\n", qPrintable(loadAverage()));
    return 0;
}
