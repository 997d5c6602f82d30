#pragma once

#include "words/DefinitionsFile.h"

#include <QString>

namespace zandle::words {

// What one look-up found.
struct DefinitionLookup {
    enum class Status {
        Found,       // `entry` holds the word's readings
        NoEntry,     // the file knows no meaning for the word
        Unavailable, // the file is missing or damaged; `error` says why
    };
    Status status = Status::NoEntry;
    WordDefinition entry;
    QString error;
};

// The meanings of the game's words, from "definitions.dat" in the data
// folder. Nothing is read until the first look-up, so start-up does not pay
// for it; that first look-up reads and checks the file once, and a missing or
// damaged file then makes every look-up answer Unavailable with the reason.
class Definitions {
public:
    static constexpr const char* kFileName = "definitions.dat";

    explicit Definitions(QString path);

    // The word in any letter case; surrounding spaces are ignored.
    DefinitionLookup lookup(const QString& word);

    // Whether the file has been read (successfully or not).
    bool isLoaded() const { return m_loaded; }
    QString path() const { return m_path; }

private:
    void load();

    QString m_path;
    bool m_loaded = false;
    DefinitionsParse m_file;
};

} // namespace zandle::platform
