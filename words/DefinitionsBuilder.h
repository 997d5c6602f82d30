#pragma once

#include "words/DefinitionsFile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zandle::words {

// Collects meanings, base forms and words and produces the bytes of a
// "definitions.dat" file that parseDefinitions() reads. Equal strings are
// stored once.
class DefinitionsBuilder {
public:
    struct Result {
        QByteArray bytes;
        std::size_t wordCount = 0;
        std::size_t readingCount = 0;
        std::size_t baseCount = 0;
        std::size_t senseCount = 0;
        std::size_t meaningCount = 0;
        std::size_t textLength = 0;
    };

    // One sense; returns its number for addBase(). Line breaks and NULs in
    // the texts are turned into spaces.
    std::uint32_t addMeaning(std::string_view definition, const std::vector<std::string>& examples,
                             const std::vector<std::string>& synonyms);
    // A base form with one part of speech and its senses (numbers returned by
    // addMeaning, most common first); returns its number for addWord(), or
    // nothing when a sense number was not returned by addMeaning().
    std::optional<std::uint32_t> addBase(std::string_view name, PartOfSpeech partOfSpeech, std::vector<std::uint32_t> meanings);
    // A word of 1 to 32 letters A-Z and the base forms it reaches, in the
    // order they are shown. Refused (false): another spelling, a word added
    // before, or a number not returned by addBase().
    bool addWord(std::string_view upperWord, std::vector<std::uint32_t> bases);

    std::size_t wordCount() const { return m_words.size(); }

    Result build() const;

private:
    struct MeaningText {
        std::string definition, examples, synonyms;
    };
    struct Base {
        std::string name;
        PartOfSpeech partOfSpeech;
        std::vector<std::uint32_t> meanings;
    };

    std::vector<MeaningText> m_meanings;
    std::vector<Base> m_bases;
    std::map<std::string, std::vector<std::uint32_t>, std::less<>> m_words;
};

} // namespace zandle::platform
