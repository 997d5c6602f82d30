#pragma once

// How a language's word list becomes its dictionary: the filter file that
// data/dictionary/<code>/filter.txt writes down, and the judgement of one line
// of the list against it.
//
// Filter file: UTF-8 text, one setting a line as "key = value"; '#' starts a
// comment that runs to the end of the line; blank lines are ignored. Keys:
//   capitalised = drop | nouns
//       drop:  a line that starts with a capital is a name (the language
//              writes its ordinary words in lower case);
//       nouns: capitalised lines are nouns (German), except names, see below.
//   names-from = LIST...   word lists (under /usr/share/dict) of languages that
//              write their nouns in lower case: their capitalised lines are
//              names of people, places and brands (only with "nouns").
//   sure-name = N          a word capitalised in N or more names-from lists is a
//                          name even with signs of a noun (0: never).
//   name = Word            a name to drop, as the list writes it (hand list).
//   keep = Word            a capitalised word that is a noun although it is
//                          also capitalised in a names-from list.
//   block = word           a word left out whatever the list says (as the
//                          list writes it; compared after folding).

#include "round/Language.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace zandle::tools {

struct LanguageFilter {
    enum class Capitalised { Drop, Nouns };
    Capitalised capitalised = Capitalised::Drop;
    QStringList namesFrom;
    int sureName = 0;
    QSet<QString> names;
    QSet<QString> keep;
    QStringList blocked;
};

// The filter of a filter file's text; nothing, with `error` naming the line,
// when a line is not a known setting or a value is malformed.
std::optional<LanguageFilter> parseLanguageFilter(const QByteArray& text, QString* error);

// Why a line of a word list is not a word of the dictionary.
enum class Drop {
    Kept,
    Empty,
    Digit,         // "2D", "3er"
    Apostrophe,    // "aujourd'hui", "auto's"
    Hyphen,        // "après-midi"
    OtherSign,     // a dot, a space, a slash...
    Abbreviation,  // a capital after the first letter ("UNO", "McDonald"), or no vowel ("Kfz", "bzw")
    Capitalised,   // starts with a capital, where that marks a name
    Name,          // a capitalised noun taken for a name (German)
    Letters,       // a character that is no letter of the language once folded
    QWithoutU,     // a Q not followed by U: the Q face reads QU
    TooShort,      // fewer than kMinWordLength letters
    TooLong,       // more letters than a board can spell or the format holds
    Blocked,       // on the filter's block list
    Count
};
inline constexpr std::size_t kDropCount = std::size_t(Drop::Count);
// A short English description of a reason, for the tool's report.
const char* dropName(Drop reason);

// Game words are at least 3 letters long, and at most as long as the format
// holds: the largest board (6×6, with two-letter faces) spells longer words
// than that.
inline constexpr int kMinWordLength = 3;
inline constexpr int kMaxLanguageWordLength = 32;

// Judges lines of one language's list. For "nouns", names() must be given
// the capitalised lines of the names-from lists and evidence() every line of
// the list itself, before judge() is asked.
class LineJudge {
public:
    LineJudge(const round::Language& language, const LanguageFilter& filter);

    // The lines of one names-from list: its capitalised lines are names.
    void addNamesList(const QStringList& lines);
    // Every line of the list: a capitalised word with a plural form or at the
    // end of a longer compound is a common noun.
    void setListLines(const QStringList& lines);

    struct Verdict {
        Drop reason = Drop::Kept;
        QString word; // the dictionary's form (folded, upper case) when kept
    };
    Verdict judge(const QString& line) const;

    // Capitalised words taken for names although a names-from list was the
    // only sign (for the tool's samples).
    bool isName(const QString& capitalised) const;

private:
    const round::Language& m_language;
    const LanguageFilter& m_filter;
    words::Alphabet m_alphabet;
    QSet<QString> m_blocked;         // folded
    QHash<QString, int> m_foreignNames; // capitalised in how many names-from lists
    QSet<QString> m_nounEvidence;    // capitalised words with a plural or compound
};

} // namespace zandle::tools
