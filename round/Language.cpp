/*
 * Answers questions about languages from one table built on first use and kept for the program's
 * life: fold() turns words into a language's letters, the face helpers map between a face
 * character and the letters it spells across all languages, and sortsBefore() orders words with a
 * cached collator. The lookups return rows of that same table, English first.
 */
#include "round/Language.h"

#include "round/LanguageTable.h"  // generated from data/languages.tsv

#include <QCollator>

#include <algorithm>
#include <map>
#include <vector>

namespace zandle::round {

namespace {

// The table, data/languages.tsv, as the build compiled it in; why each
// language's letters are what they are is written there.
const auto& table()
{
    // Made on the first call, then shared, so pointers from languageByCode() stay valid.
    static const auto kLanguages = makeLanguageTable();
    return kLanguages;
}

}  // namespace

words::Alphabet Language::alphabet() const
{
    if (auto a = words::Alphabet::fromLetters(letters))
        return *a;
    return words::Alphabet::latin();
}

QString Language::fold(QStringView word) const
{
    QString out;
    out.reserve(word.size());
    for (QChar c : word) {
        const QChar upper = c.toUpper();
        // Own letters are checked in upper case, so "ä" becomes "Ä" and stays where Ä is one of
        // the letters.
        if (letters.contains(upper)) {
            out += upper;
            continue;
        }
        const auto fold = std::find_if(folds.begin(), folds.end(),
                                       [&](const LetterFold& f) { return f.from == upper || f.from == c; });
        if (fold != folds.end()) {
            out += fold->to;
            continue;
        }
        // A letter with a mark: its base letter, when that is one of ours.
        const QString parts = upper.decomposition();
        if (!parts.isEmpty() && letters.contains(parts.at(0)) && c.isLetter()) {
            out += parts.at(0);
            continue;
        }
        // One character that cannot fold empties the whole word: "don't" gives nothing because of
        // its apostrophe.
        return QString();
    }
    return out;
}

QString Language::faceLetters(QChar face) const
{
    for (const TwoLetterFace& twoLetters : twoLetterFaces)
        if (twoLetters.face == face)
            return twoLetters.letters;
    return letters.contains(face) ? QString(face) : QString();
}

QLocale Language::locale() const
{
    if (isEnglish())
        return QLocale(QLocale::English);
    QString name = code;
    name.replace(u'-', u'_');
    return QLocale(name);
}

bool Language::sortsBefore(QStringView a, QStringView b) const
{
    // One collator a language, made once: making one is far dearer than a compare.
    thread_local std::map<QString, QCollator> collators;
    // One collator a language a thread; thread_local keeps threads from sharing one.
    auto found = collators.find(code);
    if (found == collators.end())
        found = collators.emplace(code, QCollator(locale())).first;
    const int order = found->second.compare(a, b);
    // A collator tie between unequal words falls back to code order.
    return order != 0 ? order < 0 : a < b;
}

std::span<const TwoLetterFace> allTwoLetterFaces()
{
    // Duplicates across languages are dropped by value, so Q appears once.
    static const std::vector<TwoLetterFace> kFaces = [] {
        std::vector<TwoLetterFace> faces;
        for (const Language& language : table())
            for (const TwoLetterFace& face : language.twoLetterFaces)
                if (std::find(faces.begin(), faces.end(), face) == faces.end())
                    faces.push_back(face);
        return faces;
    }();
    return kFaces;
}

QString cellLetters(QStringView cell)
{
    // One character that is a face expands ("Q" to "QU"); any other passes as itself.
    if (cell.size() == 1) {
        for (const TwoLetterFace& twoLetters : allTwoLetterFaces())
            if (twoLetters.face == cell.at(0))
                return twoLetters.letters;
        return cell.toString();
    }
    // Longer text passes only when it is exactly a face's letters.
    return isTwoLetterFace(cell) ? cell.toString() : QString();
}

QString cellFace(QStringView cell)
{
    if (cell.size() == 1)
        return cell.toString();
    for (const TwoLetterFace& twoLetters : allTwoLetterFaces())
        if (twoLetters.letters == cell)
            return QString(twoLetters.face);
    return QString();
}

bool isTwoLetterFace(QStringView letters)
{
    const auto faces = allTwoLetterFaces();
    return std::any_of(faces.begin(), faces.end(), [letters](const TwoLetterFace& f) { return f.letters == letters; });
}

std::span<const Language> languages()
{
    return table();
}

const Language* languageByCode(QStringView code)
{
    for (const Language& language : table())
        if (language.code == code)
            return &language;
    return nullptr;
}

const Language& english()
{
    // Relies on English being the table's first row.
    return table().front();
}

}  // namespace zandle::round
