// The definitions file the game ships: a game word reaches the meanings of
// its base form (regular and irregular plurals, verb forms, comparatives),
// the entry names that base form, and words WordNet lacks have no entry.
// Every word with an entry is a word of the game's dictionary.

#include "words/DefinitionsFile.h"
#include "words/Dictionary.h"

#include <QFile>
#include <QTest>

using namespace zandle::words;

namespace {

const QString kDefinitionsPath = QStringLiteral(ZANDLE_DATA_DIR "definitions.dat");
const QString kDictionaryPath = QStringLiteral(ZANDLE_DATA_DIR "spellcheck.dct");

} // namespace

class TestBaseForms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void reaches_data();
    void reaches();
    void leavesOutNamesAndAbbreviations_data();
    void leavesOutNamesAndAbbreviations();
    void keyedByTheDictionary();
    void licenceShipsAlongside();

private:
    DefinitionsIndex m_index;
    Dictionary m_dictionary;
};

void TestBaseForms::initTestCase()
{
    const DefinitionsParse parse = readDefinitionsFile(kDefinitionsPath);
    QVERIFY2(parse.status == DefinitionsParse::Status::Ok, qPrintable(parse.error));
    m_index = parse.index;
    QCOMPARE(m_dictionary.open(kDictionaryPath), Dictionary::OpenStatus::Ok);
}

void TestBaseForms::reaches_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("expected"); // base/part of speech that must be shown, in this order; empty: no entry

    QTest::newRow("plural -s") << "CATS" << "cat/noun";
    QTest::newRow("plural -xes") << "BOXES" << "box/noun";
    QTest::newRow("plural -ches") << "CHURCHES" << "church/noun";
    QTest::newRow("plural -ies") << "BERRIES" << "berry/noun";
    QTest::newRow("plural -men") << "WOMEN" << "woman/noun";
    QTest::newRow("irregular plural mice") << "MICE" << "mouse/noun";
    QTest::newRow("irregular plural geese") << "GEESE" << "goose/noun";
    QTest::newRow("irregular plural children") << "CHILDREN" << "child/noun";
    QTest::newRow("irregular plural oxen") << "OXEN" << "ox/noun";
    QTest::newRow("irregular past ran") << "RAN" << "run/verb";
    QTest::newRow("irregular past went") << "WENT" << "go/verb";
    QTest::newRow("irregular participle written") << "WRITTEN" << "write/verb";
    QTest::newRow("-ing with doubled consonant") << "RUNNING" << "run/verb";
    QTest::newRow("-ed after e") << "HOPED" << "hope/verb";
    QTest::newRow("-ed with doubled consonant") << "STOPPED" << "stop/verb";
    QTest::newRow("-ies verb") << "TRIES" << "try/verb";
    QTest::newRow("comparative -er") << "TALLER" << "tall/adjective";
    QTest::newRow("superlative -est") << "TALLEST" << "tall/adjective";
    QTest::newRow("comparative -r after e") << "NICER" << "nice/adjective";
    QTest::newRow("comparative with doubled consonant") << "BIGGER" << "big/adjective";
    QTest::newRow("comparative -ier") << "HAPPIER" << "happy/adjective";
    QTest::newRow("irregular comparative") << "BETTER" << "good/adjective well/adverb";
    QTest::newRow("base form itself") << "ZEAL" << "zeal/noun";
    QTest::newRow("a word with none") << "ALTHO" << "";
}

// Guards the way from a game word to the meanings shown for it: the base
// forms named are those the entry shows, each with meanings.
void TestBaseForms::reaches()
{
    QFETCH(QString, word);
    QFETCH(QString, expected);
    QVERIFY2(m_dictionary.check(word), "the row's word must be a game word");
    const WordDefinition entry = m_index.lookup(word);
    if (expected.isEmpty()) {
        QVERIFY(entry.isEmpty());
        return;
    }
    QStringList shown;
    for (const Reading& r : entry.readings) {
        QVERIFY(!r.meanings.isEmpty());
        QVERIFY(!r.meanings[0].definition.isEmpty());
        shown.append(r.baseForm + QLatin1Char('/') + partOfSpeechName(r.partOfSpeech));
    }
    qsizetype from = 0;
    for (const QString& want : expected.split(QLatin1Char(' '))) {
        const qsizetype at = shown.indexOf(want, from);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("%1 shows %2").arg(word, shown.join(QLatin1Char(' ')))));
        from = at + 1;
    }
}

void TestBaseForms::leavesOutNamesAndAbbreviations_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("shown");  // base/part of speech that stays
    QTest::addColumn<QString>("absent"); // a reading, or words of a meaning, that must not show

    QTest::newRow("abbreviation through an ending") << "WAS" << "be/verb" << "wa/noun";
    QTest::newRow("abbreviation through an ending, again") << "HAS" << "have/verb" << "ha/noun";
    QTest::newRow("name beside a common reading") << "SAT" << "sit/verb" << "sat/noun";
    QTest::newRow("name senses beside common senses") << "JOHN" << "john/noun" << "Apostle";
    QTest::newRow("country beside porcelain") << "CHINA" << "china/noun" << "communist";
}

// Guards the meanings a player reads against noise from names and
// abbreviations that a word only seems to reach.
void TestBaseForms::leavesOutNamesAndAbbreviations()
{
    QFETCH(QString, word);
    QFETCH(QString, shown);
    QFETCH(QString, absent);
    QString all;
    for (const Reading& r : m_index.lookup(word).readings) {
        all += r.baseForm + QLatin1Char('/') + partOfSpeechName(r.partOfSpeech) + QLatin1Char(' ');
        for (const Meaning& m : r.meanings)
            all += m.definition + QLatin1Char(' ');
    }
    QVERIFY2(all.contains(shown + QLatin1Char(' ')), qPrintable(all));
    QVERIFY2(!all.contains(absent), qPrintable(all));
}

// Guards the keying: the file answers for the game's words and nothing
// else, and a good share of them have an entry.
void TestBaseForms::keyedByTheDictionary()
{
    const std::vector<std::string> defined = m_index.words();
    for (const std::string& w : defined)
        QVERIFY2(m_dictionary.check(std::string_view(w)), w.c_str());
    QVERIFY(defined.size() > m_dictionary.wordCount() * 3 / 4);
}

// Guards the licence duty: WordNet's notice ships beside the file.
void TestBaseForms::licenceShipsAlongside()
{
    QFile licence(QStringLiteral(ZANDLE_DATA_DIR "definitions-LICENSE.txt"));
    QVERIFY(licence.open(QIODevice::ReadOnly));
    const QByteArray text = licence.readAll();
    QVERIFY(text.contains("WordNet 3.0 Copyright 2006 by Princeton University."));
    QVERIFY(text.contains("THIS SOFTWARE AND DATABASE IS PROVIDED \"AS IS\""));
}

QTEST_GUILESS_MAIN(TestBaseForms)
#include "tst_base_forms.moc"
