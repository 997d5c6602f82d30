// The mkdefs tool on a small database in WordNet's format (made by
// wordnet-fixture/make-fixture.py): each word is keyed to the base forms
// WordNet's look-up finds (the word itself, the exception lists, the first
// suffix rule that gives a lemma), less names and abbreviations; glosses are
// split into definition and examples; the licence is copied; and a faulty
// database stops the build with a reason.

#include "words/DefinitionsFile.h"
#include "words/DictionaryBuilder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zandle::words;

namespace {

const QString kFixture = QStringLiteral(ZANDLE_WORDNET_FIXTURE);

const QStringList kWords = {
    QStringLiteral("CAT"),     QStringLiteral("CATS"),    QStringLiteral("MICE"),   QStringLiteral("RAN"),
    QStringLiteral("TALLER"),  QStringLiteral("BIGGER"),  QStringLiteral("BETTER"), QStringLiteral("GLASS"),
    QStringLiteral("GLASSES"), QStringLiteral("BOXES"),   QStringLiteral("HOPED"),  QStringLiteral("RUNS"),
    QStringLiteral("CHINA"),   QStringLiteral("MARS"),    QStringLiteral("SPOONSFUL"), QStringLiteral("QUIXOTRY"),
    QStringLiteral("TALL"),    QStringLiteral("LARGEST"), QStringLiteral("GLAS"),   QStringLiteral("WAS"),
    QStringLiteral("SAT"),     QStringLiteral("VIKINGS"), QStringLiteral("ITS"),    QStringLiteral("HAZMAT"),
};

struct Run {
    int exitCode = -1;
    QString errors;
};

Run runTool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(ZANDLE_MKDEFS), args);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

QString describe(const WordDefinition& entry)
{
    QStringList parts;
    for (const Reading& r : entry.readings)
        parts.append(r.baseForm + QLatin1Char('/') + partOfSpeechName(r.partOfSpeech));
    return parts.join(QLatin1Char(' '));
}

bool copyFixture(const QString& to)
{
    for (const QString& name : QDir(kFixture).entryList(QDir::Files))
        if (!QFile::copy(kFixture + name, to + QLatin1Char('/') + name))
            return false;
    return true;
}

} // namespace

class TestMkdefs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void baseForms_data();
    void baseForms();
    void meanings();
    void licenceCopied();
    void faultyDatabase_data();
    void faultyDatabase();

private:
    QTemporaryDir m_dir;
    QString m_dictionary;
    DefinitionsIndex m_index;
};

void TestMkdefs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    DictionaryBuilder words;
    for (const QString& w : kWords)
        QVERIFY(words.add(w.toStdString()));
    m_dictionary = m_dir.filePath(QStringLiteral("spellcheck.dct"));
    QFile f(m_dictionary);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(words.build().bytes);
    f.close();

    const QString out = m_dir.filePath(QStringLiteral("definitions.dat"));
    const Run run = runTool({QStringLiteral("--wordnet"), kFixture, QStringLiteral("--dictionary"), m_dictionary,
                             QStringLiteral("--output"), out, QStringLiteral("--licence"),
                             m_dir.filePath(QStringLiteral("definitions-LICENSE.txt"))});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    const DefinitionsParse parse = readDefinitionsFile(out);
    QCOMPARE(parse.status, DefinitionsParse::Status::Ok);
    m_index = parse.index;
}

void TestMkdefs::baseForms_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("expected"); // base/part of speech, in the order shown

    QTest::newRow("lemma of two parts of speech") << "CAT" << "cat/noun cat/verb";
    QTest::newRow("regular plural and verb -s") << "CATS" << "cat/noun cat/verb";
    QTest::newRow("irregular plural (exception list)") << "MICE" << "mouse/noun";
    QTest::newRow("irregular past (exception list)") << "RAN" << "run/verb";
    QTest::newRow("comparative -er") << "TALLER" << "tall/adjective";
    QTest::newRow("superlative -est keeps e") << "LARGEST" << "large/adjective";
    QTest::newRow("irregular comparative") << "BIGGER" << "big/adjective";
    QTest::newRow("adverb exception") << "BETTER" << "well/adverb";
    QTest::newRow("-ss noun is not cut") << "GLASS" << "glass/noun glass/verb";
    QTest::newRow("lemma itself before its base") << "GLASSES" << "glasses/noun glass/noun glass/verb";
    QTest::newRow("-xes plural") << "BOXES" << "box/noun";
    QTest::newRow("-ed past keeps e") << "HOPED" << "hope/verb";
    QTest::newRow("noun plural and verb -s") << "RUNS" << "run/noun run/verb";
    QTest::newRow("-sful plural") << "SPOONSFUL" << "spoonful/noun";
    QTest::newRow("base form itself") << "TALL" << "tall/adjective";
    QTest::newRow("an abbreviation is left out") << "WAS" << "be/verb";
    QTest::newRow("an abbreviation all it reaches") << "ITS" << "";
    QTest::newRow("an abbreviation that is the word itself") << "HAZMAT" << "hazmat/noun";
    QTest::newRow("a name beside an ordinary reading is left out") << "SAT" << "sit/verb";
    QTest::newRow("a name that is the word itself and all it has") << "MARS" << "mars/noun";
    QTest::newRow("a name reached through an ending and all it has") << "VIKINGS" << "viking/noun";
    QTest::newRow("no base form") << "QUIXOTRY" << "";
    QTest::newRow("a rule result that is no lemma") << "GLAS" << "";
}

// Guards the way from a game word to the meanings shown for it.
void TestMkdefs::baseForms()
{
    QFETCH(QString, word);
    QFETCH(QString, expected);
    QCOMPARE(describe(m_index.lookup(word)), expected);
    QCOMPARE(m_index.contains(word), !expected.isEmpty());
}

// Guards the text of the meanings: definition and examples apart, synonyms
// spelled with spaces and without the adjective markers, proper names left
// out only where common senses exist, senses in the database's order.
void TestMkdefs::meanings()
{
    const WordDefinition cat = m_index.lookup(u"CAT");
    QCOMPARE(cat.readings[0].meanings.size(), 1); // the Caterpillar ("Cat") is left out
    const Meaning& feline = cat.readings[0].meanings[0];
    QCOMPARE(feline.definition, QStringLiteral("feline mammal usually having thick soft fur and no ability to roar"));
    QCOMPARE(feline.examples, (QStringList{QStringLiteral("\"domestic cats\""), QStringLiteral("\"wildcats\"")}));
    QCOMPARE(feline.synonyms, (QStringList{QStringLiteral("cat"), QStringLiteral("true cat")}));

    const WordDefinition china = m_index.lookup(u"CHINA");
    QCOMPARE(china.readings.size(), 1);
    QCOMPARE(china.readings[0].meanings.size(), 1);
    QCOMPARE(china.readings[0].meanings[0].definition,
             QStringLiteral("high quality porcelain originally made only in China"));
    // Only proper senses: kept, or the word would have nothing.
    QCOMPARE(m_index.lookup(u"MARS").readings[0].meanings[0].synonyms,
             (QStringList{QStringLiteral("Mars"), QStringLiteral("Red Planet")}));

    const Meaning run = m_index.lookup(u"RAN").readings[0].meanings[0];
    QCOMPARE(run.definition, QStringLiteral("move fast by using one's feet, with one foot off the ground at any given time"));
    QCOMPARE(run.examples, (QStringList{QStringLiteral("\"Don't run--you'll be late\""),
                                        QStringLiteral("\"He ran to the store\"")}));
    QCOMPARE(m_index.lookup(u"BIGGER").readings[0].meanings[0].synonyms,
             (QStringList{QStringLiteral("big"), QStringLiteral("large")}));
    // A parenthesis and a semicolon inside a definition stay in it.
    const Meaning box = m_index.lookup(u"BOXES").readings[0].meanings[0];
    QCOMPARE(box.definition, QStringLiteral("a (usually rectangular) container; may have a lid"));
    QCOMPARE(box.examples, QStringList{QStringLiteral("\"he rummaged through a box of spare parts\"")});
}

// Guards the licence duty: the database's own notice ships beside the file.
void TestMkdefs::licenceCopied()
{
    QFile f(m_dir.filePath(QStringLiteral("definitions-LICENSE.txt")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains(QStringLiteral("WordNet 3.0")));
    QVERIFY(text.contains(QStringLiteral("This is a small test database in the format of WordNet 3.0.\n\n"
                                         "Fixture Copyright 2026 by the tests.  All rights reserved.\n")));
}

void TestMkdefs::faultyDatabase_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("find");    // replaced in that file; empty: the file is removed
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("reason");  // part of the message

    QTest::newRow("missing exception list") << "verb.exc" << "" << "" << "verb.exc";
    QTest::newRow("synset not at its offset") << "data.noun" << "00000138 05 n 02 cat" << "00000138 05 n 02  cat"
                                              << "data.noun: line 5: synset offset";
    QTest::newRow("index names a missing synset") << "index.verb" << "hope v 1 1 @ 1 0 " << "hope v 1 1 @ 1 0 9"
                                                  << "hope names synset";
    QTest::newRow("index line cut short") << "index.adj" << "tall a 1 1 @ 1 0 00000138" << "tall a 1 1 @"
                                          << "index.adj: line";
    QTest::newRow("data line without gloss") << "data.adv" << " | (often" << " (often" << "data.adv: line 4: no gloss";
    QTest::newRow("no licence") << "data.noun" << "  1 This is" << "  x This is" << "data.noun";
}

// Guards a build that would ship wrong meanings: a database that does not
// read as WordNet's format fails the tool with the file and line.
void TestMkdefs::faultyDatabase()
{
    QFETCH(QString, file);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(copyFixture(dir.path()));
    const QString path = dir.filePath(file);
    if (find.isEmpty()) {
        QVERIFY(QFile::remove(path));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        QVERIFY(text.contains(find.toUtf8()));
        text.replace(find.toUtf8(), replace.toUtf8());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    const QString out = dir.filePath(QStringLiteral("definitions.dat"));
    const Run run = runTool({QStringLiteral("--wordnet"), dir.path(), QStringLiteral("--dictionary"), m_dictionary,
                             QStringLiteral("--output"), out});
    QVERIFY2(run.exitCode == 1, qPrintable(run.errors));
    QVERIFY2(run.errors.contains(reason), qPrintable(run.errors));
    QVERIFY(!QFile::exists(out));
}

QTEST_GUILESS_MAIN(TestMkdefs)
#include "tst_mkdefs.moc"
