#pragma once

#include <QByteArray>

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace zandle::platform {

// Collects words and produces the bytes of a "spellcheck.dct" file that
// Dictionary reads: a minimised word automaton with shared child runs.
class DictionaryBuilder {
public:
    struct Result {
        QByteArray bytes;
        std::size_t wordCount = 0;
        std::size_t stateCount = 0;
        std::size_t entryCount = 0;
    };

    // Adds one word of 1 to 32 letters A-Z. Anything else is refused (false).
    // Adding a word twice is harmless.
    bool add(std::string_view upperWord);
    std::size_t wordCount() const;

    Result build() const;

private:
    std::set<std::string, std::less<>> m_words;
};

} // namespace zandle::platform
