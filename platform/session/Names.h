#pragma once

// Player and session names as the session keeps them: free of anything that
// could draw a line break, hide, or pass one player off as another.

#include <QString>

namespace zandle::platform::session::wire {

// A name is at most this many UTF-16 code units long.
inline constexpr int kMaxNameChars = 64;
// Combining marks kept on one letter; more would draw over the rows around it.
inline constexpr int kMaxMarksPerLetter = 3;
// The name a player gets when what it sent has nothing visible in it (only a
// hand-made peer sends that: the name boxes refuse such names).
inline constexpr char kNamelessPlayer[] = "Player";

// The name as shown to everybody: composed (NFC); without control characters,
// line and paragraph separators, format characters and every other invisible
// character (zero-width spaces, fillers, bidirectional controls, variation
// selectors outside an emoji); a zero-width joiner only between two emoji of
// one sequence; spaces of every kind as plain spaces, none at either end; at
// most kMaxMarksPerLetter marks on a letter; at most maxChars long, never
// cutting a character or an emoji sequence's joiner in half.
QString cleanName(const QString& name, int maxChars = kMaxNameChars);

// What a name looks like, as a key: two names with the same skeleton can be
// taken for one another on screen (a Cyrillic "і" for a Latin "i", "rn" for
// "m", "0" for "O", a fullwidth letter for its plain form). Based on the
// Unicode confusable mappings; runs of spaces count as one.
QString nameSkeleton(const QString& name);

// True when `typed` is not empty but nothing of it survives cleaning, so the
// name would show as nothing at all.
bool nameIsInvisible(const QString& typed);

// The line a name box shows for a name with nothing visible in it.
inline constexpr char kInvisibleNameFault[] =
    "Please enter a Player Name with letters that can be seen (this one is made only of invisible characters).";

}  // namespace zandle::platform::session::wire
