#pragma once

#include "words/DefinitionsBuilder.h"
#include "tools/mkdefs/BaseForms.h"
#include "tools/mkdefs/WordNet.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zandle::tools {

struct Conversion {
    words::DefinitionsBuilder builder;
    std::size_t words = 0;                // words asked about
    std::size_t wordsFound = 0;           // of those, words that show at least one base form
    std::size_t bases = 0;                // distinct base forms with a part of speech
    std::size_t meanings = 0;             // distinct senses kept
    std::size_t namesDropped = 0;         // senses of names left out beside common ones
    std::size_t abbreviationsDropped = 0; // senses of abbreviations left out beside others
    std::size_t basesDropped = 0;         // base forms reached but not shown, over all words
};

// The base forms shown for a word (lower case): those baseForms() finds, less
// names and abbreviations that would only be noise. A sense that spells the
// base form with a capital ("Cat", the tracked vehicle; "China", the country;
// "Viking") is a name; one that spells it in capitals only ("WA", the state;
// "IT", information technology; "HAZMAT") an abbreviation. A base form shows
// its common senses, or its names when it has no common sense, or else its
// abbreviations. A word shows its base forms with common senses, or those
// with names when none has one, or else the word itself when it is an
// abbreviation. So CAT shows the animal, CHINA porcelain, SAT "sit" and not
// Saturday, VIKINGS the Viking, HAZMAT what it stands for, and ITS nothing
// (not "IT").
std::vector<BaseForm> shownBaseForms(const WordNet& wordNet, std::string_view word);

// The entries for the game's words (upper case A-Z): each word is keyed to
// the base forms shownBaseForms() gives, each base form to the senses it
// shows, in WordNet's order, most common first. Words that show nothing get
// no entry.
Conversion convert(const WordNet& wordNet, const std::vector<std::string>& upperWords);

} // namespace zandle::tools
