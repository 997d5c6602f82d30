// Spelling dictionary benchmark: open time, memory and lookup rate of
// spellcheck.dct, side by side with Hunspell (en_US) on the same words.
//
//   bench_dictionary [spellcheck.dct] [en_US.aff en_US.dic]
//
// The probe set is one million upper-case words, fixed by a seeded generator:
// half are words drawn from the dictionary itself, half random strings of 3 to
// 8 letters (mostly not words).

#include "platform/dictionary/Dictionary.h"

#include <hunspell.hxx>

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using zandle::platform::Dictionary;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kProbeCount = 1'000'000;

// splitmix64: small, fast and the same everywhere.
struct Random {
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return std::size_t(next() % n); }
};

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4; // 4 KiB pages
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F>
double medianRate(int runs, std::size_t n, F&& pass, std::size_t& accepted)
{
    std::vector<double> rates;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        accepted = pass();
        rates.push_back(double(n) / seconds(Clock::now() - t0));
    }
    return median(rates);
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string dctPath = argc > 1 ? argv[1] : ZANDLE_DATA_DIR "spellcheck.dct";
    const std::string affPath = argc > 3 ? argv[2] : "/usr/share/hunspell/en_US.aff";
    const std::string dicPath = argc > 3 ? argv[3] : "/usr/share/hunspell/en_US.dic";
    const QString dct = QString::fromStdString(dctPath);

    // Memory first, before anything else grows the heap.
    const long rssBefore = residentKiB();
    auto dictionary = std::make_unique<Dictionary>();
    const auto t0 = Clock::now();
    if (dictionary->open(dct) != Dictionary::OpenStatus::Ok) {
        std::fprintf(stderr, "cannot open %s: %s\n", dctPath.c_str(), qPrintable(dictionary->errorString()));
        return 1;
    }
    const double firstOpenMs = seconds(Clock::now() - t0) * 1e3;
    const long rssDict = residentKiB() - rssBefore;

    const long rssBeforeHun = residentKiB();
    const auto h0 = Clock::now();
    auto hunspell = std::make_unique<Hunspell>(affPath.c_str(), dicPath.c_str());
    const double hunOpenMs = seconds(Clock::now() - h0) * 1e3;
    const long rssHun = residentKiB() - rssBeforeHun;

    // Open time: median of many opens of a fresh object.
    std::vector<double> opens;
    for (int i = 0; i < 500; ++i) {
        Dictionary d;
        const auto s = Clock::now();
        const auto status = d.open(dct);
        opens.push_back(seconds(Clock::now() - s) * 1e3);
        if (status != Dictionary::OpenStatus::Ok)
            return 1;
    }
    const double openMs = median(opens);

    // The probe words.
    const std::vector<std::string> real = dictionary->words();
    Random random{20240611};
    std::vector<std::string> probes;
    probes.reserve(kProbeCount);
    for (std::size_t i = 0; i < kProbeCount; ++i) {
        if (random.next() & 1) {
            probes.push_back(real[random.below(real.size())]);
        } else {
            std::string w(3 + random.below(6), 'A');
            for (char& c : w)
                c = char('A' + random.below(26));
            probes.push_back(std::move(w));
        }
    }
    std::vector<QString> qprobes;
    qprobes.reserve(probes.size());
    for (const std::string& w : probes)
        qprobes.push_back(QString::fromLatin1(w));

    std::size_t zAccepted = 0, zqAccepted = 0, hAccepted = 0;
    const double zRate = medianRate(7, probes.size(), [&] {
        std::size_t n = 0;
        for (const std::string& w : probes)
            n += dictionary->check(std::string_view(w));
        return n;
    }, zAccepted);
    const double zqRate = medianRate(7, qprobes.size(), [&] {
        std::size_t n = 0;
        for (const QString& w : qprobes)
            n += dictionary->check(w);
        return n;
    }, zqAccepted);
    const double hRate = medianRate(3, probes.size(), [&] {
        std::size_t n = 0;
        for (const std::string& w : probes)
            n += hunspell->spell(w) ? 1 : 0;
        return n;
    }, hAccepted);

    std::size_t agree = 0;
    for (std::size_t i = 0; i < probes.size(); i += 10)
        agree += dictionary->check(std::string_view(probes[i])) == hunspell->spell(probes[i]);

    std::printf("Spelling dictionary benchmark\n");
    std::printf("  dictionary : %s (%zu words, %zu states, longest %zu letters)\n", dctPath.c_str(),
                dictionary->wordCount(), dictionary->stateCount(), dictionary->longestWord());
    std::printf("  hunspell   : %s\n", dicPath.c_str());
    std::printf("  probes     : %zu upper-case words, half dictionary words, half random 3-8 letters\n\n",
                probes.size());
    std::printf("%-34s %14s %14s %10s\n", "", "spellcheck.dct", "Hunspell", "ratio");
    std::printf("%-34s %14.3f %14.3f %9.0fx\n", "open, first (ms)", firstOpenMs, hunOpenMs, hunOpenMs / firstOpenMs);
    std::printf("%-34s %14.3f %14s %10s\n", "open, median of 500 (ms)", openMs, "-", "");
    std::printf("%-34s %14.1f %14s %10s\n", "structure (KiB)", dictionary->structureBytes() / 1024.0, "-", "");
    std::printf("%-34s %14ld %14ld %9.1fx\n", "resident size after open (KiB)", rssDict, rssHun,
                rssDict > 0 ? double(rssHun) / double(rssDict) : 0.0);
    std::printf("%-34s %14.2f %14.3f %9.0fx\n", "checks per second (M), string_view", zRate / 1e6, hRate / 1e6,
                zRate / hRate);
    std::printf("%-34s %14.2f %14s %9.0fx\n", "checks per second (M), QString", zqRate / 1e6, "-", zqRate / hRate);
    std::printf("%-34s %14zu %14zu %10s\n", "words accepted", zAccepted, hAccepted, "");
    std::printf("%-34s %14.1f %14s %10s\n", "same answer, every 10th probe (%)",
                100.0 * double(agree) / double((probes.size() + 9) / 10), "", "");
    return zqAccepted == zAccepted ? 0 : 1;
}
