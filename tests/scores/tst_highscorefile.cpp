// The hscores file: its exact bytes, the read rules, entering, clearing and
// what happens with broken files and failed writes.

#include "scores/HighScoreFormat.h"
#include "scores/HighScoreTable.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace zandle::scores;

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one compare the
// same.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A failed check here returns from this helper only; the calling test goes on with whatever was
// written.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Dropping the final CR LF pair before splitting on LF keeps an empty last entry out, so a
// complete 31-line table splits into exactly 31 entries.
QList<QByteArray> fileLines(const QString& path)
{
    QByteArray bytes = readBytes(path);
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    return bytes.split('\n');  // each line but the last keeps its '\r'
}

// Lines count from 1; a number past the end gives an empty array through value().
QByteArray line(const QString& path, int number)
{
    QByteArray l = fileLines(path).value(number - 1);
    if (l.endsWith('\r'))
        l.chop(1);
    return l;
}

// A table file built line by line: slot i has the name "P<i>", the given points
// and the word list "W<i>*".
QByteArray tableFile(const QList<int>& points, const QByteArray& firstLine = {})
{
    // One line for the lowest score, then 10 records, 10 point lines and 10 quoted word lists, 31
    // lines in all. Without a given first line it copies slot 10's points, as a written table
    // does; each record's fourth field, the word count, is 3 and its fifth is the points.
    QByteArray out = (firstLine.isEmpty() ? QByteArray::number(points.last()) : firstLine) + "\r\n";
    for (int i = 0; i < 10; ++i)
        out += "P" + QByteArray::number(i + 1) + "*01/02/24*Normal*3*" + QByteArray::number(points[i]) + "*\r\n";
    for (int i = 0; i < 10; ++i)
        out += QByteArray::number(points[i]) + "\r\n";
    for (int i = 0; i < 10; ++i)
        out += "\"W" + QByteArray::number(i + 1) + "*\"\r\n";
    return out;
}

// The word count comes from the list, so the default round has one word and round(2, {}) has none.
RoundResult round(int points, QStringList words = {QStringLiteral("NEW")}, QString length = QStringLiteral("Normal"))
{
    return RoundResult{length, int(words.size()), points, words};
}

const QDate kDay(2024, 3, 7);

}  // namespace

class HighScoreFileTest : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves every test of the object; init() removes the file, so each test
    // starts without one.
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("hscores")); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(path());
    }

    void firstStartWritesTheExactFile()
    {
        HighScoreTable table(path());
        QVERIFY(!table.fileExists());
        QVERIFY(table.createHighScoreFile());

        // Ten empty records, ten zero point lines and ten copies of the quoted star that marks a
        // never-used slot, each line ending in CR LF.
        QByteArray expected = "0\r\n";
        for (int i = 0; i < 10; ++i)
            expected += "-Empty-*00/00/00*---*0*0*\r\n";
        for (int i = 0; i < 10; ++i)
            expected += "0\r\n";
        for (int i = 0; i < 10; ++i)
            expected += "\"*\"\r\n";
        QCOMPARE(readBytes(path()), expected);
        // A new file's first line is 0, and so is the lowest score the table keeps.
        QCOMPARE(table.lowestHighScore(), qint16(0));

        QVERIFY(table.loadHighScores());
        const HighScoreFields empty{"-Empty-", "00/00/00", "---", "0", "0"};
        for (int slot = 1; slot <= 10; ++slot) {
            QCOMPARE(table.shownRow(slot), empty);
            QCOMPARE(table.words(slot), QStringLiteral("*"));
        }
    }

    void readerRules_data()
    {
        // Each row pairs raw file text with the values the reader returns from it, in order.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("lines") << "12\r\nab\r\n" << QStringList{"12", "ab"};
        QTest::newRow("blanks trimmed") << "  12  \r\n\tab c \r\n" << QStringList{"12", "ab c"};
        QTest::newRow("comma splits") << "a,b\r\nc\r\n" << QStringList{"a", "b", "c"};
        QTest::newRow("comma then line end") << "a,\r\nc\r\n" << QStringList{"a", "", "c"};
        QTest::newRow("quoted keeps blanks and commas") << "\" a, b \"\r\nc\r\n" << QStringList{" a, b ", "c"};
        QTest::newRow("quoted after blanks") << "   \"x\"\r\n" << QStringList{"x"};
        QTest::newRow("text after closing quote skipped") << "\"ab\"cd\r\ne\r\n" << QStringList{"ab", "e"};
        QTest::newRow("quoted then comma") << "\"ab\",cd\r\n" << QStringList{"ab", "cd"};
        QTest::newRow("empty quotes") << "\"\"\r\n\"*\"\r\n" << QStringList{"", "*"};
        QTest::newRow("quote inside unquoted value") << "O\"Neil*x*\r\n" << QStringList{"O\"Neil*x*"};
        QTest::newRow("quoted spans lines") << "\"a\r\nb\"\r\nc\r\n" << QStringList{"a\r\nb", "c"};
        QTest::newRow("empty line") << "a\r\n\r\nb\r\n" << QStringList{"a", "", "b"};
        QTest::newRow("LF only") << "a\nb\n" << QStringList{"a", "b"};
        QTest::newRow("CR only") << "a\rb\r" << QStringList{"a", "b"};
        QTest::newRow("no final line end") << "a\r\nb" << QStringList{"a", "b"};
        // An unclosed quote ends reading and drops the value it began, so only the value before it
        // comes back.
        QTest::newRow("unclosed quote ends reading") << "a\r\n\"bc\r\nd\r\n" << QStringList{"a"};
        QTest::newRow("nothing") << "" << QStringList{};
    }

    void readerRules()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        HighScoreValueReader reader(text);
        QStringList read;
        // next() yields an optional; the loop stops at the first empty one.
        while (const auto value = reader.next())
            read << *value;
        QCOMPARE(read, values);
    }

    // A record always splits into five fields: missing ones are empty, and anything after the
    // fifth star is dropped.
    void splitRecord_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("full") << "Ann Lee*03/07/24*Quickie*12*30*" << QStringList{"Ann Lee", "03/07/24", "Quickie", "12", "30"};
        QTest::newRow("empty slot") << "-Empty-*00/00/00*---*0*0*" << QStringList{"-Empty-", "00/00/00", "---", "0", "0"};
        QTest::newRow("after fifth ignored") << "a*b*c*d*e*junk*more" << QStringList{"a", "b", "c", "d", "e"};
        QTest::newRow("two stars") << "a*b*" << QStringList{"a", "b", "", "", ""};
        QTest::newRow("no star") << "abc" << QStringList{"abc", "", "", "", ""};
        QTest::newRow("last field unterminated") << "a*b*c*d*e" << QStringList{"a", "b", "c", "d", "e"};
        QTest::newRow("empty") << "" << QStringList{"", "", "", "", ""};
    }

    void splitRecord()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, fields);
        const HighScoreFields f = splitHighScoreRecord(record);
        // Fields are listed in record order: name, date, game length, word count, points.
        QCOMPARE((QStringList{f.name, f.date, f.gameLength, f.words, f.points}), fields);
    }

    // The lone star of an unused slot shows as one empty word, an empty text as no words, and a
    // tail without a closing star is dropped.
    void wordLists_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("never used") << "*" << QStringList{""};
        QTest::newRow("no words") << "" << QStringList{};
        QTest::newRow("three in order") << "TREE*ANT*MOSS*" << QStringList{"TREE", "ANT", "MOSS"};
        QTest::newRow("tail ignored") << "TREE*AN" << QStringList{"TREE"};
    }

    void wordLists()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, shown);
        QCOMPARE(splitWordList(stored), shown);
    }

    void dateIsTwoDigitMonthDayYear_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("single digits") << QDate(2024, 3, 7) << "03/07/24";
        QTest::newRow("double digits") << QDate(1999, 12, 31) << "12/31/99";
        QTest::newRow("year 2000") << QDate(2000, 1, 1) << "01/01/00";
    }

    void dateIsTwoDigitMonthDayYear()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(highScoreDate(date), text);
    }

    // While typing, leading blanks, stars, commas, line breaks and leading quotes go but trailing
    // blanks stay, so a space between words can still be typed; the final name is trimmed as well.
    // A quote inside the name is kept.
    void nameCleaning_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("whileTyping");
        QTest::addColumn<QString>("final");
        QTest::newRow("plain") << "Ann Lee" << "Ann Lee" << "Ann Lee";
        QTest::newRow("trailing space kept while typing") << "Ann " << "Ann " << "Ann";
        QTest::newRow("leading blanks") << "   Ann" << "Ann" << "Ann";
        QTest::newRow("star and comma") << "A*n,n" << "Ann" << "Ann";
        QTest::newRow("leading quotes") << "\"\" Ann" << "Ann" << "Ann";
        QTest::newRow("inner quote kept") << "Big \"Al\"" << "Big \"Al\"" << "Big \"Al\"";
        QTest::newRow("line breaks") << "An\r\nn" << "Ann" << "Ann";
        QTest::newRow("only unusable") << " *,\"" << "" << "";
    }

    void nameCleaning()
    {
        QFETCH(QString, typed);
        QFETCH(QString, whileTyping);
        QFETCH(QString, final);
        QCOMPARE(cleanNameWhileTyping(typed), whileTyping);
        QCOMPARE(cleanHighScoreName(typed), final);
    }

    // Accents and an inner quote check that writing and reading agree on every character of the
    // record.
    void roundTripKeepsEveryField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("ascii") << "Ann Lee" << "Extended" << QStringList{"QUIT", "TREE", "ANT"};
        QTest::newRow("accents") << QString::fromUtf8("Zoë Ørsted") << "Quickie" << QStringList{"MOSS"};
        QTest::newRow("inner quote") << "Big \"Al\"" << "Normal" << QStringList{};
    }

    void roundTripKeepsEveryField()
    {
        QFETCH(QString, name);
        QFETCH(QString, length);
        QFETCH(QStringList, words);
        {
            HighScoreTable writer(path());
            QVERIFY(writer.createHighScoreFile());
            QCOMPARE(writer.addHighScore(name, round(17, words, length), kDay), std::optional<int>(1));
        }
        HighScoreTable reader(path());
        QVERIFY(reader.readLowestHighScore());
        QVERIFY(reader.loadHighScores());
        const HighScoreFields expected{name, "03/07/24", length, QString::number(words.size()), "17"};
        QCOMPARE(reader.shownRow(1), expected);
        QCOMPARE(reader.points(1), QStringLiteral("17"));
        QCOMPARE(splitWordList(reader.words(1)), words);
        // The entry lands in slot 1 of an empty table and leaves slot 2 empty.
        QCOMPARE(reader.shownRow(2).name, QStringLiteral("-Empty-"));
    }

    // An entry equal to a slot's points goes above it, and above a whole run of equal slots, and
    // the old slot 10 drops off: 60 against 90, 80, 70, 60, and so on takes slot 4, moves P4 to P9
    // down one and loses P10.
    void entryPlacement_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QStringList>("namesAfter");  // slot 1..10, "NEW" for the entry
        QTest::newRow("equal to slot 4 goes above it")
            << QList<int>{90, 80, 70, 60, 50, 40, 30, 20, 10, 5} << 60 << 4
            << QStringList{"P1", "P2", "P3", "NEW", "P4", "P5", "P6", "P7", "P8", "P9"};
        QTest::newRow("above all")
            << QList<int>{90, 80, 70, 60, 50, 40, 30, 20, 10, 5} << 100 << 1
            << QStringList{"NEW", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"};
        QTest::newRow("only beats slot 10")
            << QList<int>{90, 80, 70, 60, 50, 40, 30, 20, 10, 5} << 7 << 10
            << QStringList{"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "NEW"};
        QTest::newRow("equal to a run of ties goes above all of them")
            << QList<int>{90, 40, 40, 40, 10, 0, 0, 0, 0, 0} << 40 << 2
            << QStringList{"P1", "NEW", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"};
        // Every slot holds 0 points, so a score of 3 beats them all and takes slot 1.
        QTest::newRow("empty table")
            << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0} << 3 << 1
            << QStringList{"NEW", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"};
    }

    void entryPlacement()
    {
        QFETCH(QList<int>, before);
        QFETCH(int, score);
        QFETCH(int, slot);
        QFETCH(QStringList, namesAfter);
        // The file is written directly, so the table has read nothing before addHighScore runs.
        writeBytes(path(), tableFile(before));

        HighScoreTable table(path());
        QCOMPARE(table.addHighScore(QStringLiteral("NEW"), round(score), kDay), std::optional<int>(slot));

        // A fresh table reads the result back, so the check covers the file and not the writer's
        // memory.
        HighScoreTable reread(path());
        QVERIFY(reread.loadHighScores());
        for (int s = 1; s <= 10; ++s) {
            const QString name = namesAfter[s - 1];
            QCOMPARE(reread.shownRow(s).name, name);
            if (name == QLatin1String("NEW")) {
                QCOMPARE(reread.points(s), QString::number(score));
                QCOMPARE(reread.words(s), QStringLiteral("NEW*"));
                // The record's word count is 1, from round()'s default word list.
                QCOMPARE(reread.record(s), QStringLiteral("NEW*03/07/24*Normal*1*%1*").arg(score));
            } else {
                // A moved slot keeps its record, points and word list together.
                const int old = name.mid(1).toInt();
                QCOMPARE(reread.points(s), QString::number(before[old - 1]));
                QCOMPARE(reread.words(s), QStringLiteral("W%1*").arg(old));
            }
        }
        // The first line always follows slot 10 (line 21), and so does the lowest score.
        QCOMPARE(line(path(), 1), line(path(), 21));
        QCOMPARE(QString::number(table.lowestHighScore()), QString::fromLatin1(line(path(), 21)));
        // The table stays at 31 lines after an entry.
        QCOMPARE(fileLines(path()).size(), 31);
    }

    void scoreBelowEverySlotKeepsTheTable()
    {
        // Only a hand-edited first line lets such a round through.
        const QByteArray before = tableFile({90, 80, 70, 60, 50, 40, 30, 20, 15, 12}, "3");
        writeBytes(path(), before);
        HighScoreTable table(path());
        QVERIFY(table.readLowestHighScore());
        QCOMPARE(table.lowestHighScore(), qint16(3));
        QVERIFY(table.qualifies(5));

        // A 5 fits below every slot, so nothing is entered and the file stays byte for byte as it
        // was.
        QCOMPARE(table.addHighScore(QStringLiteral("NEW"), round(5), kDay), std::nullopt);
        QCOMPARE(readBytes(path()), before);
        // After the attempt the lowest score is slot 10's 12, and only a score above it qualifies.
        QVERIFY(!table.qualifies(12));
        QVERIFY(table.qualifies(13));
    }

    void roundWithoutWordsWritesEmptyQuotes()
    {
        HighScoreTable table(path());
        QVERIFY(table.createHighScoreFile());
        QCOMPARE(table.addHighScore(QStringLiteral("Ann"), round(2, {}), kDay), std::optional<int>(1));
        // Slot 1's empty word list is written as two quotes, unlike the quoted star still in slot
        // 2.
        QCOMPARE(line(path(), 22), QByteArray("\"\""));
        QCOMPARE(line(path(), 23), QByteArray("\"*\""));
        // The record's word count field is 0.
        QCOMPARE(line(path(), 2), QByteArray("Ann*03/07/24*Normal*0*2*"));
    }

    void sameDaySameNameBothKeptNewestFirst()
    {
        HighScoreTable table(path());
        QVERIFY(table.createHighScoreFile());
        QCOMPARE(table.addHighScore("Ann", round(9, {"OLD"}), kDay), std::optional<int>(1));
        QCOMPARE(table.addHighScore("Ann", round(9, {"NEWER"}), kDay), std::optional<int>(1));
        QVERIFY(table.loadHighScores());
        // Same name, day and points make identical records; only the word lists tell them apart,
        // and the later entry sits above because a tie goes above.
        QCOMPARE(table.record(1), table.record(2));
        QCOMPARE(table.words(1), QStringLiteral("NEWER*"));
        QCOMPARE(table.words(2), QStringLiteral("OLD*"));
        QCOMPARE(table.shownRow(3).name, QStringLiteral("-Empty-"));
    }

    void clearing_data()
    {
        QTest::addColumn<bool>("retainFirst");
        QTest::newRow("retain first place") << true;
        QTest::newRow("clear all") << false;
    }

    void clearing()
    {
        QFETCH(bool, retainFirst);
        const QByteArray before = tableFile({90, 80, 70, 60, 50, 40, 30, 20, 15, 12});
        writeBytes(path(), before);
        HighScoreTable table(path());
        QVERIFY(table.readLowestHighScore());
        QCOMPARE(table.lowestHighScore(), qint16(12));

        // Clearing rewrites the file and sets the lowest score to 0, even when slot 1 keeps its
        // points.
        QVERIFY(table.clearHighScores(retainFirst));
        QCOMPARE(table.lowestHighScore(), qint16(0));
        // Splitting on LF alone leaves each line's CR in place, so the compared lines get a CR
        // added back.
        const QList<QByteArray> oldLines = before.split('\n');
        QCOMPARE(line(path(), 1), QByteArray("0"));
        for (int s = 1; s <= 10; ++s) {
            if (s == 1 && retainFirst) {
                // Slot 1 exactly as it was, although its points are above 0.
                QCOMPARE(line(path(), 2) + "\r", oldLines[1]);
                QCOMPARE(line(path(), 12) + "\r", oldLines[11]);
                QCOMPARE(line(path(), 22) + "\r", oldLines[21]);
                continue;
            }
            QCOMPARE(line(path(), 1 + s), QByteArray("-Empty-*00/00/00*---*0*0*"));
            QCOMPARE(line(path(), 11 + s), QByteArray("0"));
            QCOMPARE(line(path(), 21 + s), QByteArray("\"*\""));
        }
        // The last word list still ends in CR LF.
        QVERIFY(readBytes(path()).endsWith("\"*\"\r\n"));
        QCOMPARE(fileLines(path()).size(), 31);
    }

    void brokenFilesStopAtTheirStep_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("recordsTaken");  // records replaced before the failure

        // Points 9 down to 0 give slot s the points 10 - s, which the check on taken records
        // relies on.
        const QByteArray good = tableFile({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
        const QList<QByteArray> lines = good.split('\n');
        // firstLines(n) keeps the first n lines with their CR LF endings: 6 lines are the first
        // line and the records of slots 1 to 5, 15 add the other records and four point lines, and
        // 25 reach four word lists.
        auto firstLines = [&](int n) { return QList<QByteArray>(lines.mid(0, n)).join('\n') + '\n'; };

        QTest::newRow("empty file") << QByteArray() << " - Retrieving lowest high score" << 0;
        QTest::newRow("first line only") << firstLines(1) << " - Retrieving Names" << 0;
        QTest::newRow("cut in the names") << firstLines(6) << " - Retrieving Names" << 5;
        QTest::newRow("cut in the points") << firstLines(15) << " - Retrieving Points" << 10;
        QTest::newRow("cut in the word lists") << firstLines(25) << " - Retrieving Word Lists" << 10;
        QByteArray unclosed = good;
        // Only the last word list loses its closing quote, so every record and every point is read
        // before reading stops.
        unclosed.replace("\"W10*\"", "\"W10*");
        QTest::newRow("unclosed quote") << unclosed << " - Retrieving Word Lists" << 10;
        // A huge file (a good table followed by megabytes) is refused like a
        // damaged one instead of being read whole into memory.
        QTest::newRow("far larger than any table")
            << good + QByteArray(kMaxHighScoreFileBytes, '\n') << " - Retrieving lowest high score" << 0;
    }

    void brokenFilesStopAtTheirStep()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, step);
        QFETCH(int, recordsTaken);

        HighScoreTable table(path());
        QVERIFY(table.createHighScoreFile());
        // A real table with one round is loaded first, so there are shown rows to compare with
        // after the failed load.
        QVERIFY(table.addHighScore("Shown", round(4), kDay));
        QVERIFY(table.loadHighScores());
        const auto rowsBefore = table.shownRows();

        writeBytes(path(), content);
        QSignalSpy rowsChanged(&table, &HighScoreTable::rowsChanged);
        const ReadResult result = table.loadHighScores();
        QVERIFY(!result.ok);
        QCOMPARE(readStepText(result.step), step);
        // A failed load emits no rowsChanged and leaves the shown rows as they were, although the
        // record arrays took part of the new file.
        QCOMPARE(rowsChanged.count(), 0);
        QVERIFY(table.shownRows() == rowsBefore);
        // The arrays took what was read up to the failure.
        for (int s = 1; s <= recordsTaken; ++s)
            QCOMPARE(table.record(s), QStringLiteral("P%1*01/02/24*Normal*3*%2*").arg(s).arg(10 - s));
        // With nothing taken, slot 1 still holds the round entered above.
        if (recordsTaken == 0)
            QCOMPARE(table.record(1), QStringLiteral("Shown*03/07/24*Normal*1*4*"));

        // Entering a round into it fails and changes nothing.
        QCOMPARE(table.addHighScore("X", round(50), kDay), std::nullopt);
        // The broken content is still there byte for byte.
        QCOMPARE(readBytes(path()), content);
    }

    // With no file, loading fails at its first step, and entering a round does not create a file.
    void missingFileFailsAtOpening()
    {
        HighScoreTable table(path());
        const ReadResult result = table.loadHighScores();
        QVERIFY(!result.ok);
        QCOMPARE(readStepText(result.step), QStringLiteral(" - Opening File"));
        QCOMPARE(table.addHighScore("X", round(50), kDay), std::nullopt);
        QVERIFY(!QFile::exists(path()));
    }

    void lowestScoreAtStartUp_data()
    {
        QTest::addColumn<QByteArray>("firstLines");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("lowest");
        QTest::newRow("number") << QByteArray("37\r\n") << true << 37;
        QTest::newRow("blanks around") << QByteArray("  37 \r\n") << true << 37;
        QTest::newRow("quoted") << QByteArray("\"12\"\r\n") << true << 12;
        QTest::newRow("not a number") << QByteArray("abc\r\n") << false << 0;
        // 99999 does not fit the table's qint16 lowest score, whose largest value is 32767.
        QTest::newRow("too big for the table") << QByteArray("99999\r\n") << false << 0;
        QTest::newRow("empty file") << QByteArray() << false << 0;
        QTest::newRow("far larger than any table") << QByteArray("37\r\n") + QByteArray(kMaxHighScoreFileBytes, ' ')
                                                   << false << 0;
    }

    void lowestScoreAtStartUp()
    {
        QFETCH(QByteArray, firstLines);
        QFETCH(bool, ok);
        QFETCH(int, lowest);
        writeBytes(path(), tableFile({90, 80, 70, 60, 50, 40, 30, 20, 15, 12}));
        HighScoreTable table(path());
        QVERIFY(table.readLowestHighScore());
        // A good file first sets the lowest score to 12, so an expected 0 shows that a failed read
        // resets it.
        QCOMPARE(table.lowestHighScore(), qint16(12));

        writeBytes(path(), firstLines);
        const ReadResult result = table.readLowestHighScore();
        QCOMPARE(result.ok, ok);
        QCOMPARE(int(table.lowestHighScore()), lowest);
        if (!ok)
            QCOMPARE(readStepText(result.step), QStringLiteral(" - Retrieving lowest high score"));
    }

    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("read-only folder") << "readonly";
        QTest::newRow("disk full during the write") << "full";
    }

    void failedWriteKeepsTheOldFile()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString file = dir.filePath("hscores");
        const QByteArray before = tableFile({90, 80, 70, 60, 50, 40, 30, 20, 15, 12});
        writeBytes(file, before);
        HighScoreTable table(file);
        QVERIFY(table.loadHighScores());
        const SlotTexts recordsBefore = table.records();

        std::optional<int> added;
        bool cleared = true;
        if (how == QLatin1String("readonly")) {
            // Only reading and listing are left on the folder; the file's own permissions are
            // unchanged.
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
            // Some rights ignore folder permissions; then no write is tried and the test is
            // skipped.
            const bool stillWritable = access(qPrintable(dir.path()), W_OK) == 0;
            if (!stillWritable) {
                added = table.addHighScore("NEW", round(60), kDay);
                cleared = table.clearHighScores(false);
            }
            // Permissions come back before any skip, so the temporary folder can still be removed.
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            if (stillWritable)
                QSKIP("running with rights that ignore folder permissions");
        } else {
            // A file size limit makes the write fail part way, as a full disk does.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit old{};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
            rlimit small = old;
            // 100 bytes is far below a full table, so the write stops part way.
            small.rlim_cur = 100;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            added = table.addHighScore("NEW", round(60), kDay);
            cleared = table.clearHighScores(false);
            // The old limit returns right after the two calls, so later tests can write freely.
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);
        }
        QCOMPARE(added, std::nullopt);
        QVERIFY(!cleared);
        QCOMPARE(readBytes(file), before);
        QVERIFY(table.records() == recordsBefore);
        QCOMPARE(table.lowestHighScore(), qint16(0));  // never read here, never changed
        // Only hscores is in the folder, hidden files included, so a failed write leaves no other
        // file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"hscores"});
    }

    void clearingRepairsABrokenFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("retainFirst");
        QTest::addColumn<QString>("firstName");
        // With retainFirst, slot 1 is kept only when its record, points and word list were all
        // read: cutting before W3 keeps P1, while cutting before W1 or spoiling slot 1's points
        // empties it.
        const QByteArray good = tableFile({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
        QByteArray garbage;
        for (int i = 0; i < 700; ++i)
            garbage += char((i * 73 + 11) % 256);
        QTest::newRow("garbage, clear all") << garbage << false << "-Empty-";
        QTest::newRow("garbage, retain first") << garbage << true << "-Empty-";
        QTest::newRow("empty, retain first") << QByteArray() << true << "-Empty-";
        // This marker stands for the case where no file is written at all.
        QTest::newRow("missing, retain first") << QByteArray("<missing>") << true << "-Empty-";
        QTest::newRow("cut in the word lists, retain first keeps slot 1")
            << good.left(good.indexOf("\"W3*\"")) << true << "P1";
        QTest::newRow("cut before slot 1's words, retain first")
            << good.left(good.indexOf("\"W1*\"")) << true << "-Empty-";
        QByteArray badPoints = good;
        // Slot 1's points line is the only line that is exactly 9 here, since the first line holds
        // slot 10's 0 and every record ends in a star.
        badPoints.replace("\r\n9\r\n", "\r\nnine\r\n");
        QTest::newRow("slot 1 points not a number, retain first") << badPoints << true << "-Empty-";
    }

    void clearingRepairsABrokenFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, retainFirst);
        QFETCH(QString, firstName);
        if (content != "<missing>")
            writeBytes(path(), content);

        HighScoreTable table(path());
        // A fresh table that never loaded the file can still clear it.
        QVERIFY(table.clearHighScores(retainFirst));

        HighScoreTable reread(path());
        QVERIFY(reread.readLowestHighScore());
        QCOMPARE(reread.lowestHighScore(), qint16(0));
        QVERIFY(reread.loadHighScores());
        QCOMPARE(reread.shownRow(1).name, firstName);
        for (int s = 2; s <= 10; ++s)
            QCOMPARE(reread.record(s), kEmptyRecord);
        // The repaired file is a full 31-line table that reads without error.
        QCOMPARE(fileLines(path()).size(), 31);
        // And a round can be entered again.
        QVERIFY(reread.addHighScore("Ann", round(3), kDay));
    }

    void filePathFollowsAWritableFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("writable program folder") << "writable";
        QTest::newRow("missing program folder") << "missing";
        QTest::newRow("read-only program folder") << "readonly";
    }

    void filePathFollowsAWritableFolder()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString folder = dir.path() + "/app/";
        if (kind != QLatin1String("missing"))
            QVERIFY(QDir().mkpath(folder));
        if (kind == QLatin1String("readonly")) {
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            // Rights that ignore folder permissions would leave the folder writable, so the case
            // is skipped.
            if (access(qPrintable(folder), W_OK) == 0)
                QSKIP("running with rights that ignore folder permissions");
        }
        // A writable program folder holds the file itself; a missing or read-only one sends it
        // outside the test's temporary folder, to a path ending in Zandle/hscores.
        const QString path = highScoreFilePath(folder);
        if (kind == QLatin1String("writable")) {
            QCOMPARE(path, folder + "hscores");
        } else {
            QVERIFY(!path.startsWith(dir.path()));
            QVERIFY(path.endsWith("/Zandle/hscores"));
            // The place it points to can hold the file.
            HighScoreTable table(path);
            QVERIFY(table.createHighScoreFile());
            // The probe file is removed because it lies outside the temporary folder.
            QFile::remove(path);
        }
        // Write permission comes back so the temporary folder can be removed; for a missing folder
        // the call simply fails.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void errorTexts()
    {
        // Lines in these texts break on a lone CR, and the step text, which starts with a dash
        // between blanks, follows the word Process.
        QCOMPARE(highScoreReadingErrorText(readStepText(ReadStep::Points)),
                 QStringLiteral("There was an error reading the High Scores file.\r"
                                "It might be corrupted.  If it's extremely \r"
                                "important to you, send it to me and I can fix it.\r"
                                "Otherwise, delete the 'hscores' file from the main Zandle folder.\r"
                                "This will delete all high scores, but it will correct the error.\r"
                                "Process - Retrieving Points"));
        QCOMPARE(highScoreAddErrorText(),
                 QStringLiteral("There was an error reading the High Scores file.\r"
                                "You can fix this problem by clicking on the \r"
                                "'Clear High Scores' button.  Please notify the\r"
                                "author of this program if the problem continues."));
    }
};

// Runs without a GUI application; the moc include is needed because the Q_OBJECT class is defined
// in this .cpp file.
QTEST_GUILESS_MAIN(HighScoreFileTest)
#include "tst_highscorefile.moc"
