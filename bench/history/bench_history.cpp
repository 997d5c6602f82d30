// History benchmark: a history of 100,000 generated rounds (dealt boards,
// their real words from the solver, players finding part of them, a share of
// multi-player rounds with cancelled words, several rule sets, five years of
// play), then what the game and its windows ask of it:
//   - writing one round at the end of play (median, p99 and max), and the
//     checkpoint the store runs once writing has paused (timed apart: it
//     never runs inside a round's write),
//   - the first page of the newest-first list, with the count of rounds,
//   - a filtered page (rule set, multi-player, a date range),
//   - one round in full,
//   - the statistics of a rule set with their chart series,
//   - the file's size per round.
// The machine's load is printed beside the figures.
//
//   bench_history [--rounds N] [--keep FILE] [spellcheck.dct]

#include "words/Dictionary.h"
#include "round/Board.h"
#include "round/BoardSolver.h"
#include "scores/HistoryStore.h"
#include "scores/StatisticsModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include <ctime>

using namespace zandle;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDefaultRounds = 100'000;
constexpr int kTimedWrites = 1'000;  // single writes timed once the history is full
constexpr int kBatch = 5'000;        // rounds a bulk transaction while filling
constexpr int kQueryRuns = 30;
constexpr int kPageSize = 50;

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// This thread's processor time, ms: beside the wall time, it tells the work
// of a write from the time it spent waiting for a core or the disk.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Figures {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

Figures figures(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    Figures f;
    f.median = v[v.size() / 2];
    f.p99 = v[std::min(v.size() - 1, std::size_t(double(v.size()) * 0.99))];
    f.max = v.back();
    return f;
}

Figures timeRuns(int runs, const std::function<void()>& run)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        t.push_back(ms(Clock::now() - start));
    }
    return figures(t);
}

void print(const char* what, const Figures& f)
{
    std::printf("  %-46s median %8.3f ms   p99 %8.3f ms   max %8.3f ms\n", what, f.median, f.p99, f.max);
}

// Generates rounds as they come out of play.
class RoundMaker {
public:
    RoundMaker(const words::Dictionary& dictionary)
        : m_rules(round::GameRules::standard()), m_solver(dictionary, m_rules), m_random([this] { return m_tick += 7919; })
    {
    }

    scores::RoundRecord make(int n, const QDateTime& started)
    {
        scores::RoundRecord r;
        r.rules = m_rules;
        r.board = round::dealBoard(m_rules, m_random);
        round::widenFaces(r.board);
        m_solver.solve(r.board, m_words);
        for (const round::BoardWord& w : m_words.words())
            r.possibleWords << w.word();
        r.possiblePoints = m_words.totalPoints();
        r.started = started;
        // Rule sets: mostly Normal, some Quickie and Extended.
        const int kind = int(m_engine() % 20);
        r.lengthSeconds = kind < 13 ? 180 : kind < 17 ? 90 : 300;
        r.playedSeconds = r.lengthSeconds;
        r.multiPlayer = n % 7 == 0;
        const int players = r.multiPlayer ? 2 + int(m_engine() % 4) : 1;
        const int self = int(m_engine() % std::uint32_t(players));
        for (int p = 0; p < players; ++p) {
            scores::RecordedPlayer player;
            player.name = p == self ? QStringLiteral("Me") : QStringLiteral("Friend %1").arg(m_engine() % 40);
            player.self = p == self;
            // A player finds 5 to 35% of what the board holds, in a random order.
            const int count = m_words.count();
            const int found = count == 0 ? 0 : int(m_engine() % std::uint32_t(1 + count * 30 / 100)) + count / 20;
            std::vector<int> picks(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                picks[std::size_t(i)] = i;
            std::shuffle(picks.begin(), picks.end(), m_engine);
            std::vector<int> seconds(static_cast<std::size_t>(found));
            for (int& s : seconds)
                s = int(m_engine() % std::uint32_t(r.lengthSeconds));
            std::sort(seconds.begin(), seconds.end());
            for (int i = 0; i < found && i < count; ++i) {
                const QString w = m_words.words()[std::size_t(picks[std::size_t(i)])].word();
                player.words.append({w, seconds[std::size_t(i)], round::GameRules::points(w), false});
            }
            r.players.append(player);
        }
        if (r.multiPlayer) {
            // Words two players found are cancelled for both.
            QHash<QString, int> times;
            for (const scores::RecordedPlayer& p : r.players)
                for (const scores::RecordedWord& w : p.words)
                    ++times[w.word];
            for (scores::RecordedPlayer& p : r.players)
                for (scores::RecordedWord& w : p.words)
                    if (times.value(w.word) > 1) {
                        w.cancelled = true;
                        w.points = 0;
                    }
        }
        for (scores::RecordedPlayer& p : r.players) {
            p.score = 0;
            for (const scores::RecordedWord& w : p.words)
                p.score += w.points;
        }
        return r;
    }

private:
    round::GameRules m_rules;
    round::BoardSolver m_solver;
    std::uint64_t m_tick = 1;
    round::BoardRandom m_random;
    round::BoardWords m_words;
    std::mt19937 m_engine{20261213};
};

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int rounds = kDefaultRounds;
    QString keep;
    QString dictionaryPath = QStringLiteral(ZANDLE_DATA_DIR "spellcheck.dct");
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(kTimedWrites + 1, args[++i].toInt());
        else if (args[i] == QLatin1String("--keep") && i + 1 < args.size())
            keep = args[++i];
        else
            dictionaryPath = args[i];
    }
    words::Dictionary dictionary;
    if (dictionary.open(dictionaryPath) != words::Dictionary::OpenStatus::Ok) {
        std::fprintf(stderr, "cannot open the dictionary: %s\n", qPrintable(dictionary.errorString()));
        return 1;
    }
    QTemporaryDir dir;
    const QString path = keep.isEmpty() ? dir.filePath(scores::kHistoryFileName) : keep;
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));

    std::printf("History benchmark: %d rounds; load average at the start %s\n", rounds, qPrintable(loadAverage()));
    RoundMaker maker(dictionary);
    const QDateTime first = QDateTime::fromString(QStringLiteral("2022-01-01T09:00:00Z"), Qt::ISODate);
    // Five years of play, evenly.
    const qint64 spanSeconds = qint64(5) * 365 * 24 * 3600;
    auto startedAt = [&](int n) { return first.addSecs(spanSeconds * n / rounds); };

    scores::HistoryStore store(path);
    if (!store.open()) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(store.lastError()));
        return 1;
    }
    // Filling: all but the last rounds in bulk transactions.
    const auto fillStart = Clock::now();
    const int bulk = rounds - kTimedWrites;
    qint64 wordsWritten = 0;
    for (int n = 0; n < bulk;) {
        QList<scores::RoundRecord> batch;
        for (int i = 0; i < kBatch && n < bulk; ++i, ++n) {
            batch.append(maker.make(n, startedAt(n)));
            for (const scores::RecordedPlayer& p : batch.back().players)
                wordsWritten += p.words.size();
        }
        const scores::HistoryImportResult done = store.importRounds(batch);
        if (!done.ok) {
            std::fprintf(stderr, "filling failed: %s\n", qPrintable(done.error));
            return 1;
        }
        // The pause after an import, when the store checkpoints.
        store.checkpoint();
    }
    std::printf("  filled %d rounds in %.1f s (generation and solving included)\n", bulk,
                ms(Clock::now() - fillStart) / 1000.0);

    // Writing one round at the end of play, as the game does, into the full
    // history; then the checkpoint that follows once writing has paused
    // (the game's store runs it kCheckpointQuietMs later, from its timer),
    // timed on its own.
    std::printf("Load average before the writes: %s\n", qPrintable(loadAverage()));
    std::vector<double> writes;
    std::vector<double> writeCpu;
    std::vector<double> checkpoints;
    int partial = 0;
    for (int n = bulk; n < rounds; ++n) {
        const scores::RoundRecord r = maker.make(n, startedAt(n));
        for (const scores::RecordedPlayer& p : r.players)
            wordsWritten += p.words.size();
        const double cpuStart = threadCpuMs();
        const auto start = Clock::now();
        if (!store.record(r)) {
            std::fprintf(stderr, "writing failed: %s\n", qPrintable(store.lastError()));
            return 1;
        }
        writes.push_back(ms(Clock::now() - start));
        writeCpu.push_back(threadCpuMs() - cpuStart);
        const auto pause = Clock::now();
        const std::optional<scores::HistoryCheckpoint> done = store.checkpoint();
        checkpoints.push_back(ms(Clock::now() - pause));
        if (!done) {
            std::fprintf(stderr, "checkpoint failed: %s\n", qPrintable(store.lastError()));
            return 1;
        }
        if (done->busy || done->copiedPages != done->logPages)
            ++partial;
    }
    print("write one round (budget 5 ms)", figures(writes));
    print("  of which processor time", figures(writeCpu));
    print("checkpoint after it, once writing paused", figures(checkpoints));
    if (partial > 0)
        std::printf("  (%d checkpoints could not copy the whole log)\n", partial);
    std::printf("Load average before the queries: %s\n", qPrintable(loadAverage()));

    // The history window's first page: newest first, with the number of rounds.
    int shown = 0;
    print("first page, newest first (50 rounds + count)", timeRuns(kQueryRuns, [&] {
              shown = int(store.rounds({}, 0, kPageSize).size()) + store.roundCount({});
          }));
    // A filtered page: Normal rounds, multi-player, one year.
    scores::HistoryFilter filter;
    filter.ruleSetKey = QStringLiteral("4x4;3;T;180;");
    filter.players = scores::HistoryFilter::Players::Multi;
    filter.from = first.addDays(365);
    filter.until = first.addDays(730);
    int filtered = 0;
    print("filtered page (rules, multi, one year) + count", timeRuns(kQueryRuns, [&] {
              filtered = store.roundCount(filter);
              store.rounds(filter, 0, kPageSize);
          }));
    const QList<scores::RoundSummary> page = store.rounds({}, 0, kPageSize);
    print("page 1000 (offset 50,000)", timeRuns(kQueryRuns, [&] { store.rounds({}, 50'000, kPageSize); }));
    print("one round in full", timeRuns(kQueryRuns, [&] { store.round(page.value(7).id); }));
    print("rule sets (the filter's list)", timeRuns(kQueryRuns, [&] { store.ruleSets(); }));
    print("rounds of one board (a challenge code's group)", timeRuns(kQueryRuns, [&] {
              scores::HistoryFilter board;
              board.boardKey = page.value(3).boardKey;
              store.rounds(board, 0, kPageSize);
          }));
    scores::RuleSetStatistics stats;
    // What the Round Statistics window asks for: the figures, and the series
    // averaged down to the chart's points.
    print("statistics of Normal rounds with chart series", timeRuns(kQueryRuns, [&] {
              stats = store.summary(QStringLiteral("4x4;3;T;180;"), scores::kChartPoints).figures;
          }));
    std::printf("  (the statistics covered %d rounds; the filter matched %d; the first page showed %d)\n",
                stats.rounds, filtered, shown - store.roundCount({}));

    const qint64 bytes = QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
    std::printf("Size: %.1f MB for %d rounds (%lld words of players): %.0f bytes a round\n", double(bytes) / 1e6,
                store.roundCount({}), static_cast<long long>(wordsWritten), double(bytes) / store.roundCount({}));
    std::printf("Load average at the end: %s\n", qPrintable(loadAverage()));
    return 0;
}
