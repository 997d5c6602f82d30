// mkcubes: designs the 5×5 and 6×6 cube sets from the game's dictionary and
// writes them to data/cubes/ (see README.md beside this file).
//
//   mkcubes <spellcheck.dct> <output folder>

#include "tools/mkcubes/CubeDesign.h"

#include "platform/dictionary/Dictionary.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include <cstdio>

using namespace zandle;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: mkcubes <spellcheck.dct> <output folder>\n");
        return 2;
    }
    platform::Dictionary dictionary;
    if (dictionary.open(args.at(1)) != platform::Dictionary::OpenStatus::Ok) {
        std::fprintf(stderr, "mkcubes: cannot open %s: %s\n", qPrintable(args.at(1)),
                     qPrintable(dictionary.errorString()));
        return 1;
    }
    if (!QDir().mkpath(args.at(2))) {
        std::fprintf(stderr, "mkcubes: cannot make the folder %s\n", qPrintable(args.at(2)));
        return 1;
    }
    for (const int side : {5, 6}) {
        const tools::CubeDesignSettings settings = tools::shippedSettings(side);
        const tools::CubeDesign design = tools::designCubes(dictionary, settings);
        const QString name = QStringLiteral("%1x%1").arg(side);
        QString text;
        text += QStringLiteral("# The %1 cubes, one a line: its six faces (Q is the QU face).\n").arg(name);
        text += QStringLiteral("# Made by tools/mkcubes from the letter frequencies of the game's dictionary\n"
                               "# (%1 words); do not edit by hand, run the tool again (tools/mkcubes/README.md).\n")
                    .arg(dictionary.wordCount());
        text += QStringLiteral("# Judged on %1 dealt boards, words of %2 letters or more: mean %3, "
                               "5th percentile %4, fewest %5.\n")
                    .arg(settings.judgingBoards)
                    .arg(settings.minWordLength)
                    .arg(design.meanWords, 0, 'f', 1)
                    .arg(design.fifthPercentile)
                    .arg(design.leastWords);
        text += design.cubes.join(QLatin1Char('\n')) + QLatin1Char('\n');

        const QString path = QDir(args.at(2)).filePath(QStringLiteral("cubes-%1.txt").arg(name));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toLatin1()) < 0 || !file.commit()) {
            std::fprintf(stderr, "mkcubes: cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
            return 1;
        }
        std::printf("%s: %d swaps kept; words per board mean %.1f, 5th percentile %d, fewest %d\n",
                    qPrintable(path), design.swapsKept, design.meanWords, design.fifthPercentile,
                    design.leastWords);
    }
    return 0;
}
