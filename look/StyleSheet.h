#pragma once

// The application's style sheet: the one place where the colours of the
// game's windows are written down. A window marks a widget with its role
// (setProperty(kRoleProperty, roleName(Role::Notice))) and keeps only sizes,
// fonts and spacing in its own style sheet.

#include "look/Palette.h"

#include <QString>

namespace zandle::look {

// The dynamic property that names a widget's role, and the one that names
// its state within the role ("unused", "winner", "empty").
inline constexpr char kRoleProperty[] = "look";
inline constexpr char kStateProperty[] = "state";

enum class Role {
    Panel,         // a group box of the main window, its labels and check boxes
    Notice,        // a notice over the board
    Summary,       // the summing-up line of a round
    Quiet,         // secondary text on a window
    FieldQuiet,    // secondary text on a field
    FieldText,     // text on a field drawn by hand (the high-score table)
    Heading,       // a column heading; states "unused" and "winner"
    Column,        // a framed column on a field; state "unused"
    Start,         // Start/ Restart
    Word,          // the word being built
    Gold, Silver, Bronze, Rank,  // rank badges
    Chosen,        // the frame around the chosen row
    Link,          // a label that opens a web page
    BandText,      // text on a header band drawn by hand in the heading's fill
};

const char* roleName(Role role);

// The style sheet of the whole application for `palette`.
QString applicationStyleSheet(const Palette& palette);

// What the manual's own style sheet is followed by in the help window, so
// its pages take the palette's colours.
QString helpStyleSheet(const Palette& palette);

// "#RRGGBB", or "rgba(r, g, b, a)" for a colour that is not opaque.
QString cssColour(const QColor& colour);

}  // namespace zandle::look
