#pragma once

// The modes a round can be played in, one row each: every name a mode goes
// by (in a rules key and so a high-score file's name, in the history, in an
// exported round, in the settings, in the Game menu) and what it changes in
// a round. Code that depends on the mode asks its row, never the mode itself.

#include <QStringView>

#include <array>
#include <optional>

namespace zandle::round {

enum class RoundMode {
    Timed,        // the clock runs; the round ends when it reaches 0:00
    FindThemAll,  // no clock; the round ends when every word is found or the player gives up
};

struct RoundModeRow {
    RoundMode mode;
    // Its names, each the system's own in its place:
    const char* key;            // a rules key, so a high-score file: "hscores-4x4-3-timed-de"
    const char* historyLetter;  // the history: a rule set's key "4x4;3;T;180;" and its database
    const char* exportName;     // an exported round's "mode"
    const char* settingsValue;  // the settings' Game_Mode
    const char* name;           // as a player reads it in a rules text ("5×5, 4 letters, Find Them All")
    const char* menuCaption;    // its Game > Mode item
    const char* menuObjectName; // that item's object name
    // Whether the clock runs down from the round's chosen length; otherwise
    // the round has no length (none is kept with it) and its seconds count up.
    bool clockRuns;
    // Whether the round counts down the words its board holds and ends when
    // the last one is found (so a board without a word is dealt again).
    bool findsEveryWord;
};

inline constexpr std::array<RoundModeRow, 2> kRoundModes = {{
    {RoundMode::Timed, "timed", "T", "timed", "Timed", "Timed", "&Timed", "modeTimed", true, false},
    {RoundMode::FindThemAll, "all", "A", "findThemAll", "FindThemAll", "Find Them All", "&Find Them All",
     "modeFindAll", false, true},
}};

// The row of a mode.
const RoundModeRow& modeRow(RoundMode mode);
// The mode whose name of one kind is `text` exactly ("all" for
// &RoundModeRow::key, "A" for &RoundModeRow::historyLetter); nothing when
// no mode goes by it.
std::optional<RoundMode> modeNamed(const char* RoundModeRow::*kind, QStringView text);

}  // namespace zandle::round
