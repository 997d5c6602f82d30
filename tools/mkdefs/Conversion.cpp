#include "tools/mkdefs/Conversion.h"

#include "tools/mkdefs/BaseForms.h"

#include <algorithm>
#include <map>
#include <utility>

namespace zandle::tools {

namespace {

std::string lowered(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

std::string spaced(std::string s)
{
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

// The synset names the lemma only with a capital letter: a proper name.
bool isProperSense(const Synset& synset, const std::string& lemma)
{
    for (const std::string& w : synset.words)
        if (lowered(w) == lemma)
            return w != lemma;
    return false;
}

} // namespace

Conversion convert(const WordNet& wordNet, const std::vector<std::string>& upperWords)
{
    Conversion out;
    std::map<std::pair<PartOfSpeech, std::uint32_t>, std::uint32_t> meaningNumbers; // synset -> meaning
    std::map<std::pair<std::string, PartOfSpeech>, std::uint32_t> baseNumbers;

    auto meaningFor = [&](PartOfSpeech p, std::uint32_t offset, const Synset& synset) {
        const auto [it, added] = meaningNumbers.try_emplace({p, offset}, 0);
        if (added) {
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
        if (const auto it = baseNumbers.find(key); it != baseNumbers.end())
            return it->second;
        const WordNet::Part& part = wordNet.part(form.partOfSpeech);
        const std::vector<std::uint32_t>& offsets = part.index.at(form.lemma);
        std::vector<std::pair<std::uint32_t, const Synset*>> common, proper;
        for (const std::uint32_t offset : offsets) {
            const Synset& synset = part.synsets.at(offset);
            (isProperSense(synset, form.lemma) ? proper : common).emplace_back(offset, &synset);
        }
        if (!common.empty())
            out.properDropped += proper.size();
        const auto& kept = common.empty() ? proper : common;
        std::vector<std::uint32_t> meanings;
        for (const auto& [offset, synset] : kept)
            meanings.push_back(meaningFor(form.partOfSpeech, offset, *synset));
        const auto number = out.builder.addBase(spaced(form.lemma), form.partOfSpeech, std::move(meanings));
        if (number) {
            baseNumbers.emplace(key, *number);
            ++out.bases;
        }
        return number;
    };

    for (const std::string& word : upperWords) {
        ++out.words;
        std::vector<std::uint32_t> bases;
        for (const BaseForm& form : baseForms(wordNet, lowered(word)))
            if (const auto number = baseFor(form))
                bases.push_back(*number);
        if (!bases.empty() && out.builder.addWord(word, std::move(bases)))
            ++out.wordsFound;
    }
    return out;
}

} // namespace zandle::tools
