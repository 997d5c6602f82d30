#pragma once

#include "platform/definitions/DefinitionsBuilder.h"
#include "tools/mkdefs/WordNet.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zandle::tools {

struct Conversion {
    platform::DefinitionsBuilder builder;
    std::size_t words = 0;        // words asked about
    std::size_t wordsFound = 0;   // of those, words that reach at least one base form
    std::size_t bases = 0;        // distinct base forms with a part of speech
    std::size_t meanings = 0;     // distinct senses kept
    std::size_t properDropped = 0; // senses of proper names left out
};

// The entries for the game's words (upper case A-Z): each word is keyed to
// the base forms it reaches (see BaseForms.h), and each base form to its
// senses in WordNet's order, most common first. A base form's senses as a
// proper name ("Cat", the tracked vehicle; "China", the country) are left out
// when it also has common ones, so CAT shows the animal and CHINA porcelain.
// Words that reach nothing get no entry.
Conversion convert(const WordNet& wordNet, const std::vector<std::string>& upperWords);

} // namespace zandle::tools
