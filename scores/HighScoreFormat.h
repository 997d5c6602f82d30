#pragma once

// The text format of the `hscores` file: 31 values, one per line, CR LF line
// ends. Line 1 is the lowest high score, lines 2-11 the ten records
// ("name*date*length*words*points*"), lines 12-21 the ten points texts and
// lines 22-31 the ten word lists, each written inside double quotes.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace zandle::scores {

inline constexpr int kHighScoreSlots = 10;
inline constexpr int kHighScoreFileLines = 1 + 3 * kHighScoreSlots;
// A table is a few KB even with long word lists; a larger file is treated as
// a damaged one and never read whole.
inline constexpr qint64 kMaxHighScoreFileBytes = 1024 * 1024;

using SlotTexts = std::array<QString, kHighScoreSlots>;

// What a new or cleared slot holds.
inline const QString kEmptyRecord = QStringLiteral("-Empty-*00/00/00*---*0*0*");
inline const QString kEmptyPoints = QStringLiteral("0");
inline const QString kEmptyWords = QStringLiteral("*");

// The file's name inside the folder that holds it.
inline const QString kHighScoreFileName = QStringLiteral("hscores");

// The result of one finished single-player round, as the main window knows it.
struct RoundResult {
    QString gameLengthText;  // "Quickie", "Normal" or "Extended" (the checked Timer item)
    int words = 0;           // number of accepted words
    int points = 0;          // the round's score
    QStringList wordList;    // accepted words in the order they were found
};

// The five fields of a record as a table row shows them.
struct HighScoreFields {
    QString name;
    QString date;
    QString gameLength;
    QString words;
    QString points;
    bool operator==(const HighScoreFields&) const = default;
};

// Splits a record at its "*" separators. Text after the fifth "*" is ignored;
// when the record has fewer than five "*", the walk stops at the end of the
// text and the fields not reached stay empty.
HighScoreFields splitHighScoreRecord(const QString& record);

// The record text of a new entry: name*date*length*words*points*
QString buildHighScoreRecord(const QString& name, const QString& date, const RoundResult& round);

// The stored word list of a round: every word followed by "*" ("" for no word).
QString joinWordList(const QStringList& words);

// The words a stored word list shows, one line each. Every "*" ends one word
// (possibly empty); text after the last "*" is ignored. "*" gives one empty
// line, "" gives none.
QStringList splitWordList(const QString& stored);

// The entry date as two-digit month/day/year joined by "/".
QString highScoreDate(const QDate& date);

// Reads values the way the file is read back. A value that starts with a
// double quote (after leading blanks) is the text up to the next double quote;
// whatever follows on that line up to a comma or the line end is skipped. Any
// other value runs to the next comma or the end of its line, without leading or
// trailing blanks. CR LF, LF and a lone CR all end a line.
class HighScoreValueReader {
public:
    explicit HighScoreValueReader(QString text) : m_text(std::move(text)) {}

    // The next value, or nothing when the text is used up or a quoted value
    // has no closing quote.
    std::optional<QString> next();

private:
    bool atLineEnd(qsizetype pos) const;
    void skipLineEnd();

    QString m_text;
    qsizetype m_pos = 0;
};

// The whole file, byte for byte: the first line, the ten records, the ten
// points texts (surrounding spaces removed) and the ten quoted word lists,
// every line ended by CR LF. Text is stored as UTF-8.
QByteArray formatHighScoreFile(const QString& firstLine, const SlotTexts& records,
                               const SlotTexts& points, const SlotTexts& words);

// The value of a points text, or nothing when it is not a whole number in the
// 16-bit range the table uses.
std::optional<qint16> parseHighScorePoints(const QString& text);

// Names: the format has no escape character, so a stored name must not hold
// "*", a comma, a line break or other control character, must not begin with
// a double quote and must not begin or end with a blank.
//
// While typing: removes "*", commas and control characters anywhere, and
// blanks and double quotes at the start; a trailing blank may stay so a space
// between two words can be typed.
QString cleanNameWhileTyping(const QString& typed);
// Final form: as above, and trailing blanks removed as well.
QString cleanHighScoreName(const QString& typed);

// Where the table is kept: `appFolder` + "hscores" when that folder can be
// written, otherwise the per-user data folder + "hscores".
QString highScoreFilePath(const QString& appFolder);

// Message texts (lines joined by a lone carriage return).
QString highScoreReadingErrorText(const QString& stepText);
QString highScoreAddErrorText();
QString highScoreWriteErrorText();
inline const QString kAddErrorTitle = QStringLiteral("Vantry");

}  // namespace zandle::scores
