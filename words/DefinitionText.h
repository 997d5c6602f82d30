#pragma once

// How a look-up reads on screen: rich text for a pane or a tooltip, plain
// text for a screen reader. Pure functions of the look-up.

#include "words/Definitions.h"

#include <QString>

namespace zandle::words {

// What a word without an entry says.
inline constexpr const char* kNoDefinitionText = "No definition in the built-in dictionary";

struct DefinitionStyle {
    int meaningsPerReading = -1; // -1: every meaning; otherwise at most this many, then "and N more"
    bool examples = true;        // the example sentences under a meaning
    bool synonyms = true;        // "Also: ..." under a meaning
    bool heading = true;         // rich text only: the word asked about, above its readings
};

// Full detail for a pane.
inline constexpr DefinitionStyle kPaneStyle{};
// Short enough for a tooltip.
inline constexpr DefinitionStyle kTooltipStyle{2, false, false, true};

// The word, then each reading as its base form and part of speech ("cat
// noun"), then its meanings numbered; a word with no entry, or an unavailable
// file, says so.
QString definitionHtml(const DefinitionLookup& lookup, const DefinitionStyle& style = kPaneStyle);
// The same in sentences, for a screen reader.
QString definitionPlainText(const DefinitionLookup& lookup, const DefinitionStyle& style = kPaneStyle);

} // namespace zandle::platform
