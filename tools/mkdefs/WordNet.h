#pragma once

// The parts of a WordNet 3.0 database (the files of Debian's "wordnet-base"
// in /usr/share/wordnet) that the definitions file is made from:
//   index.{noun,verb,adj,adv}  each lemma and its synsets, most common first
//   data.{noun,verb,adj,adv}   each synset: its words and its gloss, found at
//                              the byte offset the index gives
//   {noun,verb,adj,adv}.exc    irregular forms and their base forms
// Lemmas are lower case with '_' for a space. Every file opens with the
// licence, on lines that start with two spaces.

#include "words/DefinitionsFile.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zandle::tools {

using words::PartOfSpeech;

inline constexpr std::array<PartOfSpeech, 4> kPartsOfSpeech = {PartOfSpeech::Noun, PartOfSpeech::Verb,
                                                              PartOfSpeech::Adjective, PartOfSpeech::Adverb};

// "noun", "verb", "adj", "adv": the file name suffix of a part of speech.
const char* wordNetFileSuffix(PartOfSpeech partOfSpeech);

struct Synset {
    std::vector<std::string> words; // as the data file spells them ("Cat", "true_cat"), markers removed
    std::string definition;         // the gloss before its examples
    std::vector<std::string> examples; // as written, each in its quotes
};

struct WordNet {
    struct Part {
        std::unordered_map<std::string, std::vector<std::uint32_t>> index; // lemma -> synset offsets
        std::unordered_map<std::uint32_t, Synset> synsets;                 // offset -> synset
        std::unordered_map<std::string, std::vector<std::string>> exceptions; // form -> base forms
    };
    std::array<Part, 4> parts;
    QString licence; // the licence text the files open with

    const Part& part(PartOfSpeech p) const { return parts[std::size_t(p)]; }
    Part& part(PartOfSpeech p) { return parts[std::size_t(p)]; }
    bool isLemma(std::string_view lemma, PartOfSpeech p) const;
};

// Splits a gloss into its definition and its examples:
//   'a feline; "the cat sat"; "a fat cat"' -> 'a feline', {'"the cat sat"', '"a fat cat"'}
// Examples start at a quote at the very start or after "; " or ": ".
void splitGloss(std::string_view gloss, std::string& definition, std::vector<std::string>& examples);

// Each parser reads one file's contents into `into` and returns an empty
// string, or the first fault as "line N: what".
QString parseIndexFile(const QByteArray& text, PartOfSpeech partOfSpeech, WordNet& into);
QString parseDataFile(const QByteArray& text, PartOfSpeech partOfSpeech, WordNet& into);
QString parseExceptionFile(const QByteArray& text, PartOfSpeech partOfSpeech, WordNet& into);
// The licence lines a file opens with, numbers and trailing spaces removed;
// nothing when it has none.
std::optional<QString> licenceHeader(const QByteArray& text);

struct WordNetLoad {
    std::optional<WordNet> wordNet;
    QString error; // "<file>: line N: what" when wordNet is empty
};

// Reads the twelve files from `folder`, and checks that every synset an index
// names exists.
WordNetLoad loadWordNet(const QString& folder);

} // namespace zandle::tools
