// The language table (data/languages.tsv) is the one list of languages: the
// program's languages, the packages install-deps.sh installs and the
// copyright file's lines all come from it, so a row added there reaches
// each of them.

#include "round/Language.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zandle;

namespace {

const QString kSourceDir = QStringLiteral(ZANDLE_SOURCE_DIR);
const QString kTable = kSourceDir + QStringLiteral("data/languages.tsv");

// A row of the table as its top describes it: fields split at runs of tabs.
struct Row {
    QString code, name, native, letters, folds, faces, list, package, cubes, hunspell, hunspellDic, licence;
};

QList<Row> readTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Row> rows;
    const QRegularExpression tabs(QStringLiteral("\t+"));
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#'))
            continue;
        QStringList f = line.split(tabs);
        for (QString& field : f)
            if (field == QLatin1String("-"))
                field.clear();
        if (f.size() != 12)
            return {};
        rows.append({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]});
    }
    return rows;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The shipped table with one more language, of a longer code than any.
QString tableWithOneMore(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("languages.tsv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(readAll(kTable));
    file.write("sr-Latn\tSerbian\tSrpski\tA-ZČĆĐŠŽ\t-\tQ=QU\tserbian\twserbian-test\tsr-Latn\thunspell-sr-test"
               "\tsr_Latn_RS\tSerbian, from wserbian-test: GPL-2+ | (a second line)\n");
    return path;
}

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString& program, const QStringList& arguments, const QString& table)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!table.isEmpty())
        env.insert(QStringLiteral("ZANDLE_LANGUAGE_TABLE"), table);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(-1))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

class TestLanguageTable : public QObject {
    Q_OBJECT

private slots:
    void programHasEveryRow();
    void copyrightNamesEveryDictionary_data();
    void copyrightNamesEveryDictionary();
    void installDepsInstallsEveryList_data();
    void installDepsInstallsEveryList();
    void copyrightLinesOfALongerCode();
};

void TestLanguageTable::programHasEveryRow()
{
    // Guards the compiled-in languages drifting from the table: a row left
    // out, a field that lost a character on the way (quotes, marks), English
    // under a code of its own instead of the empty one the rules use.
    const QList<Row> rows = readTable(kTable);
    QVERIFY(!rows.isEmpty());
    const auto languages = round::languages();
    QCOMPARE(qsizetype(languages.size()), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const round::Language& language = languages[std::size_t(i)];
        QCOMPARE(language.code, row.code == QLatin1String("en") ? QString() : row.code);
        QCOMPARE(language.englishName, row.name);
        QCOMPARE(language.nativeName, row.native);
        QVERIFY(row.letters.startsWith(QLatin1String("A-Z")));
        QCOMPARE(language.letters, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + row.letters.mid(3));
        QStringList faces;
        for (const round::TwoLetterFace& face : language.twoLetterFaces)
            faces << face.face + u'=' + face.letters;
        QCOMPARE(faces.join(u' '), row.faces);
        QStringList folds;
        for (const round::LetterFold& fold : language.folds)
            folds << fold.from + u'=' + fold.to;
        QCOMPARE(folds.join(u' '), row.folds);
        QCOMPARE(language.wordList, row.list);
        QCOMPARE(language.package, row.package);
        QCOMPARE(language.hunspellDictionary, row.hunspellDic);
    }
}

void TestLanguageTable::copyrightNamesEveryDictionary_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("licence");
    for (const Row& row : readTable(kTable))
        if (row.code != QLatin1String("en"))
            QTest::newRow(qPrintable(row.code)) << row.code << row.licence;
}

void TestLanguageTable::copyrightNamesEveryDictionary()
{
    // Guards a language whose dictionary ships without the package's
    // copyright file saying under which licence, or without that licence's
    // text: the copyright file is made from the table at build time.
    QFETCH(QString, code);
    QFETCH(QString, licence);
    const QString copyright =
        QString::fromUtf8(readAll(QStringLiteral(ZANDLE_BINARY_DIR "/packaging/doc/zandle/copyright")));
    QVERIFY(!copyright.isEmpty());
    const QStringList lines = licence.split(QStringLiteral(" | "));
    const QRegularExpression named(
        QStringLiteral("\n(  /usr/share/zandle/spellcheck-%1\\.dct +)%2\n")
            .arg(QRegularExpression::escape(code), QRegularExpression::escape(lines.front())));
    const QRegularExpressionMatch match = named.match(copyright);
    QVERIFY2(match.hasMatch(), qPrintable(code));
    qsizetype at = match.capturedEnd();
    for (const QString& more : lines.mid(1)) {
        const QString line = QString(match.capturedLength(1), u' ') + more + u'\n';
        QCOMPARE(copyright.mid(at, line.size()), line);
        at += line.size();
    }
    const QByteArray text = readAll(QStringLiteral(ZANDLE_DATA_DIR "spellcheck-%1-LICENSE.txt").arg(code));
    QVERIFY(text.size() > 100);
    QVERIFY2(copyright.contains(QString::fromUtf8(text)), qPrintable(code));
}

void TestLanguageTable::installDepsInstallsEveryList_data()
{
    QTest::addColumn<bool>("oneMore");
    QTest::newRow("the shipped table") << false;
    QTest::newRow("a table with one more language") << true;
}

void TestLanguageTable::installDepsInstallsEveryList()
{
    // Guards a word list the build needs, or a Hunspell dictionary the bench
    // compares with, that a clean machine never gets: install-deps.sh must
    // take every row's packages from the table, a new row's too.
    QFETCH(bool, oneMore);
    QTemporaryDir dir;
    const QString table = oneMore ? tableWithOneMore(dir) : kTable;
    const QList<Row> rows = readTable(table);
    QVERIFY(!rows.isEmpty());
    const Run listed = run(QStringLiteral("bash"), {kSourceDir + QStringLiteral("tools/install-deps.sh"),
                                                    QStringLiteral("--list")},
                           table);
    QCOMPARE(listed.exitCode, 0);
    const QStringList packages = listed.out.split(u'\n', Qt::SkipEmptyParts);
    for (const Row& row : rows) {
        QVERIFY2(packages.contains(row.package), qPrintable(row.package));
        QVERIFY2(packages.contains(row.hunspell), qPrintable(row.hunspell));
    }
    QCOMPARE(packages.contains(QStringLiteral("wserbian-test")), oneMore);
}

void TestLanguageTable::copyrightLinesOfALongerCode()
{
    // Guards the copyright file's column of licences: a row with a longer
    // file name moves the column for every row, and a licence of two lines
    // goes on under it. Read by the build's own CMake code.
    QTemporaryDir dir;
    const Run printed = run(QStringLiteral(ZANDLE_CMAKE_COMMAND),
                            {QStringLiteral("-P"), kSourceDir + QStringLiteral("cmake/ZandleLanguages.cmake")},
                            tableWithOneMore(dir));
    QCOMPARE(printed.exitCode, 0);
    QStringList lines = printed.err.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QVERIFY(lines.takeFirst().endsWith(QLatin1String(" sr-Latn")));
    const QString longest = QStringLiteral("  /usr/share/zandle/spellcheck-sr-Latn.dct  ");
    // A line for each language but English, and one more for each further
    // line of its licence; the new language's two lines last.
    qsizetype expected = 0;
    for (const Row& row : readTable(kTable))
        if (row.code != QLatin1String("en"))
            expected += row.licence.count(QLatin1String(" | ")) + 1;
    QCOMPARE(lines.size(), expected + 2);
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("  /usr/")))
            QVERIFY2(line.at(longest.size() - 1) == u' ' && line.at(longest.size()) != u' ', qPrintable(line));
        else
            QVERIFY2(line.startsWith(QString(longest.size(), u' ')) && line.at(longest.size()) != u' ',
                     qPrintable(line));
    }
    QCOMPARE(lines.at(lines.size() - 2), longest + QStringLiteral("Serbian, from wserbian-test: GPL-2+"));
    QCOMPARE(lines.at(lines.size() - 1), QString(longest.size(), u' ') + QStringLiteral("(a second line)"));
}

QTEST_GUILESS_MAIN(TestLanguageTable)
#include "tst_language_table.moc"
