// The dictionary file the game ships: ordinary game words in both spellings
// are accepted, everything else is not.

#include "words/Dictionary.h"

#include <QFile>
#include <QTest>

using zandle::words::Dictionary;
namespace fmt = zandle::words::dictformat;

namespace {

// Opens the dictionary file the game ships and checks sample words through both lookup overloads,
// the blocklist, the shape and order of every stored word, closing and reopening, the raw version
// 1 header and the licence text shipped beside it. One Dictionary member is opened once in
// initTestCase and serves the lookup slots, while closeThenReopen uses its own object so closing
// it cannot affect the others. ZANDLE_DATA_DIR and ZANDLE_SOURCE_DIR are string literals joined to
// the file names at compile time.
const QString kDictionaryPath = QStringLiteral(ZANDLE_DATA_DIR "spellcheck.dct");

// The shape the game expects of each word: 3 to 17 letters, A to Z only, and every Q directly
// followed by U; for example TRANQ fails because its Q is last, and BURQA fails because its Q is
// followed by A.
bool hasGameShape(const std::string& w)
{
    if (w.size() < 3 || w.size() > 17)
        return false;
    for (std::size_t i = 0; i < w.size(); ++i) {
        // Bytes outside A..Z, Latin-1 letters included, are refused whether char is signed or not.
        if (w[i] < 'A' || w[i] > 'Z')
            return false;
        // The i + 1 == size test comes first, so w[i + 1] is never read past the end.
        if (w[i] == 'Q' && (i + 1 == w.size() || w[i + 1] != 'U'))
            return false;
    }
    return true;
}

} // namespace

class TestDictionaryShipped : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void accepts_data();
    void accepts();
    void rejects_data();
    void rejects();
    void rejectsBlocklistedWords();
    void everyWordHasTheGameShape();
    void closeThenReopen();
    void englishFileKeepsTheFirstFormat();
    void licenceShipsAlongside();

private:
    Dictionary m_dictionary;
};

void TestDictionaryShipped::initTestCase()
{
    // If this open fails, every slot that uses m_dictionary fails as well.
    QCOMPARE(m_dictionary.open(kDictionaryPath), Dictionary::OpenStatus::Ok);
}

void TestDictionaryShipped::accepts_data()
{
    QTest::addColumn<QString>("word");
    // British and American spellings are both listed and both must be found.
    for (const char* w : {"QUIT", "QUITE", "QUEEN", "TOES", "OXEN", "AXE", "ZEAL", "JINX", "BOXED",
                          "COLOUR", "REALISE", "COLOR", "REALIZE", "SQUEEZE", "QUIZ",
                          // accents dropped from the source words
                          "CAFE", "CLICHE", "DEBUTANTE",
                          // 17 letters, the longest a board can spell
                          "ANACHRONISTICALLY"})
        QTest::newRow(w) << QString::fromLatin1(w);
}

void TestDictionaryShipped::accepts()
{
    QFETCH(QString, word);
    QVERIFY(m_dictionary.check(word));
    // toStdString yields UTF-8, which matches the bytes here because every listed word is plain
    // ASCII.
    QVERIFY(m_dictionary.check(std::string_view(word.toStdString())));
}

void TestDictionaryShipped::rejects_data()
{
    QTest::addColumn<QString>("word");
    QTest::newRow("non-word") << "XQZT";
    QTest::newRow("non-word ZZZ") << "ZZZ";
    QTest::newRow("misspelling") << "RECIEVE";
    QTest::newRow("proper noun") << "PARIS";
    QTest::newRow("acronym") << "NASA";
    QTest::newRow("abbreviation") << "ETC";
    QTest::newRow("roman numeral") << "XIV";
    // Lookups are case-sensitive: only all upper-case words are accepted.
    QTest::newRow("lower case") << "quit";
    QTest::newRow("capitalised") << "Quit";
    QTest::newRow("two letters AX") << "AX";
    QTest::newRow("two letters OX") << "OX";
    QTest::newRow("two letters IS") << "IS";
    QTest::newRow("one letter") << "A";
    QTest::newRow("empty") << "";
    QTest::newRow("Q not followed by U") << "QWERTY";
    QTest::newRow("Q before A") << "BURQA";
    QTest::newRow("Q before A, plural") << "BURQAS";
    QTest::newRow("accent kept") << QStringLiteral("CAF\u00c9");
    QTest::newRow("possessive") << "CAFE'S";
    QTest::newRow("longer than 17 letters") << "INSTITUTIONALIZING";
    QTest::newRow("trailing space") << "QUIT ";
}

void TestDictionaryShipped::rejects()
{
    QFETCH(QString, word);
    QVERIFY(!m_dictionary.check(word));
    // toLatin1 gives one byte per character, so the accented row reaches the byte overload as a
    // single non-ASCII byte.
    const QByteArray latin = word.toLatin1();
    QVERIFY(!m_dictionary.check(std::string_view(latin.constData(), std::size_t(latin.size()))));
}

void TestDictionaryShipped::rejectsBlocklistedWords()
{
    QFile file(QStringLiteral(ZANDLE_SOURCE_DIR "data/dictionary/blocklist.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int listed = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        ++listed;
        // Entries are upper-cased first, because lower case is refused anyway and would prove
        // nothing.
        QVERIFY2(!m_dictionary.check(line.toUpper()), qPrintable(QStringLiteral("blocklist line %1").arg(listed)));
    }
    // At least 20 entries must be read, so an empty or wrong file cannot pass with no checks made.
    QVERIFY(listed >= 20);
}

void TestDictionaryShipped::everyWordHasTheGameShape()
{
    const std::vector<std::string> words = m_dictionary.words();
    QCOMPARE(words.size(), m_dictionary.wordCount());
    // Each stored word must also pass hasGameShape.
    QVERIFY(words.size() > 80000); // the full list, not a fragment of it
    for (std::size_t i = 0; i < words.size(); ++i) {
        QVERIFY2(hasGameShape(words[i]), words[i].c_str());
        // Strictly increasing order means the words are sorted and none appears twice.
        if (i > 0)
            QVERIFY(words[i - 1] < words[i]);
    }
    // The loaded structure must fit in 1 MiB.
    QVERIFY(m_dictionary.structureBytes() <= 1024u * 1024u);
}

void TestDictionaryShipped::closeThenReopen()
{
    Dictionary d;
    QCOMPARE(d.open(kDictionaryPath), Dictionary::OpenStatus::Ok);
    QVERIFY(d.check(QStringLiteral("QUIT")));
    d.close();
    QVERIFY(!d.isOpen());
    QVERIFY(!d.check(QStringLiteral("QUIT")));
    QVERIFY(!d.check(std::string_view("QUIT")));
    QCOMPARE(d.open(kDictionaryPath), Dictionary::OpenStatus::Ok);
    QVERIFY(d.check(QStringLiteral("QUIT")));
    // The reopened object must hold as many words as the shared one.
    QCOMPARE(d.wordCount(), m_dictionary.wordCount());
}

// The English file stays in format version 1 (A..Z, no alphabet block), so
// older copies of the game still read the file a newer one ships.
void TestDictionaryShipped::englishFileKeepsTheFirstFormat()
{
    QFile file(kDictionaryPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Reads the raw header bytes, so the format check does not rely on how Dictionary parses them.
    const QByteArray header = file.read(qint64(fmt::kHeaderSize));
    QCOMPARE(header.size(), qsizetype(fmt::kHeaderSize));
    const auto* h = reinterpret_cast<const unsigned char*>(header.constData());
    QCOMPARE(fmt::readU16(h + fmt::kOffVersion), fmt::kVersionLatin);
    QCOMPARE(std::size_t(fmt::readU16(h + fmt::kOffHeaderSize)), fmt::kHeaderSize);
    QVERIFY(m_dictionary.alphabet().isLatin());
}

void TestDictionaryShipped::licenceShipsAlongside()
{
    QFile file(QStringLiteral(ZANDLE_DATA_DIR "spellcheck-LICENSE.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The licence file must keep the section heading and its terms and must end before the FUTURE
    // PLANS heading that follows the section in the source text.
    QVERIFY(text.contains(QLatin1String("derived from SCOWL")));
    QVERIFY(text.contains(QLatin1String("\nCOPYRIGHT, SOURCES, and CREDITS:\n")));
    QVERIFY(text.contains(QLatin1String("Permission to use, copy, modify, distribute and sell")));
    QVERIFY(!text.contains(QLatin1String("FUTURE PLANS:")));
}

QTEST_GUILESS_MAIN(TestDictionaryShipped)
#include "tst_dictionary_shipped.moc"
