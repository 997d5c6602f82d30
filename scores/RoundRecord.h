#pragma once

// One finished round as it is kept in the history: the rules it was played
// under, the board, when it started and how long it lasted, every player's
// words with the second each was entered, what they scored, the words the
// score card cancelled, and every word the board held. A plain value; the
// history store writes and reads it, the windows show it.

#include "round/Board.h"
#include "round/GameRules.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zandle::scores {

// One word a player entered.
struct RecordedWord {
    QString word;            // upper case, the Qu face spelled "QU"
    int second = 0;          // seconds of play from the round's start to its entry, as this copy saw it
    int points = 0;          // what it scored: 0 when cancelled
    bool cancelled = false;  // multi-player: two or more players found it, so nobody scored it

    bool operator==(const RecordedWord&) const = default;
};

// One player of the round, with the words in the order they were entered.
struct RecordedPlayer {
    QString name;
    bool self = false;  // the player of the copy that recorded the round
    int score = 0;      // the round's total as the score card gave it
    QList<RecordedWord> words;

    bool operator==(const RecordedPlayer&) const = default;
};

struct RoundRecord {
    // The store's number for the round; 0 until it is stored.
    qint64 id = 0;

    round::GameRules rules;
    // One text a cell, cells 1..rules.geometry.cellCount() at [cell - 1];
    // the Qu face as "QU".
    round::Letters board;
    // When play began, in UTC.
    QDateTime started;
    // The clock's full length in seconds (0 in a round without a clock).
    int lengthSeconds = 0;
    // How long the round was played, seconds (the end may come early).
    int playedSeconds = 0;
    bool multiPlayer = false;
    // Single-player: the one player. Multi-player: the score card's columns
    // in their order.
    QList<RecordedPlayer> players;
    // Every word the board held under the rules, alphabetical, and their points.
    QStringList possibleWords;
    int possiblePoints = 0;

    // The player of the recording copy; null when none is marked.
    const RecordedPlayer* self() const;
    // The letters of the board in cell order, one character a cell, the Qu
    // face as "Q": "QOINABLEEXEPLDZP".
    QString boardText() const;

    bool operator==(const RoundRecord&) const = default;
};

// ---- Canonical keys ----------------------------------------------------------------
//
// A rule set: what must be equal for two rounds' scores to compare (the
// board's shape, the shortest word, the mode, the round's length, the word
// list's language). The cube set is not part of it: the board itself says
// which letters were dealt.
// Form: "<width>x<height>;<min>;<mode>;<seconds>;<language>", mode "T"
// (timed) or "A" (find them all), e.g. "4x4;3;T;180;" or "5x5;4;A;0;".
QString ruleSetKey(const round::GameRules& rules, int lengthSeconds);

// A board under a rule set: the rule set's key, ";" and the board's letters
// (boardText()), e.g. "4x4;3;T;180;;QOINABLEEXEPLDZP". Rounds with equal board
// keys were played on the same board under the same rules; a challenge code
// names exactly one board key.
QString boardKey(const round::GameRules& rules, int lengthSeconds, const round::Letters& board);
QString boardKey(const RoundRecord& record);
QString ruleSetKey(const RoundRecord& record);

// A rule set read back from its key: geometry, shortest word, mode,
// language and length. Nothing when the text is not a key.
struct RuleSet {
    round::BoardGeometry geometry;
    int minWordLength = 3;
    round::RoundMode mode = round::RoundMode::Timed;
    int lengthSeconds = 0;
    QString language;

    // "4×4, 3 letters, 3:00" / "5×5, 4 letters, Find Them All"
    QString description() const;
    bool operator==(const RuleSet&) const = default;
};
std::optional<RuleSet> parseRuleSetKey(const QString& key);

// The letters of a board from boardText(), one text a cell (a two-letter
// face widened: "Q" to "QU", "Ĳ" to "IJ"); nothing when the text does not fit
// the geometry, the language is not one this program knows, or a character
// is not a face of that language (its letters and its two-letter faces).
std::optional<round::Letters> boardFromText(const round::BoardGeometry& geometry, const QString& language,
                                            const QString& text);

// What makes two records the same round when a history is imported: when it
// started (to the millisecond), its board key and its players' names in order
// with the recording copy's player marked. The same round recorded by two
// copies of a session (two players) stays two rounds.
QString roundIdentity(const RoundRecord& record);

}  // namespace zandle::scores
