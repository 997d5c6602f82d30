// The definitions file: what the builder writes the reader gives back, a
// missing or damaged file is reported (never a crash, never a lookup outside
// the data), and the file is not read before the first look-up.

#include "words/DefinitionText.h"
#include "words/Definitions.h"
#include "words/DefinitionsBuilder.h"
#include "words/DefinitionsFile.h"
#include "words/DefinitionsFormat.h"
#include "words/Crc32.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zandle::words;
namespace fmt = zandle::words::defsformat;
using Status = DefinitionsParse::Status;

Q_DECLARE_METATYPE(DefinitionsParse::Status)

namespace {

// CATS and CAT share the base form "cat" (two senses, one with examples and
// synonyms); RAN reaches "run" as a verb; TALLER reaches "tall".
QByteArray fixtureBytes()
{
    DefinitionsBuilder b;
    const auto feline = b.addMeaning("feline mammal usually having thick soft fur", {"\"domestic cats\"", "\"wildcats\""},
                                     {"cat", "true cat"});
    const auto gossip = b.addMeaning("a spiteful woman gossip", {}, {});
    const auto vomit = b.addMeaning("eject the contents of the stomach through the mouth", {}, {"cat", "vomit", "puke"});
    const auto move = b.addMeaning("move fast by using one's feet", {"\"Don't run--you'll be late\""}, {"run"});
    const auto high = b.addMeaning("great in vertical dimension", {}, {"tall"});
    const auto catNoun = *b.addBase("cat", PartOfSpeech::Noun, {feline, gossip});
    const auto catVerb = *b.addBase("cat", PartOfSpeech::Verb, {vomit});
    const auto run = *b.addBase("run", PartOfSpeech::Verb, {move});
    const auto tall = *b.addBase("tall", PartOfSpeech::Adjective, {high});
    b.addWord("CATS", {catNoun, catVerb});
    b.addWord("CAT", {catNoun, catVerb});
    b.addWord("RAN", {run});
    b.addWord("TALLER", {tall});
    b.addWord("ZZZ", {});
    return b.build().bytes;
}

QByteArray resigned(QByteArray b)
{
    auto* p = reinterpret_cast<unsigned char*>(b.data());
    fmt::writeU32(p + fmt::kOffCrc, crc32(b.constData() + fmt::kHeaderSize, std::size_t(b.size()) - fmt::kHeaderSize,
                                          crc32(b.constData(), fmt::kOffCrc)));
    return b;
}

QByteArray flipped(QByteArray b, qsizetype at)
{
    b[at] = char(b[at] ^ 0x5A);
    return b;
}

void lookUpEverything(const DefinitionsIndex& index)
{
    for (const char* w : {"CAT", "CATS", "RAN", "TALLER", "ZZZ", "DOG", "A", "ZZZZ", ""})
        index.lookup(QString::fromLatin1(w));
    index.words();
}

} // namespace

class TestDefinitionsFile : public QObject {
    Q_OBJECT

private slots:
    void roundTrip();
    void builderRefusesBadInput();
    void damagedFile_data();
    void damagedFile();
    void everyTruncationAndAlteredByteIsCorrupt();
    void resignedAlterationsStaySafe();
    void fileIsReadOnFirstLookupOnly();
    void texts();
};

// Guards the builder and the reader agreeing on the layout: every field of
// every record comes back in order.
void TestDefinitionsFile::roundTrip()
{
    const DefinitionsParse parse = parseDefinitions(fixtureBytes());
    QCOMPARE(parse.status, Status::Ok);
    QVERIFY(parse.error.isEmpty());
    const DefinitionsIndex& index = parse.index;
    QCOMPARE(index.wordCount(), 5u);
    QCOMPARE(index.words(), (std::vector<std::string>{"CAT", "CATS", "RAN", "TALLER", "ZZZ"}));

    const WordDefinition cats = index.lookup(u"CATS");
    QCOMPARE(cats.word, QStringLiteral("CATS"));
    QCOMPARE(cats.readings.size(), 2);
    QCOMPARE(cats.readings[0].baseForm, QStringLiteral("cat"));
    QCOMPARE(cats.readings[0].partOfSpeech, PartOfSpeech::Noun);
    QCOMPARE(cats.readings[0].meanings.size(), 2);
    const Meaning& feline = cats.readings[0].meanings[0];
    QCOMPARE(feline.definition, QStringLiteral("feline mammal usually having thick soft fur"));
    QCOMPARE(feline.examples, (QStringList{QStringLiteral("\"domestic cats\""), QStringLiteral("\"wildcats\"")}));
    QCOMPARE(feline.synonyms, (QStringList{QStringLiteral("cat"), QStringLiteral("true cat")}));
    QCOMPARE(cats.readings[0].meanings[1].definition, QStringLiteral("a spiteful woman gossip"));
    QVERIFY(cats.readings[0].meanings[1].examples.isEmpty());
    QCOMPARE(cats.readings[1].partOfSpeech, PartOfSpeech::Verb);
    QCOMPARE(cats.readings[1].meanings[0].synonyms.size(), 3);

    QCOMPARE(index.lookup(u"RAN").readings[0].baseForm, QStringLiteral("run"));
    QCOMPARE(index.lookup(u"TALLER").readings[0].partOfSpeech, PartOfSpeech::Adjective);
    QVERIFY(index.contains(u"ZZZ"));
    QVERIFY(index.lookup(u"ZZZ").isEmpty());
    // Only the exact upper-case word is a key.
    for (const QString& miss : {QStringLiteral("DOG"), QStringLiteral("cats"), QStringLiteral("CA"),
                                QStringLiteral("CATSS"), QStringLiteral("CAT "), QString(), QString(40, u'A')}) {
        QVERIFY2(index.lookup(miss).isEmpty(), qPrintable(miss));
        QVERIFY(!index.contains(miss));
    }
}

// Guards a file that would not read back: numbers the builder never handed
// out, and words the file cannot key, are refused when they are added.
void TestDefinitionsFile::builderRefusesBadInput()
{
    DefinitionsBuilder b;
    const auto m = b.addMeaning("a meaning", {}, {});
    QVERIFY(!b.addBase("word", PartOfSpeech::Noun, {m + 1}).has_value());
    const auto base = b.addBase("word", PartOfSpeech::Noun, {m});
    QVERIFY(base.has_value());
    QVERIFY(!b.addWord("WORD", {*base + 1}));
    QVERIFY(!b.addWord("word", {*base}));
    QVERIFY(!b.addWord("WO RD", {*base}));
    QVERIFY(!b.addWord("", {*base}));
    QVERIFY(!b.addWord(std::string(33, 'A'), {*base}));
    QVERIFY(b.addWord("WORD", {*base}));
    QVERIFY(!b.addWord("WORD", {*base}));
    QCOMPARE(parseDefinitions(b.build().bytes).status, Status::Ok);
    // An empty file of definitions is still a valid file.
    QCOMPARE(parseDefinitions(DefinitionsBuilder().build().bytes).status, Status::Ok);
}

void TestDefinitionsFile::damagedFile_data()
{
    QTest::addColumn<QString>("kind"); // "file", "missing" or "folder"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Status>("expected");

    const QByteArray good = fixtureBytes();
    QTest::newRow("intact") << "file" << good << Status::Ok;
    QTest::newRow("missing") << "missing" << QByteArray() << Status::Missing;
    QTest::newRow("folder") << "folder" << QByteArray() << Status::Unreadable;
    QTest::newRow("empty") << "file" << QByteArray() << Status::Corrupt;
    QTest::newRow("header only") << "file" << good.left(fmt::kHeaderSize) << Status::Corrupt;
    QTest::newRow("last byte missing") << "file" << good.chopped(1) << Status::Corrupt;
    QTest::newRow("byte appended") << "file" << good + '\0' << Status::Corrupt;
    QTest::newRow("spelling dictionary") << "file" << QByteArray("ZNDLDICT").append(56, '\0') << Status::Corrupt;
    QTest::newRow("text file") << "file" << QByteArray("cat n 2 1 @ 2 0 00000138\n").repeated(10) << Status::Corrupt;
    QTest::newRow("flipped: version") << "file" << flipped(good, fmt::kOffVersion) << Status::Corrupt;
    QTest::newRow("flipped: word count") << "file" << flipped(good, fmt::kOffWordCount) << Status::Corrupt;
    QTest::newRow("flipped: text length") << "file" << flipped(good, fmt::kOffTextLength) << Status::Corrupt;
    QTest::newRow("flipped: a definition") << "file" << flipped(good, good.size() - 20) << Status::Corrupt;
    QTest::newRow("flipped: checksum") << "file" << flipped(good, fmt::kOffCrc) << Status::Corrupt;

    // With the checksum recomputed, only the structure checks can tell.
    auto withU32 = [&](std::size_t offset, std::uint32_t value) {
        QByteArray b = good;
        fmt::writeU32(reinterpret_cast<unsigned char*>(b.data()) + offset, value);
        return resigned(b);
    };
    const std::size_t words = fmt::kHeaderSize;
    const std::size_t readings = words + 6 * fmt::kWordRecordSize;
    QTest::newRow("resigned: word name outside the text")
        << "file" << withU32(words, 0x00FFFFFF) << Status::Corrupt;
    QTest::newRow("resigned: reading run past the table")
        << "file" << withU32(words + fmt::kWordRecordSize + 4, 1000) << Status::Corrupt;
    QTest::newRow("resigned: reading names no base form") << "file" << withU32(readings, 99) << Status::Corrupt;
    QTest::newRow("resigned: words out of order")
        << "file" << withU32(words, fmt::readU32(reinterpret_cast<const unsigned char*>(good.constData()) + words
                                                 + fmt::kWordRecordSize))
        << Status::Corrupt;
    QTest::newRow("resigned: reserved bytes set") << "file" << withU32(fmt::kOffReserved + 4, 1) << Status::Corrupt;
}

// Guards the player's view of a bad file: the status says what kind of
// fault, the look-up answers "unavailable" with the file's name and reason,
// and nothing crashes.
void TestDefinitionsFile::damagedFile()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(Status, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QString::fromLatin1(Definitions::kFileName));
    if (kind == u"file") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), content.size());
    } else if (kind == u"folder") {
        QVERIFY(QDir(dir.path()).mkdir(QString::fromLatin1(Definitions::kFileName)));
    }

    const DefinitionsParse read = readDefinitionsFile(path);
    QCOMPARE(read.status, expected);
    Definitions definitions(path);
    const DefinitionLookup lookup = definitions.lookup(QStringLiteral("cats"));
    if (expected == Status::Ok) {
        QVERIFY(read.error.isEmpty());
        QCOMPARE(lookup.status, DefinitionLookup::Status::Found);
        QCOMPARE(lookup.entry.readings[0].baseForm, QStringLiteral("cat"));
        return;
    }
    QVERIFY(read.error.startsWith(path + QStringLiteral(": ")));
    QVERIFY(read.index.lookup(u"CATS").isEmpty());
    QCOMPARE(lookup.status, DefinitionLookup::Status::Unavailable);
    QCOMPARE(lookup.error, read.error);
    QCOMPARE(definitionPlainText(lookup), QStringLiteral("Definitions are not available: ") + read.error);
}

// Guards against a damaged copy being shown as if intact.
void TestDefinitionsFile::everyTruncationAndAlteredByteIsCorrupt()
{
    const QByteArray good = fixtureBytes();
    for (qsizetype length = 0; length < good.size(); ++length)
        QVERIFY2(parseDefinitions(good.left(length)).status == Status::Corrupt, qPrintable(QString::number(length)));
    for (qsizetype at = 0; at < good.size(); ++at)
        for (const char mask : {'\x01', '\x80', '\xFF'}) {
            QByteArray bad = good;
            bad[at] = char(bad[at] ^ mask);
            QVERIFY2(parseDefinitions(bad).status == Status::Corrupt, qPrintable(QString::number(at)));
        }
}

// Any alteration with a valid checksum either opens or is refused; when it
// opens, every lookup stays inside the data (run under a memory checker to
// see an overrun).
void TestDefinitionsFile::resignedAlterationsStaySafe()
{
    const QByteArray good = fixtureBytes();
    int opened = 0, refused = 0;
    for (qsizetype at = fmt::kHeaderSize; at < good.size(); ++at)
        for (const char mask : {'\x01', '\x04', '\x20', '\x80', '\xFF'}) {
            QByteArray bad = good;
            bad[at] = char(bad[at] ^ mask);
            const DefinitionsParse parse = parseDefinitions(resigned(bad));
            QVERIFY(parse.status == Status::Ok || parse.status == Status::Corrupt);
            if (parse.status == Status::Corrupt) {
                ++refused;
                continue;
            }
            ++opened;
            lookUpEverything(parse.index);
        }
    // Both occur: a letter of a definition may change harmlessly, an index may not.
    QVERIFY(opened > 0);
    QVERIFY(refused > 0);
}

// Guards start-up time: nothing is read until a word is looked up, and then
// only once.
void TestDefinitionsFile::fileIsReadOnFirstLookupOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(Definitions::kFileName));
    Definitions definitions(path);
    QVERIFY(!definitions.isLoaded());
    // Written after the object was made: a reader that opened early would miss it.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(fixtureBytes());
    f.close();
    QVERIFY(!definitions.isLoaded());
    QCOMPARE(definitions.lookup(QStringLiteral(" Taller ")).status, DefinitionLookup::Status::Found);
    QVERIFY(definitions.isLoaded());
    QCOMPARE(definitions.lookup(QStringLiteral("DOG")).status, DefinitionLookup::Status::NoEntry);
    // Read once: removing the file later changes nothing.
    QVERIFY(QFile::remove(path));
    QCOMPARE(definitions.lookup(QStringLiteral("RAN")).status, DefinitionLookup::Status::Found);
}

// Guards what the player reads: the base form and part of speech head each
// reading, a word without an entry says so, and a tooltip is cut short.
void TestDefinitionsFile::texts()
{
    Definitions definitions(QString{});
    DefinitionLookup lookup;
    lookup.status = DefinitionLookup::Status::Found;
    lookup.entry = parseDefinitions(fixtureBytes()).index.lookup(u"CATS");

    const QString plain = definitionPlainText(lookup);
    // Examples keep their own quotes; synonyms leave out the base form itself.
    QVERIFY2(plain.startsWith(QStringLiteral("cat, noun. 1: feline mammal usually having thick soft fur. "
                                             "\"domestic cats\" \"wildcats\" Also: true cat. 2: a spiteful woman gossip.")),
             qPrintable(plain));
    QVERIFY2(plain.contains(QStringLiteral("\ncat, verb. 1: eject the contents of the stomach through the mouth. "
                                           "Also: vomit, puke.")),
             qPrintable(plain));

    const QString tip = definitionPlainText(lookup, DefinitionStyle{1, false, false});
    QCOMPARE(tip, QStringLiteral("cat, noun. 1: feline mammal usually having thick soft fur. And 1 more meaning.\n"
                                 "cat, verb. 1: eject the contents of the stomach through the mouth."));
    const QString html = definitionHtml(lookup);
    QVERIFY(html.contains(QStringLiteral("<b>cat</b>&nbsp;&nbsp;<i>noun</i>")));
    QVERIFY(html.contains(QStringLiteral("&quot;domestic cats&quot;")));

    lookup = definitions.lookup(QStringLiteral("CAT"));
    QCOMPARE(lookup.status, DefinitionLookup::Status::Unavailable);
    DefinitionLookup none;
    none.status = DefinitionLookup::Status::NoEntry;
    QCOMPARE(definitionPlainText(none), QStringLiteral("No definition in the built-in dictionary"));
    QVERIFY(definitionHtml(none).contains(QStringLiteral("No definition in the built-in dictionary")));
}

QTEST_GUILESS_MAIN(TestDefinitionsFile)
#include "tst_definitions_file.moc"
