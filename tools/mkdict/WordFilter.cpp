/*
 * Helpers for the English build: decoding one raw list line, turning a word into the game's
 * upper-case ASCII form or rejecting it, reading the blocklist, and cutting the licence section
 * out of the lists' README. The functions share no state. main passes every list line through
 * decodeSourceLine and then toGameWord, then erases parseBlocklist's words from the result.
 */
#include "tools/mkdict/WordFilter.h"

#include <QStringDecoder>

#include <algorithm>

namespace zandle::tools {

QString decodeSourceLine(const QByteArray& line)
{
    // A stateless decoder makes each line decode on its own. Any invalid byte makes the whole line
    // Latin-1 instead, which cannot fail because every byte maps to a character; a lone 0xE9 byte
    // becomes "é".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(line);
    if (utf8.hasError())
        text = QString::fromLatin1(line);
    return text.trimmed();
}

std::optional<std::string> toGameWord(const QString& sourceWord)
{
    // Canonical decomposition splits accented letters into a base letter and
    // combining marks, which are then dropped. A few letters do not decompose.
    const QString decomposed = sourceWord.normalized(QString::NormalizationForm_D);
    std::string word;
    word.reserve(std::size_t(decomposed.size()));
    // Any character not handled below, such as a capital, a digit, an apostrophe or another
    // script, rejects the whole word, so "Paris" and "don't" give nothing. æ, œ and ß expand to
    // two letters, and ø has no canonical decomposition, so it is mapped here.
    for (const QChar ch : decomposed) {
        if (ch.category() == QChar::Mark_NonSpacing)
            continue;
        const char16_t u = ch.unicode();
        if (u >= u'a' && u <= u'z')
            word.push_back(char(u - u'a' + 'A'));
        else if (u == u'æ')
            word += "AE";
        else if (u == u'œ')
            word += "OE";
        else if (u == u'ß')
            word += "SS";
        else if (u == u'ø')
            word.push_back('O');
        else
            return std::nullopt;
    }
    // The length is counted after expansion: "straße" becomes "STRASSE", 7 letters.
    if (word.size() < std::size_t(kMinGameWordLength) || word.size() > std::size_t(kMaxGameWordLength))
        return std::nullopt;
    // "QUIT" passes, but "QAT" and any word ending in Q are rejected.
    for (std::size_t i = 0; i < word.size(); ++i)
        if (word[i] == 'Q' && (i + 1 == word.size() || word[i + 1] != 'U'))
            return std::nullopt;
    return word;
}

std::optional<QStringList> parseBlocklist(const QByteArray& text, QString* error)
{
    QStringList words;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Only a to z is accepted; an accented or upper-case entry fails the whole file instead of
        // being skipped. Words are stored upper case so that they match toGameWord's output.
        const bool plain = std::all_of(line.begin(), line.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
        if (!plain) {
            if (error)
                *error = QStringLiteral("line %1: not a lower-case word: \"%2\"").arg(i + 1).arg(line);
            return std::nullopt;
        }
        words.append(line.toUpper());
    }
    return words;
}

std::optional<QString> extractLicenceSection(const QString& readme)
{
    const QStringList lines = readme.split(u'\n');
    qsizetype begin = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only the first opening line starts the section; a "FUTURE PLANS:" line before it is
        // ignored.
        if (begin < 0 && lines[i].startsWith(QLatin1String("COPYRIGHT, SOURCES, and CREDITS:"))) {
            begin = i;
        } else if (begin >= 0 && lines[i].startsWith(QLatin1String("FUTURE PLANS:"))) {
            // mid leaves out the closing line. Trailing blank lines are then chopped, so the
            // section ends with exactly one newline.
            QString section = lines.mid(begin, i - begin).join(u'\n');
            while (section.endsWith(u'\n'))
                section.chop(1);
            return section + u'\n';
        }
    }
    return std::nullopt;
}

} // namespace zandle::tools
