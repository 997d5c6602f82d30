/*
 * Loads a word automaton from a file or a byte buffer, validates it, and answers word lookups
 * against it. open() and openFromBytes() both check the fixed-size header with parseHeader, copy
 * the entry array, and hand both to adopt(). adopt() checks the CRC, converts byte order on
 * big-endian hosts and runs verifyStructure before it replaces the loaded state. Every failure
 * goes through fail(), which leaves the object closed with a message. Each child step indexes the
 * array by a letter's rank among its state's letters.
 */
#include "platform/dictionary/Dictionary.h"

#include "platform/dictionary/Crc32.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <cstring>

namespace zandle::platform {

using namespace dictformat;

namespace {

struct Header {
    std::uint32_t wordCount = 0;
    std::uint32_t stateCount = 0;
    std::uint32_t entryCount = 0;
    std::uint32_t payloadLength = 0;
    std::uint32_t longestWord = 0;
    std::uint32_t crc = 0;
};

// Checks everything the header alone can tell against the real file size.
// Returns an empty string when it is acceptable.
QString parseHeader(const unsigned char* h, qint64 fileSize, Header& out)
{
    if (std::memcmp(h + kOffMagic, kMagic, sizeof kMagic) != 0)
        return QStringLiteral("not a dictionary file (bad signature)");
    if (readU16(h + kOffVersion) != kVersion)
        return QStringLiteral("unsupported dictionary format version %1").arg(readU16(h + kOffVersion));
    if (readU16(h + kOffHeaderSize) != kHeaderSize || readU32(h + kOffFlags) != 0)
        return QStringLiteral("malformed header");
    out.wordCount = readU32(h + kOffWordCount);
    out.stateCount = readU32(h + kOffStateCount);
    out.entryCount = readU32(h + kOffEntryCount);
    out.payloadLength = readU32(h + kOffPayloadLength);
    out.longestWord = readU32(h + kOffMaxWordLength);
    out.crc = readU32(h + kOffCrc);
    // Both sides are widened to 64 bits, so entryCount times kEntrySize cannot wrap round and
    // match a small payloadLength by accident.
    if (out.entryCount == 0 || out.entryCount > kMaxEntries
        || std::uint64_t(out.payloadLength) != std::uint64_t(out.entryCount) * kEntrySize)
        return QStringLiteral("malformed header (entry count)");
    if (std::uint64_t(fileSize) != kHeaderSize + std::uint64_t(out.payloadLength))
        return QStringLiteral("file size %1 does not match the header (%2 expected)")
            .arg(fileSize)
            .arg(kHeaderSize + std::uint64_t(out.payloadLength));
    // Keeping the longest word within kMaxWordLength is what lets check(QString) copy into a fixed
    // buffer of that size.
    if (out.longestWord > kMaxWordLength || out.stateCount == 0 || out.stateCount > out.entryCount)
        return QStringLiteral("malformed header");
    return {};
}

// Checks every entry: only known bits set, and a node with letters points to
// a run of that many entries that lies wholly inside the array and after the
// entry itself. Lookups then never leave the array, and since every step goes
// forward, no path is longer than the array. A dead end must end a word (only
// an empty dictionary's start state may be one that does not).
ZANDLE_WITH_POPCNT
QString verifyStructure(const std::vector<Entry>& entries)
{
    const std::size_t n = entries.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Entry e = entries[i];
        const std::uint32_t letters = e.letters & kLetterMask;
        // A leaf must have first 0 and end a word, unless it is the only entry. A node with
        // letters needs its child run after itself and inside the array. For example, with n = 10,
        // an entry at index 3 with 3 letters and first 8 fails because 8 + 3 = 11 > 10.
        const bool bad = (letters == 0)
            ? (e.first != 0 || (!(e.letters & kTerminalBit) && n != 1))
            : (e.first <= i || std::uint64_t(e.first) + unsigned(std::popcount(letters)) > n);
        if (bad || (e.letters & ~(kLetterMask | kTerminalBit)) != 0)
            return QStringLiteral("invalid entry %1").arg(i);
    }
    // Entry 0 is the start state, so its terminal bit would make the empty string a word; the
    // array is never empty here because parseHeader refuses an entry count of 0.
    if (entries[0].letters & kTerminalBit)
        return QStringLiteral("the empty word is marked as a word");
    return {};
}

// Walks from entry 0 one letter at a time and reports whether the state reached ends a word; it
// relies on verifyStructure having bounded every child index.
ZANDLE_WITH_POPCNT
bool lookup(const Entry* entries, std::string_view word)
{
    Entry state = entries[0];
    for (const char ch : word) {
        // Unsigned subtraction turns anything below 'A' into a huge value, so one comparison
        // rejects it as well as lower case: 'a' gives 97 - 65 = 32.
        const unsigned letter = unsigned(static_cast<unsigned char>(ch)) - unsigned('A');
        if (letter >= 26)
            return false;
        const std::uint32_t bit = 1u << letter;
        if (!(state.letters & bit))
            return false;
        // With letters A, C and F, looking up F masks bits 0 to 4, popcount gives 2, and the child
        // is entries[first + 2].
        state = entries[state.first + unsigned(std::popcount(state.letters & (bit - 1u)))];
    }
    return (state.letters & kTerminalBit) != 0;
}

} // namespace

Dictionary::OpenStatus Dictionary::fail(OpenStatus status, const QString& why)
{
    // Closes first and sets the message after, since close() clears m_error.
    close();
    m_error = why;
    return status;
}

Dictionary::OpenStatus Dictionary::open(const QString& path)
{
    // Closing at the start means a failed open never leaves the previous dictionary loaded.
    close();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return fail(OpenStatus::Missing, QStringLiteral("%1: no such file").arg(path));
    if (info.isDir())
        return fail(OpenStatus::Unreadable, QStringLiteral("%1: is a folder").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(OpenStatus::Unreadable, QStringLiteral("%1: %2").arg(path, file.errorString()));

    const qint64 size = file.size();
    unsigned char header[kHeaderSize];
    if (size < qint64(kHeaderSize))
        return fail(OpenStatus::Corrupt, QStringLiteral("%1: too short to be a dictionary").arg(path));
    if (file.read(reinterpret_cast<char*>(header), kHeaderSize) != qint64(kHeaderSize))
        return fail(OpenStatus::Unreadable, QStringLiteral("%1: %2").arg(path, file.errorString()));
    Header h;
    if (const QString why = parseHeader(header, size, h); !why.isEmpty())
        return fail(OpenStatus::Corrupt, QStringLiteral("%1: %2").arg(path, why));

    std::vector<Entry> entries(h.entryCount);
    const qint64 got = file.read(reinterpret_cast<char*>(entries.data()), h.payloadLength);
    if (got < 0)
        return fail(OpenStatus::Unreadable, QStringLiteral("%1: %2").arg(path, file.errorString()));
    // A short read or bytes left over mean the file no longer has the size measured before the
    // header was read.
    if (got != qint64(h.payloadLength) || !file.atEnd())
        return fail(OpenStatus::Corrupt, QStringLiteral("%1: file changed while reading").arg(path));
    const OpenStatus status = adopt(header, std::move(entries));
    if (status != OpenStatus::Ok)
        m_error.prepend(path + QStringLiteral(": "));
    return status;
}

Dictionary::OpenStatus Dictionary::openFromBytes(const QByteArray& bytes)
{
    close();
    if (bytes.size() < qsizetype(kHeaderSize))
        return fail(OpenStatus::Corrupt, QStringLiteral("too short to be a dictionary"));
    const auto* header = reinterpret_cast<const unsigned char*>(bytes.constData());
    Header h;
    if (const QString why = parseHeader(header, bytes.size(), h); !why.isEmpty())
        return fail(OpenStatus::Corrupt, why);
    std::vector<Entry> entries(h.entryCount);
    // parseHeader has matched bytes.size() to kHeaderSize plus payloadLength, so this copies
    // exactly the bytes after the header.
    std::memcpy(entries.data(), bytes.constData() + kHeaderSize, h.payloadLength);
    return adopt(header, std::move(entries));
}

// Takes a payload read straight from the file (raw little-endian bytes in the
// entry array) and keeps it if the checksum and structure hold.
Dictionary::OpenStatus Dictionary::adopt(const unsigned char* header, std::vector<Entry>&& entries)
{
    // Precondition: the header passed parseHeader and entries has entryCount elements; only the
    // totals are read again here.
    Header h;
    h.wordCount = readU32(header + kOffWordCount);
    h.stateCount = readU32(header + kOffStateCount);
    h.longestWord = readU32(header + kOffMaxWordLength);
    const std::size_t payloadBytes = entries.size() * kEntrySize;
    // The CRC covers the header up to its CRC field and then the payload, taken on the raw file
    // bytes before any byte swapping.
    const std::uint32_t crc = crc32(entries.data(), payloadBytes, crc32(header, kOffCrc));
    if (crc != readU32(header + kOffCrc))
        return fail(OpenStatus::Corrupt, QStringLiteral("checksum mismatch"));
    // On a big-endian host each entry is rebuilt from its bytes read as two little-endian 32-bit
    // values.
    if constexpr (std::endian::native != std::endian::little) {
        for (Entry& e : entries) {
            const auto* p = reinterpret_cast<const unsigned char*>(&e);
            e = Entry{readU32(p), readU32(p + 4)};
        }
    }
    if (const QString why = verifyStructure(entries); !why.isEmpty())
        return fail(OpenStatus::Corrupt, why);
    m_entries = std::move(entries);
    m_wordCount = h.wordCount;
    m_stateCount = h.stateCount;
    m_longestWord = h.longestWord;
    m_error.clear();
    return OpenStatus::Ok;
}

bool Dictionary::isOpen() const
{
    // An open dictionary holds at least one entry, because parseHeader refuses an entry count of
    // 0.
    return !m_entries.empty();
}

void Dictionary::close()
{
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_wordCount = m_stateCount = m_longestWord = 0;
    m_error.clear();
}

QString Dictionary::errorString() const
{
    return m_error;
}

bool Dictionary::check(std::string_view upperWord) const
{
    if (upperWord.empty() || upperWord.size() > m_longestWord)
        return false; // also covers a closed dictionary, whose longest word is 0
    return lookup(m_entries.data(), upperWord);
}

bool Dictionary::check(const QString& word) const
{
    const qsizetype n = word.size();
    // n is bounded by m_longestWord, which parseHeader keeps at or below kMaxWordLength, so writes
    // into buffer stay within its size.
    if (n == 0 || std::size_t(n) > m_longestWord)
        return false;
    char buffer[kMaxWordLength];
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = word[i].unicode();
        if (u < u'A' || u > u'Z')
            return false;
        buffer[i] = char(u);
    }
    return check(std::string_view(buffer, std::size_t(n)));
}

std::size_t Dictionary::wordCount() const
{
    return m_wordCount;
}

std::size_t Dictionary::stateCount() const
{
    return m_stateCount;
}

std::size_t Dictionary::longestWord() const
{
    return m_longestWord;
}

std::span<const Entry> Dictionary::automaton() const
{
    return m_entries;
}

std::size_t Dictionary::structureBytes() const
{
    return m_entries.size() * sizeof(Entry);
}

std::vector<std::string> Dictionary::words() const
{
    std::vector<std::string> out;
    if (m_entries.empty())
        return out;
    out.reserve(m_wordCount);
    // Depth-first in letter order yields alphabetical order. Every step moves
    // forward in the array and every dead end ends a word, so this ends, and
    // stops at the word count the (checksummed) header gives.
    struct Frame {
        Entry entry;
        unsigned nextLetter;
    };
    std::vector<Frame> stack{{m_entries[0], 0}};
    std::string word;
    while (!stack.empty() && out.size() < m_wordCount) {
        Frame& top = stack.back();
        // Letters of this state not yet visited: with letters A, C and F and nextLetter 3, the
        // mask clears bits 0 to 2 and leaves only F.
        const std::uint32_t remaining = top.entry.letters & kLetterMask & ~((1u << top.nextLetter) - 1u);
        if (remaining == 0) {
            stack.pop_back();
            if (!word.empty())
                word.pop_back();
            continue;
        }
        const unsigned letter = unsigned(std::countr_zero(remaining));
        // nextLetter is updated before push_back, since growing the stack may invalidate top.
        top.nextLetter = letter + 1;
        const Entry child = m_entries[top.entry.first
                                      + unsigned(std::popcount(top.entry.letters & ((1u << letter) - 1u)))];
        word.push_back(char('A' + letter));
        // A word is recorded on entering its final state, so a prefix comes before the longer
        // words that extend it.
        if (child.letters & kTerminalBit)
            out.push_back(word);
        stack.push_back({child, 0});
    }
    return out;
}

} // namespace zandle::platform
