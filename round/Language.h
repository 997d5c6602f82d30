#pragma once

// The languages a round can be played in: for each, its letters, how a word
// written with other marks becomes a word of those letters, the faces that
// show two letters, and where its dictionary comes from.

#include "platform/dictionary/Alphabet.h"

#include <QLocale>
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
    // Faces that show two letters, as "face=letters": every language has
    // "Q=QU" (the Q face reads QU); Dutch also has "Ĳ=IJ". A cube set, a board
    // before it is shown and DICE= write such a face as its one character.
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

// Every language's two-letter faces, each once, as "face=letters" ("Q=QU",
// "Ĳ=IJ"). A face character means the same in every language that has it.
const QStringList& twoLetterFaces();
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
