// mkcubes: designs the cube sets of every language from its dictionary and
// writes them to data/cubes/ (see README.md beside this file).
//
//   mkcubes <folder of the dictionaries> <data/cubes folder> [language code ...]
//
// English ("en") gets its 5×5 and 6×6 sets in the cubes folder itself (its
// 4×4 board keeps the standard cubes); every other language its 4×4, 5×5 and
// 6×6 sets in a folder named by its code. Without codes, every language whose
// dictionary is in the folder.

#include "tools/mkcubes/CubeDesign.h"

#include "words/Dictionary.h"
#include "round/Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

using namespace zandle;

namespace {

bool writeSets(const round::Language& language, const words::Dictionary& dictionary, const QString& folder)
{
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "mkcubes: cannot make the folder %s\n", qPrintable(folder));
        return false;
    }
    QStringList twoLetterFaces;
    for (const round::TwoLetterFace& face : language.twoLetterFaces)
        twoLetterFaces << QStringLiteral("%1 is the %2 face").arg(face.face, face.letters);
    for (const int side : tools::designedSides(language)) {
        const tools::CubeDesignSettings settings = tools::shippedSettings(side, language.code);
        const tools::CubeDesign design = tools::designCubes(dictionary, settings);
        if (design.cubes.isEmpty()) {
            std::fprintf(stderr, "mkcubes: no %dx%d set for %s from this dictionary\n", side, side,
                         qPrintable(language.englishName));
            return false;
        }
        const QString name = QStringLiteral("%1x%1").arg(side);
        QString text;
        text += QStringLiteral("# The %1%2 cubes, one a line: its six faces (%3).\n")
                    .arg(language.isEnglish() ? QString() : language.englishName + QLatin1Char(' '), name,
                         twoLetterFaces.join(QStringLiteral(", ")));
        text += QStringLiteral("# Made by tools/mkcubes from the letter frequencies of the %1 dictionary\n"
                               "# (%2 words); do not edit by hand, run the tool again (tools/mkcubes/README.md).\n")
                    .arg(language.isEnglish() ? QStringLiteral("game's") : language.englishName)
                    .arg(dictionary.wordCount());
        text += QStringLiteral("# Judged on %1 dealt boards, words of %2 letters or more: mean %3, "
                               "5th percentile %4, fewest %5.\n")
                    .arg(settings.judgingBoards)
                    .arg(settings.minWordLength)
                    .arg(design.meanWords, 0, 'f', 1)
                    .arg(design.fifthPercentile)
                    .arg(design.leastWords);
        text += design.cubes.join(QLatin1Char('\n')) + QLatin1Char('\n');

        const QString path = QDir(folder).filePath(QStringLiteral("cubes-%1.txt").arg(name));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
            std::fprintf(stderr, "mkcubes: cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
            return false;
        }
        std::printf("%s: %d swaps kept; words per board mean %.1f, 5th percentile %d, fewest %d\n",
                    qPrintable(path), design.swapsKept, design.meanWords, design.fifthPercentile,
                    design.leastWords);
        std::fflush(stdout);
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: mkcubes <folder of the dictionaries> <data/cubes folder> [language code ...]\n");
        return 2;
    }
    QStringList codes;
    for (qsizetype i = 3; i < args.size(); ++i) {
        const QString code = args.at(i) == QLatin1String("en") ? QString() : args.at(i);
        if (!round::languageByCode(code)) {
            std::fprintf(stderr, "mkcubes: no language %s\n", qPrintable(args.at(i)));
            return 2;
        }
        codes << code;
    }
    for (const round::Language& language : round::languages()) {
        if (!codes.isEmpty() && !codes.contains(language.code))
            continue;
        const QString dictionaryPath = QDir(args.at(1)).filePath(language.dictionaryFile);
        if (codes.isEmpty() && !QFileInfo::exists(dictionaryPath)) {
            std::printf("%s: no dictionary %s, skipped\n", qPrintable(language.englishName),
                        qPrintable(dictionaryPath));
            continue;
        }
        words::Dictionary dictionary;
        if (dictionary.open(dictionaryPath) != words::Dictionary::OpenStatus::Ok) {
            std::fprintf(stderr, "mkcubes: cannot open %s: %s\n", qPrintable(dictionaryPath),
                         qPrintable(dictionary.errorString()));
            return 1;
        }
        const QString folder = language.isEnglish() ? args.at(2) : QDir(args.at(2)).filePath(language.code);
        if (!writeSets(language, dictionary, folder))
            return 1;
    }
    return 0;
}
