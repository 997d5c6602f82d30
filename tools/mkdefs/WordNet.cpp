/*
 * Parses WordNet's index, data and exception files into the maps of WordNet::Part, and loads a
 * whole database from a folder. forEachLine walks a file's bytes line by line, skipping licence
 * lines and empty lines. It gives each line and its starting byte to a parser lambda, and the
 * first non-empty reply stops the walk. tokens, number and trimmed are the field helpers the
 * parsers share. loadWordNet reads, for each part of speech, the index, data and exception files
 * in that order; it takes the licence from data.noun and finally checks each index offset against
 * the parsed synsets.
 */
#include "tools/mkdefs/WordNet.h"

#include <QFile>

#include <charconv>

namespace zandle::tools {

namespace {

// Lines of a file with their byte offsets; the line end is not included.
template <class F>
QString forEachLine(const QByteArray& text, F&& onLine)
{
    // The view points into `text` without copying, so `text` must outlive every line handed to
    // onLine. Lines are split only at '\n'; a trailing '\r' stays in the line and is dropped later
    // by tokens or trimmed.
    const std::string_view all(text.constData(), std::size_t(text.size()));
    std::size_t start = 0;
    int number = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        // The counter also counts the lines that are skipped, so the number reported matches the
        // line's place in the file.
        ++number;
        const std::string_view line = all.substr(start, end - start);
        // The licence lines at the top start with two spaces.
        if (!line.starts_with("  ") && !line.empty()) {
            // The start offset passed here is the byte where the line begins. parseDataFile
            // compares it with the synset offset at the head of the line.
            if (QString why = onLine(line, start); !why.isEmpty())
                return QStringLiteral("line %1: %2").arg(number).arg(why);
        }
        // When the last line has no '\n', end equals the size and the loop ends.
        start = end + 1;
    }
    return {};
}

// Splits on runs of spaces and '\r' only, so a tab stays inside a token; empty tokens are never
// produced.
std::vector<std::string_view> tokens(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\r'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\r')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole token must be consumed, so "12a" and "" fail. A value too large for T also fails,
// through from_chars' out-of-range error.
template <class T>
bool number(std::string_view token, T& out, int base = 10)
{
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), out, base);
    return error == std::errc() && end == token.data() + token.size();
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The single-letter code an index line carries in its second field and a data line in its third.
char indexLetter(PartOfSpeech p)
{
    switch (p) {
    case PartOfSpeech::Noun:
        return 'n';
    case PartOfSpeech::Verb:
        return 'v';
    case PartOfSpeech::Adjective:
        return 'a';
    case PartOfSpeech::Adverb:
        return 'r';
    }
    return '?';
}

// Adjectives in data.adj may carry a syntactic marker: "(a)", "(p)", "(ip)".
std::string_view withoutMarker(std::string_view word)
{
    // The length test keeps a bare "(a)" from becoming empty; "good(a)" becomes "good".
    for (std::string_view marker : {"(a)", "(p)", "(ip)"})
        if (word.size() > marker.size() && word.ends_with(marker))
            return word.substr(0, word.size() - marker.size());
    return word;
}

} // namespace

const char* wordNetFileSuffix(PartOfSpeech partOfSpeech)
{
    switch (partOfSpeech) {
    case PartOfSpeech::Noun:
        return "noun";
    case PartOfSpeech::Verb:
        return "verb";
    case PartOfSpeech::Adjective:
        return "adj";
    case PartOfSpeech::Adverb:
        return "adv";
    }
    return "";
}

bool WordNet::isLemma(std::string_view lemma, PartOfSpeech p) const
{
    // A std::string is built for each call because the map is looked up by its own key type.
    return part(p).index.contains(std::string(lemma));
}

// For example, 'to go: "he ran"' finds the quote after ": ", giving the definition 'to go' and the
// example '"he ran"'.
void splitGloss(std::string_view gloss, std::string& definition, std::vector<std::string>& examples)
{
    gloss = trimmed(gloss);
    definition.clear();
    examples.clear();
    std::size_t start = std::string_view::npos;
    if (gloss.starts_with('"')) {
        start = 0;
    } else {
        // Starting at 1 keeps gloss[i - 1] in range. A quote that follows neither "; " nor ": "
        // stays part of the definition.
        for (std::size_t i = 1; i + 1 < gloss.size(); ++i) {
            if (gloss[i + 1] == '"' && gloss[i] == ' ' && (gloss[i - 1] == ';' || gloss[i - 1] == ':')) {
                start = i + 1;
                break;
            }
        }
    }
    std::string_view def = start == std::string_view::npos ? gloss : gloss.substr(0, start);
    def = trimmed(def);
    // Separators left before the first example are removed, so 'a feline; ' becomes 'a feline'.
    while (!def.empty() && (def.back() == ';' || def.back() == ':' || def.back() == ' '))
        def.remove_suffix(1);
    definition = std::string(def);
    // With no example quote, the whole gloss is the definition and examples stay empty.
    if (start == std::string_view::npos)
        return;
    // Examples are separated by "; " before the next opening quote.
    std::string_view rest = gloss.substr(start);
    while (!rest.empty()) {
        std::size_t next = std::string_view::npos;
        // A ';' inside an example splits it only when "; " and a quote follow, so '"a; b"' stays
        // whole.
        for (std::size_t i = 1; i + 2 < rest.size(); ++i)
            if (rest[i] == ';' && rest[i + 1] == ' ' && rest[i + 2] == '"') {
                next = i;
                break;
            }
        std::string_view example = rest.substr(0, next);
        example = trimmed(example);
        while (!example.empty() && (example.back() == ';' || example.back() == ' '))
            example.remove_suffix(1);
        if (!example.empty())
            examples.emplace_back(example);
        if (next == std::string_view::npos)
            break;
        // Skipping the ';' and the space leaves rest starting at the next opening quote.
        rest = rest.substr(next + 2);
    }
}

// An index line holds the lemma, the part-of-speech letter, the synset count and the pointer
// count, then that many pointer symbols, two sense counts and the offsets. For example, "cat n 2 1
// @ 2 0 00001 00002" has 6 + 1 + 2 = 9 tokens, and the offsets are its last 2.
QString parseIndexFile(const QByteArray& text, PartOfSpeech partOfSpeech, WordNet& into)
{
    auto& index = into.part(partOfSpeech).index;
    const char letter = indexLetter(partOfSpeech);
    return forEachLine(text, [&](std::string_view line, std::size_t) -> QString {
        const std::vector<std::string_view> t = tokens(line);
        std::size_t synsetCount = 0, pointerCount = 0;
        if (t.size() < 6 || t[1].size() != 1 || t[1][0] != letter || !number(t[2], synsetCount)
            || !number(t[3], pointerCount) || synsetCount == 0 || t.size() != 6 + pointerCount + synsetCount)
            return QStringLiteral("not an index line");
        std::vector<std::uint32_t> offsets;
        for (std::size_t i = t.size() - synsetCount; i < t.size(); ++i) {
            std::uint32_t offset = 0;
            if (!number(t[i], offset))
                return QStringLiteral("bad synset offset");
            offsets.push_back(offset);
        }
        // try_emplace never overwrites, so a lemma that appears a second time is reported as an
        // error instead of replacing the first entry.
        if (!index.try_emplace(std::string(t[0]), std::move(offsets)).second)
            return QStringLiteral("lemma %1 listed twice").arg(QString::fromUtf8(t[0].data(), qsizetype(t[0].size())));
        return {};
    });
}

// A data line holds the offset, the lexicographer file number, the type letter, a hexadecimal word
// count, the word and lex_id pairs, and at least one more field, all before " | " and the gloss.
// data.adj also holds satellite synsets typed 's'. For example, word count "0a" means 10 words, so
// at least 4 + 20 + 1 = 25 tokens are needed.
QString parseDataFile(const QByteArray& text, PartOfSpeech partOfSpeech, WordNet& into)
{
    auto& synsets = into.part(partOfSpeech).synsets;
    const char letter = indexLetter(partOfSpeech);
    return forEachLine(text, [&](std::string_view line, std::size_t position) -> QString {
        const std::size_t bar = line.find(" | ");
        if (bar == std::string_view::npos)
            return QStringLiteral("no gloss");
        const std::vector<std::string_view> t = tokens(line.substr(0, bar));
        std::uint32_t offset = 0;
        std::size_t wordCount = 0;
        if (t.size() < 6 || !number(t[0], offset) || t[2].size() != 1
            || !(t[2][0] == letter || (letter == 'a' && t[2][0] == 's')) || !number(t[3], wordCount, 16)
            || wordCount == 0 || t.size() < 4 + 2 * wordCount + 1)
            return QStringLiteral("not a data line");
        // Index lines name synsets by byte offset. An offset that differs from the line's real
        // position would send index lookups to the wrong line.
        if (offset != position)
            return QStringLiteral("synset offset %1 is not where it lies (byte %2)").arg(offset).arg(position);
        Synset synset;
        for (std::size_t i = 0; i < wordCount; ++i)
            synset.words.emplace_back(withoutMarker(t[4 + 2 * i]));
        splitGloss(line.substr(bar + 3), synset.definition, synset.examples);
        if (synset.definition.empty() && synset.examples.empty())
            return QStringLiteral("empty gloss");
        synsets.emplace(offset, std::move(synset));
        return {};
    });
}

// Each line gives an inflected form, then one or more base forms. operator[] appends to an
// existing entry, so a form listed twice gathers the bases of both lines.
QString parseExceptionFile(const QByteArray& text, PartOfSpeech partOfSpeech, WordNet& into)
{
    auto& exceptions = into.part(partOfSpeech).exceptions;
    return forEachLine(text, [&](std::string_view line, std::size_t) -> QString {
        const std::vector<std::string_view> t = tokens(line);
        if (t.size() < 2)
            return QStringLiteral("not an exception line");
        auto& bases = exceptions[std::string(t[0])];
        for (std::size_t i = 1; i < t.size(); ++i)
            bases.emplace_back(t[i]);
        return {};
    });
}

// Only the block of lines at the very top is read. It ends at the first line that lacks two
// leading spaces or a number after them; for example, "  12 text  " yields "text". A numbered line
// with no text still adds "\n", so the result is then not empty.
std::optional<QString> licenceHeader(const QByteArray& text)
{
    QString out;
    const std::string_view all(text.constData(), std::size_t(text.size()));
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(start, end - start);
        if (!line.starts_with("  "))
            break;
        // "  12 text  ": drop the number and one space after it.
        line.remove_prefix(2);
        std::size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
            ++digits;
        if (digits == 0)
            break;
        line.remove_prefix(digits);
        if (line.starts_with(' '))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.remove_suffix(1);
        out += QString::fromUtf8(line.data(), qsizetype(line.size())) + QLatin1Char('\n');
        start = end + 1;
    }
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

WordNetLoad loadWordNet(const QString& folder)
{
    WordNetLoad result;
    WordNet wordNet;
    // An open failure is reported with the full path and Qt's error string; bytes is left
    // untouched.
    auto read = [&](const QString& name, QByteArray& bytes) -> QString {
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
        bytes = file.readAll();
        return {};
    };
    for (const PartOfSpeech p : kPartsOfSpeech) {
        const QString suffix = QString::fromLatin1(wordNetFileSuffix(p));
        struct Step {
            QString name;
            QString (*parse)(const QByteArray&, PartOfSpeech, WordNet&);
        };
        // The licence is taken from data.noun alone. The other files are checked only for their
        // line formats.
        const Step steps[] = {{QStringLiteral("index.") + suffix, parseIndexFile},
                              {QStringLiteral("data.") + suffix, parseDataFile},
                              {suffix + QStringLiteral(".exc"), parseExceptionFile}};
        for (const Step& step : steps) {
            QByteArray bytes;
            if (QString why = read(step.name, bytes); !why.isEmpty()) {
                result.error = why;
                return result;
            }
            if (QString why = step.parse(bytes, p, wordNet); !why.isEmpty()) {
                result.error = QStringLiteral("%1/%2: %3").arg(folder, step.name, why);
                return result;
            }
            // Comparing function pointers picks out the data step.
            if (p == PartOfSpeech::Noun && step.parse == parseDataFile) {
                const auto licence = licenceHeader(bytes);
                if (!licence) {
                    result.error = QStringLiteral("%1/%2: no licence text at the top").arg(folder, step.name);
                    return result;
                }
                wordNet.licence = *licence;
            }
        }
        // The cross-check runs after all three files of a part are parsed. Which missing offset is
        // reported first depends on the unordered map's iteration order.
        const WordNet::Part& part = wordNet.part(p);
        for (const auto& [lemma, offsets] : part.index)
            for (const std::uint32_t offset : offsets)
                if (!part.synsets.contains(offset)) {
                    result.error = QStringLiteral("%1/index.%2: %3 names synset %4, which data.%2 lacks")
                                       .arg(folder, suffix, QString::fromStdString(lemma))
                                       .arg(offset);
                    return result;
                }
    }
    // wordNet is set only here, so each early return leaves it empty with error set.
    result.wordNet = std::move(wordNet);
    return result;
}

} // namespace zandle::tools
