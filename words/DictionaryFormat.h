#pragma once

// Layout of the dictionary files ("spellcheck.dct", "spellcheck-de.dct", ...),
// shared by the builder and the reader.
//
// A file is a minimised acyclic word automaton (a DAWG) stored as an array of
// 8-byte entries, preceded by a header. All integers are little-endian.
//
// Header (version 1: 40 bytes; version 2: 72 bytes):
//   offset size  field
//        0    8  magic "ZNDLDICT"
//        8    2  format version: 1 for words of A..Z, 2 when the header
//                names the alphabet
//       10    2  header size in bytes (40 for version 1, 72 for version 2)
//       12    4  flags, must be 0
//       16    4  number of words
//       20    4  number of automaton states
//       24    4  number of entries (N, at least 1)
//       28    4  payload length in bytes (N * 8)
//       32    4  length of the longest word (0 when there are no words)
//       36    4  CRC-32 of header bytes 0..35, then header bytes 40 to the
//                header's end (none in version 1), then the whole payload
// Version 2 only, the alphabet:
//       40    1  number of letters L, 1..31
//       41   31  the L letters as Latin-1 upper-case characters, distinct, in
//                the order that numbers them 0..L-1; the rest zero
// A version 1 file has the alphabet A..Z (letter 0 is A, 25 is Z). The
// builder writes version 1 for that alphabet, so a file of A..Z words stays
// byte for byte what it always was.
//
// Payload: N entries. An entry describes the state reached over one edge:
//   word 0 (u32): bits 0..L-1 = letters of the alphabet that leave this state,
//                 bit 31      = a word ends here, other bits zero
//   word 1 (u32): index of the first child entry, 0 when there are no letters
// The children of an entry are the popcount(letters) consecutive entries
// starting at that index, in letter order, so the entry for letter c sits at
// first + popcount(letters & ((1 << c) - 1)). Entry 0 is the start state and
// never ends a word. Every child index lies after the entry that points to it,
// which makes the automaton acyclic by construction, and every entry without
// letters ends a word. The reader checks all of this for every entry when it
// opens a file (also that no letter bit lies at or beyond L), so a lookup can
// never leave the array. Identical child runs are stored once and shared.

#include "words/Crc32.h"

#include <bit>
#include <cstddef>
#include <cstdint>

// Walks of the automaton are built twice, with and without the POPCNT
// instruction, and the loader picks the one the processor supports (the
// generic popcount is a library call, several times slower). Put it on the
// function that holds the whole walk: helpers inlined into it are cloned too.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
#define ZANDLE_WITH_POPCNT __attribute__((target_clones("popcnt", "default")))
#else
#define ZANDLE_WITH_POPCNT
#endif

namespace zandle::words::dictformat {

inline constexpr char kMagic[8] = {'Z', 'N', 'D', 'L', 'D', 'I', 'C', 'T'};
// Version 1: words of A..Z, 40-byte header. Version 2: the header names the alphabet.
inline constexpr std::uint16_t kVersionLatin = 1;
inline constexpr std::uint16_t kVersionAlphabet = 2;
// The newest version this reader knows.
inline constexpr std::uint16_t kVersion = kVersionAlphabet;
// The header of version 1, and the part every version shares.
inline constexpr std::size_t kHeaderSize = 40;
// The header of version 2: kHeaderSize plus the alphabet block.
inline constexpr std::size_t kHeaderSizeAlphabet = 72;
inline constexpr std::size_t kEntrySize = 8;

inline constexpr std::size_t kOffMagic = 0;
inline constexpr std::size_t kOffVersion = 8;
inline constexpr std::size_t kOffHeaderSize = 10;
inline constexpr std::size_t kOffFlags = 12;
inline constexpr std::size_t kOffWordCount = 16;
inline constexpr std::size_t kOffStateCount = 20;
inline constexpr std::size_t kOffEntryCount = 24;
inline constexpr std::size_t kOffPayloadLength = 28;
inline constexpr std::size_t kOffMaxWordLength = 32;
inline constexpr std::size_t kOffCrc = 36;
inline constexpr std::size_t kOffAlphabetSize = 40;
inline constexpr std::size_t kOffAlphabetLetters = 41;
inline constexpr std::size_t kAlphabetBlockSize = kHeaderSizeAlphabet - kHeaderSize;

// Letter bits 0..30 (an alphabet has at most 31 letters); bit 31 ends a word.
inline constexpr unsigned kMaxLetterBits = 31;
inline constexpr std::uint32_t kLetterMask = (1u << kMaxLetterBits) - 1u;
inline constexpr std::uint32_t kTerminalBit = 1u << 31;

// Longest word the format accepts; the reader also refuses longer input at once.
inline constexpr std::size_t kMaxWordLength = 32;
// Refuse files that would need more memory than any real word list does.
inline constexpr std::uint32_t kMaxEntries = 1u << 24;

struct Entry {
    std::uint32_t letters; // letter bits and terminal bit
    std::uint32_t first;   // index of the first child entry
};
static_assert(sizeof(Entry) == kEntrySize);

// Letter indexes number the file's alphabet: 0 for A to 25 for Z in a file of A..Z.
inline bool endsWord(Entry e)
{
    return (e.letters & kTerminalBit) != 0;
}

inline bool hasChildren(Entry e)
{
    return (e.letters & kLetterMask) != 0;
}

// Any index of 31 or more is simply never present (nor, in an opened file,
// any index at or beyond its alphabet's size).
inline bool hasLetter(Entry e, unsigned letter)
{
    return letter < kMaxLetterBits && (e.letters & (1u << letter)) != 0;
}

// Index of the entry reached over `letter`; only when hasLetter(e, letter).
inline std::uint32_t childIndex(Entry e, unsigned letter)
{
    return e.first + unsigned(std::popcount(e.letters & ((1u << letter) - 1u)));
}

// The header size a version has, or 0 for a version this reader does not know.
inline constexpr std::size_t headerSizeOf(std::uint16_t version)
{
    return version == kVersionLatin ? kHeaderSize : version == kVersionAlphabet ? kHeaderSizeAlphabet : 0;
}

// The checksum stored at kOffCrc: header bytes 0..35, the header's bytes after
// the shared part, then the payload.
inline std::uint32_t fileChecksum(const unsigned char* header, std::size_t headerSize, const void* payload,
                                  std::size_t payloadBytes)
{
    std::uint32_t crc = crc32(header, kOffCrc);
    if (headerSize > kHeaderSize)
        crc = crc32(header + kHeaderSize, headerSize - kHeaderSize, crc);
    return crc32(payload, payloadBytes, crc);
}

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

} // namespace zandle::words::dictformat
