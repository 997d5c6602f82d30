/*
 * Turns the game's words into DefinitionsBuilder entries. Each word is lowered and its base forms
 * are found, then filtered by how their synsets spell the lemma. Each kept base form becomes a
 * base entry whose meanings are entries built from its shown synsets. Two maps remember the
 * numbers the builder gave, so a synset or base form reached from several words is added once, and
 * the counters in Conversion are updated on first sight.
 */
#include "tools/mkdefs/Conversion.h"

#include <algorithm>
#include <map>
#include <utility>

namespace zandle::tools {

namespace {

// Only ASCII A-Z is lowered; every other byte is kept as it is.
std::string lowered(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// WordNet joins multi-word lemmas with '_'; the builder receives them with spaces.
std::string spaced(std::string s)
{
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

// How a synset spells the lemma: as it is (a common word), with capitals
// (a name: "Cat", "China", "Viking") or in capitals only (an abbreviation:
// "WA", "IT").
enum class Spelling { Common, Name, Abbreviation };

// The first synset word that equals the lemma once lowered decides the spelling. An exact match is
// common. A match with no lower-case letters and two or more characters, such as "IT" for "it", is
// an abbreviation. Any other capitalised match, including a single capital letter, is a name. A
// synset with no matching word counts as common.
Spelling spellingOf(const Synset& synset, const std::string& lemma)
{
    for (const std::string& w : synset.words) {
        if (lowered(w) != lemma)
            continue;
        if (w == lemma)
            return Spelling::Common;
        const bool allCapitals = std::none_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
        return allCapitals && w.size() > 1 ? Spelling::Abbreviation : Spelling::Name;
    }
    return Spelling::Common;
}

struct Senses {
    // Synset offsets, in WordNet's order.
    std::vector<std::uint32_t> common, names, abbreviations;
    // What is shown: the common senses, or the names when there are none, or
    // else the abbreviations.
    const std::vector<std::uint32_t>& shown() const
    {
        return !common.empty() ? common : !names.empty() ? names : abbreviations;
    }
};

Senses sensesOf(const WordNet& wordNet, const BaseForm& form)
{
    Senses out;
    const WordNet::Part& part = wordNet.part(form.partOfSpeech);
    // at() throws when the lemma or a synset is absent. baseForms returns only indexed lemmas, and
    // loadWordNet rejects an index offset that has no synset.
    for (const std::uint32_t offset : part.index.at(form.lemma)) {
        switch (spellingOf(part.synsets.at(offset), form.lemma)) {
        case Spelling::Common:
            out.common.push_back(offset);
            break;
        case Spelling::Name:
            out.names.push_back(offset);
            break;
        case Spelling::Abbreviation:
            out.abbreviations.push_back(offset);
            break;
        }
    }
    return out;
}

} // namespace

std::vector<BaseForm> shownBaseForms(const WordNet& wordNet, std::string_view word)
{
    std::vector<BaseForm> common, names, abbreviations;
    for (const BaseForm& form : baseForms(wordNet, word)) {
        const Senses senses = sensesOf(wordNet, form);
        // A base form is sorted by its best kind of sense. One with only abbreviation senses is
        // kept only when it is the lowered word itself.
        if (!senses.common.empty())
            common.push_back(form);
        else if (!senses.names.empty())
            names.push_back(form);
        else if (form.lemma == word)
            abbreviations.push_back(form);
    }
    return !common.empty() ? common : !names.empty() ? names : abbreviations;
}

Conversion convert(const WordNet& wordNet, const std::vector<std::string>& upperWords)
{
    Conversion out;
    // Keys pair the part of speech with the offset, because offsets are byte positions within each
    // part's own data file.
    std::map<std::pair<PartOfSpeech, std::uint32_t>, std::uint32_t> meaningNumbers; // synset -> meaning
    std::map<std::pair<std::string, PartOfSpeech>, std::uint32_t> baseNumbers;

    auto meaningFor = [&](PartOfSpeech p, std::uint32_t offset) {
        // The placeholder 0 is replaced on first sight only, so addMeaning runs once per synset.
        const auto [it, added] = meaningNumbers.try_emplace({p, offset}, 0);
        if (added) {
            const Synset& synset = wordNet.part(p).synsets.at(offset);
            std::vector<std::string> synonyms;
            for (const std::string& w : synset.words)
                synonyms.push_back(spaced(w));
            it->second = out.builder.addMeaning(synset.definition, synset.examples, synonyms);
            ++out.meanings;
        }
        return it->second;
    };

    auto baseFor = [&](const BaseForm& form) -> std::optional<std::uint32_t> {
        const auto key = std::make_pair(form.lemma, form.partOfSpeech);
        // Returning early on a cached base keeps the drop counters from counting the same base
        // form twice.
        if (const auto it = baseNumbers.find(key); it != baseNumbers.end())
            return it->second;
        const Senses senses = sensesOf(wordNet, form);
        // The address comparison tells which vector shown() returned. For example, with 2 common,
        // 1 name and 1 abbreviation sense, both counters rise by 1. With 0 common, 1 name and 2
        // abbreviations, only abbreviationsDropped rises, by 2.
        if (&senses.shown() != &senses.names)
            out.namesDropped += senses.names.size();
        if (&senses.shown() != &senses.abbreviations)
            out.abbreviationsDropped += senses.abbreviations.size();
        std::vector<std::uint32_t> meanings;
        for (const std::uint32_t offset : senses.shown())
            meanings.push_back(meaningFor(form.partOfSpeech, offset));
        const auto number = out.builder.addBase(spaced(form.lemma), form.partOfSpeech, std::move(meanings));
        // An empty result means the builder refused the base form. It is then neither cached nor
        // listed for the word.
        if (number) {
            baseNumbers.emplace(key, *number);
            ++out.bases;
        }
        return number;
    };

    for (const std::string& word : upperWords) {
        ++out.words;
        const std::string lower = lowered(word);
        const std::vector<BaseForm> shown = shownBaseForms(wordNet, lower);
        // shownBaseForms keeps a subset of baseForms, so this difference cannot go below zero.
        out.basesDropped += baseForms(wordNet, lower).size() - shown.size();
        std::vector<std::uint32_t> bases;
        for (const BaseForm& form : shown)
            if (const auto number = baseFor(form))
                bases.push_back(*number);
        // A word counts as found only when it has at least one base number and the builder accepts
        // it.
        if (!bases.empty() && out.builder.addWord(word, std::move(bases)))
            ++out.wordsFound;
    }
    return out;
}

} // namespace zandle::tools
