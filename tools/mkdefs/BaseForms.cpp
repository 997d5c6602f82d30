/*
 * Finds a word's WordNet base forms for each part of speech in turn, using three sources: the word
 * itself, its exception-list entry, and otherwise the first suffix rule whose result is a lemma.
 * The rule tables feed firstRuleMatch through rulesFor, and baseForms collects results through its
 * add lambda, which drops empty strings, non-lemmas and repeats.
 */
#include "tools/mkdefs/BaseForms.h"

#include <algorithm>
#include <span>

namespace zandle::tools {

namespace {

struct Rule {
    std::string_view suffix;
    std::string_view ending;
};

// Rules are tried in order and the first lemma wins, so "boxes" is tried as "boxe" under "s"
// before "xes" gives "box".
constexpr Rule kNounRules[] = {{"s", ""},    {"ses", "s"},  {"xes", "x"},   {"zes", "z"},
                               {"ches", "ch"}, {"shes", "sh"}, {"men", "man"}, {"ies", "y"}};
// A suffix can appear twice with different endings. For example, "hoped" tries "hope" first, while
// "walked" fails as "walke" and then reaches "walk".
constexpr Rule kVerbRules[] = {{"s", ""},  {"ies", "y"}, {"es", "e"},  {"es", ""},
                               {"ed", "e"}, {"ed", ""},   {"ing", "e"}, {"ing", ""}};
constexpr Rule kAdjectiveRules[] = {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}};

// Adverbs get an empty span, so they reach only themselves and their exceptions.
std::span<const Rule> rulesFor(PartOfSpeech p)
{
    switch (p) {
    case PartOfSpeech::Noun:
        return kNounRules;
    case PartOfSpeech::Verb:
        return kVerbRules;
    case PartOfSpeech::Adjective:
        return kAdjectiveRules;
    case PartOfSpeech::Adverb:
        break;
    }
    return {};
}

// The first rule's result (with `tail` appended) that differs from `stem`
// and is a lemma.
std::string firstRuleMatch(const WordNet& wordNet, std::string_view stem, std::string_view tail, PartOfSpeech p)
{
    for (const Rule& rule : rulesFor(p)) {
        if (!stem.ends_with(rule.suffix))
            continue;
        // Strip the suffix, then append the ending. For example, "flies" under "ies">"y" becomes
        // "fl" + "y" = "fly".
        std::string candidate(stem.substr(0, stem.size() - rule.suffix.size()));
        candidate += rule.ending;
        // An empty result (the word "s" under the "s" rule) is passed over, and so is one equal to
        // the stem. The next rule is then tried.
        if (candidate.empty() || candidate == stem)
            continue;
        // The tail is appended after the rule, so the lemma check sees the whole word: stem "cups"
        // gives "cup" + "ful" = "cupful".
        candidate += tail;
        if (wordNet.isLemma(candidate, p))
            return candidate;
    }
    return {};
}

} // namespace

std::vector<BaseForm> baseForms(const WordNet& wordNet, std::string_view word)
{
    std::vector<BaseForm> out;
    // A form reached twice, such as a lemma that is also its own exception base, is kept only at
    // its first place.
    auto add = [&](std::string lemma, PartOfSpeech p) {
        BaseForm form{std::move(lemma), p};
        if (!form.lemma.empty() && wordNet.isLemma(form.lemma, p) && std::find(out.begin(), out.end(), form) == out.end())
            out.push_back(std::move(form));
    };
    const std::string key(word);
    for (const PartOfSpeech p : kPartsOfSpeech) {
        add(key, p);
        const auto& exceptions = wordNet.part(p).exceptions;
        if (const auto it = exceptions.find(key); it != exceptions.end()) {
            for (const std::string& base : it->second)
                add(base, p);
            // An exception entry replaces the suffix rules for this part of speech, even when none
            // of its bases is a lemma.
            continue;
        }
        if (p == PartOfSpeech::Noun) {
            // The length test keeps "ful" alone from leaving an empty stem.
            if (word.ends_with("ful") && word.size() > 3) {
                add(firstRuleMatch(wordNet, word.substr(0, word.size() - 3), "ful", p), p);
                continue;
            }
            // Words such as "glass" or "as" skip the noun rules, but not the verb or adjective
            // ones.
            if (word.ends_with("ss") || word.size() <= 2)
                continue;
        }
        add(firstRuleMatch(wordNet, word, "", p), p);
    }
    return out;
}

} // namespace zandle::tools
