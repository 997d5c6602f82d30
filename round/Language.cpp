#include "round/Language.h"

#include <QCollator>

#include <array>
#include <map>

namespace zandle::round {

namespace {


// Why each language's letters are what they are:
// - English: A-Z; marks in borrowed words are dropped (café -> CAFE).
// - German: Ä, Ö and Ü are letters of their own (their own tiles and keys);
//   ß has no capital in ordinary writing and is written SS, as in capitals.
// - French: the accents and the cedilla are dropped, as French players of
//   word games and crosswords do (É, È, Ê -> E; Ç -> C); Œ and Æ are two letters.
// - Spanish: Ñ is a letter of its own; the acute accents and Ü are dropped.
// - Italian: the accents only mark stress and are dropped.
// - Portuguese (Portugal and Brazil): Ç is a letter of its own tile; the
//   other marks are dropped.
// - Dutch: the marks (é, ë, ï) are dropped; IJ counts as one letter in Dutch
//   spelling and has its own face, beside the two plain letters.
// - Swedish: Å, Ä and Ö are the alphabet's last three letters; É is E.
// - Danish and Norwegian: Æ, Ø and Å are the alphabet's last three letters;
//   Ä and Ö, met in borrowed words, are written Æ and Ø.
using Table = std::array<Language, 11>;

const Table& table()
{
    const QString kLatin = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    static const Table kLanguages = {{
    {QString(), QStringLiteral("English"), QStringLiteral("English"), kLatin,
     {QStringLiteral("Æ=AE"), QStringLiteral("Œ=OE")}, {QStringLiteral("Q=QU")}, QStringLiteral("scowl"),
     QStringLiteral("scowl"), QStringLiteral("spellcheck.dct")},
    {QStringLiteral("de"), QStringLiteral("German"), QStringLiteral("Deutsch"), kLatin + QStringLiteral("ÄÖÜ"),
     {QStringLiteral("ß=SS"), QStringLiteral("ẞ=SS")}, {QStringLiteral("Q=QU")}, QStringLiteral("ngerman"),
     QStringLiteral("wngerman"), QStringLiteral("spellcheck-de.dct")},
    {QStringLiteral("fr"), QStringLiteral("French"), QStringLiteral("Français"), kLatin,
     {QStringLiteral("Æ=AE"), QStringLiteral("Œ=OE")}, {QStringLiteral("Q=QU")}, QStringLiteral("french"),
     QStringLiteral("wfrench"), QStringLiteral("spellcheck-fr.dct")},
    {QStringLiteral("es"), QStringLiteral("Spanish"), QStringLiteral("Español"), kLatin + QStringLiteral("Ñ"),
     {}, {QStringLiteral("Q=QU")}, QStringLiteral("spanish"), QStringLiteral("wspanish"),
     QStringLiteral("spellcheck-es.dct")},
    {QStringLiteral("it"), QStringLiteral("Italian"), QStringLiteral("Italiano"), kLatin, {},
     {QStringLiteral("Q=QU")}, QStringLiteral("italian"), QStringLiteral("witalian"),
     QStringLiteral("spellcheck-it.dct")},
    {QStringLiteral("pt"), QStringLiteral("Portuguese"), QStringLiteral("Português"), kLatin + QStringLiteral("Ç"),
     {}, {QStringLiteral("Q=QU")}, QStringLiteral("portuguese"), QStringLiteral("wportuguese"),
     QStringLiteral("spellcheck-pt.dct")},
    {QStringLiteral("pt-BR"), QStringLiteral("Portuguese (Brazil)"), QStringLiteral("Português do Brasil"),
     kLatin + QStringLiteral("Ç"), {}, {QStringLiteral("Q=QU")}, QStringLiteral("brazilian"),
     QStringLiteral("wbrazilian"), QStringLiteral("spellcheck-pt-BR.dct")},
    {QStringLiteral("nl"), QStringLiteral("Dutch"), QStringLiteral("Nederlands"), kLatin,
     {QStringLiteral("Ĳ=IJ")}, {QStringLiteral("Q=QU"), QStringLiteral("Ĳ=IJ")}, QStringLiteral("dutch"),
     QStringLiteral("wdutch"), QStringLiteral("spellcheck-nl.dct")},
    {QStringLiteral("sv"), QStringLiteral("Swedish"), QStringLiteral("Svenska"), kLatin + QStringLiteral("ÅÄÖ"),
     {}, {QStringLiteral("Q=QU")}, QStringLiteral("swedish"), QStringLiteral("wswedish"),
     QStringLiteral("spellcheck-sv.dct")},
    {QStringLiteral("da"), QStringLiteral("Danish"), QStringLiteral("Dansk"), kLatin + QStringLiteral("ÆØÅ"),
     {QStringLiteral("Ä=Æ"), QStringLiteral("Ö=Ø")}, {QStringLiteral("Q=QU")}, QStringLiteral("danish"),
     QStringLiteral("wdanish"), QStringLiteral("spellcheck-da.dct")},
    {QStringLiteral("nb"), QStringLiteral("Norwegian"), QStringLiteral("Norsk bokmål"),
     kLatin + QStringLiteral("ÆØÅ"), {QStringLiteral("Ä=Æ"), QStringLiteral("Ö=Ø")}, {QStringLiteral("Q=QU")},
     QStringLiteral("bokmaal"), QStringLiteral("wnorwegian"), QStringLiteral("spellcheck-nb.dct")},
    }};
    return kLanguages;
}

}  // namespace

platform::Alphabet Language::alphabet() const
{
    if (auto a = platform::Alphabet::fromLetters(letters))
        return *a;
    return platform::Alphabet::latin();
}

QString Language::fold(QStringView word) const
{
    QString out;
    out.reserve(word.size());
    for (QChar c : word) {
        const QChar upper = c.toUpper();
        if (letters.contains(upper)) {
            out += upper;
            continue;
        }
        bool folded = false;
        for (const QString& pair : folds) {
            if (pair.size() >= 3 && (pair.at(0) == upper || pair.at(0) == c)) {
                out += pair.mid(2);
                folded = true;
                break;
            }
        }
        if (folded)
            continue;
        // A letter with a mark: its base letter, when that is one of ours.
        const QString parts = upper.decomposition();
        if (!parts.isEmpty() && letters.contains(parts.at(0)) && c.isLetter()) {
            out += parts.at(0);
            continue;
        }
        return QString();
    }
    return out;
}

QString Language::faceLetters(QChar face) const
{
    for (const QString& pair : digraphs)
        if (pair.size() >= 3 && pair.at(0) == face)
            return pair.mid(2);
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
    auto found = collators.find(code);
    if (found == collators.end())
        found = collators.emplace(code, QCollator(locale())).first;
    const int order = found->second.compare(a, b);
    return order != 0 ? order < 0 : a < b;
}

const QStringList& twoLetterFaces()
{
    static const QStringList kFaces = [] {
        QStringList faces;
        for (const Language& language : table())
            for (const QString& pair : language.digraphs)
                if (pair.size() == 4 && pair.at(1) == u'=' && !faces.contains(pair))
                    faces.append(pair);
        return faces;
    }();
    return kFaces;
}

QString cellLetters(QStringView cell)
{
    if (cell.size() == 1) {
        for (const QString& pair : twoLetterFaces())
            if (pair.at(0) == cell.at(0))
                return pair.mid(2);
        return cell.toString();
    }
    return isTwoLetterFace(cell) ? cell.toString() : QString();
}

QString cellFace(QStringView cell)
{
    if (cell.size() == 1)
        return cell.toString();
    for (const QString& pair : twoLetterFaces())
        if (QStringView(pair).mid(2) == cell)
            return pair.left(1);
    return QString();
}

bool isTwoLetterFace(QStringView letters)
{
    if (letters.size() != 2)
        return false;
    for (const QString& pair : twoLetterFaces())
        if (QStringView(pair).mid(2) == letters)
            return true;
    return false;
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
    return table().front();
}

}  // namespace zandle::round
