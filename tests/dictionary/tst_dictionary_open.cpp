// Opening a dictionary file: anything that is not an intact dictionary file is
// reported, leaves the dictionary closed, and never makes a lookup read
// outside the loaded data.

#include "DictionaryFixture.h"

#include "platform/dictionary/Crc32.h"
#include "platform/dictionary/Dictionary.h"
#include "platform/dictionary/DictionaryFormat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zandle;
using platform::Dictionary;
namespace fmt = platform::dictformat;

Q_DECLARE_METATYPE(Dictionary::OpenStatus)

namespace {

QByteArray fixtureBytes()
{
    return testing::buildFixture().bytes;
}

unsigned char* bytesOf(QByteArray& b)
{
    return reinterpret_cast<unsigned char*>(b.data());
}

// Recomputes the checksum, so that only the structural checks can tell.
QByteArray resigned(QByteArray b)
{
    fmt::writeU32(bytesOf(b) + fmt::kOffCrc,
                  platform::crc32(b.constData() + fmt::kHeaderSize, std::size_t(b.size()) - fmt::kHeaderSize,
                                  platform::crc32(b.constData(), fmt::kOffCrc)));
    return b;
}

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

std::size_t entryOffset(std::size_t index)
{
    return fmt::kHeaderSize + index * fmt::kEntrySize;
}

// First entry with letters (i.e. with children) after the start state, and the
// first entry without any.
std::size_t findEntry(const QByteArray& b, bool withLetters)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    const std::size_t n = (std::size_t(b.size()) - fmt::kHeaderSize) / fmt::kEntrySize;
    for (std::size_t i = 1; i < n; ++i)
        if (((fmt::readU32(p + entryOffset(i)) & fmt::kLetterMask) != 0) == withLetters)
            return i;
    return 0;
}

void expectClosed(const Dictionary& d)
{
    QVERIFY(!d.isOpen());
    QVERIFY(!d.check(std::string_view("CAT")));
    QVERIFY(!d.check(QStringLiteral("CAT")));
    QVERIFY(d.words().empty());
    QCOMPARE(d.structureBytes(), 0u);
}

} // namespace

class TestDictionaryOpen : public QObject {
    Q_OBJECT

private slots:
    void openStatus_data();
    void openStatus();
    void everyTruncationIsCorrupt();
    void everyAlteredByteIsCorrupt();
    void resignedAlterationsStaySafe();
    void failedOpenDropsThePreviousDictionary();
};

void TestDictionaryOpen::openStatus_data()
{
    QTest::addColumn<QString>("kind"); // "file", "missing" or "folder"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Dictionary::OpenStatus>("expected");

    const QByteArray good = fixtureBytes();
    using S = Dictionary::OpenStatus;
    QTest::newRow("intact file") << "file" << good << S::Ok;
    QTest::newRow("missing file") << "missing" << QByteArray() << S::Missing;
    QTest::newRow("folder") << "folder" << QByteArray() << S::Unreadable;
    QTest::newRow("empty file") << "file" << QByteArray() << S::Corrupt;
    QTest::newRow("header only") << "file" << good.left(fmt::kHeaderSize) << S::Corrupt;
    QTest::newRow("last byte missing") << "file" << good.chopped(1) << S::Corrupt;
    QTest::newRow("byte appended") << "file" << good + '\0' << S::Corrupt;
    QTest::newRow("text file") << "file" << QByteArray("CAT\nCATS\nDOG\n").repeated(20) << S::Corrupt;
    QTest::newRow("picture file")
        << "file" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(200, '\x7f') << S::Corrupt;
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
    const std::size_t entries = (std::size_t(good.size()) - fmt::kHeaderSize) / fmt::kEntrySize;
    const auto* g = reinterpret_cast<const unsigned char*>(good.constData());
    const std::uint32_t innerLetters = fmt::readU32(g + entryOffset(inner));
    QTest::newRow("resigned: newer version")
        << "file" << resigned(withU32(good, fmt::kOffVersion, std::uint32_t((fmt::kVersion + 1u) | (fmt::kHeaderSize << 16))))
        << S::Corrupt;
    QTest::newRow("resigned: flags set") << "file" << resigned(withU32(good, fmt::kOffFlags, 1)) << S::Corrupt;
    QTest::newRow("resigned: entry count beyond the file")
        << "file" << resigned(withU32(good, fmt::kOffEntryCount, std::uint32_t(entries + 1))) << S::Corrupt;
    QTest::newRow("resigned: longest word over the limit")
        << "file" << resigned(withU32(good, fmt::kOffMaxWordLength, fmt::kMaxWordLength + 1)) << S::Corrupt;
    QTest::newRow("resigned: children past the end")
        << "file" << resigned(withU32(good, entryOffset(inner) + 4, std::uint32_t(entries))) << S::Corrupt;
    QTest::newRow("resigned: children far past the end")
        << "file" << resigned(withU32(good, entryOffset(inner) + 4, 0xFFFFFFF0u)) << S::Corrupt;
    QTest::newRow("resigned: children before the parent (a loop)")
        << "file" << resigned(withU32(good, entryOffset(inner) + 4, std::uint32_t(inner))) << S::Corrupt;
    QTest::newRow("resigned: start state points at itself")
        << "file" << resigned(withU32(good, entryOffset(0) + 4, 0)) << S::Corrupt;
    QTest::newRow("resigned: unknown bits in an entry")
        << "file" << resigned(withU32(good, entryOffset(inner), innerLetters | (1u << 27))) << S::Corrupt;
    QTest::newRow("resigned: dead end that ends no word")
        << "file" << resigned(withU32(good, entryOffset(leaf), 0)) << S::Corrupt;
    QTest::newRow("resigned: dead end with a child index")
        << "file" << resigned(withU32(good, entryOffset(leaf) + 4, std::uint32_t(leaf + 1))) << S::Corrupt;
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

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("spellcheck.dct"));
    if (kind == u"file") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), content.size());
    } else if (kind == u"folder") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("spellcheck.dct")));
    }

    Dictionary d;
    QCOMPARE(d.open(path), expected);
    if (expected == Dictionary::OpenStatus::Ok) {
        QVERIFY(d.isOpen());
        QVERIFY(d.check(std::string_view("CARTS")));
        QVERIFY(d.errorString().isEmpty());
    } else {
        expectClosed(d);
        QVERIFY(!d.errorString().isEmpty());
    }
    if (kind == u"file") {
        Dictionary fromBytes;
        QCOMPARE(fromBytes.openFromBytes(content), expected);
    }
}

void TestDictionaryOpen::everyTruncationIsCorrupt()
{
    const QByteArray good = fixtureBytes();
    for (qsizetype length = 0; length < good.size(); ++length) {
        Dictionary d;
        QVERIFY2(d.openFromBytes(good.left(length)) == Dictionary::OpenStatus::Corrupt,
                 qPrintable(QStringLiteral("length %1").arg(length)));
        expectClosed(d);
    }
}

void TestDictionaryOpen::everyAlteredByteIsCorrupt()
{
    const QByteArray good = fixtureBytes();
    for (qsizetype at = 0; at < good.size(); ++at) {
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
void TestDictionaryOpen::resignedAlterationsStaySafe()
{
    const QByteArray good = fixtureBytes();
    const std::vector<std::string> probes = [] {
        std::vector<std::string> p = testing::fixtureWords();
        for (const char* extra : {"CATSS", "QUI", "ZZZZZZ", "SHOT", "B", "DOGE"})
            p.emplace_back(extra);
        return p;
    }();
    int opened = 0, refused = 0;
    for (qsizetype at = fmt::kHeaderSize; at < good.size(); ++at) {
        for (const char mask : {'\x01', '\x04', '\x20', '\x80', '\xFF'}) {
            QByteArray bad = good;
            bad[at] = char(bad[at] ^ mask);
            Dictionary d;
            const auto status = d.openFromBytes(resigned(bad));
            QVERIFY(status == Dictionary::OpenStatus::Ok || status == Dictionary::OpenStatus::Corrupt);
            if (status == Dictionary::OpenStatus::Corrupt) {
                ++refused;
                continue;
            }
            ++opened;
            for (const std::string& w : probes)
                d.check(std::string_view(w));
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
    QVERIFY(QFile::copy(good, bad));
    QFile b(bad);
    QVERIFY(b.resize(b.size() - 8));

    Dictionary d;
    QCOMPARE(d.open(good), Dictionary::OpenStatus::Ok);
    QVERIFY(d.check(std::string_view("CAT")));
    QCOMPARE(d.open(bad), Dictionary::OpenStatus::Corrupt);
    expectClosed(d);
    QCOMPARE(d.open(good), Dictionary::OpenStatus::Ok);
    QCOMPARE(d.open(dir.filePath(QStringLiteral("nothing.dct"))), Dictionary::OpenStatus::Missing);
    expectClosed(d);
}

QTEST_GUILESS_MAIN(TestDictionaryOpen)
#include "tst_dictionary_open.moc"
