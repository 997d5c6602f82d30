#pragma once

#include "words/Alphabet.h"
#include "words/DictionaryFormat.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zandle::words {

// The spelling dictionary: answers whether a word is in the game's word list.
//
// open() reads a dictionary file (see DictionaryFormat.h) into memory and
// verifies it (header, alphabet, size, checksum, and every entry's letters and
// child indices), so check() never reads outside the loaded data, whatever the
// file held.
//
// Words are matched exactly: only words of the file's alphabet (upper case,
// one Latin-1 character a letter: "CAT", "MÄDCHEN") that the list holds are
// accepted; lower case, other characters, empty and over-long input are not.
class Dictionary {
public:
    enum class OpenStatus {
        Ok,
        Missing,    // no file at that path
        Unreadable, // there is something there, but it cannot be read
        Corrupt,    // read, but not a valid dictionary file (truncated, altered, foreign)
    };

    // Loads the file, replacing whatever was open before. On any failure the
    // dictionary is left closed and errorString() says why.
    OpenStatus open(const QString& path);
    // The same, from file contents already in memory.
    OpenStatus openFromBytes(const QByteArray& bytes);
    bool isOpen() const;
    void close();
    QString errorString() const;

    // The letters the open file's words are written in (A..Z while closed).
    const Alphabet& alphabet() const { return m_alphabet; }

    // A word as Latin-1 bytes ("M\xC4DCHEN"), or as text.
    bool check(std::string_view latin1Word) const;
    bool check(const QString& word) const;

    std::size_t wordCount() const;
    std::size_t stateCount() const;
    std::size_t longestWord() const;
    // Bytes held by the lookup structure itself.
    std::size_t structureBytes() const;
    // Every word as Latin-1 bytes, in the alphabet's order (its letters'
    // order, which is byte order for A..Z but not for, say, Swedish ÅÄÖ).
    std::vector<std::string> words() const;

    // The word automaton itself, read-only, for walks that follow it letter by
    // letter (letters numbered by alphabet()) (finding every word on a board) instead of asking word by word:
    // entry 0 is the start state, and endsWord(), hasLetter() and childIndex()
    // of DictionaryFormat.h step through it. Every child index was checked when
    // the file was opened, so a walk never leaves the span. Empty while closed;
    // valid until the dictionary is closed or opened again. Reading it from
    // several threads at once is safe.
    std::span<const dictformat::Entry> automaton() const;

private:
    OpenStatus fail(OpenStatus status, const QString& why);
    OpenStatus adopt(const unsigned char* header, std::size_t headerSize, const Alphabet& alphabet,
                     std::vector<dictformat::Entry>&& entries);

    std::vector<dictformat::Entry> m_entries;
    Alphabet m_alphabet;
    bool m_latin = true;
    std::uint32_t m_wordCount = 0;
    std::uint32_t m_stateCount = 0;
    std::uint32_t m_longestWord = 0;
    QString m_error;
};

} // namespace zandle::platform
