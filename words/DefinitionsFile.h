#pragma once

// What a word of the game's dictionary means, read from "definitions.dat"
// (see DefinitionsFormat.h): the values a lookup returns, the checked
// contents of a file, and the pure functions that read one.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zandle::words {

enum class PartOfSpeech : std::uint8_t { Noun, Verb, Adjective, Adverb };

// "noun", "verb", "adjective", "adverb".
QString partOfSpeechName(PartOfSpeech partOfSpeech);

// One sense of a base form.
struct Meaning {
    QString definition;   // "feline mammal usually having thick soft fur and no ability to roar"
    QStringList examples; // "the cat sat on the mat" (without quotes)
    QStringList synonyms; // other words of the same sense ("true cat")
};

// A base form the word reaches, with one part of speech.
struct Reading {
    QString baseForm; // lower case, as the dictionary of meanings spells it: "cat", "run"
    PartOfSpeech partOfSpeech = PartOfSpeech::Noun;
    QList<Meaning> meanings; // most common sense first; never empty in a shipped file
};

// Everything the file says about one word.
struct WordDefinition {
    QString word;            // as asked, upper case
    QList<Reading> readings; // in the order they are shown; empty when the file has no entry
    bool isEmpty() const { return readings.isEmpty(); }
};

// The checked contents of a definitions file. Copies share the bytes.
// A default-constructed index is empty and knows no word.
class DefinitionsIndex {
public:
    DefinitionsIndex() = default;

    std::size_t wordCount() const { return m_wordCount; }
    std::size_t meaningCount() const { return m_meaningCount; }
    // Size of the file's contents held in memory.
    std::size_t byteSize() const { return std::size_t(m_bytes.size()); }

    // The entry for an upper-case word (A-Z); an empty one when the file has
    // none, or the text is not such a word.
    WordDefinition lookup(QStringView word) const;
    bool contains(QStringView word) const;
    // Every word with an entry, in alphabetical order.
    std::vector<std::string> words() const;

private:
    friend struct DefinitionsParser;

    // Index of the word's record, or m_wordCount when it has none.
    std::uint32_t find(QStringView word) const;
    const char* text(std::uint32_t offset) const;
    std::uint32_t u32(std::size_t offset) const;

    QByteArray m_bytes;
    std::uint32_t m_wordCount = 0;
    std::uint32_t m_meaningCount = 0;
    // Byte offsets of the tables within m_bytes.
    std::size_t m_words = 0;
    std::size_t m_readings = 0;
    std::size_t m_bases = 0;
    std::size_t m_senses = 0;
    std::size_t m_meanings = 0;
    std::size_t m_text = 0;
};

struct DefinitionsParse {
    enum class Status {
        Ok,
        Missing,    // no file at that path
        Unreadable, // something is there, but it cannot be read
        Corrupt,    // read, but not an intact definitions file (truncated, altered, foreign)
    };
    Status status = Status::Corrupt;
    DefinitionsIndex index; // empty unless Ok
    QString error;          // what is wrong, for the player; empty when Ok
};

// Checks file contents and, when they are intact, returns them as an index.
// Pure: no I/O, and no input makes it (or a later lookup) read out of bounds.
DefinitionsParse parseDefinitions(const QByteArray& bytes);

// Reads the file at `path` and parses it; the error names the file.
DefinitionsParse readDefinitionsFile(const QString& path);

} // namespace zandle::platform
