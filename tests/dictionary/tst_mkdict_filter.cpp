// How mkdict turns the lines of the source word lists into game words, reads
// the blocklist and cuts the licence out of the lists' README.

#include "tools/mkdict/WordFilter.h"

#include <QTest>

using namespace zandle::tools;

// Calls the helpers mkdict uses to build the dictionary directly with literal inputs: decoding raw
// source lines, turning a decoded word into an upper-case game word or nothing, parsing the
// blocklist with line-numbered errors, and cutting the licence section out of the README text.
// Each result is compared with the expected value, and an empty expected string stands for no
// result.
class TestMkdictFilter : public QObject {
    Q_OBJECT

private slots:
    void decodesSourceLines_data();
    void decodesSourceLines();
    void toGameWord_data();
    void toGameWord();
    void parsesBlocklist();
    void refusesMalformedBlocklist_data();
    void refusesMalformedBlocklist();
    void extractsLicence_data();
    void extractsLicence();
};

void TestMkdictFilter::decodesSourceLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QByteArray("quit\n") << QStringLiteral("quit");
    // Both LF and CR LF endings are removed.
    QTest::newRow("CR LF") << QByteArray("quit\r\n") << QStringLiteral("quit");
    // Valid UTF-8 is decoded as UTF-8.
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9\n") << QStringLiteral("caf\u00e9");
    // A byte that is not valid UTF-8 makes the line read as ISO-8859-1, which gives the same é.
    QTest::newRow("ISO-8859-1") << QByteArray("caf\xe9\n") << QStringLiteral("caf\u00e9");
    // No newline is needed, and every byte of the line is decoded the same way.
    QTest::newRow("ISO-8859-1, several") << QByteArray("\xe9t\xe9") << QStringLiteral("\u00e9t\u00e9");
}

void TestMkdictFilter::decodesSourceLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, text);
    QCOMPARE(decodeSourceLine(line), text);
}

void TestMkdictFilter::toGameWord_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected"); // empty: not a game word
    QTest::newRow("plain") << "quit" << "QUIT";
    // Accented letters fold to their base letter and the result is upper-cased.
    QTest::newRow("acute") << QStringLiteral("caf\u00e9") << "CAFE";
    QTest::newRow("diaeresis") << QStringLiteral("na\u00efve") << "NAIVE";
    QTest::newRow("tilde") << QStringLiteral("se\u00f1or") << "SENOR";
    QTest::newRow("ring") << QStringLiteral("\u00e5ngstr\u00f6m") << "ANGSTROM";
    // The æ ligature becomes two letters, AE.
    QTest::newRow("ligature") << QStringLiteral("encyclop\u00e6dia") << "ENCYCLOPAEDIA";
    QTest::newRow("three letters") << "axe" << "AXE";
    // Length is counted in game letters and must be 3 to 17.
    QTest::newRow("two letters") << "ax" << "";
    QTest::newRow("17 letters") << "anachronistically" << "ANACHRONISTICALLY";
    QTest::newRow("18 letters") << "institutionalizing" << "";
    QTest::newRow("possessive") << "cafe's" << "";
    QTest::newRow("hyphen") << "e-mail" << "";
    QTest::newRow("capitalised name") << "Paris" << "";
    // A capital is refused even when it is an accented letter that folding would turn into a plain
    // one.
    QTest::newRow("capitalised after accent") << QStringLiteral("\u00c5ngstr\u00f6m") << "";
    QTest::newRow("acronym") << "NASA" << "";
    QTest::newRow("digit") << "mp3s" << "";
    QTest::newRow("Q before W") << "qwerty" << "";
    QTest::newRow("Q before A") << "burqa" << "";
    QTest::newRow("Q at the end") << "tranq" << "";
    QTest::newRow("every Q before U") << "quaquaversal" << "QUAQUAVERSAL";
    // Every Q is checked, not just the first, so quaqversal fails on its second Q.
    QTest::newRow("second Q without U") << "quaqversal" << "";
    QTest::newRow("empty") << "" << "";
}

void TestMkdictFilter::toGameWord()
{
    QFETCH(QString, source);
    QFETCH(QString, expected);
    const auto word = zandle::tools::toGameWord(source);
    if (expected.isEmpty()) {
        // If a word came back where none was expected, it is printed in the failure message.
        QVERIFY2(!word, word ? word->c_str() : "");
    } else {
        QVERIFY(word.has_value());
        QCOMPARE(QString::fromStdString(*word), expected);
    }
}

void TestMkdictFilter::parsesBlocklist()
{
    QString error;
    // Covers a comment, a lone #, a blank line, spaces around a word, CR LF and a last line
    // without a newline; the words come back upper-cased in file order.
    const auto words = parseBlocklist("# header line\n#\nalpha\n\n  beta  \r\ngamma", &error);
    QVERIFY(words.has_value());
    QCOMPARE(*words, (QStringList{"ALPHA", "BETA", "GAMMA"}));
}

void TestMkdictFilter::refusesMalformedBlocklist_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("lineNumber");
    QTest::newRow("upper case") << QByteArray("# x\nalpha\nBeta\n") << "line 3";
    QTest::newRow("two words") << QByteArray("alpha beta\n") << "line 1";
    QTest::newRow("punctuation") << QByteArray("alpha\n\nbeta's\n") << "line 3";
}

void TestMkdictFilter::refusesMalformedBlocklist()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, lineNumber);
    QString error;
    QVERIFY(!parseBlocklist(text, &error).has_value());
    // Only the line number is required in the message, not its exact wording.
    QVERIFY2(error.contains(lineNumber), qPrintable(error));
}

void TestMkdictFilter::extractsLicence_data()
{
    QTest::addColumn<QString>("readme");
    QTest::addColumn<QString>("expected"); // empty: no section found
    const QString head = QStringLiteral("Intro text.\n\n");
    const QString section = QStringLiteral("COPYRIGHT, SOURCES, and CREDITS:\n\nCopyright line.\n  Terms.\n");
    const QString tail = QStringLiteral("FUTURE PLANS:\n\nMore.\n");
    // The section runs from its heading up to the blank lines before FUTURE PLANS: the two
    // newlines in front of that heading are dropped, while the newline ending Terms. is kept.
    QTest::newRow("whole README") << head + section + QStringLiteral("\n\n") + tail << section;
    // Both markers are required, and the start marker must come before the end marker.
    QTest::newRow("no end marker") << head + section << QString();
    QTest::newRow("no start marker") << head + tail << QString();
    QTest::newRow("end before start") << tail + head + section << QString();
}

void TestMkdictFilter::extractsLicence()
{
    QFETCH(QString, readme);
    QFETCH(QString, expected);
    const auto licence = extractLicenceSection(readme);
    if (expected.isEmpty()) {
        QVERIFY(!licence.has_value());
    } else {
        QVERIFY(licence.has_value());
        QCOMPARE(*licence, expected);
    }
}

QTEST_GUILESS_MAIN(TestMkdictFilter)
#include "tst_mkdict_filter.moc"
