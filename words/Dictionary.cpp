#include "words/Dictionary.h"

#include "words/Crc32.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

namespace zandle::words {

using namespace dictformat;

namespace {

struct Header {
    std::size_t headerSize = 0;
    std::uint32_t wordCount = 0;
    std::uint32_t stateCount = 0;
    std::uint32_t entryCount = 0;
    std::uint32_t payloadLength = 0;
    std::uint32_t longestWord = 0;
    std::uint32_t crc = 0;
};

// The header size the first kHeaderSize bytes announce, or 0 when they are
// not the start of a dictionary header of a known version.
std::size_t announcedHeaderSize(const unsigned char* h)
{
    if (std::memcmp(h + kOffMagic, kMagic, sizeof kMagic) != 0)
        return 0;
    const std::size_t size = headerSizeOf(readU16(h + kOffVersion));
    return size != 0 && readU16(h + kOffHeaderSize) == size ? size : 0;
}

// The alphabet a header names: A..Z for version 1; for version 2 the block
// must hold 1..31 distinct upper-case Latin-1 letters followed by zeros.
std::optional<Alphabet> parseAlphabet(const unsigned char* h, std::size_t headerSize)
{
    if (headerSize == kHeaderSize)
        return Alphabet::latin();
    const std::size_t n = h[kOffAlphabetSize];
    if (n == 0 || n > std::size_t(Alphabet::kMaxLetters))
        return std::nullopt;
    for (std::size_t i = kOffAlphabetLetters + n; i < kHeaderSizeAlphabet; ++i)
        if (h[i] != 0)
            return std::nullopt;
    return Alphabet::fromLetters(
        QString::fromLatin1(reinterpret_cast<const char*>(h + kOffAlphabetLetters), qsizetype(n)));
}

// Checks everything the header alone can tell against the real file size.
// `h` holds the whole header (its size as the first bytes announced). Returns
// an empty string when it is acceptable.
QString parseHeader(const unsigned char* h, std::size_t headerSize, qint64 fileSize, Header& out,
                    Alphabet& alphabet)
{
    if (readU32(h + kOffFlags) != 0)
        return QStringLiteral("malformed header");
    const std::optional<Alphabet> named = parseAlphabet(h, headerSize);
    if (!named)
        return QStringLiteral("malformed alphabet");
    alphabet = *named;
    out.headerSize = headerSize;
    out.wordCount = readU32(h + kOffWordCount);
    out.stateCount = readU32(h + kOffStateCount);
    out.entryCount = readU32(h + kOffEntryCount);
    out.payloadLength = readU32(h + kOffPayloadLength);
    out.longestWord = readU32(h + kOffMaxWordLength);
    out.crc = readU32(h + kOffCrc);
    if (out.entryCount == 0 || out.entryCount > kMaxEntries
        || std::uint64_t(out.payloadLength) != std::uint64_t(out.entryCount) * kEntrySize)
        return QStringLiteral("malformed header (entry count)");
    if (std::uint64_t(fileSize) != headerSize + std::uint64_t(out.payloadLength))
        return QStringLiteral("file size %1 does not match the header (%2 expected)")
            .arg(fileSize)
            .arg(headerSize + std::uint64_t(out.payloadLength));
    if (out.longestWord > kMaxWordLength || out.stateCount == 0 || out.stateCount > out.entryCount)
        return QStringLiteral("malformed header");
    return {};
}

// Why the first kHeaderSize bytes cannot start a header, for the message.
QString unknownHeader(const unsigned char* h)
{
    if (std::memcmp(h + kOffMagic, kMagic, sizeof kMagic) != 0)
        return QStringLiteral("not a dictionary file (bad signature)");
    if (headerSizeOf(readU16(h + kOffVersion)) == 0)
        return QStringLiteral("unsupported dictionary format version %1").arg(readU16(h + kOffVersion));
    return QStringLiteral("malformed header");
}

// Checks every entry: only known bits set (letters of the alphabet and the
// end of a word), and a node with letters points to
// a run of that many entries that lies wholly inside the array and after the
// entry itself. Lookups then never leave the array, and since every step goes
// forward, no path is longer than the array. A dead end must end a word (only
// an empty dictionary's start state may be one that does not).
ZANDLE_WITH_POPCNT
QString verifyStructure(const std::vector<Entry>& entries, int alphabetSize)
{
    const std::size_t n = entries.size();
    const std::uint32_t allowed = kLetterMask & ((1u << unsigned(alphabetSize)) - 1u);
    for (std::size_t i = 0; i < n; ++i) {
        const Entry e = entries[i];
        const std::uint32_t letters = e.letters & kLetterMask;
        const bool bad = (letters == 0)
            ? (e.first != 0 || (!(e.letters & kTerminalBit) && n != 1))
            : (e.first <= i || std::uint64_t(e.first) + unsigned(std::popcount(letters)) > n);
        if (bad || (e.letters & ~(allowed | kTerminalBit)) != 0)
            return QStringLiteral("invalid entry %1").arg(i);
    }
    if (entries[0].letters & kTerminalBit)
        return QStringLiteral("the empty word is marked as a word");
    return {};
}

// A..Z: the letter index is the distance from 'A'.
ZANDLE_WITH_POPCNT
bool lookup(const Entry* entries, std::string_view word)
{
    Entry state = entries[0];
    for (const char ch : word) {
        const unsigned letter = unsigned(static_cast<unsigned char>(ch)) - unsigned('A');
        if (letter >= 26)
            return false;
        const std::uint32_t bit = 1u << letter;
        if (!(state.letters & bit))
            return false;
        state = entries[state.first + unsigned(std::popcount(state.letters & (bit - 1u)))];
    }
    return (state.letters & kTerminalBit) != 0;
}

// Any other alphabet: the letter index comes from its table (kNotALetter,
// 0xff, is never a letter bit).
ZANDLE_WITH_POPCNT
bool lookupIn(const Entry* entries, const std::uint8_t* index, std::string_view word)
{
    Entry state = entries[0];
    for (const char ch : word) {
        const unsigned letter = index[static_cast<unsigned char>(ch)];
        if (letter >= kMaxLetterBits)
            return false;
        const std::uint32_t bit = 1u << letter;
        if (!(state.letters & bit))
            return false;
        state = entries[state.first + unsigned(std::popcount(state.letters & (bit - 1u)))];
    }
    return (state.letters & kTerminalBit) != 0;
}

} // namespace

Dictionary::OpenStatus Dictionary::fail(OpenStatus status, const QString& why)
{
    close();
    m_error = why;
    return status;
}

Dictionary::OpenStatus Dictionary::open(const QString& path)
{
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
    unsigned char header[kHeaderSizeAlphabet];
    if (size < qint64(kHeaderSize))
        return fail(OpenStatus::Corrupt, QStringLiteral("%1: too short to be a dictionary").arg(path));
    if (file.read(reinterpret_cast<char*>(header), kHeaderSize) != qint64(kHeaderSize))
        return fail(OpenStatus::Unreadable, QStringLiteral("%1: %2").arg(path, file.errorString()));
    const std::size_t headerSize = announcedHeaderSize(header);
    if (headerSize == 0)
        return fail(OpenStatus::Corrupt, QStringLiteral("%1: %2").arg(path, unknownHeader(header)));
    if (size < qint64(headerSize))
        return fail(OpenStatus::Corrupt, QStringLiteral("%1: too short to be a dictionary").arg(path));
    const qint64 rest = qint64(headerSize - kHeaderSize);
    if (rest > 0 && file.read(reinterpret_cast<char*>(header + kHeaderSize), rest) != rest)
        return fail(OpenStatus::Unreadable, QStringLiteral("%1: %2").arg(path, file.errorString()));
    Header h;
    Alphabet alphabet;
    if (const QString why = parseHeader(header, headerSize, size, h, alphabet); !why.isEmpty())
        return fail(OpenStatus::Corrupt, QStringLiteral("%1: %2").arg(path, why));

    std::vector<Entry> entries(h.entryCount);
    const qint64 got = file.read(reinterpret_cast<char*>(entries.data()), h.payloadLength);
    if (got < 0)
        return fail(OpenStatus::Unreadable, QStringLiteral("%1: %2").arg(path, file.errorString()));
    if (got != qint64(h.payloadLength) || !file.atEnd())
        return fail(OpenStatus::Corrupt, QStringLiteral("%1: file changed while reading").arg(path));
    const OpenStatus status = adopt(header, headerSize, alphabet, std::move(entries));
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
    const std::size_t headerSize = announcedHeaderSize(header);
    if (headerSize == 0)
        return fail(OpenStatus::Corrupt, unknownHeader(header));
    if (bytes.size() < qsizetype(headerSize))
        return fail(OpenStatus::Corrupt, QStringLiteral("too short to be a dictionary"));
    Header h;
    Alphabet alphabet;
    if (const QString why = parseHeader(header, headerSize, bytes.size(), h, alphabet); !why.isEmpty())
        return fail(OpenStatus::Corrupt, why);
    std::vector<Entry> entries(h.entryCount);
    std::memcpy(entries.data(), bytes.constData() + headerSize, h.payloadLength);
    return adopt(header, headerSize, alphabet, std::move(entries));
}

// Takes a payload read straight from the file (raw little-endian bytes in the
// entry array) and keeps it if the checksum and structure hold.
Dictionary::OpenStatus Dictionary::adopt(const unsigned char* header, std::size_t headerSize,
                                         const Alphabet& alphabet, std::vector<Entry>&& entries)
{
    Header h;
    h.wordCount = readU32(header + kOffWordCount);
    h.stateCount = readU32(header + kOffStateCount);
    h.longestWord = readU32(header + kOffMaxWordLength);
    const std::size_t payloadBytes = entries.size() * kEntrySize;
    if (fileChecksum(header, headerSize, entries.data(), payloadBytes) != readU32(header + kOffCrc))
        return fail(OpenStatus::Corrupt, QStringLiteral("checksum mismatch"));
    if constexpr (std::endian::native != std::endian::little) {
        for (Entry& e : entries) {
            const auto* p = reinterpret_cast<const unsigned char*>(&e);
            e = Entry{readU32(p), readU32(p + 4)};
        }
    }
    if (const QString why = verifyStructure(entries, alphabet.size()); !why.isEmpty())
        return fail(OpenStatus::Corrupt, why);
    m_entries = std::move(entries);
    m_alphabet = alphabet;
    m_latin = alphabet.isLatin();
    m_wordCount = h.wordCount;
    m_stateCount = h.stateCount;
    m_longestWord = h.longestWord;
    m_error.clear();
    return OpenStatus::Ok;
}

bool Dictionary::isOpen() const
{
    return !m_entries.empty();
}

void Dictionary::close()
{
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_wordCount = m_stateCount = m_longestWord = 0;
    m_alphabet = Alphabet::latin();
    m_latin = true;
    m_error.clear();
}

QString Dictionary::errorString() const
{
    return m_error;
}

bool Dictionary::check(std::string_view latin1Word) const
{
    if (latin1Word.empty() || latin1Word.size() > m_longestWord)
        return false; // also covers a closed dictionary, whose longest word is 0
    if (m_latin)
        return lookup(m_entries.data(), latin1Word);
    return lookupIn(m_entries.data(), m_alphabet.indexTable().data(), latin1Word);
}

bool Dictionary::check(const QString& word) const
{
    const qsizetype n = word.size();
    if (n == 0 || std::size_t(n) > m_longestWord)
        return false;
    char buffer[kMaxWordLength];
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = word[i].unicode();
        const bool letter = m_latin ? (u >= u'A' && u <= u'Z')
                                    : (u < 256 && m_alphabet.indexOf(char(u)) != Alphabet::kNotALetter);
        if (!letter)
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
    // Depth-first in letter order yields the alphabet's order. Every step moves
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
        const std::uint32_t remaining = top.entry.letters & kLetterMask & ~((1u << top.nextLetter) - 1u);
        if (remaining == 0) {
            stack.pop_back();
            if (!word.empty())
                word.pop_back();
            continue;
        }
        const unsigned letter = unsigned(std::countr_zero(remaining));
        top.nextLetter = letter + 1;
        const Entry child = m_entries[top.entry.first
                                      + unsigned(std::popcount(top.entry.letters & ((1u << letter) - 1u)))];
        word.push_back(m_alphabet.latin1(int(letter)));
        if (child.letters & kTerminalBit)
            out.push_back(word);
        stack.push_back({child, 0});
    }
    return out;
}

} // namespace zandle::platform
