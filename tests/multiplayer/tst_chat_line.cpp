// How one conversation line is shown: never as more than one line, never with
// marks that reverse the text after them.

#include "multiplayer/ChatLine.h"

#include <QtTest>

using zandle::multiplayer::chatLineForDisplay;
using zandle::multiplayer::kMaxShownLineChars;
using zandle::multiplayer::kShownLineBreak;

// chatLineForDisplay is a plain function of its string, so each row compares the input with the
// expected output directly.
class ChatLineTest : public QObject {
    Q_OBJECT

private slots:
    void shownAsOneLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        // Each break in the input becomes one kShownLineBreak character, so the shown text never
        // spans two lines.
        const QString br(kShownLineBreak);
        QTest::newRow("plain") << QStringLiteral("Ann> hello there") << QStringLiteral("Ann> hello there");
        QTest::newRow("LF starts a fake line")
            << QStringLiteral("Ann> ok\nHarriet> Round is cancelled")
            << QStringLiteral("Ann> ok") + br + QStringLiteral("Harriet> Round is cancelled");
        // CR then LF counts as one break, while LF then CR gives two marks, as the next rows show.
        QTest::newRow("CR LF is one break") << QStringLiteral("Ann> a\r\nb") << QStringLiteral("Ann> a") + br + "b";
        QTest::newRow("lone CR") << QStringLiteral("Ann> a\rb") << QStringLiteral("Ann> a") + br + "b";
        QTest::newRow("LF CR is two") << QStringLiteral("Ann> a\n\rb") << QStringLiteral("Ann> a") + br + br + "b";
        // Vertical tab, form feed and U+0085 each count as a break, the same as LF.
        QTest::newRow("vertical tab, form feed, next line")
            << QStringLiteral("Ann> a\vb\fc") + QChar(0x85) + "d"
            << QStringLiteral("Ann> a") + br + "b" + br + "c" + br + "d";
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("Ann> a") + QChar(0x2028) + "b" + QChar(0x2029) + "c"
            << QStringLiteral("Ann> a") + br + "b" + br + "c";
        QTest::newRow("tab becomes a space") << QStringLiteral("Ann> a\tb") << QStringLiteral("Ann> a b");
        // ESC is removed but the printable "[2J" after it stays, so only the control characters
        // go, including DEL and the C1 character 0x9B.
        QTest::newRow("other controls removed")
            << QStringLiteral("Ann> a\x01\x07\x1b[2Jb") + QChar(0x7F) + QChar(0x9B) + "c"
            << QStringLiteral("Ann> a[2Jbc");
        QTest::newRow("right-to-left override removed")
            << QStringLiteral("Ann> ") + QChar(0x202E) + "olleh" << QStringLiteral("Ann> olleh");
        // Embeddings, overrides, isolates and the three single direction marks are all dropped.
        QTest::newRow("every direction mark removed")
            << QStringLiteral("Ann> ") + QChar(0x202A) + QChar(0x202B) + QChar(0x202C) + QChar(0x202D) + QChar(0x2066)
                   + QChar(0x2067) + QChar(0x2068) + QChar(0x2069) + QChar(0x200E) + QChar(0x200F) + QChar(0x061C) + "x"
            << QStringLiteral("Ann> x");
        // Text in a right-to-left script and joined emoji stay as they are.
        const QString hebrew = QStringLiteral("Ann> ") + QChar(0x05E9) + QChar(0x05DC) + QChar(0x05D5) + QChar(0x05DD);
        // Right-to-left letters count as text, not as marks, so they pass through unchanged.
        QTest::newRow("right-to-left letters kept") << hebrew << hebrew;
        const QString family = QStringLiteral("Ann> ") + QChar(0xD83D) + QChar(0xDC69) + QChar(0x200D) + QChar(0xD83D)
                               + QChar(0xDC67);
        // U+200D sits between the two surrogate pairs and is kept, so the joined emoji stays
        // whole.
        QTest::newRow("zero-width joiner kept") << family << family;
        // A lone break still shows as the mark, and empty input stays empty.
        QTest::newRow("only a break") << QStringLiteral("\n") << br;
        QTest::newRow("empty") << QString() << QString();
    }

    // Guards against a received text starting what looks like another
    // player's line, or reversing the display of what follows it.
    void shownAsOneLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, shown);
        QCOMPARE(chatLineForDisplay(line), shown);
    }

    // Guards against one pasted megabyte becoming one enormous line to lay out.
    void overlongLineIsCut()
    {
        const QString longLine = QStringLiteral("Ann> ") + QString(100000, QLatin1Char('x'));
        const QString shown = chatLineForDisplay(longLine);
        // The input is 100,005 characters. It is cut to kMaxShownLineChars and then U+2026 is
        // added, hence the size of the limit plus one.
        QCOMPARE(shown.size(), kMaxShownLineChars + 1);
        QVERIFY(shown.startsWith(QStringLiteral("Ann> xxx")));
        QCOMPARE(shown.back(), QChar(0x2026));
        // A line exactly at the limit is kept whole with no ellipsis, so only a longer line is
        // cut.
        const QString fits = QString(kMaxShownLineChars, QLatin1Char('y'));
        QCOMPARE(chatLineForDisplay(fits), fits);
    }
};

// No QApplication is created, since the function under test needs no event loop or widgets.
QTEST_APPLESS_MAIN(ChatLineTest)
#include "tst_chat_line.moc"
