#pragma once

#include "words/Alphabet.h"

#include <QByteArray>

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace zandle::words {

// Collects words and produces the bytes of a dictionary file that Dictionary
// reads: a minimised word automaton with shared child runs. A file of A..Z
// words is written as format version 1, any other alphabet as version 2.
class DictionaryBuilder {
public:
    explicit DictionaryBuilder(const Alphabet& alphabet = Alphabet());

    struct Result {
        QByteArray bytes;
        std::size_t wordCount = 0;
        std::size_t stateCount = 0;
        std::size_t entryCount = 0;
    };

    // Adds one word of 1 to 32 letters of the alphabet, as Latin-1 bytes
    // ("M\xC4DCHEN"). Anything else is refused (false). Adding a word twice is
    // harmless.
    bool add(std::string_view latin1Word);
    std::size_t wordCount() const;
    const Alphabet& alphabet() const { return m_alphabet; }

    Result build() const;

private:
    Alphabet m_alphabet;
    std::set<std::string, std::less<>> m_words;
};

} // namespace zandle::platform
