#pragma once

// Layout of "definitions.dat", shared by the builder and the reader.
//
// The file answers, for a word of the game's dictionary, what it means: the
// base forms it reaches (CATS reaches cat, RAN reaches run), each with a part
// of speech and its senses, most common first. It is a fixed 64-byte header
// followed by six tables; all integers are little-endian u32.
//
// Header:
//   offset size  field
//        0    8  magic "ZNDLDEFS"
//        8    2  format version (kVersion)
//       10    2  header size in bytes (kHeaderSize)
//       12    4  flags, must be 0
//       16    4  W  number of words
//       20    4  R  number of readings (word -> base form links)
//       24    4  B  number of base forms
//       28    4  S  number of senses (base form -> meaning links)
//       32    4  M  number of meanings
//       36    4  T  length of the text pool in bytes
//       40    4  payload length in bytes (the sum of the table sizes below)
//       44   16  reserved, zero
//       60    4  CRC-32 of header bytes 0..59 followed by the whole payload
//
// Payload, in this order:
//   words     (W + 1) x {name, firstReading}   upper-case words A-Z, in strictly
//             increasing byte order; word i's readings are
//             firstReading[i] .. firstReading[i + 1] - 1; the last record only
//             closes the runs (name 0, firstReading R)
//   readings  R x base-form index, in the order they are shown
//   bases     (B + 1) x {name, firstSense, partOfSpeech}  with closing record
//             as for words (name 0, firstSense S, partOfSpeech 0)
//   senses    S x meaning index, most common sense first
//   meanings  M x {definition, examples, synonyms}  examples and synonyms are
//             lists joined by '\n' (either may be the empty string)
//   text      T bytes of NUL-terminated UTF-8 strings; byte 0 and the last byte
//             are NUL, so offset 0 is the empty string
//
// Every "name", "definition", "examples" and "synonyms" field is an offset
// into the text pool. The reader checks every field of every record when it
// opens a file (offsets inside the pool, runs in order and inside their
// tables, indices inside the table they name, words sorted), so a lookup can
// never read outside the file's data, whatever the file held.

#include <cstddef>
#include <cstdint>

namespace zandle::words::defsformat {

inline constexpr char kMagic[8] = {'Z', 'N', 'D', 'L', 'D', 'E', 'F', 'S'};
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 64;

inline constexpr std::size_t kOffMagic = 0;
inline constexpr std::size_t kOffVersion = 8;
inline constexpr std::size_t kOffHeaderSize = 10;
inline constexpr std::size_t kOffFlags = 12;
inline constexpr std::size_t kOffWordCount = 16;
inline constexpr std::size_t kOffReadingCount = 20;
inline constexpr std::size_t kOffBaseCount = 24;
inline constexpr std::size_t kOffSenseCount = 28;
inline constexpr std::size_t kOffMeaningCount = 32;
inline constexpr std::size_t kOffTextLength = 36;
inline constexpr std::size_t kOffPayloadLength = 40;
inline constexpr std::size_t kOffReserved = 44;
inline constexpr std::size_t kReservedLength = 16;
inline constexpr std::size_t kOffCrc = 60;

// Record sizes in bytes.
inline constexpr std::size_t kWordRecordSize = 8;
inline constexpr std::size_t kReadingRecordSize = 4;
inline constexpr std::size_t kBaseRecordSize = 12;
inline constexpr std::size_t kSenseRecordSize = 4;
inline constexpr std::size_t kMeaningRecordSize = 12;

// No count may exceed this: far above what any real dictionary needs, and it
// keeps every size computed from the header well inside 32 bits.
inline constexpr std::uint32_t kMaxCount = 1u << 24;
// Nor may the text pool or the whole file.
inline constexpr std::uint32_t kMaxTextLength = 1u << 28;

// Longest word the file keys (the game's dictionary never has longer ones).
inline constexpr std::size_t kMaxWordLength = 32;

// Parts of speech, as stored in a base form record.
inline constexpr std::uint32_t kNoun = 0;
inline constexpr std::uint32_t kVerb = 1;
inline constexpr std::uint32_t kAdjective = 2;
inline constexpr std::uint32_t kAdverb = 3;
inline constexpr std::uint32_t kPartOfSpeechCount = 4;

// Separator of the items of an examples or synonyms list.
inline constexpr char kListSeparator = '\n';

inline std::uint32_t readU32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

inline std::uint16_t readU16(const unsigned char* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

inline void writeU32(unsigned char* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

inline void writeU16(unsigned char* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

// Byte length of the payload for the counts of a header; the caller has
// checked every count against kMaxCount and the text length against
// kMaxTextLength, so this cannot overflow 64 bits (nor 32 in practice).
inline std::uint64_t payloadLength(std::uint32_t words, std::uint32_t readings, std::uint32_t bases,
                                   std::uint32_t senses, std::uint32_t meanings, std::uint32_t text)
{
    return (std::uint64_t(words) + 1) * kWordRecordSize + std::uint64_t(readings) * kReadingRecordSize
        + (std::uint64_t(bases) + 1) * kBaseRecordSize + std::uint64_t(senses) * kSenseRecordSize
        + std::uint64_t(meanings) * kMeaningRecordSize + text;
}

} // namespace zandle::words::defsformat
