#pragma once

// A small word list with shared beginnings and endings, a one-letter word, a
// word of the longest length the format takes and a duplicate, built into the
// bytes of a dictionary file; and the same for a list in German letters (a
// file that names its alphabet).

#include "words/DictionaryBuilder.h"

#include <QByteArray>
#include <QString>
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

inline words::DictionaryBuilder::Result buildFixture()
{
    words::DictionaryBuilder builder;
    for (const std::string& w : fixtureWords())
        builder.add(w);
    return builder.build();
}

// A word as the Latin-1 bytes a dictionary takes.
inline std::string latin1(const QString& word)
{
    return word.toLatin1().toStdString();
}

inline words::Alphabet germanAlphabet()
{
    return *words::Alphabet::fromLetters(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÜ"));
}

// Words with the own letters at the start, inside and at the end, words that
// differ only in Ä/A, and the longest length.
inline std::vector<std::string> germanFixtureWords()
{
    std::vector<std::string> words;
    for (const char16_t* w : {u"MÄDCHEN", u"MÄDCHENS", u"BÄR", u"BÄREN", u"BAR", u"BAREN", u"ÜBER", u"ÖL",
                              u"ÖLE", u"ZUG", u"ZÜGE", u"SCHUH", u"SCHÜHE", u"TEE", u"Ü",
                              u"ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÜ"})
        words.push_back(latin1(QString::fromUtf16(w)));
    return words;
}

inline words::DictionaryBuilder::Result buildGermanFixture()
{
    words::DictionaryBuilder builder(germanAlphabet());
    for (const std::string& w : germanFixtureWords())
        builder.add(w);
    return builder.build();
}

} // namespace zandle::testing
