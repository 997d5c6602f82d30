#pragma once

// A small word list with shared beginnings and endings, a one-letter word, a
// word of the longest length the format takes and a duplicate, built into the
// bytes of a dictionary file.

#include "platform/dictionary/DictionaryBuilder.h"

#include <QByteArray>
#include <QStringList>

#include <string>
#include <vector>

namespace zandle::testing {

inline const std::string kLongestWord = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF"; // 32 letters

inline std::vector<std::string> fixtureWords()
{
    return {"CAT", "CATS", "CAR", "CARS", "CART", "CARTS", "SCAT", "DOG", "DOGS",
            "TOE", "TOES", "TOED", "SHOE", "SHOES", "SHOED", "QUIT", "QUITE", "QUITS",
            "ZAX", "A", "CAT", kLongestWord};
}

inline platform::DictionaryBuilder::Result buildFixture()
{
    platform::DictionaryBuilder builder;
    for (const std::string& w : fixtureWords())
        builder.add(w);
    return builder.build();
}

} // namespace zandle::testing
