// Definitions benchmark: the size of definitions.dat, the time to read and
// check it, the rate of look-ups (each building the full entry the windows
// show), the slowest single look-up, and the share of the spelling
// dictionary's words that have an entry.
//
//   bench_definitions [definitions.dat [spellcheck.dct]]

#include "words/Definitions.h"
#include "words/DefinitionsFile.h"
#include "words/Dictionary.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace zandle::words;
using Clock = std::chrono::steady_clock;

namespace {

// One million random dictionary words are timed per run in the rate test.
constexpr std::size_t kProbeCount = 1'000'000;

// A seeded generator: the same seed always gives the same sequence, so every run of the benchmark
// probes the same words.
struct Random {
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Maps a draw onto 0 to n−1 by remainder, so n must be above zero.
    std::size_t below(std::size_t n) { return std::size_t(next() % n); }
};

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Takes its own copy to sort. For an even count it picks the upper middle value: of four values,
// index 2.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The second field of /proc/self/statm is the resident size in pages, counted here as 4 KiB each.
// If the file cannot be read, both fields stay 0 and the result is 0.
long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

double loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

} // namespace

int main(int argc, char* argv[])
{
    // The defaults join ZANDLE_DATA_DIR to the file name as adjacent string literals, so the macro
    // must end with a folder separator.
    const QString defsPath = QString::fromLocal8Bit(argc > 1 ? argv[1] : ZANDLE_DATA_DIR "definitions.dat");
    const QString dictPath = QString::fromLocal8Bit(argc > 2 ? argv[2] : ZANDLE_DATA_DIR "spellcheck.dct");

    // The game's own path: a Definitions object, read on the first look-up.
    const long rssBefore = residentKiB();
    // Building the object reads nothing. The timed first look-up below pays for reading the file,
    // and the resident-size difference covers both.
    Definitions lazy(defsPath);
    const auto f0 = Clock::now();
    const DefinitionLookup first = lazy.lookup(QStringLiteral("CATS"));
    const double firstLookupMs = seconds(Clock::now() - f0) * 1e3;
    const long rssAfter = residentKiB() - rssBefore;
    // Unavailable means the file could not be used; its error text is printed and the benchmark
    // stops with status 1.
    if (first.status == DefinitionLookup::Status::Unavailable) {
        std::fprintf(stderr, "%s\n", qPrintable(first.error));
        return 1;
    }

    std::vector<double> opens;
    DefinitionsIndex index;
    // Each of the 50 reads is timed alone. Only the last parsed index is kept for the look-ups
    // that follow.
    for (int i = 0; i < 50; ++i) {
        const auto s = Clock::now();
        DefinitionsParse parse = readDefinitionsFile(defsPath);
        opens.push_back(seconds(Clock::now() - s) * 1e3);
        if (parse.status != DefinitionsParse::Status::Ok)
            return 1;
        index = parse.index;
    }

    Dictionary dictionary;
    if (dictionary.open(dictPath) != Dictionary::OpenStatus::Ok) {
        std::fprintf(stderr, "%s\n", qPrintable(dictionary.errorString()));
        return 1;
    }
    const std::vector<std::string> words = dictionary.words();
    std::vector<QString> qwords;
    qwords.reserve(words.size());
    std::size_t defined = 0;
    for (const std::string& w : words) {
        qwords.push_back(QString::fromLatin1(w));
        // The bool adds as 0 or 1, so this counts the dictionary words that have an entry.
        defined += index.contains(qwords.back());
    }

    // Every word timed alone, three times, keeping its fastest: the slowest
    // word by that measure is the one that matters to a window, and taking
    // the fastest of three keeps the other programs on the machine out of it.
    double slowest = 0;
    QString slowestWord;
    std::vector<double> each;
    each.reserve(qwords.size());
    std::size_t meaningsOfSlowest = 0;
    for (const QString& w : qwords) {
        // Starting far above any real time (in microseconds) lets the first attempt always replace
        // it.
        double best = 1e9;
        std::size_t meanings = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto s = Clock::now();
            const WordDefinition entry = index.lookup(w);
            best = std::min(best, seconds(Clock::now() - s) * 1e6);
            // Reset on each attempt, so it holds the meanings of one entry and not the total of
            // all three.
            meanings = 0;
            for (const Reading& r : entry.readings)
                meanings += std::size_t(r.meanings.size());
        }
        each.push_back(best);
        if (best > slowest) {
            slowest = best;
            slowestWord = w;
            meaningsOfSlowest = meanings;
        }
    }
    std::sort(each.begin(), each.end());

    // Rate over random dictionary words.
    Random random{20240611};
    // The words are drawn before timing starts, so the timed loop does nothing but look-ups.
    std::vector<const QString*> probes;
    probes.reserve(kProbeCount);
    for (std::size_t i = 0; i < kProbeCount; ++i)
        probes.push_back(&qwords[random.below(qwords.size())]);
    std::vector<double> rates;
    std::size_t readings = 0;
    for (int run = 0; run < 5; ++run) {
        readings = 0;
        const auto s = Clock::now();
        for (const QString* w : probes)
            readings += std::size_t(index.lookup(*w).readings.size());
        rates.push_back(double(probes.size()) / seconds(Clock::now() - s));
    }

    std::printf("Definitions benchmark (load average %.2f)\n", loadAverage());
    std::printf("  file                          : %s\n", qPrintable(defsPath));
    std::printf("  file size                     : %.2f MB (%lld bytes)\n", double(QFileInfo(defsPath).size()) / 1e6,
                static_cast<long long>(QFileInfo(defsPath).size()));
    std::printf("  words with an entry           : %zu, %zu meanings\n", index.wordCount(), index.meaningCount());
    std::printf("  dictionary words defined      : %zu of %zu (%.1f%%)\n", defined, words.size(),
                100.0 * double(defined) / double(words.size()));
    std::printf("  first look-up, reading the file: %.2f ms (resident size +%ld KiB)\n", firstLookupMs, rssAfter);
    std::printf("  read and check, median of 50  : %.2f ms\n", median(opens));
    std::printf("  look-ups per second           : %.0f (median of 5 x %zu random dictionary words)\n",
                median(rates), probes.size());
    // With the times sorted, index size×99/100 is the 99th percentile: for 100,000 words, index
    // 99,000.
    std::printf("  one look-up (fastest of 3)    : median %.2f us, 99th percentile %.2f us, slowest %.1f us (%s, %zu meanings)\n",
                each[each.size() / 2], each[each.size() * 99 / 100], slowest, qPrintable(slowestWord), meaningsOfSlowest);
    // Exits with 0 only when the last rate run found at least one reading.
    return readings > 0 ? 0 : 1;
}
