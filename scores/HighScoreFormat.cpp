/*
 * Converts between the in-memory high-score data and the text of the hscores file: star-separated
 * records and word lists, the whole CR LF file, and values read back one at a time. The format has
 * no escape character, so names and word lists are filtered before they are stored.
 * HighScoreValueReader keeps a cursor, m_pos, that each next() call moves past one value and its
 * comma or line end. The file location and the message texts are also built here.
 */
#include "scores/HighScoreFormat.h"

#include "platform/core/AppPaths.h"

namespace zandle::scores {

namespace {

constexpr QChar kStar = QLatin1Char('*');
constexpr QChar kQuote = QLatin1Char('"');
constexpr QChar kComma = QLatin1Char(',');

bool isBlank(QChar c)
{
    // Only space and tab count as blanks, so trimBlanks keeps other whitespace that
    // QString::trimmed would remove.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString trimBlanks(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

}  // namespace

// field stops at the fifth star, so it never indexes past the array: "Ann*01/02/03*Normal" gives
// name, date and length, with words and points left empty.
HighScoreFields splitHighScoreRecord(const QString& record)
{
    std::array<QString, 5> fields;
    int field = 0;
    for (const QChar c : record) {
        if (c == kStar) {
            if (++field == 5)
                break;
        } else {
            fields[field].append(c);
        }
    }
    return {fields[0], fields[1], fields[2], fields[3], fields[4]};
}

QString buildHighScoreRecord(const QString& name, const QString& date, const RoundResult& round)
{
    // Each of the five fields is followed by a star, the points included.
    return name + kStar + date + kStar + round.gameLengthText + kStar + QString::number(round.words)
        + kStar + QString::number(round.points) + kStar;
}

QString joinWordList(const QStringList& words)
{
    QString stored;
    for (const QString& word : words) {
        // A word is letters only; drop anything that would break the line.
        for (const QChar c : word) {
            // Stars, quotes, whitespace and control characters are dropped: "a b*" is stored as
            // "ab". A word that ends up empty still adds its star, so ["ab", ""] becomes "ab**".
            if (c != kStar && c != kQuote && !c.isSpace() && c.category() != QChar::Other_Control)
                stored.append(c);
        }
        stored.append(kStar);
    }
    return stored;
}

QStringList splitWordList(const QString& stored)
{
    QStringList words = stored.split(kStar);
    // split always returns at least one piece, so removeLast has something to remove: "" gives
    // [""] and then [], and "ab*" gives ["ab", ""] and then ["ab"].
    words.removeLast();  // text after the last "*" (or the whole text without one)
    return words;
}

QString highScoreDate(const QDate& date)
{
    // Two-digit year, so the century is not kept.
    return date.toString(QStringLiteral("MM/dd/yy"));
}

bool HighScoreValueReader::atLineEnd(qsizetype pos) const
{
    // The caller must check that pos is inside the text; each caller does so before this call.
    const QChar c = m_text.at(pos);
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

void HighScoreValueReader::skipLineEnd()
{
    // The CR and the LF are each optional, so CR LF, LF and a lone CR are all consumed as one line
    // end.
    if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('\r'))
        ++m_pos;
    if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('\n'))
        ++m_pos;
}

std::optional<QString> HighScoreValueReader::next()
{
    if (m_pos >= m_text.size())
        return std::nullopt;

    qsizetype pos = m_pos;
    while (pos < m_text.size() && isBlank(m_text.at(pos)))
        ++pos;

    if (pos < m_text.size() && m_text.at(pos) == kQuote) {
        // A quoted value cannot hold a quote, but it may hold commas and line breaks: for `"a,b"
        // x,` the value is a,b and the cursor ends after the comma.
        const qsizetype close = m_text.indexOf(kQuote, pos + 1);
        if (close < 0)
            return std::nullopt;
        QString value = m_text.mid(pos + 1, close - pos - 1);
        // The rest of the line up to a comma or the line end belongs to nothing.
        m_pos = close + 1;
        while (m_pos < m_text.size() && m_text.at(m_pos) != kComma && !atLineEnd(m_pos))
            ++m_pos;
        // A comma is consumed so the next value starts after it; otherwise the line end is
        // skipped. After the last line the cursor equals the text size, so the following call
        // returns nothing.
        if (m_pos < m_text.size() && m_text.at(m_pos) == kComma)
            ++m_pos;
        else
            skipLineEnd();
        return value;
    }

    qsizetype end = pos;
    while (end < m_text.size() && m_text.at(end) != kComma && !atLineEnd(end))
        ++end;
    // Only spaces and tabs are trimmed; the comma or line end stays outside the value.
    QString value = trimBlanks(m_text.mid(pos, end - pos));
    m_pos = end;
    if (m_pos < m_text.size() && m_text.at(m_pos) == kComma)
        ++m_pos;
    else
        skipLineEnd();
    return value;
}

QByteArray formatHighScoreFile(const QString& firstLine, const SlotTexts& records,
                               const SlotTexts& points, const SlotTexts& words)
{
    QString text;
    const QLatin1String crlf("\r\n");
    // The first line and the records are written unchanged, the points trimmed and the word lists
    // wrapped in quotes.
    text += firstLine + crlf;
    for (const QString& record : records)
        text += record + crlf;
    for (const QString& p : points)
        text += p.trimmed() + crlf;
    for (const QString& w : words)
        text += kQuote + w + kQuote + crlf;
    return text.toUtf8();
}

std::optional<qint16> parseHighScorePoints(const QString& text)
{
    bool ok = false;
    // toInt fails on text outside int, and the range check then rejects what does not fit 16 bits:
    // "40000" parses but gives nothing.
    const int value = trimBlanks(text).toInt(&ok, 10);
    if (!ok || value < -32768 || value > 32767)
        return std::nullopt;
    return static_cast<qint16>(value);
}

QString cleanNameWhileTyping(const QString& typed)
{
    QString name;
    name.reserve(typed.size());
    for (const QChar c : typed) {
        // A star would split the record and a comma the stored value, so they are dropped anywhere
        // in the name.
        if (c == kStar || c == kComma || c.category() == QChar::Other_Control
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            continue;
        // Leading whitespace and quotes are dropped only while nothing has been kept: ` "Bo`
        // becomes Bo, but a quote later in the name stays. Any whitespace that is kept is turned
        // into a plain space.
        if (name.isEmpty() && (isBlank(c) || c.isSpace() || c == kQuote))
            continue;
        name.append(c.isSpace() ? QLatin1Char(' ') : c);
    }
    return name;
}

QString cleanHighScoreName(const QString& typed)
{
    QString name = cleanNameWhileTyping(typed);
    // Trailing whitespace is removed only at this final step, so it can be typed between words.
    while (!name.isEmpty() && name.back().isSpace())
        name.chop(1);
    return name;
}

QString highScoreFilePath(const QString& appFolder)
{
    // The application folder is used only when it is named and can be written; otherwise the
    // per-user data folder is used.
    if (!appFolder.isEmpty() && platform::folderIsWritable(appFolder))
        return platform::withTrailingSeparator(appFolder) + kHighScoreFileName;
    return platform::userDataFolder() + kHighScoreFileName;
}

QString highScoreReadingErrorText(const QString& stepText)
{
    // The lines are joined by a lone CR. The step text follows "Process": " - Opening File" gives
    // "Process - Opening File".
    return QStringList{
               QStringLiteral("There was an error reading the High Scores file."),
               QStringLiteral("It might be corrupted.  If it's extremely "),
               QStringLiteral("important to you, send it to me and I can fix it."),
               QStringLiteral("Otherwise, delete the 'hscores' file from the main Zandle folder."),
               QStringLiteral("This will delete all high scores, but it will correct the error."),
               QStringLiteral("Process") + stepText,
           }
        .join(QLatin1Char('\r'));
}

QString highScoreAddErrorText()
{
    return QStringList{
               QStringLiteral("There was an error reading the High Scores file."),
               QStringLiteral("You can fix this problem by clicking on the "),
               QStringLiteral("'Clear High Scores' button.  Please notify the"),
               QStringLiteral("author of this program if the problem continues."),
           }
        .join(QLatin1Char('\r'));
}

QString highScoreWriteErrorText()
{
    return QStringList{
               QStringLiteral("There was an error writing the High Scores file."),
               QStringLiteral("The high scores were not cleared."),
           }
        .join(QLatin1Char('\r'));
}

}  // namespace zandle::scores
