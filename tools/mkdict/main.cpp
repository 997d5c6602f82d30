// mkdict: builds the game's spelling dictionary "spellcheck.dct" from the
// component files of the word lists, and writes their licence text.
//
//   mkdict --output spellcheck.dct --blocklist blocklist.txt
//          [--readme README.txt --licence spellcheck-LICENSE.txt]
//          <word list file>...
//
// Every word of every list file goes through toGameWord(); words named in the
// blocklist are then removed. The written file is read back and compared with
// the word list before the program reports success.

#include "platform/dictionary/Dictionary.h"
#include "platform/dictionary/DictionaryBuilder.h"
#include "tools/mkdict/WordFilter.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <set>
#include <string>

using namespace zandle;

namespace {

const QString kLicencePreface = QStringLiteral(
    "The spelling dictionary of Zandle (spellcheck.dct) is derived from SCOWL\n"
    "(Spell Checker Oriented Word Lists) by Kevin Atkinson and contributors, as\n"
    "packaged by Debian: the \"words\" lists of the English, American, British and\n"
    "variant categories up to size 60, reduced to plain words of 3 to 17 letters\n"
    "with accents removed, minus a short list of slurs. The copyright and licence\n"
    "terms of SCOWL and of its sources follow.\n"
    "\n");

int failWith(const QString& message)
{
    std::fprintf(stderr, "mkdict: %s\n", qPrintable(message));
    return 1;
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString outputPath, blocklistPath, readmePath, licencePath;
    QStringList inputs;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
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
        else if (a.startsWith(u"--"))
            return failWith(QStringLiteral("unknown option %1").arg(a));
        else
            inputs.append(a);
        if (!ok)
            return failWith(QStringLiteral("%1 needs a value").arg(a));
    }
    if (outputPath.isEmpty() || blocklistPath.isEmpty() || inputs.isEmpty()
        || readmePath.isEmpty() != licencePath.isEmpty())
        return failWith(QStringLiteral(
            "usage: mkdict --output FILE --blocklist FILE [--readme FILE --licence FILE] LIST..."));

    // Read and filter the lists.
    std::set<std::string> words;
    std::size_t sourceLines = 0;
    for (const QString& path : inputs) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return failWith(QStringLiteral("%1: %2").arg(path, in.errorString()));
        while (!in.atEnd()) {
            const QByteArray line = in.readLine();
            ++sourceLines;
            if (auto word = tools::toGameWord(tools::decodeSourceLine(line)))
                words.insert(std::move(*word));
        }
    }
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
        if (words.erase(b.toStdString()) > 0)
            ++removed;
        else
            std::fprintf(stderr, "mkdict: note: blocklisted word %s is not in the lists\n",
                         qPrintable(b.toLower()));
    }

    // Build, write, and read back.
    platform::DictionaryBuilder builder;
    for (const std::string& w : words)
        builder.add(w);
    const platform::DictionaryBuilder::Result built = builder.build();
    if (!writeFile(outputPath, built.bytes, &error))
        return failWith(error);

    platform::Dictionary check;
    if (check.open(outputPath) != platform::Dictionary::OpenStatus::Ok)
        return failWith(QStringLiteral("cannot read back: %1").arg(check.errorString()));
    const std::vector<std::string> back = check.words();
    if (back.size() != words.size() || !std::equal(back.begin(), back.end(), words.begin()))
        return failWith(QStringLiteral("%1 does not hold the expected words").arg(outputPath));

    std::printf("mkdict: %zu list files, %zu lines, %zu words after filter, %zu blocklisted, %zu written\n",
                std::size_t(inputs.size()), sourceLines, filtered, removed, words.size());
    std::printf("mkdict: %zu states, %zu entries, %lld bytes -> %s\n", built.stateCount, built.entryCount,
                static_cast<long long>(built.bytes.size()), qPrintable(outputPath));

    if (!readmePath.isEmpty()) {
        QFile readme(readmePath);
        if (!readme.open(QIODevice::ReadOnly))
            return failWith(QStringLiteral("%1: %2").arg(readmePath, readme.errorString()));
        const auto section = tools::extractLicenceSection(tools::decodeSourceLine(readme.readAll()));
        if (!section)
            return failWith(QStringLiteral("%1: no copyright section found").arg(readmePath));
        if (!writeFile(licencePath, (kLicencePreface + *section).toUtf8(), &error))
            return failWith(error);
    }
    return 0;
}
