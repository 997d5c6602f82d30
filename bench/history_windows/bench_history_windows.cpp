// bench_history_windows: a history of 100,000 generated rounds, then the time
// to open the History window and show its first page, and to open the
// Statistics window with its charts (each shown and drawn offscreen). Prints
// the figures with the machine's load. Not a test; run it by hand (Release
// build):
//   QT_QPA_PLATFORM=offscreen build/bin/bench_history_windows [rounds]
// With --write <file> [rounds] it only writes the generated history to
// <file> (for looking at the windows in the game); with --read <file> it
// measures on that history instead of generating one (`--read <file> 1`:
// one run, for callgrind).

#include "HistoryGenerator.h"
#include "scores/HistoryStore.h"
#include "scores/ui/HistoryWindow.h"
#include "scores/ui/StatisticsWindow.h"
#include "tests/scores/WindowedStatistics.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace zandle;

namespace {

constexpr int kDefaultRounds = 100000;
constexpr int kRuns = 7;
constexpr int kImportChunk = 5000;

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Processor time of this thread, milliseconds: what the work itself took,
// less the waits for a core that the wall time holds on a busy machine.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool generate(scores::HistoryStore& store, int rounds)
{
    words::Dictionary dictionary;
    if (dictionary.open(QStringLiteral(ZANDLE_DATA_DIR "spellcheck.dct")) != words::Dictionary::OpenStatus::Ok) {
        std::fprintf(stderr, "cannot open the dictionary: %s\n", qPrintable(dictionary.errorString()));
        return false;
    }
    bench::HistoryGenerator generator(dictionary);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int start = 0; start < rounds; start += kImportChunk) {
        QList<scores::RoundRecord> chunk;
        for (int n = start; n < std::min(rounds, start + kImportChunk); ++n)
            chunk << generator.round(n, rounds, now);
        const scores::HistoryImportResult result = store.importRounds(chunk);
        if (!result.ok) {
            std::fprintf(stderr, "cannot store the rounds: %s\n", qPrintable(result.error));
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();

    if (args.size() >= 3 && args[1] == QLatin1String("--write")) {
        scores::HistoryStore store(args[2]);
        if (!store.open()) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(args[2]));
            return 1;
        }
        const int rounds = args.size() > 3 ? args[3].toInt() : 60;
        return generate(store, rounds) ? 0 : 1;
    }

    const bool given = args.size() >= 3 && args[1] == QLatin1String("--read");
    int rounds = args.size() > 1 && !given ? std::max(1, args[1].toInt()) : kDefaultRounds;
    QTemporaryDir dir;
    const QString path = given ? args[2] : dir.filePath(QStringLiteral("history.sqlite"));
    if (given) {
        scores::HistoryStore store(path);
        if (!store.open())
            return 1;
        rounds = store.roundCount();
    } else {
        scores::HistoryStore store(path);
        if (!store.open())
            return 1;
        QElapsedTimer made;
        made.start();
        if (!generate(store, rounds))
            return 1;
        std::printf("history: %d rounds generated and stored in %.1f s, %.0f bytes a round\n", rounds,
                    made.elapsed() / 1000.0, double(QFileInfo(path).size()) / rounds);
    }

    // Each run opens the file anew, as the game does at start-up, then the window.
    std::vector<double> historyMs, firstPageMs, statisticsMs, figuresMs, groupsMs, onePassMs, windowedMs, ruleSetsMs;
    std::vector<double> statisticsCpuMs, onePassCpuMs, windowedCpuMs;
    int groups = 0;
    int largest = 0;
    const int runs = given && args.size() > 3 ? std::max(1, args[3].toInt()) : kRuns;
    for (int run = 0; run < runs; ++run) {
        scores::HistoryStore store(path);
        store.open();
        QElapsedTimer t;
        t.start();
        {
            scores::HistoryWindow window(store, {});
            window.show();
            const QPixmap drawn = window.grab();  // laid out and painted
            historyMs.push_back(t.nsecsElapsed() / 1e6);
            firstPageMs.push_back(window.list().rowCount());
            Q_UNUSED(drawn);
        }
        t.restart();
        groups = int(store.repeatedBoards().size());  // what the Board list reads when first opened
        groupsMs.push_back(t.nsecsElapsed() / 1e6);
        // The figures and chart series of the largest rule set: the one pass
        // and, as the reference, the aggregate and windowed queries of before
        // (on a connection of their own), taking turns at going first.
        const QList<scores::RuleSetCount> sets = store.ruleSets();
        const QString key = sets.isEmpty() ? QString() : sets.front().ruleSetKey;
        largest = sets.isEmpty() ? 0 : sets.front().rounds;
        scores::reference::WindowedStatistics windowed(path);
        for (int turn = 0; turn < 2; ++turn) {
            t.restart();
            const double cpu = cpuMs();
            if ((run + turn) % 2 == 0) {
                store.summary(key, scores::kChartPoints);
                onePassMs.push_back(t.nsecsElapsed() / 1e6);
                onePassCpuMs.push_back(cpuMs() - cpu);
            } else {
                windowed.summary(key, scores::kChartPoints);
                windowedMs.push_back(t.nsecsElapsed() / 1e6);
                windowedCpuMs.push_back(cpuMs() - cpu);
            }
        }
        t.restart();
        store.ruleSets();
        ruleSetsMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        {
            scores::StatisticsModel figures(store);
            figuresMs.push_back(t.nsecsElapsed() / 1e6);
        }
        t.restart();
        const double statisticsCpu = cpuMs();
        {
            scores::StatisticsWindow window(store);
            window.show();
            const QPixmap drawn = window.grab();
            statisticsMs.push_back(t.nsecsElapsed() / 1e6);
            statisticsCpuMs.push_back(cpuMs() - statisticsCpu);
            Q_UNUSED(drawn);
        }
    }
    std::printf("History window, opened with its first page (%d of %d rounds) and drawn: median %.1f ms, first %.1f ms, "
                "worst %.1f ms (goal 200 ms)\n",
                int(firstPageMs.front()), rounds, median(historyMs), historyMs.front(),
                *std::max_element(historyMs.begin(), historyMs.end()));
    std::printf("Statistics window, figures and three charts drawn: median %.1f ms, first %.1f ms, worst %.1f ms "
                "(goal 60 ms); processor time median %.1f ms\n",
                median(statisticsMs), statisticsMs.front(), *std::max_element(statisticsMs.begin(), statisticsMs.end()),
                median(statisticsCpuMs));
    std::printf("  of which the model (rule sets listed, figures and series of the largest): median %.1f ms\n",
                median(figuresMs));
    std::printf("  figures and series of the largest rule set (%d rounds), one pass: median %.1f ms, worst %.1f ms "
                "(goal 25 ms); processor time median %.1f ms\n",
                largest, median(onePassMs), *std::max_element(onePassMs.begin(), onePassMs.end()), median(onePassCpuMs));
    std::printf("    reference, aggregate and windowed queries: median %.1f ms, worst %.1f ms (%.1fx the one pass); "
                "processor time median %.1f ms\n",
                median(windowedMs), *std::max_element(windowedMs.begin(), windowedMs.end()),
                median(windowedMs) / median(onePassMs), median(windowedCpuMs));
    std::printf("  the rule sets with their counts (the window's choice): median %.1f ms\n", median(ruleSetsMs));
    std::printf("Boards played more than once (the Board list, %d groups): median %.1f ms, worst %.1f ms\n", groups,
                median(groupsMs), *std::max_element(groupsMs.begin(), groupsMs.end()));
    std::printf("load average: %s\n", qPrintable(loadAverage()));
    return 0;
}
