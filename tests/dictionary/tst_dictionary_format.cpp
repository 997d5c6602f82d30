// Builder -> file bytes -> reader: the words that go in are exactly the words
// that come out, and nothing else is accepted.

#include "DictionaryFixture.h"

#include "words/Crc32.h"
#include "words/Dictionary.h"
#include "words/DictionaryBuilder.h"

#include <QTest>

#include <algorithm>
#include <random>
#include <set>

using namespace zandle;
using words::Dictionary;
using words::DictionaryBuilder;

// Each private slot is one test case; a slot named with _data fills a table that the slot of the
// same name without it reads through QFETCH, once per row. Each case builds and opens its own
// dictionary, so no case depends on the order in which they run.
class TestDictionaryFormat : public QObject {
    Q_OBJECT

private slots:
    void crcMatchesTheStandardCheckValue();
    void roundTripHoldsExactlyTheWords();
    void lookup_data();
    void lookup();
    void alphabetRoundTrip_data();
    void alphabetRoundTrip();
    void alphabetLookup_data();
    void alphabetLookup();
    void builderRefusesInvalidWords_data();
    void builderRefusesInvalidWords();
    void emptyListGivesAnEmptyDictionary();
    void sharedEndingsAreMerged_data();
    void sharedEndingsAreMerged();
    void randomListAgreesWithASet();
};

// crc32 takes an optional running value as its third argument, so a chain of calls over
// consecutive pieces must give the same result as one call over the whole buffer.
void TestDictionaryFormat::crcMatchesTheStandardCheckValue()
{
    const char text[] = "123456789";
    QCOMPARE(words::crc32(text, 9), 0xCBF43926u);
    // Fed in pieces (across the 8-byte fast path) gives the same result.
    QCOMPARE(words::crc32(text + 2, 7, words::crc32(text, 2)), 0xCBF43926u);
    // Splitting 1000 bytes at 13 leaves pieces of 13 = 8 + 5 and 987 = 123 * 8 + 3 bytes, so each
    // call has bytes left over after its whole 8-byte blocks.
    const QByteArray longer(1000, 'x');
    QCOMPARE(words::crc32(longer.constData() + 13, 987, words::crc32(longer.constData(), 13)),
             words::crc32(longer.constData(), 1000));
}

// The fixture lists CAT twice, so its 22 entries should give 21 words, returned in sorted order
// with the repeat dropped.
void TestDictionaryFormat::roundTripHoldsExactlyTheWords()
{
    const auto built = testing::buildFixture();
    Dictionary d;
    QCOMPARE(d.openFromBytes(built.bytes), Dictionary::OpenStatus::Ok);
    QVERIFY(d.isOpen());

    std::vector<std::string> expected = testing::fixtureWords();
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    QCOMPARE(d.words(), expected);
    QCOMPARE(d.wordCount(), expected.size());
    // The builder's own count must also be 21, so a repeated add does not count twice.
    QCOMPARE(built.wordCount, expected.size());
    // The longest word is the 32-letter kLongestWord.
    QCOMPARE(d.longestWord(), testing::kLongestWord.size());
    for (const std::string& w : expected) {
        // Both check overloads are tried, one on raw bytes and one on text.
        QVERIFY2(d.check(std::string_view(w)), w.c_str());
        QVERIFY2(d.check(QString::fromStdString(w)), w.c_str());
    }
}

// True rows are fixture words; false rows are prefixes, extensions, near neighbours and strings
// with characters that no A..Z word can hold.
void TestDictionaryFormat::lookup_data()
{
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<bool>("expected");

    QTest::newRow("word") << QByteArray("CAT") << true;
    QTest::newRow("word with two extensions") << QByteArray("CARTS") << true;
    QTest::newRow("one letter") << QByteArray("A") << true;
    QTest::newRow("Z edge of the alphabet") << QByteArray("ZAX") << true;
    QTest::newRow("longest") << QByteArray(testing::kLongestWord.c_str()) << true;

    QTest::newRow("prefix of words") << QByteArray("CA") << false;
    QTest::newRow("prefix QUI") << QByteArray("QUI") << false;
    QTest::newRow("prefix SHO") << QByteArray("SHO") << false;
    QTest::newRow("extension CATSS") << QByteArray("CATSS") << false;
    QTest::newRow("extension QUITES") << QByteArray("QUITES") << false;
    QTest::newRow("extension SCATS") << QByteArray("SCATS") << false;
    QTest::newRow("extension of one letter") << QByteArray("AA") << false;
    QTest::newRow("longest plus a letter") << QByteArray((testing::kLongestWord + "A").c_str()) << false;
    QTest::newRow("neighbour COT") << QByteArray("COT") << false;
    QTest::newRow("neighbour CAB") << QByteArray("CAB") << false;
    QTest::newRow("neighbour TOAD") << QByteArray("TOAD") << false;
    // DOE ends like TOE and starts like DOG; if merged endings were reachable from the wrong
    // start, this would be accepted.
    QTest::newRow("shared ending, other start: DOE") << QByteArray("DOE") << false;
    QTest::newRow("shared ending, other start: SHOT") << QByteArray("SHOT") << false;
    QTest::newRow("other single letter") << QByteArray("B") << false;

    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("lower case") << QByteArray("cat") << false;
    QTest::newRow("mixed case") << QByteArray("Cat") << false;
    QTest::newRow("trailing space") << QByteArray("CAT ") << false;
    QTest::newRow("leading space") << QByteArray(" CAT") << false;
    QTest::newRow("hyphen") << QByteArray("CA-T") << false;
    // In ASCII '@' comes just before 'A' and '[' just after 'Z', so these rows catch a letter
    // range check that is off by one.
    QTest::newRow("character before A") << QByteArray("@AT") << false;
    QTest::newRow("character after Z") << QByteArray("CA[") << false;
    // The length of 5 is given explicitly so the NUL and the S stay part of the query; a reader
    // that stopped at the NUL would see CAT.
    QTest::newRow("embedded NUL") << QByteArray("CAT\0S", 5) << false;
    QTest::newRow("accented") << QByteArray("C\xc3\x81T") << false;
    QTest::newRow("digits") << QByteArray("C4T") << false;
}

void TestDictionaryFormat::lookup()
{
    QFETCH(QByteArray, word);
    QFETCH(bool, expected);
    Dictionary d;
    QCOMPARE(d.openFromBytes(testing::buildFixture().bytes), Dictionary::OpenStatus::Ok);
    // The byte length comes from the QByteArray rather than from strlen, which keeps the embedded
    // NUL row intact.
    QCOMPARE(d.check(std::string_view(word.constData(), std::size_t(word.size()))), expected);
    // The same bytes read as UTF-8 text test the QString overload; every row must agree between
    // the two.
    QCOMPARE(d.check(QString::fromUtf8(word)), expected);
}

// A list in other letters comes back exactly, in its alphabet's order, from a
// file that names the alphabet (version 2); an A..Z list is still written as
// version 1, the file older copies read.
void TestDictionaryFormat::alphabetRoundTrip_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("inOrder");
    QTest::addColumn<int>("version");

    const QString latin = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Each row gives the alphabet, the words in the order they are added, the order words() must
    // return, and the version the header must carry.
    QTest::newRow("A..Z stays version 1")
        << latin << QStringList{"ZAX", "CAT", "QUIT"} << QStringList{"CAT", "QUIT", "ZAX"} << 1;
    // BAR comes before BÄR because A precedes Ä in this alphabet, and BÄR before BÄREN because a
    // prefix sorts first.
    QTest::newRow("German: own letters after Z")
        << latin + QStringLiteral("ÄÖÜ") << QStringList{"ÜBER", "BÄR", "BAR", "ZUG", "ÖL", "BÄREN"}
        << QStringList{"BAR", "BÄR", "BÄREN", "ZUG", "ÖL", "ÜBER"} << 2;
    // Å (0xC5) is a larger byte than Ä (0xC4) but comes before it.
    QTest::newRow("Swedish: alphabet order, not byte order")
        << latin + QStringLiteral("ÅÄÖ") << QStringList{"ÖR", "ÄR", "ÅR", "AR", "ÅRET"}
        << QStringList{"AR", "ÅR", "ÅRET", "ÄR", "ÖR"} << 2;
    // Latin-1 places Å before Æ, but this alphabet puts Æ first, so BLÆK must come before BLÅ.
    QTest::newRow("Danish: Æ Ø Å")
        << latin + QStringLiteral("ÆØÅ") << QStringList{"ÅL", "ØL", "ÆBLE", "BLÅ", "BLÆK"}
        << QStringList{"BLÆK", "BLÅ", "ÆBLE", "ØL", "ÅL"} << 2;
    // 31 letters: the last one is letter bit 30, next to the end-of-word bit.
    QTest::newRow("31 letters, the last one used")
        << latin + QStringLiteral("ÀÁÂÃÄ") << QStringList{"ÄÄ", "AÄ", "ÄZ", "Ä"}
        << QStringList{"AÄ", "Ä", "ÄZ", "ÄÄ"} << 2;
    // With Z as the first letter, ZZ sorts before YX and YX before XYZ.
    QTest::newRow("a short alphabet of its own order")
        << QStringLiteral("ZYX") << QStringList{"XYZ", "ZZ", "YX"} << QStringList{"ZZ", "YX", "XYZ"} << 2;
}

void TestDictionaryFormat::alphabetRoundTrip()
{
    QFETCH(QString, letters);
    QFETCH(QStringList, words);
    QFETCH(QStringList, inOrder);
    QFETCH(int, version);

    const auto alphabet = words::Alphabet::fromLetters(letters);
    QVERIFY(alphabet);
    DictionaryBuilder builder(*alphabet);
    for (const QString& w : words)
        QVERIFY2(builder.add(testing::latin1(w)), qPrintable(w));
    const auto built = builder.build();
    // The header is read straight from the file bytes, so this checks the written layout rather
    // than what the reader makes of it.
    const auto* header = reinterpret_cast<const unsigned char*>(built.bytes.constData());
    QCOMPARE(int(words::dictformat::readU16(header + words::dictformat::kOffVersion)), version);
    // The header size depends on the version: version 1 uses kHeaderSize and version 2 uses
    // kHeaderSizeAlphabet, the larger header that holds the alphabet.
    QCOMPARE(std::size_t(words::dictformat::readU16(header + words::dictformat::kOffHeaderSize)),
             version == 1 ? words::dictformat::kHeaderSize : words::dictformat::kHeaderSizeAlphabet);

    Dictionary d;
    QCOMPARE(d.openFromBytes(built.bytes), Dictionary::OpenStatus::Ok);
    // The reader takes the alphabet from the file, including the A..Z case in version 1.
    QCOMPARE(d.alphabet().letters(), letters);
    std::vector<std::string> expected;
    for (const QString& w : inOrder)
        expected.push_back(testing::latin1(w));
    // words() must list words in the alphabet's order, not in Latin-1 byte order.
    QCOMPARE(d.words(), expected);
    for (const QString& w : words) {
        QVERIFY2(d.check(w), qPrintable(w));
        QVERIFY2(d.check(std::string_view(testing::latin1(w))), qPrintable(w));
    }
}

void TestDictionaryFormat::alphabetLookup_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("expected");

    QTest::newRow("own letter inside") << QStringLiteral("MÄDCHEN") << true;
    QTest::newRow("own letter first") << QStringLiteral("ÜBER") << true;
    QTest::newRow("one own letter") << QStringLiteral("Ü") << true;
    QTest::newRow("plain and own letter both words: BAR") << QStringLiteral("BAR") << true;
    QTest::newRow("plain and own letter both words: BÄR") << QStringLiteral("BÄR") << true;
    QTest::newRow("longest") << QStringLiteral("ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÜ") << true;

    // A plain letter in place of an own letter is not folded, so MADCHEN is not MÄDCHEN.
    QTest::newRow("own letter written plain") << QStringLiteral("MADCHEN") << false;
    QTest::newRow("plain letter written as own") << QStringLiteral("TÄE") << false;
    QTest::newRow("other own letter") << QStringLiteral("MÖDCHEN") << false;
    QTest::newRow("prefix") << QStringLiteral("MÄDCHE") << false;
    QTest::newRow("extension") << QStringLiteral("ÜBERS") << false;
    // Only upper-case own letters are in the alphabet.
    QTest::newRow("lower-case own letter") << QStringLiteral("MäDCHEN") << false;
    QTest::newRow("lower case") << QStringLiteral("mädchen") << false;
    QTest::newRow("letter of no alphabet here") << QStringLiteral("MÉDCHEN") << false;
    // ß is a Latin-1 character but is not in this alphabet.
    QTest::newRow("sharp s") << QStringLiteral("STRAßE") << false;
    // Ū lies beyond Latin-1, so it can only be asked as text.
    QTest::newRow("beyond Latin-1") << QStringLiteral("ZŪG") << false;
    QTest::newRow("longest plus a letter") << QStringLiteral("ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÜA") << false;
    QTest::newRow("empty") << QString() << false;
}

// The German fixture, asked as text and as Latin-1 bytes: own letters are
// letters of their own, nothing outside the alphabet is matched.
void TestDictionaryFormat::alphabetLookup()
{
    QFETCH(QString, word);
    QFETCH(bool, expected);
    Dictionary d;
    QCOMPARE(d.openFromBytes(testing::buildGermanFixture().bytes), Dictionary::OpenStatus::Ok);
    QCOMPARE(d.check(word), expected);
    // Only words that fit in Latin-1 are also asked as bytes, since other text cannot be given as
    // Latin-1 bytes. The empty word passes this test and is asked both ways.
    const bool inLatin1 = std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 256; });
    if (inLatin1)
        QCOMPARE(d.check(std::string_view(testing::latin1(word))), expected);
    // UTF-8 bytes are not Latin-1: an own letter written so is never matched.
    if (expected && word != word.toLatin1())
        QVERIFY(!d.check(std::string_view(word.toUtf8().toStdString())));
}

void TestDictionaryFormat::builderRefusesInvalidWords_data()
{
    // The words are raw bytes. A hex escape is closed off with a new string piece before a letter
    // that is also a hex digit, such as "\xc4" "DCHEN"; otherwise the escape would swallow that
    // letter.
    QTest::addColumn<QString>("letters"); // empty: A..Z
    QTest::addColumn<QByteArray>("word");
    QTest::newRow("empty") << QString() << QByteArray("");
    QTest::newRow("lower case") << QString() << QByteArray("cat");
    QTest::newRow("space") << QString() << QByteArray("CA T");
    QTest::newRow("digit") << QString() << QByteArray("CAT1");
    QTest::newRow("accented") << QString() << QByteArray("CAF\xc3\x89");
    QTest::newRow("33 letters") << QString() << QByteArray((testing::kLongestWord + "A").c_str());
    const QString german = testing::germanAlphabet().letters();
    QTest::newRow("German letter in an A..Z list") << QString() << QByteArray("M\xc4" "DCHEN");
    QTest::newRow("French letter in a German list") << german << QByteArray("CAF\xc9");
    QTest::newRow("sharp s in a German list") << german << QByteArray("STRA\xdf" "E");
    QTest::newRow("lower-case own letter") << german << QByteArray("M\xe4" "DCHEN");
    QTest::newRow("own letter as UTF-8") << german << QByteArray("M\xc3\x84" "DCHEN");
    // Thirty-three copies of one byte are still one letter too many, even in an alphabet the word
    // would otherwise fit.
    QTest::newRow("33 letters of an alphabet") << german << QByteArray(33, '\xc4');
}

void TestDictionaryFormat::builderRefusesInvalidWords()
{
    QFETCH(QString, letters);
    QFETCH(QByteArray, word);
    DictionaryBuilder builder(letters.isEmpty() ? words::Alphabet() : *words::Alphabet::fromLetters(letters));
    // The byte length is passed so the empty row is an empty view rather than a missing argument.
    QVERIFY(!builder.add(std::string_view(word.constData(), std::size_t(word.size()))));
    // A refused word must leave no trace: the count stays 0, and the built file still opens with
    // no words.
    QCOMPARE(builder.wordCount(), 0u);
    Dictionary d;
    QCOMPARE(d.openFromBytes(builder.build().bytes), Dictionary::OpenStatus::Ok);
    QVERIFY(d.words().empty());
}

void TestDictionaryFormat::emptyListGivesAnEmptyDictionary()
{
    // A builder with no words still writes a file that opens, reports isOpen, and accepts nothing,
    // including the empty string.
    const auto built = DictionaryBuilder().build();
    Dictionary d;
    QCOMPARE(d.openFromBytes(built.bytes), Dictionary::OpenStatus::Ok);
    QVERIFY(d.isOpen());
    QCOMPARE(d.wordCount(), 0u);
    QVERIFY(d.words().empty());
    QVERIFY(!d.check(std::string_view("A")));
    QVERIFY(!d.check(std::string_view("")));
}

void TestDictionaryFormat::sharedEndingsAreMerged_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("states");
    // States of the minimal automaton, counting the start state.
    QTest::newRow("single word") << QStringList{"ABC"} << 4;
    QTest::newRow("same ending after different letters") << QStringList{"TAP", "TOP"} << 4;
    QTest::newRow("same ending after different starts") << QStringList{"CAT", "BAT", "RAT"} << 4;
    QTest::newRow("only the final state shared") << QStringList{"CAT", "DOG"} << 6;
    // TA and TO merge, TAP and TOP merge as an end of word with an S going on, and TAPS and TOPS
    // share the last state: start, T, TA/TO, TAP/TOP and end make 5.
    QTest::newRow("plural endings shared") << QStringList{"TAP", "TOP", "TAPS", "TOPS"} << 5;
    // TAP's end has no way on, so it merges with the end of TOPS; TOP is not a word and has an S
    // edge, so it keeps its own state. Start, T, TA, TO, TOP and end make 6.
    QTest::newRow("word ending inside another keeps its own state") << QStringList{"TAP", "TOPS"} << 6;
}

void TestDictionaryFormat::sharedEndingsAreMerged()
{
    QFETCH(QStringList, words);
    QFETCH(int, states);
    DictionaryBuilder builder;
    for (const QString& w : words)
        QVERIFY(builder.add(w.toStdString()));
    const auto built = builder.build();
    // The builder's count and the count the reader finds in the file must agree.
    QCOMPARE(int(built.stateCount), states);
    Dictionary d;
    QCOMPARE(d.openFromBytes(built.bytes), Dictionary::OpenStatus::Ok);
    QCOMPARE(int(d.stateCount()), states);
    for (const QString& w : words)
        QVERIFY(d.check(w));
    // Every word here is distinct, so words() must hold exactly as many as were added.
    QCOMPARE(int(d.words().size()), words.size());
}

// Many words over a few letters give heavy sharing of beginnings and endings;
// every short string over those letters is then asked and compared with a set.
void TestDictionaryFormat::randomListAgreesWithASet()
{
    // A fixed seed gives the same list on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::set<std::string> words;
    DictionaryBuilder builder;
    for (int i = 0; i < 4000; ++i) {
        // Words have 1 to 9 letters, each from A to F. Repeats are likely and are kept only once
        // by the set.
        std::string w(1 + random() % 9, 'A');
        for (char& c : w)
            c = char('A' + random() % 6);
        words.insert(w);
        // add returns true even for a word already added, so a repeat must not be refused.
        QVERIFY(builder.add(w));
    }
    Dictionary d;
    QCOMPARE(d.openFromBytes(builder.build().bytes), Dictionary::OpenStatus::Ok);
    QCOMPARE(d.words(), std::vector<std::string>(words.begin(), words.end()));

    int mismatches = 0;
    std::string probe;
    // Every string of 1 to 5 letters from A to G (G never occurs in a word).
    auto visit = [&](auto&& self, std::size_t length) -> void {
        // The empty probe at depth 0 is skipped. Probes of 1 to 5 letters over 7 letters give 7 +
        // 49 + 343 + 2401 + 16807 = 19607 lookups.
        if (length > 0)
            mismatches += d.check(std::string_view(probe)) != (words.count(probe) > 0);
        if (length == 5)
            return;
        for (char c = 'A'; c <= 'G'; ++c) {
            probe.push_back(c);
            self(self, length + 1);
            probe.pop_back();
        }
    };
    visit(visit, 0);
    QCOMPARE(mismatches, 0);
    // Words of 6 to 9 letters are longer than any probe, so they are checked only here.
    for (const std::string& w : words)
        QVERIFY(d.check(std::string_view(w)));
}

// Creates main without a GUI application. The .moc include below is required because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDictionaryFormat)
#include "tst_dictionary_format.moc"
