// mkdefs: builds "definitions.dat", the meanings of the game's words, from a
// WordNet 3.0 database and the game's spelling dictionary, and writes
// WordNet's licence beside it.
//
//   mkdefs --wordnet /usr/share/wordnet --dictionary spellcheck.dct
//          --output definitions.dat [--licence definitions-LICENSE.txt]
//
// Every word of the dictionary is keyed to the base forms it reaches (see
// BaseForms.h), less names and abbreviations (see Conversion.h). The written
// file is read back and every word's entry compared with what was meant to be
// written before the program reports success.

#include "words/DefinitionsFile.h"
#include "words/Dictionary.h"
#include "tools/mkdefs/BaseForms.h"
#include "tools/mkdefs/Conversion.h"
#include "tools/mkdefs/WordNet.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>
#include <exception>

using namespace zandle;

namespace {

// Written ahead of WordNet's own licence text in the licence file.
const QString kLicencePreface = QStringLiteral(
    "The definitions shown by Zandle (definitions.dat) are taken from WordNet 3.0\n"
    "by Princeton University, as packaged by Debian (wordnet-base): the senses,\n"
    "glosses, examples and synonyms of the base forms that the words of the game's\n"
    "dictionary reach. The licence of WordNet follows.\n"
    "\n");

// Returns the exit status 1, so callers can return its result straight from run or main.
int failWith(const QString& message)
{
    std::fprintf(stderr, "mkdefs: %s\n", qPrintable(message));
    return 1;
}

// QSaveFile replaces `path` only on commit, so a failed or short write leaves any earlier file in
// place.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}

int run(const QStringList& args)
{
    QString wordNetFolder, dictionaryPath, outputPath, licencePath;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Each flag names the string it fills. A flag given twice keeps its last value.
        QString* target = a == u"--wordnet"      ? &wordNetFolder
                        : a == u"--dictionary" ? &dictionaryPath
                        : a == u"--output"     ? &outputPath
                        : a == u"--licence"    ? &licencePath
                                               : nullptr;
        if (!target)
            return failWith(QStringLiteral("unknown argument %1").arg(a));
        // Taking the value with ++i keeps it from being read as a flag itself.
        if (i + 1 >= args.size())
            return failWith(QStringLiteral("%1 needs a value").arg(a));
        *target = args[++i];
    }
    // Only --licence may be left out; without it, no licence file is written.
    if (wordNetFolder.isEmpty() || dictionaryPath.isEmpty() || outputPath.isEmpty())
        return failWith(QStringLiteral(
            "usage: mkdefs --wordnet FOLDER --dictionary spellcheck.dct --output FILE [--licence FILE]"));

    words::Dictionary dictionary;
    if (dictionary.open(dictionaryPath) != words::Dictionary::OpenStatus::Ok)
        return failWith(dictionary.errorString());
    const std::vector<std::string> words = dictionary.words();

    tools::WordNetLoad load = tools::loadWordNet(wordNetFolder);
    if (!load.wordNet)
        return failWith(load.error);
    const tools::WordNet& wordNet = *load.wordNet;

    tools::Conversion conversion = tools::convert(wordNet, words);
    const words::DefinitionsBuilder::Result built = conversion.builder.build();
    QString error;
    if (!writeFile(outputPath, built.bytes, &error))
        return failWith(error);

    // Read back: every word has exactly the base forms meant for it.
    const words::DefinitionsParse back = words::readDefinitionsFile(outputPath);
    if (back.status != words::DefinitionsParse::Status::Ok)
        return failWith(QStringLiteral("cannot read back: %1").arg(back.error));
    std::size_t meaningsRead = 0;
    for (const std::string& word : words) {
        // The expected forms are worked out again here rather than kept from convert. For A-Z,
        // QString's toLower gives the same result as convert's ASCII lowering.
        const std::vector<tools::BaseForm> forms =
            tools::shownBaseForms(wordNet, QString::fromStdString(word).toLower().toStdString());
        const words::WordDefinition entry = back.index.lookup(QString::fromStdString(word));
        // A word that got no entry must have no expected forms; both sizes are then 0 and it
        // passes.
        bool same = entry.readings.size() == qsizetype(forms.size());
        for (qsizetype i = 0; same && i < entry.readings.size(); ++i) {
            QString lemma = QString::fromStdString(forms[std::size_t(i)].lemma);
            // Underscores become spaces, as they did when convert added the base form.
            lemma.replace(QLatin1Char('_'), QLatin1Char(' '));
            same = entry.readings[i].baseForm == lemma
                && entry.readings[i].partOfSpeech == forms[std::size_t(i)].partOfSpeech
                && !entry.readings[i].meanings.isEmpty();
            // A sense shared by several readings is counted once for each reading here, whereas
            // conversion.meanings counts each synset once.
            meaningsRead += std::size_t(entry.readings[i].meanings.size());
        }
        if (!same)
            return failWith(QStringLiteral("%1 does not hold the expected entry for %2")
                                .arg(outputPath, QString::fromStdString(word)));
    }

    std::printf("mkdefs: %zu dictionary words, %zu with a definition (%.1f%%)\n", conversion.words,
                conversion.wordsFound,
                conversion.words ? 100.0 * double(conversion.wordsFound) / double(conversion.words) : 0.0);
    std::printf("mkdefs: %zu base forms, %zu senses, %zu shown in all; left out: %zu senses of names beside "
                "common ones, %zu of abbreviations beside others, %zu base forms reached\n",
                conversion.bases, conversion.meanings, meaningsRead, conversion.namesDropped,
                conversion.abbreviationsDropped, conversion.basesDropped);
    std::printf("mkdefs: %zu bytes of text, %lld bytes -> %s\n", built.textLength,
                static_cast<long long>(built.bytes.size()), qPrintable(outputPath));

    // The licence is written only after the definitions file has passed the read-back check.
    if (!licencePath.isEmpty() && !writeFile(licencePath, (kLicencePreface + wordNet.licence).toUtf8(), &error))
        return failWith(error);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // QCoreApplication supplies arguments(); mid(1) drops the program name.
    QCoreApplication app(argc, argv);
    try {
        return run(app.arguments().mid(1));
    } catch (const std::exception& e) {
        // Exceptions thrown inside run, such as std::out_of_range from a failed at(), end as a
        // message on stderr and exit status 1.
        return failWith(QString::fromLocal8Bit(e.what()));
    }
}
