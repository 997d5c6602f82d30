// Opening a dictionary file: anything that is not an intact dictionary file is
// reported, leaves the dictionary closed, and never makes a lookup read
// outside the loaded data.

#include "DictionaryFixture.h"

#include "words/Crc32.h"
#include "words/Dictionary.h"
#include "words/DictionaryFormat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zandle;
using words::Dictionary;
namespace fmt = words::dictformat;

// Opens intact fixtures, missing paths, folders, truncated files and files altered byte by byte,
// and checks the status each open returns. Where a test has file content, the file-backed open and
// openFromBytes get the same bytes and must return the same status, and several tests call
// expectClosed after a refusal to show that nothing from the refused data stays reachable. Altered
// files come in two kinds: plain flips, which leave the stored checksum stale, and flips passed
// through resigned, whose recomputed checksum leaves only the structural checks to refuse them.
// The byte helpers take their QByteArray by value and return the edited copy, so one good image
// feeds many rows.
Q_DECLARE_METATYPE(Dictionary::OpenStatus)

namespace {

// Byte image of the A..Z fixture, which the version 1 rows use.
QByteArray fixtureBytes()
{
    return testing::buildFixture().bytes;
}

// Gives the fmt read and write helpers a writable unsigned pointer; QByteArray::data() detaches a
// shared copy first, so edits stay in this array.
unsigned char* bytesOf(QByteArray& b)
{
    return reinterpret_cast<unsigned char*>(b.data());
}

// Byte image of the German fixture, the version 2 file with the longer header.
QByteArray germanBytes()
{
    return testing::buildGermanFixture().bytes;
}

// Recomputes the checksum over the header its size field announces, so that
// only the structural checks can tell.
QByteArray resigned(QByteArray b)
{
    // Any header size value other than kHeaderSizeAlphabet falls back to kHeaderSize, so the A..Z
    // fixture is signed with the short header and the German one with the longer header.
    const std::size_t headerSize = fmt::readU16(bytesOf(b) + fmt::kOffHeaderSize) == fmt::kHeaderSizeAlphabet
        ? fmt::kHeaderSizeAlphabet
        : fmt::kHeaderSize;
    // The checksum covers the header and every byte after it, and it is written last, so every
    // edit made before calling resigned is included.
    fmt::writeU32(bytesOf(b) + fmt::kOffCrc,
                  fmt::fileChecksum(bytesOf(b), headerSize, b.constData() + headerSize,
                                    std::size_t(b.size()) - headerSize));
    return b;
}

QByteArray withByte(QByteArray b, std::size_t offset, unsigned char value)
{
    b[qsizetype(offset)] = char(value);
    return b;
}

QByteArray withU16(QByteArray b, std::size_t offset, std::uint16_t value)
{
    fmt::writeU16(bytesOf(b) + offset, value);
    return b;
}

// XOR with 0x5A changes four bits of the byte, so the result differs from the original whatever
// value the byte held.
QByteArray flipped(QByteArray b, qsizetype at)
{
    b[at] = char(b[at] ^ 0x5A);
    return b;
}

QByteArray withU32(QByteArray b, std::size_t offset, std::uint32_t value)
{
    fmt::writeU32(bytesOf(b) + offset, value);
    return b;
}

// Offsets assume the short header; every use here is on the A..Z fixture.
std::size_t entryOffset(std::size_t index)
{
    return fmt::kHeaderSize + index * fmt::kEntrySize;
}

// First entry with letters (i.e. with children) after the start state, and the
// first entry without any.
std::size_t findEntry(const QByteArray& b, bool withLetters)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    // Integer division leaves any trailing partial record out of the count.
    const std::size_t n = (std::size_t(b.size()) - fmt::kHeaderSize) / fmt::kEntrySize;
    // Starting at 1 skips entry 0, the start state; 0 is also what the function returns when no
    // entry matches.
    for (std::size_t i = 1; i < n; ++i)
        if (((fmt::readU32(p + entryOffset(i)) & fmt::kLetterMask) != 0) == withLetters)
            return i;
    return 0;
}

// Tries both check overloads, the word walk and the memory figure, so a closed dictionary may not
// expose data through any of them.
void expectClosed(const Dictionary& d)
{
    QVERIFY(!d.isOpen());
    QVERIFY(!d.check(std::string_view("CAT")));
    QVERIFY(!d.check(QStringLiteral("CAT")));
    QVERIFY(d.words().empty());
    QCOMPARE(d.structureBytes(), 0u);
}

} // namespace

// QTest runs each slot that has a _data twin once per row the twin adds, and QFETCH reads that
// row's columns by name.
class TestDictionaryOpen : public QObject {
    Q_OBJECT

private slots:
    void openStatus_data();
    void openStatus();
    void alphabetBlock_data();
    void alphabetBlock();
    void everyTruncationIsCorrupt_data();
    void everyTruncationIsCorrupt();
    void everyAlteredByteIsCorrupt_data();
    void everyAlteredByteIsCorrupt();
    void resignedAlterationsStaySafe_data();
    void resignedAlterationsStaySafe();
    void failedOpenDropsThePreviousDictionary();
};

void TestDictionaryOpen::openStatus_data()
{
    QTest::addColumn<QString>("kind"); // "file", "missing" or "folder"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Dictionary::OpenStatus>("expected");

    // Every row below is derived from this one image; the helpers work on copies, so no row sees
    // another row's edits.
    const QByteArray good = fixtureBytes();
    using S = Dictionary::OpenStatus;
    QTest::newRow("intact file") << "file" << good << S::Ok;
    QTest::newRow("missing file") << "missing" << QByteArray() << S::Missing;
    QTest::newRow("folder") << "folder" << QByteArray() << S::Unreadable;
    QTest::newRow("empty file") << "file" << QByteArray() << S::Corrupt;
    QTest::newRow("header only") << "file" << good.left(fmt::kHeaderSize) << S::Corrupt;
    QTest::newRow("last byte missing") << "file" << good.chopped(1) << S::Corrupt;
    // The length must be exact: one extra trailing byte is refused just as one missing byte is.
    QTest::newRow("byte appended") << "file" << good + '\0' << S::Corrupt;
    // 13 bytes repeated 20 times, 260 bytes of word-list text.
    QTest::newRow("text file") << "file" << QByteArray("CAT\nCATS\nDOG\n").repeated(20) << S::Corrupt;
    // A PNG signature and IHDR tag padded to 216 bytes; the explicit length 16 keeps the embedded
    // NUL bytes in the literal.
    QTest::newRow("picture file")
        << "file" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(200, '\x7f') << S::Corrupt;
    // The stored checksum is left as it was on these flipped rows.
    QTest::newRow("flipped: signature") << "file" << flipped(good, 2) << S::Corrupt;
    QTest::newRow("flipped: version") << "file" << flipped(good, fmt::kOffVersion) << S::Corrupt;
    QTest::newRow("flipped: word count") << "file" << flipped(good, fmt::kOffWordCount) << S::Corrupt;
    QTest::newRow("flipped: entry count") << "file" << flipped(good, fmt::kOffEntryCount) << S::Corrupt;
    QTest::newRow("flipped: payload") << "file" << flipped(good, good.size() / 2) << S::Corrupt;
    QTest::newRow("flipped: last byte") << "file" << flipped(good, good.size() - 1) << S::Corrupt;
    QTest::newRow("flipped: checksum") << "file" << flipped(good, fmt::kOffCrc + 3) << S::Corrupt;

    // Checksum recomputed: the structure checks alone must catch these.
    const std::size_t inner = findEntry(good, true);
    const std::size_t leaf = findEntry(good, false);
    // Number of whole entries in the good file, so entries is the first index past the last entry
    // and entries + 1 is one more than the file holds.
    const std::size_t entries = (std::size_t(good.size()) - fmt::kHeaderSize) / fmt::kEntrySize;
    const auto* g = reinterpret_cast<const unsigned char*>(good.constData());
    // The inner entry's original first word is kept so the unknown-bit row adds bit 27 to it
    // instead of replacing its letters.
    const std::uint32_t innerLetters = fmt::readU32(g + entryOffset(inner));
    // The header size goes into the upper 16 bits of the same 32-bit write, so the version is
    // raised by one and the header size is written as kHeaderSize.
    QTest::newRow("resigned: newer version")
        << "file" << resigned(withU32(good, fmt::kOffVersion, std::uint32_t((fmt::kVersion + 1u) | (fmt::kHeaderSize << 16))))
        << S::Corrupt;
    QTest::newRow("resigned: flags set") << "file" << resigned(withU32(good, fmt::kOffFlags, 1)) << S::Corrupt;
    QTest::newRow("resigned: entry count beyond the file")
        << "file" << resigned(withU32(good, fmt::kOffEntryCount, std::uint32_t(entries + 1))) << S::Corrupt;
    QTest::newRow("resigned: longest word over the limit")
        << "file" << resigned(withU32(good, fmt::kOffMaxWordLength, fmt::kMaxWordLength + 1)) << S::Corrupt;
    // These rows edit the second 32-bit word of an entry, which they treat as the children index;
    // entries is the first index past the last entry.
    QTest::newRow("resigned: children past the end")
        << "file" << resigned(withU32(good, entryOffset(inner) + 4, std::uint32_t(entries))) << S::Corrupt;
    // A child index near the top of the 32-bit range must be refused just like one just past the
    // end.
    QTest::newRow("resigned: children far past the end")
        << "file" << resigned(withU32(good, entryOffset(inner) + 4, 0xFFFFFFF0u)) << S::Corrupt;
    // Pointing an entry's children at the entry itself would let a walk come back to it forever.
    QTest::newRow("resigned: children before the parent (a loop)")
        << "file" << resigned(withU32(good, entryOffset(inner) + 4, std::uint32_t(inner))) << S::Corrupt;
    // The same loop, this time starting from the start state.
    QTest::newRow("resigned: start state points at itself")
        << "file" << resigned(withU32(good, entryOffset(0) + 4, 0)) << S::Corrupt;
    QTest::newRow("resigned: unknown bits in an entry")
        << "file" << resigned(withU32(good, entryOffset(inner), innerLetters | (1u << 27))) << S::Corrupt;
    // Writing 0 over the leaf's first word also clears kTerminalBit, which leaves a childless
    // entry that ends no word.
    QTest::newRow("resigned: dead end that ends no word")
        << "file" << resigned(withU32(good, entryOffset(leaf), 0)) << S::Corrupt;
    // A leaf with a nonzero child index is refused even though it has no letters to follow.
    QTest::newRow("resigned: dead end with a child index")
        << "file" << resigned(withU32(good, entryOffset(leaf) + 4, std::uint32_t(leaf + 1))) << S::Corrupt;
    // Setting kTerminalBit on entry 0 would make the empty string a word.
    QTest::newRow("resigned: empty word marked as a word")
        << "file"
        << resigned(withU32(good, entryOffset(0), fmt::readU32(g + entryOffset(0)) | fmt::kTerminalBit))
        << S::Corrupt;
}

void TestDictionaryOpen::openStatus()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(Dictionary::OpenStatus, expected);

    // Each row gets its own temporary directory, which is removed when dir goes out of scope.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("spellcheck.dct"));
    // A missing row writes nothing, so path names no file at all.
    if (kind == u"file") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), content.size());
    } else if (kind == u"folder") {
        // A directory with the dictionary's name exists but cannot be read as a file; the test
        // expects Unreadable for it.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("spellcheck.dct")));
    }

    Dictionary d;
    QCOMPARE(d.open(path), expected);
    if (expected == Dictionary::OpenStatus::Ok) {
        QVERIFY(d.isOpen());
        // CARTS is in the A..Z fixture, so this shows that lookups work after the open.
        QVERIFY(d.check(std::string_view("CARTS")));
        QVERIFY(d.errorString().isEmpty());
    } else {
        expectClosed(d);
        QVERIFY(!d.errorString().isEmpty());
    }
    // Only file rows have content to hand to openFromBytes, and both loaders must return the same
    // status for it.
    if (kind == u"file") {
        Dictionary fromBytes;
        QCOMPARE(fromBytes.openFromBytes(content), expected);
    }
}

// A file that names its alphabet: the block is checksummed and must be a
// real alphabet, and no entry may use a letter the alphabet does not have.
void TestDictionaryOpen::alphabetBlock_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Dictionary::OpenStatus>("expected");

    using S = Dictionary::OpenStatus;
    const QByteArray good = germanBytes();
    const std::size_t letters = fmt::kOffAlphabetLetters;
    const std::size_t last = letters + 28; // Ü, the 29th letter
    QTest::newRow("intact") << good << S::Ok;
    // Because the checksum covers the longer header, a flip anywhere in the alphabet block is
    // refused without re-signing.
    QTest::newRow("flipped: alphabet size") << flipped(good, fmt::kOffAlphabetSize) << S::Corrupt;
    QTest::newRow("flipped: a letter") << flipped(good, qsizetype(letters + 27)) << S::Corrupt;
    // The last byte of the longer header is refused when flipped, so the checksum reaches to the
    // end of the block.
    QTest::newRow("flipped: padding") << flipped(good, fmt::kHeaderSizeAlphabet - 1) << S::Corrupt;
    // Rows 0, 32 and 200 put the size field below, at and far beyond the sizes an alphabet may
    // have.
    QTest::newRow("resigned: no letters") << resigned(withByte(good, fmt::kOffAlphabetSize, 0)) << S::Corrupt;
    QTest::newRow("resigned: 32 letters") << resigned(withByte(good, fmt::kOffAlphabetSize, 32)) << S::Corrupt;
    QTest::newRow("resigned: size beyond the block")
        << resigned(withByte(good, fmt::kOffAlphabetSize, 200)) << S::Corrupt;
    // From here on, the rows overwrite the last letter byte with values the row names describe and
    // leave the size field as it was.
    QTest::newRow("resigned: a letter twice") << resigned(withByte(good, last, 0xC4)) << S::Corrupt;
    QTest::newRow("resigned: lower-case letter") << resigned(withByte(good, last, 0xFC)) << S::Corrupt;
    QTest::newRow("resigned: sign that is no letter (×)") << resigned(withByte(good, last, 0xD7)) << S::Corrupt;
    QTest::newRow("resigned: digit") << resigned(withByte(good, last, '1')) << S::Corrupt;
    QTest::newRow("resigned: NUL inside the letters") << resigned(withByte(good, last, 0)) << S::Corrupt;
    // A nonzero byte right after the last letter is refused, so the rest of the block must stay
    // zero.
    QTest::newRow("resigned: byte after the letters") << resigned(withByte(good, last + 1, 'X')) << S::Corrupt;
    // Ü dropped from the alphabet: the words' Ü bit now lies beyond it.
    QTest::newRow("resigned: alphabet shorter than the letters used")
        << resigned(withByte(withByte(good, last, 0), fmt::kOffAlphabetSize, 28)) << S::Corrupt;
    // The version alone changes and the header size field keeps its value, so each version must
    // come with its own header size.
    QTest::newRow("resigned: version 1 with the longer header")
        << resigned(withU16(good, fmt::kOffVersion, fmt::kVersionLatin)) << S::Corrupt;
    // The A..Z fixture is relabelled version 2 but keeps its short header.
    QTest::newRow("resigned: version 2 with the shorter header")
        << resigned(withU16(fixtureBytes(), fmt::kOffVersion, fmt::kVersionAlphabet)) << S::Corrupt;
    // The block cut out and the file called version 1 (A..Z): letters 26..28
    // are used, which A..Z does not have.
    QByteArray cut = good;
    // Removes kAlphabetBlockSize bytes at kHeaderSize; the version and header size fields are then
    // set to the version 1 values, so only the letters the entries use can show that the file is
    // not A..Z.
    cut.remove(qsizetype(fmt::kHeaderSize), qsizetype(fmt::kAlphabetBlockSize));
    cut = withU16(withU16(cut, fmt::kOffVersion, fmt::kVersionLatin), fmt::kOffHeaderSize, fmt::kHeaderSize);
    QTest::newRow("resigned: German letters in a version 1 file") << resigned(cut) << S::Corrupt;
    // An A..Z list may also be written with its alphabet named.
    QByteArray latin = fixtureBytes();
    QByteArray block(qsizetype(fmt::kAlphabetBlockSize), '\0');
    // The block's first byte holds the letter count, 26 here, followed by the letters, with zero
    // bytes filling the rest of kAlphabetBlockSize.
    block[0] = char(26);
    block.replace(1, 26, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // The block goes right after the short header, and the fields are relabelled afterwards to the
    // version 2 values.
    latin.insert(qsizetype(fmt::kHeaderSize), block);
    latin = withU16(withU16(latin, fmt::kOffVersion, fmt::kVersionAlphabet), fmt::kOffHeaderSize,
                    fmt::kHeaderSizeAlphabet);
    QTest::newRow("A..Z named in a version 2 header") << resigned(latin) << S::Ok;
}

void TestDictionaryOpen::alphabetBlock()
{
    QFETCH(QByteArray, content);
    QFETCH(Dictionary::OpenStatus, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("spellcheck-de.dct"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(content), content.size());
    f.close();

    // Two separate objects, so the file path and the byte path are each checked on their own
    // state.
    Dictionary fromFile, fromBytes;
    QCOMPARE(fromFile.open(path), expected);
    QCOMPARE(fromBytes.openFromBytes(content), expected);
    if (expected != Dictionary::OpenStatus::Ok) {
        expectClosed(fromFile);
        expectClosed(fromBytes);
        // A refused open leaves an alphabet for which isLatin() holds, not the alphabet the
        // rejected file named.
        QVERIFY(fromFile.alphabet().isLatin());
        return;
    }
    // Whatever alphabet it names, the file's words all come back and are found.
    const std::vector<std::string> words = fromFile.words();
    // The word walk must yield exactly as many words as the stored count.
    QCOMPARE(words.size(), fromFile.wordCount());
    for (const std::string& w : words) {
        QVERIFY(fromFile.check(std::string_view(w)));
        // Words come back as Latin-1 bytes, so fromLatin1 builds the QString overload's input,
        // checked on the other object.
        QVERIFY(fromBytes.check(QString::fromLatin1(w.data(), qsizetype(w.size()))));
    }
    // Each row must contain at least one of these two known words, whichever alphabet it names.
    QVERIFY(fromFile.check(std::string_view("CARTS")) || fromFile.check(QStringLiteral("MÄDCHEN")));
}

void TestDictionaryOpen::everyTruncationIsCorrupt_data()
{
    QTest::addColumn<QByteArray>("good");
    QTest::newRow("A..Z, version 1") << fixtureBytes();
    QTest::newRow("German, version 2") << germanBytes();
}

void TestDictionaryOpen::everyTruncationIsCorrupt()
{
    QFETCH(QByteArray, good);
    // Every proper prefix is tried, starting with the empty one; the full length is left out
    // because it is the valid file.
    for (qsizetype length = 0; length < good.size(); ++length) {
        Dictionary d;
        QVERIFY2(d.openFromBytes(good.left(length)) == Dictionary::OpenStatus::Corrupt,
                 qPrintable(QStringLiteral("length %1").arg(length)));
        expectClosed(d);
    }
}

void TestDictionaryOpen::everyAlteredByteIsCorrupt_data()
{
    // Uses the same two fixtures as the truncation test.
    everyTruncationIsCorrupt_data();
}

void TestDictionaryOpen::everyAlteredByteIsCorrupt()
{
    QFETCH(QByteArray, good);
    for (qsizetype at = 0; at < good.size(); ++at) {
        // The masks flip the lowest bit, the highest bit and all eight bits; nothing is re-signed,
        // so every change must be caught, even one inside the checksum field.
        for (const char mask : {'\x01', '\x80', '\xFF'}) {
            QByteArray bad = good;
            bad[at] = char(bad[at] ^ mask);
            Dictionary d;
            QVERIFY2(d.openFromBytes(bad) == Dictionary::OpenStatus::Corrupt,
                     qPrintable(QStringLiteral("byte %1 ^ %2").arg(at).arg(int(uchar(mask)))));
        }
    }
}

// Any alteration of the payload with a valid checksum either opens or is
// refused; when it opens, lookups and the word walk finish without leaving the
// data (run under a memory checker to see an overrun).
void TestDictionaryOpen::resignedAlterationsStaySafe_data()
{
    QTest::addColumn<QByteArray>("good");
    QTest::addColumn<QStringList>("probes");
    QStringList latin, german;
    for (const std::string& w : testing::fixtureWords())
        latin << QString::fromStdString(w);
    // Extra probes that are not fixture words: a word with a letter added, a single letter, a
    // repeated letter and others.
    latin << "CATSS" << "QUI" << "ZZZZZZ" << "SHOT" << "B" << "DOGE";
    for (const std::string& w : testing::germanFixtureWords())
        german << QString::fromLatin1(w.data(), qsizetype(w.size()));
    german << "MÄDCHENSS" << "ÄÄ" << "ÜÜÜÜ" << "BÖR" << "Z" << "ÖLEN";
    QTest::newRow("A..Z, version 1") << fixtureBytes() << latin;
    QTest::newRow("German, version 2") << germanBytes() << german;
}

void TestDictionaryOpen::resignedAlterationsStaySafe()
{
    QFETCH(QByteArray, good);
    QFETCH(QStringList, probes);
    // The header size is read from the row's own header, so the loop starts after the header in
    // either layout.
    const std::size_t headerSize = fmt::readU16(bytesOf(good) + fmt::kOffHeaderSize);
    int opened = 0, refused = 0;
    for (qsizetype at = qsizetype(headerSize); at < good.size(); ++at) {
        // Four single-bit masks and one that flips all eight bits; resigned then makes the
        // checksum valid again before the open.
        for (const char mask : {'\x01', '\x04', '\x20', '\x80', '\xFF'}) {
            QByteArray bad = good;
            bad[at] = char(bad[at] ^ mask);
            Dictionary d;
            const auto status = d.openFromBytes(resigned(bad));
            // For bytes in memory only Ok or Corrupt may come back, since Missing and Unreadable
            // describe the file system.
            QVERIFY(status == Dictionary::OpenStatus::Ok || status == Dictionary::OpenStatus::Corrupt);
            if (status == Dictionary::OpenStatus::Corrupt) {
                ++refused;
                continue;
            }
            ++opened;
            // The return values are ignored: the lookups and the word walk only have to finish
            // without reading outside the data.
            for (const QString& w : probes) {
                d.check(w);
                d.check(std::string_view(w.toLatin1().toStdString()));
            }
            d.words();
        }
    }
    // Both outcomes occur: letter bits can change harmlessly, indices cannot.
    QVERIFY(opened > 0);
    QVERIFY(refused > 0);
}

void TestDictionaryOpen::failedOpenDropsThePreviousDictionary()
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.dct"));
    const QString bad = dir.filePath(QStringLiteral("bad.dct"));
    QFile f(good);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(fixtureBytes());
    f.close();
    // bad starts as a byte copy of good and then loses its last 8 bytes, so the two differ only in
    // length.
    QVERIFY(QFile::copy(good, bad));
    QFile b(bad);
    QVERIFY(b.resize(b.size() - 8));

    Dictionary d;
    QCOMPARE(d.open(good), Dictionary::OpenStatus::Ok);
    QVERIFY(d.check(std::string_view("CAT")));
    // A refused open must drop the dictionary that was already loaded and stop answering CAT.
    QCOMPARE(d.open(bad), Dictionary::OpenStatus::Corrupt);
    expectClosed(d);
    QCOMPARE(d.open(good), Dictionary::OpenStatus::Ok);
    // A missing path after a good open also leaves the dictionary closed.
    QCOMPARE(d.open(dir.filePath(QStringLiteral("nothing.dct"))), Dictionary::OpenStatus::Missing);
    expectClosed(d);
}

// Runs the slots without creating a GUI application object.
QTEST_GUILESS_MAIN(TestDictionaryOpen)
#include "tst_dictionary_open.moc"
