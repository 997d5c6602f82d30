#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace zandle::tools {

// Game words are 3 to 17 letters long: the board has 16 cubes and one of them
// reads as two letters (QU).
inline constexpr int kMinGameWordLength = 3;
inline constexpr int kMaxGameWordLength = 17;

// One line of a source word list as text: UTF-8 when it is valid UTF-8,
// otherwise ISO-8859-1 (older releases of the lists use it). Line ends and
// surrounding white space are removed.
QString decodeSourceLine(const QByteArray& line);

// The game's form of a source word, or nothing when the game cannot use it.
// Accents are dropped (café -> CAFE); the word must then be 3-17 lower-case
// letters a-z (which excludes names, abbreviations, possessives and hyphenated
// words) and every Q must be followed by U, since the Q cube plays as QU.
std::optional<std::string> toGameWord(const QString& sourceWord);

// Words listed in a blocklist file: one lower-case word per line; empty lines
// and lines starting with '#' are ignored. Returns the words upper-cased, or
// nothing (with `error` set) when a line is not a plain lower-case word.
std::optional<QStringList> parseBlocklist(const QByteArray& text, QString* error);

// The licence part of the word lists' README: from the line starting with
// "COPYRIGHT, SOURCES, and CREDITS:" up to, not including, the line starting
// with "FUTURE PLANS:". Nothing when either line is missing.
std::optional<QString> extractLicenceSection(const QString& readme);

} // namespace zandle::tools
