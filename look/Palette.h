#pragma once

// The game's palettes: every colour a window of the game is drawn with, one
// palette per scheme. Text always comes with the fill it stands on (and the
// fill with its border), so no colour is chosen without its partner and the
// contrast of every pair can be checked.

#include "look/Theme.h"

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

namespace zandle::look {

// Text on a fill, bordered by an edge. A fill drawn as a gradient runs from
// `fill` to `fillEnd`; otherwise the two are the same. Marks drawn on several
// fills (a found word on plain and alternate rows) carry the two fills there.
struct Ink {
    QColor text;
    QColor fill;
    QColor fillEnd;
    QColor edge;
};

struct Palette {
    Scheme scheme = Scheme::Light;

    // Windows and their labels; secondary text on them (captions, legends);
    // disabled text; links.
    Ink window, quiet, disabled, link;
    // Lists, text boxes and tables; their alternate rows; secondary text in
    // them; the selected row.
    Ink field, fieldAlternate, fieldQuiet, selection;
    // Buttons, and the two of the main window with a look of their own:
    // Start/ Restart and the word being built.
    Ink button, buttonHover, buttonPressed, buttonDisabled, start, startDisabled, word;
    // Controls the toolkit draws by itself: scroll bar handles, spin and
    // combo boxes, tool buttons.
    Ink control;
    // The main window's panels (timer, words, score, words entered, status).
    Ink panel;
    // A notice over the board; the summing-up line of a round (All Words, the winner).
    Ink notice, summary;
    // Column headings and header bands; an unused column's; the winner's.
    Ink heading, headingUnused, winner;
    // Rank badges of the high-score table: 1st, 2nd, 3rd, the rest.
    Ink gold, silver, bronze, rank;
    Ink tooltip;
    // Headings of the manual's pages.
    Ink helpHeading;
    // Words in lists, on plain and alternate rows: found, missed, cancelled,
    // a scored word's points and a cancelled word's star.
    Ink found, missed, cancelled, points, cancelMark;

    // The board: letter, face (top to bottom) and edge of a cube as it is
    // dealt, under the mouse, picked, on a word's path, and before a round.
    Ink cube, cubeHover, cubePicked, cubePath, cubeIdle;
    // The felt behind the board, the tray the cubes sit in, the cubes' shadow.
    QColor feltTop, feltBottom, trayTop, trayBottom, trayEdge, trayWell, cubeShadow;
    // The shine along a cube's top (a light over the face, so its letter must be dark).
    QColor cubeGloss;
    // The line joining a word's cubes in spelling order (All Words).
    QColor pathLine;
    // The keyboard focus; the chosen row of the high-score table.
    QColor focus;
};

// The palette of a scheme.
const Palette& paletteFor(Scheme scheme);

// Which of the game's palettes `palette` is, known by its window colours; a
// palette that is none of them (the desktop's) gives Light or Dark by how
// dark it is.
const Palette& paletteOf(const QPalette& palette);

// The game palette the application is drawn with now (known from the
// application's toolkit palette).
const Palette& applicationPalette();

// The toolkit palette of a game palette: windows, fields, buttons, selection,
// tooltips and links, and their disabled forms.
QPalette toolkitPalette(const Palette& palette);

// One pair of text and the fill it stands on, named for where it is drawn.
struct TextPair {
    QString name;
    QColor text;
    QColor fill;
};
// Every text-and-fill pair the windows draw, from the palette and from its
// toolkit palette; a gradient's two ends count as two pairs.
QList<TextPair> textPairs(const Palette& palette);

// WCAG relative luminance (0 black .. 1 white) and contrast ratio (1 .. 21).
double relativeLuminance(const QColor& colour);
double contrastRatio(const QColor& a, const QColor& b);

// Every text of every window is at least this contrast against its fill.
inline constexpr double kMinimumTextContrast = 4.5;
// ... and in the High Contrast theme at least this.
inline constexpr double kHighContrastTextContrast = 7.0;

}  // namespace zandle::look
