#pragma once

// The base forms a word reaches in WordNet, the way WordNet's own look-up
// finds them, for each part of speech in turn (noun, verb, adjective, adverb):
//   1. the word itself, when it is a lemma of that part of speech;
//   2. the base forms the exception list gives for it (ran -> run,
//      mice -> mouse, better -> good), when it has an entry there;
//   3. otherwise the first suffix rule whose result is a lemma:
//        noun       -s, -ses>-s, -xes>-x, -zes>-z, -ches>-ch, -shes>-sh,
//                   -men>-man, -ies>-y (not for words ending in -ss, nor
//                   for words of two letters or fewer; "-sful" nouns are
//                   tried without their "-ful" and given it back)
//        verb       -s, -ies>-y, -es>-e, -es, -ed>-e, -ed, -ing>-e, -ing
//        adjective  -er, -est, -er>-e, -est>-e
//        adverb     none
// so CATS reaches cat, RAN run and TALLER tall.

#include "tools/mkdefs/WordNet.h"

#include <string>
#include <string_view>
#include <vector>

namespace zandle::tools {

struct BaseForm {
    std::string lemma;
    PartOfSpeech partOfSpeech;
    bool operator==(const BaseForm&) const = default;
};

// `word` in lower case; the result in the order above, without repeats.
std::vector<BaseForm> baseForms(const WordNet& wordNet, std::string_view word);

} // namespace zandle::tools
