#pragma once

// The languages a round can be played in: for each, its letters, how a word
// written with other marks becomes a word of those letters, the faces that
// show two letters, and where its dictionary comes from.

#include "platform/dictionary/Alphabet.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>

namespace zandle::round {

struct Language {
    // The rules' language field: empty for English (the shipped list), else
    // the tag ("de", "pt-BR").
    QString code;
    QString englishName;  // "German"
    QString nativeName;   // "Deutsch", as the Language menu shows it
    // The letters, in the language's alphabetical order. Letters with marks
    // listed here are letters of their own (a cube face, a key); every other
    // mark is folded away (see fold()).
    QString letters;
    // Folds other than dropping a mark, as "from=to" pairs of upper-case text
    // ("ß=SS", "Œ=OE", "Ä=Æ").
    QStringList folds;
    // Faces that show two letters. Every language has "QU" (the "Q" face);
    // some have more ("IJ").
    QStringList digraphs;
    // The Debian word list it is made from (/usr/share/dict/<wordList>) and its package.
    QString wordList;
    QString package;
    // The dictionary file the game opens, beside spellcheck.dct.
    QString dictionaryFile;

    platform::Alphabet alphabet() const;
    bool isEnglish() const { return code.isEmpty(); }
    // A word as this language's letters, upper case: each character is upper-cased;
    // an own letter stays; a listed fold is applied; any other letter loses its
    // marks (É -> E). Empty when a character is left that is not a letter of
    // the alphabet (a digit, an apostrophe, a letter of another script).
    QString fold(QStringView word) const;
    // The same for one typed character (a key): empty when it is not a letter.
    QString foldKey(QChar key) const { return fold(QStringView(&key, 1)); }
};

// Every language, English first.
std::span<const Language> languages();
// The language of a rules' language field ("" is English); null when unknown.
const Language* languageByCode(QStringView code);
// English.
const Language& english();

// A cube as the cube sets write it: six faces, either six letters in a row
// ("EGIJPU") or, when a face shows two letters, six faces separated by single
// spaces ("A E IJ N R S"). The "Q" face is the QU face either way. Empty when
// the text is neither.
QStringList cubeFaces(QStringView cube);

}  // namespace zandle::round
