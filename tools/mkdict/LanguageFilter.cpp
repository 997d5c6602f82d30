/*
 * Parses a language's filter file into a LanguageFilter and judges each line of that language's
 * word list against it through LineJudge. The caller builds a LineJudge from a Language and a
 * parsed filter, then calls addNamesList once per names-from list. It then passes every line of
 * the list itself to setListLines, and only after that calls judge on each line. setListLines
 * picks its candidates from the names counts, and judge and isName read both. LineJudge keeps
 * references to the language and the filter, so both must outlive it.
 */
#include "tools/mkdict/LanguageFilter.h"

#include <QRegularExpression>

#include <algorithm>

namespace zandle::tools {

namespace {

// True only for a non-empty string whose every QChar is a letter; a character outside the BMP is
// held as two surrogate QChars, which are not letters, so a word with one fails.
bool allLetters(const QString& word)
{
    return !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); });
}

// A list named by names-from: a file name under /usr/share/dict, possibly in a
// sub-folder, never leaving it.
bool isListName(const QString& name)
{
    // The first part is a plain name. An optional second part after a single slash may also hold
    // dots and hyphens but cannot start with one. So "ngerman" and "words/de.txt" pass, while
    // "/etc/x", "a/b/c" and ".hidden" fail; "a/x..y" passes the pattern but is then refused for
    // its "..".
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_]+(/[A-Za-z0-9_][A-Za-z0-9_.-]*)?$"));
    return shape.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

// The ASCII apostrophe and two typographic apostrophe forms all count, so a list written with
// curly apostrophes is still counted under Drop::Apostrophe rather than as another sign.
bool isApostrophe(QChar c)
{
    return c == u'\'' || c == u'\u2019' || c == u'\u02bc';
}

// The ASCII hyphen-minus and two Unicode hyphen characters all count as hyphens.
bool isHyphen(QChar c)
{
    return c == u'-' || c == u'\u2010' || c == u'\u2011';
}

} // namespace

// Count is not a reason; it falls through to "?", as would any value outside the enum.
const char* dropName(Drop reason)
{
    switch (reason) {
    case Drop::Kept: return "kept";
    case Drop::Empty: return "empty line";
    case Drop::Digit: return "digit";
    case Drop::Apostrophe: return "apostrophe";
    case Drop::Hyphen: return "hyphen";
    case Drop::OtherSign: return "other sign (dot, space...)";
    case Drop::Abbreviation: return "abbreviation (capital inside, or no vowel)";
    case Drop::Capitalised: return "capitalised (name)";
    case Drop::Name: return "name among nouns";
    case Drop::Letters: return "letter outside the alphabet";
    case Drop::QWithoutU: return "Q not followed by U";
    case Drop::TooShort: return "shorter than 3 letters";
    case Drop::TooLong: return "longer than 32 letters";
    case Drop::Blocked: return "blocked";
    case Drop::Count: break;
    }
    return "?";
}

// Stops at the first bad line and returns nothing, so a filter is never half applied. A repeated
// capitalised or sure-name line takes the last value. names-from and block lines add up, and name
// and keep ignore duplicates.
std::optional<LanguageFilter> parseLanguageFilter(const QByteArray& text, QString* error)
{
    LanguageFilter filter;
    const QList<QByteArray> lines = text.split('\n');
    // Returns std::nullopt, which converts to the function's optional at each return; error may be
    // null, and the reported line number counts from 1.
    auto fail = [&](qsizetype index, const QString& why) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(index + 1).arg(why);
        return std::nullopt;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = QString::fromUtf8(lines[i]);
        // A '#' anywhere cuts off the rest of the line, so no value can contain '#'.
        if (const qsizetype hash = line.indexOf(u'#'); hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // Only the first '=' splits, so "a = b = c" gives the value "b = c", which then fails the
        // check of whichever key it is.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            return fail(i, QStringLiteral("not \"key = value\": \"%1\"").arg(line));
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == u"capitalised") {
            if (value == u"drop")
                filter.capitalised = LanguageFilter::Capitalised::Drop;
            else if (value == u"nouns")
                filter.capitalised = LanguageFilter::Capitalised::Nouns;
            else
                return fail(i, QStringLiteral("capitalised is \"drop\" or \"nouns\", not \"%1\"").arg(value));
        } else if (key == u"names-from") {
            // Names are separated by spaces only; a tab stays inside a name and then fails
            // isListName.
            const QStringList names = value.split(u' ', Qt::SkipEmptyParts);
            if (names.isEmpty())
                return fail(i, QStringLiteral("names-from needs a list"));
            for (const QString& name : names) {
                if (!isListName(name))
                    return fail(i, QStringLiteral("not a word list's name: \"%1\"").arg(name));
                filter.namesFrom.append(name);
            }
        } else if (key == u"sure-name") {
            bool ok = false;
            const int n = value.toInt(&ok);
            // 0 is allowed and turns the sure-name rule off, as isName only applies it when
            // sureName is above zero.
            if (!ok || n < 0 || n > 100)
                return fail(i, QStringLiteral("sure-name is a count of lists, not \"%1\"").arg(value));
            filter.sureName = n;
        } else if (key == u"name" || key == u"keep") {
            // Exactly one word with a capital first letter, such as "Berlin". "berlin" or "New
            // York" fails. The word is stored as written and later compared with list lines
            // exactly, unfolded.
            if (!allLetters(value) || !value.at(0).isUpper())
                return fail(i, QStringLiteral("%1 is one capitalised word, not \"%2\"").arg(key, value));
            (key == u"name" ? filter.names : filter.keep).insert(value);
        } else if (key == u"block") {
            // Block words may be in any case; they are folded only when a LineJudge is built.
            if (!allLetters(value))
                return fail(i, QStringLiteral("block is one word, not \"%1\"").arg(value));
            filter.blocked.append(value);
        } else {
            return fail(i, QStringLiteral("unknown setting \"%1\"").arg(key));
        }
    }
    return filter;
}

// Block words are folded with the same fold that judge applies to lines, so a blocked word matches
// however the list writes its accents. A block word that folds to nothing is left out silently.
LineJudge::LineJudge(const round::Language& language, const LanguageFilter& filter)
    : m_language(language)
    , m_filter(filter)
    , m_alphabet(language.alphabet())
{
    for (const QString& b : filter.blocked)
        if (const QString folded = language.fold(b); !folded.isEmpty())
            m_blocked.insert(folded);
}

// Deduplicating within one list first means a name listed twice in the same list still counts
// once, so m_foreignNames counts lists, not lines. Lines starting in lower case are ignored. Each
// further call adds one more list.
void LineJudge::addNamesList(const QStringList& lines)
{
    QSet<QString> names;
    for (const QString& line : lines)
        if (!line.isEmpty() && line.at(0).isUpper())
            names.insert(line);
    for (const QString& name : names)
        ++m_foreignNames[name];
}

void LineJudge::setListLines(const QStringList& lines)
{
    // Earlier evidence is cleared on every call. With "drop" it stays empty, because judge drops
    // every capitalised line before isName is asked.
    m_nounEvidence.clear();
    if (m_filter.capitalised != LanguageFilter::Capitalised::Nouns)
        return;
    const QSet<QString> all(lines.begin(), lines.end());
    // Candidates: capitalised words of this list that another list names.
    QHash<QString, QString> byLower; // lower case -> as listed
    // Only lines that some names-from list capitalises are candidates. They are keyed in lower
    // case because a compound's tail appears in lower case inside the compound. If two lines lower
    // to the same key, the later one is kept.
    for (const QString& line : lines)
        if (m_foreignNames.contains(line))
            byLower.insert(line.toLower(), line);
    // A plural (or another declined form longer than the genitive -s) in the list.
    for (auto it = byLower.cbegin(); it != byLower.cend(); ++it) {
        // For example, "Rose" gets evidence when "Rosen" is also a line. Endings are appended to
        // the listed form, so a plural that changes the stem's vowel is not found here.
        for (const char* ending : {"e", "en", "n", "nen"}) {
            if (all.contains(it.value() + QLatin1String(ending))) {
                m_nounEvidence.insert(it.value());
                break;
            }
        }
    }
    // The end of a longer compound: "…brust" in "Hühnerbrust".
    for (const QString& line : lines) {
        // The tail and the head must each be at least 3 characters, so shorter lines cannot hold a
        // compound.
        if (line.size() < 6)
            continue;
        const QString lower = line.toLower();
        // start from 3 keeps a head of at least 3 characters, and start + 3 <= size keeps a tail
        // of at least 3. For "hühnerbrust" (11 characters) start runs from 3 to 8, and start 6
        // gives "brust", which marks "Brust" if it is a candidate. A word is never its own
        // evidence.
        for (qsizetype start = 3; start + 3 <= lower.size(); ++start) {
            const auto hit = byLower.constFind(lower.mid(start));
            if (hit != byLower.cend())
                m_nounEvidence.insert(hit.value());
        }
    }
}

// Hand-written names outrank keep, and keep outranks the lists. A word that no names-from list
// capitalises is never a name here. Otherwise it is a name when enough lists name it, for example
// sureName 3 and named in 3 lists, or when it has no noun evidence at all.
bool LineJudge::isName(const QString& capitalised) const
{
    if (m_filter.names.contains(capitalised))
        return true;
    if (m_filter.keep.contains(capitalised))
        return false;
    const int lists = m_foreignNames.value(capitalised, 0);
    if (lists == 0)
        return false;
    return (m_filter.sureName > 0 && lists >= m_filter.sureName) || !m_nounEvidence.contains(capitalised);
}

LineJudge::Verdict LineJudge::judge(const QString& line) const
{
    if (line.isEmpty())
        return {Drop::Empty, {}};
    // One pass records every kind of sign. The checks after it report only the first in a fixed
    // priority, so a line with both a digit and an apostrophe counts as Digit.
    bool digit = false, apostrophe = false, hyphen = false, other = false, innerCapital = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c.isLetter()) {
            // A capital after the first character marks an abbreviation ("UNO"), but it is
            // reported only after every sign check, so signs outrank it.
            innerCapital = innerCapital || (i > 0 && c.isUpper());
            continue;
        }
        // isNumber also covers superscript and subscript digits, so those are dropped as digits
        // too.
        if (c.isNumber()) // 3, ², ₂
            digit = true;
        else if (isApostrophe(c))
            apostrophe = true;
        else if (isHyphen(c))
            hyphen = true;
        else if (c.category() != QChar::Mark_NonSpacing)
            other = true;
    }
    if (digit)
        return {Drop::Digit, {}};
    if (apostrophe)
        return {Drop::Apostrophe, {}};
    if (hyphen)
        return {Drop::Hyphen, {}};
    if (other)
        return {Drop::OtherSign, {}};
    if (innerCapital)
        return {Drop::Abbreviation, {}};
    // Only the first character is checked, because a line with an inner capital has already
    // returned.
    if (line.at(0).isUpper()) {
        if (m_filter.capitalised == LanguageFilter::Capitalised::Drop)
            return {Drop::Capitalised, {}};
        if (isName(line))
            return {Drop::Name, {}};
    }
    // The folded, upper-case form is what the alphabet must spell and what every later rule
    // measures. A line that folds to nothing counts as Letters.
    const QString word = m_language.fold(line);
    if (word.isEmpty() || !m_alphabet.spells(word))
        return {Drop::Letters, {}};
    // A word without a vowel is a shortening ("Kfz", "Lkw", "bzw"), which a
    // list writing its nouns with a capital cannot tell by its capitals.
    static const QString kVowels = QStringLiteral("AEIOUYÄÖÜÅÆØ");
    // The test runs on the folded upper-case word, so only the capital forms in kVowels can match.
    if (std::none_of(word.begin(), word.end(), [](QChar c) { return kVowels.contains(c); }))
        return {Drop::Abbreviation, {}};
    for (qsizetype i = 0; i < word.size(); ++i)
        if (word.at(i) == u'Q' && (i + 1 == word.size() || word.at(i + 1) != u'U'))
            return {Drop::QWithoutU, {}};
    // Both limits apply to the folded word's length, not to the line's.
    if (word.size() < kMinWordLength)
        return {Drop::TooShort, {}};
    if (word.size() > kMaxLanguageWordLength)
        return {Drop::TooLong, {}};
    // Blocked is checked last, so a blocked word that also breaks an earlier rule is counted under
    // that rule instead.
    if (m_blocked.contains(word))
        return {Drop::Blocked, {}};
    return {Drop::Kept, word};
}

} // namespace zandle::tools
