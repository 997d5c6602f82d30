// Spelling dictionary benchmark, per language: open time, size and lookup rate
// of each language's dictionary file, side by side with Hunspell for the same
// language on the same words.
//
//   bench_dictionary [--data <folder>] [language code ...]
//
// Without codes it measures every language whose dictionary file is in the
// data folder and whose Hunspell dictionary is installed ("en" names English,
// whose rules field is empty); the others are listed as skipped.
//
// The probes are one million words a language, fixed by a seeded generator:
// half are words of the dictionary itself, a quarter are such words with one
// letter changed (near-misses, mostly not words), a quarter random strings of
// 3 to 8 of the language's letters. Our dictionary gets each probe as the game
// asks it: upper case, folded to the language's letters ("MÄDCHEN", "ETE").
// Hunspell gets it in its own normal form: a dictionary word as the language's
// word list writes it ("Mädchen", "été"), anything else in lower case, in the
// encoding its .aff file names. Upper-case input would send Hunspell through
// its case-folding paths and measure those instead of its lookups.

#include "words/Dictionary.h"
#include "round/Language.h"

#include <hunspell.hxx>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using zandle::words::Dictionary;
using zandle::round::Language;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kProbeCount = 1'000'000;
constexpr std::uint64_t kSeed = 20240611;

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

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QList<QByteArray> parts = file.readLine().split(' ');
    return parts.size() >= 3 ? QString::fromLatin1(parts[0] + ' ' + parts[1] + ' ' + parts[2]) : QStringLiteral("?");
}

// How the language's word list writes each dictionary word: folded form ->
// the list's first spelling of it. Empty when the list is not installed
// (English: its lists are lower case already).
QHash<QByteArray, QString> listSpellings(const Language& language)
{
    QHash<QByteArray, QString> spellings;
    QFile file(QStringLiteral("/usr/share/dict/") + language.wordList);
    if (QFileInfo(file).isDir() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return spellings;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QString line;
    while (in.readLineInto(&line)) {
        const QString folded = language.fold(line.trimmed());
        if (!folded.isEmpty())
            spellings.insert(folded.toLatin1(), line.trimmed());  // any of its spellings is a word
    }
    return spellings;
}

struct Probes {
    std::vector<std::string> ours;     // upper case, Latin-1, the language's letters
    std::vector<QString> oursText;     // the same as the game holds them
    std::vector<std::string> hunspell; // Hunspell's form, in its encoding
};

Probes makeProbes(const Dictionary& dictionary, const Language& language, bool latin1Hunspell)
{
    const std::vector<std::string> real = dictionary.words();
    const QHash<QByteArray, QString> spellings = listSpellings(language);
    const QString letters = language.letters;
    const QByteArray latinLetters = letters.toLatin1();
    const auto encode = [latin1Hunspell](const QString& text) {
        return latin1Hunspell ? text.toLatin1().toStdString() : text.toUtf8().toStdString();
    };

    Random random{kSeed};
    Probes probes;
    probes.ours.reserve(kProbeCount);
    probes.hunspell.reserve(kProbeCount);
    for (std::size_t i = 0; i < kProbeCount; ++i) {
        const std::uint64_t kind = random.next() & 3;
        std::string word;
        if (kind <= 1) {  // a dictionary word
            word = real[random.below(real.size())];
            const QByteArray key(word.data(), qsizetype(word.size()));
            const auto spelling = spellings.constFind(key);
            probes.hunspell.push_back(encode(spelling != spellings.constEnd()
                                                 ? *spelling
                                                 : QString::fromLatin1(key).toLower()));
        } else {
            if (kind == 2) {  // a near-miss: one letter changed
                word = real[random.below(real.size())];
                const std::size_t at = random.below(word.size());
                const char was = word[at];
                while (word[at] == was)
                    word[at] = latinLetters[qsizetype(random.below(std::size_t(latinLetters.size())))];
            } else {  // random letters
                word.assign(3 + random.below(6), 'A');
                for (char& c : word)
                    c = latinLetters[qsizetype(random.below(std::size_t(latinLetters.size())))];
            }
            probes.hunspell.push_back(encode(QString::fromLatin1(word.data(), qsizetype(word.size())).toLower()));
        }
        probes.ours.push_back(std::move(word));
    }
    probes.oursText.reserve(kProbeCount);
    for (const std::string& w : probes.ours)
        probes.oursText.push_back(QString::fromLatin1(w.data(), qsizetype(w.size())));
    return probes;
}

struct Figures {
    std::size_t words = 0;
    qint64 fileBytes = 0;
    double firstOpenMs = 0;
    double openMs = 0;
    double hunspellOpenMs = 0;
    double rate = 0;         // string_view
    double textRate = 0;     // QString, as the game asks
    double hunspellRate = 0;
    std::size_t accepted = 0;
    std::size_t hunspellAccepted = 0;
    double agreement = 0;    // %
};

bool measure(const Language& language, const QString& dctPath, const std::string& hunspellBase, Figures& figures)
{
    auto dictionary = std::make_unique<Dictionary>();
    const auto t0 = Clock::now();
    if (dictionary->open(dctPath) != Dictionary::OpenStatus::Ok) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(dctPath), qPrintable(dictionary->errorString()));
        return false;
    }
    figures.firstOpenMs = seconds(Clock::now() - t0) * 1e3;
    figures.words = dictionary->wordCount();
    figures.fileBytes = QFileInfo(dctPath).size();

    std::vector<double> opens;
    for (int i = 0; i < 101; ++i) {
        Dictionary d;
        const auto s = Clock::now();
        const auto status = d.open(dctPath);
        opens.push_back(seconds(Clock::now() - s) * 1e3);
        if (status != Dictionary::OpenStatus::Ok)
            return false;
    }
    figures.openMs = median(opens);

    const auto h0 = Clock::now();
    auto hunspell = std::make_unique<Hunspell>((hunspellBase + ".aff").c_str(), (hunspellBase + ".dic").c_str());
    figures.hunspellOpenMs = seconds(Clock::now() - h0) * 1e3;
    const std::string encoding = hunspell->get_dict_encoding();
    const bool latin1 = encoding.find("8859-1") != std::string::npos && encoding.find("8859-1") + 6 == encoding.size();
    if (!latin1 && encoding != "UTF-8") {
        std::fprintf(stderr, "%s: Hunspell dictionary in %s, not measured\n", hunspellBase.c_str(), encoding.c_str());
        return false;
    }

    const Probes probes = makeProbes(*dictionary, language, latin1);
    std::size_t textAccepted = 0;
    figures.rate = medianRate(7, probes.ours.size(), [&] {
        std::size_t n = 0;
        for (const std::string& w : probes.ours)
            n += dictionary->check(std::string_view(w));
        return n;
    }, figures.accepted);
    figures.textRate = medianRate(7, probes.oursText.size(), [&] {
        std::size_t n = 0;
        for (const QString& w : probes.oursText)
            n += dictionary->check(w);
        return n;
    }, textAccepted);
    figures.hunspellRate = medianRate(3, probes.hunspell.size(), [&] {
        std::size_t n = 0;
        for (const std::string& w : probes.hunspell)
            n += hunspell->spell(w) ? 1 : 0;
        return n;
    }, figures.hunspellAccepted);

    std::size_t agree = 0;
    for (std::size_t i = 0; i < probes.ours.size(); i += 10)
        agree += dictionary->check(std::string_view(probes.ours[i])) == hunspell->spell(probes.hunspell[i]);
    figures.agreement = 100.0 * double(agree) / double((probes.ours.size() + 9) / 10);
    return textAccepted == figures.accepted;
}

}  // namespace

int main(int argc, char* argv[])
{
    QString dataDir = QStringLiteral(ZANDLE_DATA_DIR);
    QStringList codes;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--data") && i + 1 < argc) {
            dataDir = QString::fromLocal8Bit(argv[++i]) + QLatin1Char('/');
        } else if (arg.startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "usage: bench_dictionary [--data <folder>] [language code ...]\n");
            return 2;
        } else {
            codes << (arg == QLatin1String("en") ? QString() : arg);
        }
    }
    const bool every = codes.isEmpty();

    std::printf("Spelling dictionary benchmark, per language, against Hunspell\n");
    std::printf("  probes: %zu a language (seed %llu): 1/2 dictionary words, 1/4 near-misses (one letter changed),\n"
                "          1/4 random 3-8 letters; ours upper case and folded, Hunspell as the word list writes them\n",
                kProbeCount, static_cast<unsigned long long>(kSeed));
    std::printf("  load average at start: %s\n\n", qPrintable(loadAverage()));
    std::printf("%-6s %9s %9s %9s %9s %9s %9s %9s %9s %6s %7s\n", "lang", "words", "file KiB", "open ms",
                "1st open", "Hun open", "M chk/s", "M QStr/s", "Hun M/s", "ratio", "agree%");

    int failures = 0;
    for (const Language& language : zandle::round::languages()) {
        if (!every && !codes.contains(language.code))
            continue;
        const QString label = language.isEnglish() ? QStringLiteral("en") : language.code;
        const QString dctPath = dataDir + language.dictionaryFile;
        // The language table names each language's Hunspell dictionary (Debian's
        // hunspell-<lang> packages, which tools/install-deps.sh installs).
        const QString name = language.hunspellDictionary;
        const std::string base =
            name.isEmpty() ? std::string() : "/usr/share/hunspell/" + name.toStdString();
        if (!QFileInfo::exists(dctPath) || name.isEmpty() || !QFileInfo::exists(QString::fromStdString(base + ".dic"))) {
            std::printf("%-6s skipped: %s missing\n", qPrintable(label),
                        !QFileInfo::exists(dctPath) ? qPrintable(dctPath) : "its Hunspell dictionary");
            failures += every ? 0 : 1;
            continue;
        }
        Figures f;
        if (!measure(language, dctPath, base, f)) {
            std::printf("%-6s failed\n", qPrintable(label));
            ++failures;
            continue;
        }
        std::printf("%-6s %9zu %9.0f %9.3f %9.3f %9.1f %9.2f %9.2f %9.3f %5.0fx %7.1f\n", qPrintable(label), f.words,
                    double(f.fileBytes) / 1024.0, f.openMs, f.firstOpenMs, f.hunspellOpenMs, f.rate / 1e6,
                    f.textRate / 1e6, f.hunspellRate / 1e6, f.rate / f.hunspellRate, f.agreement);
        std::printf("%-6s accepted: ours %zu, Hunspell %zu\n", "", f.accepted, f.hunspellAccepted);
        std::fflush(stdout);
    }
    std::printf("\n  load average at end: %s\n", qPrintable(loadAverage()));
    return failures == 0 ? 0 : 1;
}
