#pragma once

// The languages a round can be played in: for each, its letters, how a word
// written with other marks becomes a word of those letters, the faces that
// show two letters, and where its dictionary comes from. Their table is
// data/languages.tsv (compiled in by the build).

#include "words/Alphabet.h"

#include <QLocale>
#include <QString>
#include <QList>
#include <QStringView>

#include <span>

namespace zandle::round {

// A cube face that shows two letters: the Q face spells QU, the Dutch Ĳ face
// IJ. A cube set, a board before it is shown, a board text in the history and
// DICE= write such a face as its one character; the board shows, and a word
// spells, its two letters.
struct TwoLetterFace {
    QChar face;       // 'Q', 'Ĳ'
    QString letters;  // "QU", "IJ"

    bool operator==(const TwoLetterFace&) const = default;
};

// A fold other than dropping a mark: a character written as other letters
// ("ß" as "SS", "Œ" as "OE", the Danish "Ä" as "Æ"), upper case.
struct LetterFold {
    QChar from;
    QString to;

    bool operator==(const LetterFold&) const = default;
};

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
    // Folds other than dropping a mark (see fold()).
    QList<LetterFold> folds;
    // Its faces that show two letters: every language has the Q face (QU);
    // Dutch also has the Ĳ face (IJ).
    QList<TwoLetterFace> twoLetterFaces;
    // The Debian word list it is made from (/usr/share/dict/<wordList>) and its package.
    QString wordList;
    QString package;
    // The dictionary file the game opens, beside spellcheck.dct.
    QString dictionaryFile;
    // The Hunspell dictionary bench_dictionary compares it with
    // (/usr/share/hunspell/<name>.aff and .dic).
    QString hunspellDictionary;

    words::Alphabet alphabet() const;
    bool isEnglish() const { return code.isEmpty(); }
    // A word as this language's letters, upper case: each character is upper-cased;
    // an own letter stays; a listed fold is applied; any other letter loses its
    // marks (É -> E). Empty when a character is left that is not a letter of
    // the alphabet (a digit, an apostrophe, a letter of another script).
    QString fold(QStringView word) const;
    // The same for one typed character (a key): empty when it is not a letter.
    QString foldKey(QChar key) const { return fold(QStringView(&key, 1)); }
    // The letters a face shows: "QU" for "Q", "IJ" for "Ĳ", a letter for
    // itself; empty when the face is neither a letter nor a face of this language.
    QString faceLetters(QChar face) const;
    // The locale its words are sorted and shown in ("de", "pt_BR"; English for English).
    QLocale locale() const;
    // Whether `a` comes before `b` as the language sorts its words (German Ä
    // beside A, Swedish Å after Z); a tie is broken by the characters' codes.
    bool sortsBefore(QStringView a, QStringView b) const;
    // Whether `face` may be on one of this language's cubes.
    bool isFace(QChar face) const { return !faceLetters(face).isEmpty(); }
};

// Every language's two-letter faces, each once (Q, Ĳ). A face character
// means the same in every language that has it.
std::span<const TwoLetterFace> allTwoLetterFaces();
// The letters a board cell spells, in any language: a cell that still shows
// a two-letter face as its one character (the plain "Q" a host sends, the
// Dutch "Ĳ") gives the face's letters ("QU", "IJ"); a cell of one letter, or
// of the two letters of such a face, gives its text. Empty for anything else
// (an empty cell, a longer text, two letters that are no face's).
QString cellLetters(QStringView cell);
// The face a cell shows, as the one character a board text, a cube set and
// DICE= write: "Q" for "QU", "Ĳ" for "IJ", the letter of a one-letter cell.
// Empty for anything else.
QString cellFace(QStringView cell);
// Whether `letters` are the two letters some language's two-letter face shows ("QU", "IJ").
bool isTwoLetterFace(QStringView letters);

// Every language, English first.
std::span<const Language> languages();
// The language of a rules' language field ("" is English); null when unknown.
const Language* languageByCode(QStringView code);
// English.
const Language& english();

}  // namespace zandle::round
