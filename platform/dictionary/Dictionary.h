#pragma once

#include "platform/dictionary/DictionaryFormat.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zandle::platform {

// The spelling dictionary: answers whether a word is in the game's word list.
//
// open() reads a "spellcheck.dct" file (see DictionaryFormat.h) into memory
// and verifies it (header, size, checksum, and every entry's child indices), so
// check() never reads outside the loaded data, whatever the file held.
//
// Words are matched exactly: only upper-case A-Z words from the list are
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

    bool check(std::string_view upperWord) const;
    bool check(const QString& word) const;

    std::size_t wordCount() const;
    std::size_t stateCount() const;
    std::size_t longestWord() const;
    // Bytes held by the lookup structure itself.
    std::size_t structureBytes() const;
    // Every word, in alphabetical order.
    std::vector<std::string> words() const;

    // The word automaton itself, read-only, for walks that follow it letter by
    // letter (finding every word on a board) instead of asking word by word:
    // entry 0 is the start state, and endsWord(), hasLetter() and childIndex()
    // of DictionaryFormat.h step through it. Every child index was checked when
    // the file was opened, so a walk never leaves the span. Empty while closed;
    // valid until the dictionary is closed or opened again. Reading it from
    // several threads at once is safe.
    std::span<const dictformat::Entry> automaton() const;

private:
    OpenStatus fail(OpenStatus status, const QString& why);
    OpenStatus adopt(const unsigned char* header, std::vector<dictformat::Entry>&& entries);

    std::vector<dictformat::Entry> m_entries;
    std::uint32_t m_wordCount = 0;
    std::uint32_t m_stateCount = 0;
    std::uint32_t m_longestWord = 0;
    QString m_error;
};

} // namespace zandle::platform
