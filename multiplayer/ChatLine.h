#pragma once

#include <QString>

namespace zandle::multiplayer {

// How a conversation line is shown: always as one line, so that no text a
// player sends (or a name it chose) can look like a line of somebody else.
// Line breaks (CR, LF, CR LF, vertical tab, form feed, next line, line and
// paragraph separators) become kShownLineBreak; a tab becomes a space; other
// control characters and the bidirectional embedding, override and isolate
// marks (which could reverse the text after them) are removed. A line longer
// than kMaxShownLineChars is cut there and ends in an ellipsis.
inline constexpr QChar kShownLineBreak{0x23CE};   // RETURN SYMBOL
inline constexpr qsizetype kMaxShownLineChars = 4000;

QString chatLineForDisplay(const QString& line);

}  // namespace zandle::multiplayer
