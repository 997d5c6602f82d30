/*
 * Turns meanings, base forms and words into the bytes of a definitions file. Each add method
 * returns an index that the next level refers to, so meanings must be added before the bases that
 * name them, and bases before the words that reach them. build() writes the tables in the order
 * the format lays them out and interns every string into one text pool. It then writes the header,
 * with the counts, the payload length and a CRC taken over the header's first bytes followed by
 * the payload.
 */
#include "words/DefinitionsBuilder.h"

#include "words/DefinitionsFormat.h"
#include "words/Crc32.h"

#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace zandle::words {

using namespace defsformat;

namespace {

// NUL, CR and LF become spaces, so a string cannot end early in the NUL-terminated pool or be
// split at the list separator: "a\nb" becomes "a b".
std::string cleaned(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '\0' || c == '\n' || c == '\r')
            c = ' ';
    return out;
}

// Items are cleaned before they are joined, so the only separators in the result are the ones
// added here: {"x", "y"} gives "x\ny", and an empty vector gives "", which the pool stores as
// offset 0.
std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty())
            out += kListSeparator;
        out += cleaned(item);
    }
    return out;
}

// The text pool: each distinct string once, NUL-terminated, after a leading NUL.
class TextPool {
public:
    TextPool() { m_bytes.push_back('\0'); }

    // Returns the string's offset in the pool; equal strings share one copy. Starting from "\0",
    // adding "cat" returns 1 and leaves "\0cat\0" (5 bytes), so a following "dog" returns 5 and
    // adding "cat" again returns 1.
    std::uint32_t add(const std::string& s)
    {
        if (s.empty())
            return 0;
        const auto [it, added] = m_offsets.try_emplace(s, std::uint32_t(m_bytes.size()));
        if (added) {
            m_bytes.insert(m_bytes.end(), s.begin(), s.end());
            m_bytes.push_back('\0');
            // Matches the reader's refusal of any text length above kMaxTextLength.
            if (m_bytes.size() > kMaxTextLength)
                throw std::length_error("definitions text pool too large");
        }
        return it->second;
    }

    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    std::unordered_map<std::string, std::uint32_t> m_offsets;
};

class Writer {
public:
    // Appends v as four little-endian bytes.
    void u32(std::uint32_t v)
    {
        unsigned char b[4];
        writeU32(b, v);
        m_bytes.append(reinterpret_cast<const char*>(b), 4);
    }
    QByteArray& bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace

std::uint32_t DefinitionsBuilder::addMeaning(std::string_view definition, const std::vector<std::string>& examples,
                                             const std::vector<std::string>& synonyms)
{
    m_meanings.push_back({cleaned(definition), joined(examples), joined(synonyms)});
    // The index is the meaning's position, so the first call returns 0.
    return std::uint32_t(m_meanings.size() - 1);
}

std::optional<std::uint32_t> DefinitionsBuilder::addBase(std::string_view name, PartOfSpeech partOfSpeech,
                                                         std::vector<std::uint32_t> meanings)
{
    // A single index at or beyond the current meaning count refuses the whole base, and nothing is
    // stored.
    for (const std::uint32_t m : meanings)
        if (m >= m_meanings.size())
            return std::nullopt;
    m_bases.push_back({cleaned(name), partOfSpeech, std::move(meanings)});
    return std::uint32_t(m_bases.size() - 1);
}

bool DefinitionsBuilder::addWord(std::string_view upperWord, std::vector<std::uint32_t> bases)
{
    if (upperWord.empty() || upperWord.size() > kMaxWordLength)
        return false;
    for (const char c : upperWord)
        if (c < 'A' || c > 'Z')
            return false;
    for (const std::uint32_t b : bases)
        if (b >= m_bases.size())
            return false;
    // try_emplace fails on a word already present. The std::map keeps words in byte order, which
    // the reader requires (strictly increasing) for its binary search.
    return m_words.try_emplace(std::string(upperWord), std::move(bases)).second;
}

DefinitionsBuilder::Result DefinitionsBuilder::build() const
{
    TextPool pool;
    Writer tables;

    // words, then readings
    std::uint32_t reading = 0;
    // firstReading is a running total: words with 2 and 1 bases get 0 and 2, and the closing
    // record gets 3.
    for (const auto& [word, bases] : m_words) {
        tables.u32(pool.add(word));
        tables.u32(reading);
        reading += std::uint32_t(bases.size());
    }
    // The closing record has name 0 and the total, so the last word's run also has an end.
    tables.u32(0);
    tables.u32(reading);
    // Same map order as the records above, so run i belongs to word i.
    for (const auto& [word, bases] : m_words)
        for (const std::uint32_t b : bases)
            tables.u32(b);

    // base forms, then senses
    std::uint32_t sense = 0;
    for (const Base& base : m_bases) {
        tables.u32(pool.add(base.name));
        tables.u32(sense);
        tables.u32(std::uint32_t(base.partOfSpeech));
        sense += std::uint32_t(base.meanings.size());
    }
    // Closing base record: name 0, firstSense S, partOfSpeech 0, as the reader checks.
    tables.u32(0);
    tables.u32(sense);
    tables.u32(0);
    for (const Base& base : m_bases)
        for (const std::uint32_t m : base.meanings)
            tables.u32(m);

    // meanings, then the text they and the names above point into
    for (const MeaningText& m : m_meanings) {
        tables.u32(pool.add(m.definition));
        tables.u32(pool.add(m.examples));
        tables.u32(pool.add(m.synonyms));
    }
    // The pool's last byte must be a NUL even when it holds no string.
    const std::string& text = pool.bytes();
    // The constructor's leading NUL and each string's trailing NUL give the first and last NUL the
    // reader demands. With no strings the pool is just "\0", so T is 1, which the reader accepts.
    tables.bytes().append(text.data(), qsizetype(text.size()));

    Result result;
    result.wordCount = m_words.size();
    result.readingCount = reading;
    result.baseCount = m_bases.size();
    result.senseCount = sense;
    result.meaningCount = m_meanings.size();
    result.textLength = text.size();
    if (result.wordCount > kMaxCount || result.readingCount > kMaxCount || result.baseCount > kMaxCount
        || result.senseCount > kMaxCount || result.meaningCount > kMaxCount)
        throw std::length_error("too many definitions for the file format");

    // Zero-filled, so flags and the reserved bytes are 0, as the reader requires.
    QByteArray header(qsizetype(kHeaderSize), '\0');
    auto* h = reinterpret_cast<unsigned char*>(header.data());
    std::memcpy(h + kOffMagic, kMagic, sizeof kMagic);
    writeU16(h + kOffVersion, kVersion);
    writeU16(h + kOffHeaderSize, std::uint16_t(kHeaderSize));
    writeU32(h + kOffWordCount, std::uint32_t(result.wordCount));
    writeU32(h + kOffReadingCount, std::uint32_t(result.readingCount));
    writeU32(h + kOffBaseCount, std::uint32_t(result.baseCount));
    writeU32(h + kOffSenseCount, std::uint32_t(result.senseCount));
    writeU32(h + kOffMeaningCount, std::uint32_t(result.meaningCount));
    writeU32(h + kOffTextLength, std::uint32_t(result.textLength));
    writeU32(h + kOffPayloadLength, std::uint32_t(tables.bytes().size()));
    // The CRC of header bytes before the CRC field seeds the CRC over the payload, so this must be
    // the last header write.
    writeU32(h + kOffCrc, crc32(tables.bytes().constData(), std::size_t(tables.bytes().size()), crc32(h, kOffCrc)));
    result.bytes = header + tables.bytes();
    return result;
}

} // namespace zandle::platform
