// mkdict: builds the game's spelling dictionaries and writes their licence text.
//
// English, "spellcheck.dct", from the component files of the English lists:
//   mkdict --output spellcheck.dct --blocklist blocklist.txt
//          [--readme README.txt --licence spellcheck-LICENSE.txt]
//          <word list file>...
// Every word of every list file goes through toGameWord(); words named in the
// blocklist are then removed.
//
// Another language, from its list:
//   mkdict --language CODE --filter data/dictionary/CODE/filter.txt
//          --output spellcheck-CODE.dct [--dict-dir /usr/share/dict]
//          [--copyright /usr/share/doc/PACKAGE/copyright --licence spellcheck-CODE-LICENSE.txt]
//          <word list file>
// Every line is judged by LineJudge against the language's filter file (see
// LanguageFilter.h) and folded into the language's letters; the report names
// how many lines each rule dropped.
//
// The written file is read back and compared with the word list before the
// program reports success.

#include "words/Dictionary.h"
#include "words/DictionaryBuilder.h"
#include "round/Language.h"
#include "tools/mkdict/LanguageFilter.h"
#include "tools/mkdict/WordFilter.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string>

using namespace zandle;

namespace {

// Written before the README's licence section in the English mode only.
const QString kLicencePreface = QStringLiteral(
    "The spelling dictionary of Zandle (spellcheck.dct) is derived from SCOWL\n"
    "(Spell Checker Oriented Word Lists) by Kevin Atkinson and contributors, as\n"
    "packaged by Debian: the \"words\" lists of the English, American, British and\n"
    "variant categories up to size 60, reduced to plain words of 3 to 17 letters\n"
    "with accents removed, minus a short list of slurs. The copyright and licence\n"
    "terms of SCOWL and of its sources follow.\n"
    "\n");

// Always returns 1, so callers can return its result as main's exit status.
int failWith(const QString& message)
{
    std::fprintf(stderr, "mkdict: %s\n", qPrintable(message));
    return 1;
}

// QSaveFile writes to a temporary file and replaces the path only on commit, so a failed or short
// write leaves any earlier file in place. error must not be null.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}

// The lines of a word list file, decoded (UTF-8, else Latin-1) and trimmed.
std::optional<QStringList> readLines(const QString& path, QString* error)
{
    // readLine keeps each line end, and decodeSourceLine trims it off. A last line without a
    // newline is still read, and an empty file gives an empty list.
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, in.errorString());
        return std::nullopt;
    }
    QStringList lines;
    while (!in.atEnd())
        lines.append(tools::decodeSourceLine(in.readLine()));
    return lines;
}

// Reads the written file back: it must hold exactly `words` (in byte order).
bool readBack(const QString& path, const std::set<std::string>& words, QString* error)
{
    words::Dictionary check;
    if (check.open(path) != words::Dictionary::OpenStatus::Ok) {
        *error = QStringLiteral("cannot read back: %1").arg(check.errorString());
        return false;
    }
    std::vector<std::string> back = check.words();
    // std::string sorts by bytes, as the std::set iterates, so equal sizes plus elementwise
    // equality mean the file holds exactly the set's words.
    std::sort(back.begin(), back.end());
    if (back.size() != words.size() || !std::equal(back.begin(), back.end(), words.begin())) {
        *error = QStringLiteral("%1 does not hold the expected words").arg(path);
        return false;
    }
    return true;
}

// The arguments fill in, in order, the English name, the output file name, the list path as given,
// the package and the code. The stated 3 to 32 letters matches kMinWordLength and
// kMaxLanguageWordLength.
QString languagePreface(const round::Language& language, const QString& listPath, const QString& dictionaryName)
{
    return QStringLiteral(
               "The %1 spelling dictionary of Zandle (%2) is derived from\n"
               "the word list %3 of the Debian package %4.\n"
               "Each line of the list was kept or dropped by the rules written down in\n"
               "data/dictionary/%5/filter.txt of Zandle's sources (no names, abbreviations,\n"
               "words with digits, apostrophes or hyphens; 3 to 32 letters; every Q\n"
               "followed by U), folded into the letters the game uses for %1 (upper\n"
               "case, marks that are not letters of their own dropped), and stored as a\n"
               "word automaton. The copyright and licence terms of the list, as the\n"
               "package gives them, follow; they hold for %2 too.\n"
               "\n")
        .arg(language.englishName, dictionaryName, listPath, language.package, language.code);
}

// Checks the language and the list, parses the filter and feeds every names-from list to the
// judge, then the list's lines. It then judges each line, builds, writes and reads back the
// dictionary, reports, and writes the licence last. Returns the exit status.
int buildLanguage(const QString& code, const QString& filterPath, const QString& outputPath, const QString& dictDir,
                  const QString& copyrightPath, const QString& licencePath, const QStringList& inputs)
{
    const round::Language* language = round::languageByCode(code);
    // English is built by main's other path, so it is refused here.
    if (!language || language->isEnglish())
        return failWith(QStringLiteral("unknown language \"%1\"").arg(code));
    if (inputs.size() != 1)
        return failWith(QStringLiteral("--language takes one word list"));
    const QString listPath = inputs.front();
    // Only the file name is compared, so the list may sit in any directory, but it must be the
    // list the language names.
    if (QFileInfo(listPath).fileName() != language->wordList)
        return failWith(QStringLiteral("%1: the %2 list is \"%3\"").arg(listPath, language->englishName, language->wordList));

    QFile filterFile(filterPath);
    if (!filterFile.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("%1: %2").arg(filterPath, filterFile.errorString()));
    QString error;
    const auto filter = tools::parseLanguageFilter(filterFile.readAll(), &error);
    if (!filter)
        return failWith(QStringLiteral("%1: %2").arg(filterPath, error));

    tools::LineJudge judge(*language, *filter);
    for (const QString& names : filter->namesFrom) {
        // isListName already limits names to relative paths without "..", so each path stays under
        // dictDir.
        const auto lines = readLines(dictDir + u'/' + names, &error);
        if (!lines)
            return failWith(error);
        judge.addNamesList(*lines);
    }
    const auto lines = readLines(listPath, &error);
    if (!lines)
        return failWith(error);
    // Must follow every addNamesList call, because its candidates come from the names counts.
    judge.setListLines(*lines);

    // One counter per Drop value, indexed by the enum; index 0 counts kept lines.
    std::array<std::size_t, tools::kDropCount> dropped{};
    std::set<std::string> words;
    std::size_t keptLines = 0;
    for (const QString& line : *lines) {
        const auto verdict = judge.judge(line);
        // Different lines can fold to the same word, such as a capitalised noun and a lower-case
        // word with the same letters, so the set can be smaller than keptLines.
        ++dropped[std::size_t(verdict.reason)];
        if (verdict.reason == tools::Drop::Kept) {
            ++keptLines;
            // The folded word enters the set as Latin-1 bytes. builder.add below refuses any word
            // its alphabet cannot spell, which ends the run with an internal error.
            words.insert(verdict.word.toLatin1().toStdString());
        }
    }
    // This counts lines that reached the block rule, not distinct block entries.
    const std::size_t blockedFound = dropped[std::size_t(tools::Drop::Blocked)];

    words::DictionaryBuilder builder(language->alphabet());
    for (const std::string& w : words)
        if (!builder.add(w))
            return failWith(QStringLiteral("internal: %1 is not a word of the alphabet").arg(QString::fromLatin1(w)));
    const words::DictionaryBuilder::Result built = builder.build();
    // readBack runs only when the write succeeded.
    if (!writeFile(outputPath, built.bytes, &error) || !readBack(outputPath, words, &error))
        return failWith(error);

    const QString name = QFileInfo(outputPath).fileName();
    std::printf("mkdict: %s (%s) from %s\n", qPrintable(name), qPrintable(language->englishName), qPrintable(listPath));
    std::printf("mkdict:   %zu lines read, %zu words kept (%zu lines, the rest folded together)\n", std::size_t(lines->size()),
                words.size(), keptLines);
    // Starts at 1 to skip Kept, and prints only the rules that dropped something.
    for (std::size_t r = 1; r < tools::kDropCount; ++r)
        if (dropped[r] > 0)
            std::printf("mkdict:   dropped %8zu  %s\n", dropped[r], tools::dropName(tools::Drop(r)));
    std::printf("mkdict:   %zu states, %zu entries, %lld bytes\n", built.stateCount, built.entryCount,
                static_cast<long long>(built.bytes.size()));
    // For example, 5 block entries and 3 Blocked lines print "2 blocked words are not in the
    // list".
    if (blockedFound < std::size_t(filter->blocked.size()))
        std::printf("mkdict:   note: %lld blocked words are not in the list\n",
                    static_cast<long long>(std::size_t(filter->blocked.size()) - blockedFound));

    if (!licencePath.isEmpty()) {
        QFile copyright(copyrightPath);
        if (!copyright.open(QIODevice::ReadOnly))
            return failWith(QStringLiteral("%1: %2").arg(copyrightPath, copyright.errorString()));
        const QString text = QString::fromUtf8(copyright.readAll());
        if (text.trimmed().isEmpty())
            return failWith(QStringLiteral("%1: empty").arg(copyrightPath));
        if (!writeFile(licencePath, (languagePreface(*language, listPath, name) + text).toUtf8(), &error))
            return failWith(error);
    }
    return 0;
}

} // namespace

// --language selects the per-language build; without it the English build runs over every list
// given.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString outputPath, blocklistPath, readmePath, licencePath;
    QString languageCode, filterPath, copyrightPath;
    QString dictDir = QStringLiteral("/usr/share/dict");
    QStringList inputs;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the next argument as the option's value even when that argument starts with "--";
        // an option given last fails with "needs a value".
        auto value = [&](QString& target) {
            if (i + 1 >= args.size())
                return false;
            target = args[++i];
            return true;
        };
        bool ok = true;
        if (a == u"--output")
            ok = value(outputPath);
        else if (a == u"--blocklist")
            ok = value(blocklistPath);
        else if (a == u"--readme")
            ok = value(readmePath);
        else if (a == u"--licence")
            ok = value(licencePath);
        else if (a == u"--language")
            ok = value(languageCode);
        else if (a == u"--filter")
            ok = value(filterPath);
        else if (a == u"--copyright")
            ok = value(copyrightPath);
        else if (a == u"--dict-dir")
            ok = value(dictDir);
        else if (a.startsWith(u"--"))
            return failWith(QStringLiteral("unknown option %1").arg(a));
        else
            inputs.append(a);
        if (!ok)
            return failWith(QStringLiteral("%1 needs a value").arg(a));
    }
    if (!languageCode.isEmpty()) {
        if (outputPath.isEmpty() || filterPath.isEmpty() || copyrightPath.isEmpty() != licencePath.isEmpty())
            return failWith(QStringLiteral("usage: mkdict --language CODE --filter FILE --output FILE "
                                           "[--dict-dir DIR] [--copyright FILE --licence FILE] LIST"));
        return buildLanguage(languageCode, filterPath, outputPath, dictDir, copyrightPath, licencePath, inputs);
    }
    // The English build needs a blocklist and at least one list, and --readme and --licence must
    // be given together.
    if (outputPath.isEmpty() || blocklistPath.isEmpty() || inputs.isEmpty()
        || readmePath.isEmpty() != licencePath.isEmpty())
        return failWith(QStringLiteral(
            "usage: mkdict --output FILE --blocklist FILE [--readme FILE --licence FILE] LIST..."));

    // Read and filter the lists.
    std::set<std::string> words;
    // Counts every raw line, empty ones included.
    std::size_t sourceLines = 0;
    for (const QString& path : inputs) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return failWith(QStringLiteral("%1: %2").arg(path, in.errorString()));
        while (!in.atEnd()) {
            const QByteArray line = in.readLine();
            ++sourceLines;
            // words is a set, so duplicates across lists, and spellings that reduce to the same
            // game form, collapse into one.
            if (auto word = tools::toGameWord(tools::decodeSourceLine(line)))
                words.insert(std::move(*word));
        }
    }
    // Taken before blocklist removal, for the report.
    const std::size_t filtered = words.size();

    QFile blockFile(blocklistPath);
    if (!blockFile.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("%1: %2").arg(blocklistPath, blockFile.errorString()));
    QString error;
    const auto blocked = tools::parseBlocklist(blockFile.readAll(), &error);
    if (!blocked)
        return failWith(QStringLiteral("%1: %2").arg(blocklistPath, error));
    std::size_t removed = 0;
    for (const QString& b : *blocked) {
        // Blocklist words are upper-case ASCII like toGameWord's output, so they can be erased
        // directly. A word not present only prints a note, and a word listed twice gets the note
        // the second time.
        if (words.erase(b.toStdString()) > 0)
            ++removed;
        else
            std::fprintf(stderr, "mkdict: note: blocklisted word %s is not in the lists\n",
                         qPrintable(b.toLower()));
    }

    // Build, write, and read back.
    words::DictionaryBuilder builder;
    for (const std::string& w : words)
        builder.add(w);
    const words::DictionaryBuilder::Result built = builder.build();
    // The dictionary is written before the README is read, so a later failure leaves it in place.
    if (!writeFile(outputPath, built.bytes, &error))
        return failWith(error);

    if (!readBack(outputPath, words, &error))
        return failWith(error);

    std::printf("mkdict: %zu list files, %zu lines, %zu words after filter, %zu blocklisted, %zu written\n",
                std::size_t(inputs.size()), sourceLines, filtered, removed, words.size());
    std::printf("mkdict: %zu states, %zu entries, %lld bytes -> %s\n", built.stateCount, built.entryCount,
                static_cast<long long>(built.bytes.size()), qPrintable(outputPath));

    if (!readmePath.isEmpty()) {
        QFile readme(readmePath);
        if (!readme.open(QIODevice::ReadOnly))
            return failWith(QStringLiteral("%1: %2").arg(readmePath, readme.errorString()));
        // The whole README goes through decodeSourceLine: UTF-8 or else Latin-1, with only its
        // outer white space trimmed and its inner newlines kept.
        const auto section = tools::extractLicenceSection(tools::decodeSourceLine(readme.readAll()));
        if (!section)
            return failWith(QStringLiteral("%1: no copyright section found").arg(readmePath));
        if (!writeFile(licencePath, (kLicencePreface + *section).toUtf8(), &error))
            return failWith(error);
    }
    return 0;
}
