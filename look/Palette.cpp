/*
 * Holds the game's three palettes, converts between them and the toolkit's QPalette, and measures
 * contrast. Each make function fills a Palette member by member from hex strings through the ink
 * and mark helpers. paletteFor builds all three once and hands out references to them.
 * toolkitPalette maps a game palette onto QPalette roles, and paletteOf reverses that by matching
 * the window fill and text, so a palette set on the application can be recognised again. textPairs
 * lists every text-on-fill pair, the toolkit's included, for contrastRatio and relativeLuminance
 * to measure.
 */
#include "look/Palette.h"

#include <QGuiApplication>

#include <cmath>

namespace zandle::look {

namespace {

// Parses a "#RRGGBB" string; text QColor cannot parse gives an invalid colour, not an error.
QColor hex(const char* text) { return QColor(QLatin1String(text)); }

// Alpha runs 0..255: 150 leaves the colour about 59% opaque, and 0 makes it fully transparent.
QColor withAlpha(const char* text, int alpha)
{
    QColor colour = hex(text);
    colour.setAlpha(alpha);
    return colour;
}

// Text on a plain fill.
Ink ink(const char* text, const char* fill, const char* edge)
{
    // fill and fillEnd are the same colour, so textOn in the style sheet draws it flat and
    // textPairs lists one pair for it.
    return {hex(text), hex(fill), hex(fill), hex(edge)};
}

// Text on a fill running from `top` to `bottom`.
Ink ink(const char* text, const char* top, const char* bottom, const char* edge)
{
    return {hex(text), hex(top), hex(bottom), hex(edge)};
}

// A mark drawn on the plain and the alternate rows of a field.
Ink mark(const char* text, const Ink& field, const Ink& alternate)
{
    // The text is the mark's own, the two fills come from the plain and the alternate row, and the
    // edge is the field's, so textPairs checks the mark against both row colours.
    return {hex(text), field.fill, alternate.fill, field.edge};
}

// Cream and slate: the game's own look, as it always was.
Palette makeLight()
{
    Palette p;
    p.scheme = Scheme::Light;
    p.window = ink("#23343B", "#EFE6D2", "#B9AE94");
    p.quiet = ink("#5E5A4E", "#EFE6D2", "#B9AE94");
    p.disabled = ink("#66625A", "#EFE6D2", "#B9AE94");
    p.link = ink("#1A5FB4", "#EFE6D2", "#FFFDF6", "#B9AE94");
    p.field = ink("#1F2A44", "#FFFDF6", "#B9AE94");
    p.fieldAlternate = ink("#1F2A44", "#F7F0DF", "#B9AE94");
    p.fieldQuiet = ink("#5E5A4E", "#FFFDF6", "#F7F0DF", "#B9AE94");
    p.selection = ink("#FFFFFF", "#3D557A", "#2E4261");
    p.button = ink("#1F2A44", "#FFF9EA", "#E7DABC", "#6C5A3A");
    p.buttonHover = ink("#1F2A44", "#FFFFF6", "#F0E4C8", "#6C5A3A");
    p.buttonPressed = ink("#1F2A44", "#DCCDA8", "#6C5A3A");
    p.buttonDisabled = ink("#5F5B4F", "#E4DED0", "#A89F88");
    p.start = ink("#0D2E12", "#8FD694", "#4EA85A", "#2F6B36");
    p.startDisabled = ink("#46524A", "#C9D8C9", "#9DB09D");
    p.word = ink("#4A2200", "#FDF8E8", "#B8620E");
    p.control = ink("#1F2A44", "#F4EBD6", "#6C5A3A");
    p.panel = ink("#23343B", "#F4EFE3", "#B9AE94");
    p.notice = ink("#8A1C0C", "#FFF3B0", "#C0392B");
    p.summary = ink("#6B3A00", "#FFF3B0", "#D9A21B");
    p.heading = ink("#FFFFFF", "#3D557A", "#2E4261");
    p.headingUnused = ink("#564F43", "#D6CEBC", "#C2B79F");
    p.winner = ink("#4A3600", "#F2C230", "#C99A12");
    // gold is copied from winner at this point, so a later change to p.winner in this function
    // would not reach gold.
    p.gold = p.winner;
    p.silver = ink("#2F3A46", "#CFD6DE", "#A7B1BC");
    p.bronze = ink("#3F2208", "#D9925A", "#B26F3A");
    p.rank = ink("#FFFFFF", "#46689B", "#34507A");
    p.tooltip = ink("#1F2A44", "#FFFDF6", "#B9AE94");
    p.helpHeading = ink("#1F4E79", "#FFFDF6", "#C9D6E3");
    // mark copies fills from p.field and p.fieldAlternate, so these lines must stay after both are
    // set; moved above them, they would copy invalid default colours.
    p.found = mark("#1E6B2E", p.field, p.fieldAlternate);
    p.missed = mark("#6B3A00", p.field, p.fieldAlternate);
    p.cancelled = mark("#5F584A", p.field, p.fieldAlternate);
    p.points = mark("#276B31", p.field, p.fieldAlternate);
    p.cancelMark = mark("#B02A1C", p.field, p.fieldAlternate);
    p.cube = ink("#1F2A44", "#FDF8E8", "#E6DCC2", "#9C8E6E");
    p.cubeHover = ink("#1F2A44", "#FFFFF4", "#E6DCC2", "#9C8E6E");
    p.cubePicked = ink("#4A2200", "#FFD86B", "#F2A52B", "#B8620E");
    p.cubePath = ink("#0E2A48", "#C9E8FF", "#7FBFF0", "#1F5F9A");
    p.cubeIdle = ink("#4E525C", "#E9E6DD", "#CFCABE", "#938D80");
    p.feltTop = hex("#1E4D5C");
    p.feltBottom = hex("#123340");
    p.trayTop = hex("#7A4B2A");
    p.trayBottom = hex("#553017");
    p.trayEdge = hex("#3A1E0C");
    p.trayWell = withAlpha("#2B1709", 150);
    p.cubeShadow = withAlpha("#000000", 90);
    p.cubeGloss = withAlpha("#FFFFFF", 80);
    p.pathLine = withAlpha("#E06A10", 150);
    p.focus = hex("#B8620E");
    return p;
}

// The same game at night: slate windows, the felt and tray darker, the
// cubes still ivory dice with dark letters, only less bright.
Palette makeDark()
{
    Palette p;
    p.scheme = Scheme::Dark;
    p.window = ink("#E6E1D6", "#1F2428", "#4A525A");
    p.quiet = ink("#B4AE9F", "#1F2428", "#4A525A");
    p.disabled = ink("#999388", "#1F2428", "#4A525A");
    p.link = ink("#8AB4F8", "#1F2428", "#15191C", "#4A525A");
    p.field = ink("#ECE7DC", "#15191C", "#4A525A");
    p.fieldAlternate = ink("#ECE7DC", "#1C2125", "#4A525A");
    p.fieldQuiet = ink("#ACA698", "#15191C", "#1C2125", "#4A525A");
    p.selection = ink("#FFFFFF", "#3A5F94", "#6A8FC4");
    p.button = ink("#ECE7DC", "#3A4148", "#2C3237", "#6A737C");
    p.buttonHover = ink("#F5F1E8", "#454D55", "#363D43", "#8A939C");
    p.buttonPressed = ink("#ECE7DC", "#252A2E", "#6A737C");
    p.buttonDisabled = ink("#A8A498", "#2A2F33", "#454B51");
    p.start = ink("#0B1F0E", "#7CC487", "#5BA867", "#A8E0B0");
    p.startDisabled = ink("#9AA89C", "#2F3A31", "#46554A");
    p.word = ink("#FFD9A0", "#2A2620", "#D08A3A");
    p.control = ink("#ECE7DC", "#3A4148", "#6A737C");
    p.panel = ink("#E6E1D6", "#262C31", "#4A525A");
    p.notice = ink("#FFE27A", "#3D2E05", "#E0A030");
    p.summary = ink("#FFE6A3", "#3D2E05", "#D9A21B");
    p.heading = ink("#FFFFFF", "#34507A", "#4C6A96");
    p.headingUnused = ink("#A8A296", "#2C3135", "#454B51");
    p.winner = ink("#1F1800", "#D8B030", "#F0D070");
    p.gold = p.winner;
    p.silver = ink("#1B222B", "#AEB8C4", "#D0D8E0");
    p.bronze = ink("#1E1006", "#C0834F", "#DDA070");
    p.rank = ink("#FFFFFF", "#34507A", "#4C6A96");
    p.tooltip = ink("#ECE7DC", "#2C3237", "#6A737C");
    p.helpHeading = ink("#9CC3F0", "#15191C", "#3A4A5C");
    p.found = mark("#7BD88F", p.field, p.fieldAlternate);
    p.missed = mark("#F0B27A", p.field, p.fieldAlternate);
    p.cancelled = mark("#A8A296", p.field, p.fieldAlternate);
    p.points = mark("#7BD88F", p.field, p.fieldAlternate);
    p.cancelMark = mark("#FF8A7A", p.field, p.fieldAlternate);
    p.cube = ink("#1B2230", "#E8E0CC", "#CBBF9F", "#8C7F62");
    p.cubeHover = ink("#1B2230", "#F2EBD9", "#CBBF9F", "#8C7F62");
    p.cubePicked = ink("#2E1500", "#F2C25A", "#D98E1E", "#FFE3A0");
    p.cubePath = ink("#0A1F35", "#A9D3F5", "#6AA8DE", "#D0E8FF");
    // Between rounds the dice stay dice, dimmed: grey ones on the dark
    // tray looked dead.
    p.cubeIdle = ink("#2A2620", "#B5AD98", "#9E9682", "#6E6858");
    p.feltTop = hex("#10303A");
    p.feltBottom = hex("#0A1F27");
    p.trayTop = hex("#5A3820");
    p.trayBottom = hex("#3E2412");
    p.trayEdge = hex("#26140A");
    p.trayWell = withAlpha("#000000", 150);
    p.cubeShadow = withAlpha("#000000", 120);
    p.cubeGloss = withAlpha("#FFFFFF", 60);
    p.pathLine = withAlpha("#F09A40", 170);
    p.focus = hex("#F0B050");
    return p;
}

// Black, white and a few pure colours: the most contrast, for eyes that need it.
Palette makeHighContrast()
{
    Palette p;
    p.scheme = Scheme::HighContrast;
    p.window = ink("#FFFFFF", "#000000", "#FFFFFF");
    p.quiet = ink("#E0E0E0", "#000000", "#FFFFFF");
    p.disabled = ink("#A0A0A0", "#000000", "#808080");
    // Unlike the other two schemes, link here is a flat fill (the three-argument ink), so
    // textPairs checks only one pair for it.
    p.link = ink("#00FFFF", "#000000", "#FFFFFF");
    p.field = ink("#FFFFFF", "#000000", "#FFFFFF");
    p.fieldAlternate = ink("#FFFFFF", "#141414", "#FFFFFF");
    p.fieldQuiet = ink("#E0E0E0", "#000000", "#141414", "#FFFFFF");
    p.selection = ink("#000000", "#FFFF00", "#FFFFFF");
    p.button = ink("#FFFFFF", "#000000", "#FFFFFF");
    p.buttonHover = ink("#FFFF00", "#000000", "#FFFF00");
    p.buttonPressed = ink("#000000", "#FFFFFF", "#FFFF00");
    p.buttonDisabled = ink("#A0A0A0", "#000000", "#808080");
    p.start = ink("#000000", "#7CFF7C", "#FFFFFF");
    p.startDisabled = ink("#A0A0A0", "#000000", "#808080");
    p.word = ink("#FFFF00", "#000000", "#FFFF00");
    // Grey, so that scroll bar handles and the like show on black.
    p.control = ink("#FFFFFF", "#4D4D4D", "#FFFFFF");
    p.panel = ink("#FFFFFF", "#000000", "#FFFFFF");
    p.notice = ink("#000000", "#FFFF00", "#FFFFFF");
    p.summary = ink("#000000", "#FFFF00", "#FFFFFF");
    p.heading = ink("#000000", "#FFFFFF", "#FFFFFF");
    p.headingUnused = ink("#C0C0C0", "#000000", "#808080");
    p.winner = ink("#000000", "#FFFF00", "#FFFFFF");
    p.gold = p.winner;
    p.silver = ink("#000000", "#FFFFFF", "#FFFFFF");
    p.bronze = ink("#000000", "#FFB000", "#FFFFFF");
    p.rank = ink("#FFFFFF", "#000000", "#FFFFFF");
    p.tooltip = ink("#FFFFFF", "#000000", "#FFFF00");
    p.helpHeading = ink("#FFFF00", "#000000", "#FFFFFF");
    p.found = mark("#7CFF7C", p.field, p.fieldAlternate);
    p.missed = mark("#FFD700", p.field, p.fieldAlternate);
    p.cancelled = mark("#C0C0C0", p.field, p.fieldAlternate);
    p.points = mark("#7CFF7C", p.field, p.fieldAlternate);
    p.cancelMark = mark("#FF8080", p.field, p.fieldAlternate);
    p.cube = ink("#000000", "#FFFFFF", "#E0E0E0", "#FFFFFF");
    p.cubeHover = ink("#000000", "#FFFFFF", "#FFFFFF", "#FFFF00");
    p.cubePicked = ink("#000000", "#FFFF00", "#FFD000", "#FFFFFF");
    p.cubePath = ink("#000000", "#00FFFF", "#00C8E0", "#FFFFFF");
    p.cubeIdle = ink("#FFFFFF", "#3A3A3A", "#2A2A2A", "#A0A0A0");
    p.feltTop = hex("#000000");
    p.feltBottom = hex("#000000");
    p.trayTop = hex("#000000");
    p.trayBottom = hex("#000000");
    p.trayEdge = hex("#FFFFFF");
    p.trayWell = hex("#000000");
    // Alpha 0 makes the shadow and the gloss fully transparent, so they add nothing over the flat
    // black tray.
    p.cubeShadow = withAlpha("#000000", 0);
    p.cubeGloss = withAlpha("#FFFFFF", 0);
    p.pathLine = withAlpha("#FF00FF", 220);
    p.focus = hex("#FFFF00");
    return p;
}

// Active and Inactive get the same colour, so a window does not change colour when it loses focus;
// the Disabled group is filled separately in toolkitPalette.
void setBoth(QPalette& palette, QPalette::ColorRole role, const QColor& colour)
{
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
}

// Linearises one sRGB channel given in 0..1: values up to 0.03928 scale linearly, and above that a
// 2.4 power curve applies. For 0.5: (0.555 / 1.055)^2.4 ≈ 0.214; for 1.0 the result is exactly 1.
double channel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

}  // namespace

const Palette& paletteFor(Scheme scheme)
{
    // Function-local statics: all three palettes are built together on the first call and only
    // then (the language makes that initialisation thread-safe), and the returned references stay
    // valid for the rest of the program.
    static const Palette light = makeLight();
    static const Palette dark = makeDark();
    static const Palette highContrast = makeHighContrast();
    switch (scheme) {
    case Scheme::Light: return light;
    case Scheme::Dark: return dark;
    case Scheme::HighContrast: return highContrast;
    }
    // Reached only for a Scheme value outside the three cases, which falls back to Light.
    return light;
}

const Palette& paletteOf(const QPalette& palette)
{
    // Only the Active window and window-text colours decide. toolkitPalette writes exactly these
    // from window.fill and window.text, so paletteOf(toolkitPalette(paletteFor(s))) gives back the
    // palette of s. The three schemes' pairs all differ, so at most one can match.
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    // Light is tried first, and the first exact match wins.
    for (Scheme scheme : {Scheme::Light, Scheme::Dark, Scheme::HighContrast}) {
        const Palette& candidate = paletteFor(scheme);
        if (candidate.window.fill == window && candidate.window.text == text)
            return candidate;
    }
    // A palette that matches none of the game's yields Light or Dark as isDarkPalette decides,
    // never High Contrast.
    return paletteFor(isDarkPalette(palette) ? Scheme::Dark : Scheme::Light);
}

const Palette& applicationPalette()
{
    // Reads the application palette on each call, so the result follows a palette set later.
    return paletteOf(QGuiApplication::palette());
}

QPalette toolkitPalette(const Palette& p)
{
    // Every role below is written for both Active and Inactive; roles not named keep what
    // QPalette's default construction gives them.
    QPalette out;
    setBoth(out, QPalette::Window, p.window.fill);
    setBoth(out, QPalette::WindowText, p.window.text);
    setBoth(out, QPalette::Base, p.field.fill);
    setBoth(out, QPalette::AlternateBase, p.fieldAlternate.fill);
    setBoth(out, QPalette::Text, p.field.text);
    setBoth(out, QPalette::PlaceholderText, p.fieldQuiet.text);
    setBoth(out, QPalette::Button, p.control.fill);
    setBoth(out, QPalette::ButtonText, p.control.text);
    setBoth(out, QPalette::Highlight, p.selection.fill);
    setBoth(out, QPalette::HighlightedText, p.selection.text);
    setBoth(out, QPalette::ToolTipBase, p.tooltip.fill);
    setBoth(out, QPalette::ToolTipText, p.tooltip.text);
    setBoth(out, QPalette::Link, p.link.text);
    setBoth(out, QPalette::LinkVisited, p.link.text);
    setBoth(out, QPalette::BrightText, p.notice.text);
    // The toolkit's bevels and frames: from the button's face towards the
    // window's edge.
    const bool highContrast = p.scheme == Scheme::HighContrast;
    // lighter(130) returns the button fill 30% brighter, lighter(110) 10% brighter, and
    // darker(150) the edge with its brightness divided by 1.5. In High Contrast, Light, Midlight,
    // Dark and Shadow all take the window edge instead, so bevels become plain lines of that one
    // colour.
    setBoth(out, QPalette::Light, highContrast ? p.window.edge : p.control.fill.lighter(130));
    setBoth(out, QPalette::Midlight, highContrast ? p.window.edge : p.control.fill.lighter(110));
    setBoth(out, QPalette::Mid, p.window.edge);
    setBoth(out, QPalette::Dark, highContrast ? p.window.edge : p.control.edge);
    setBoth(out, QPalette::Shadow, highContrast ? p.window.edge : p.control.edge.darker(150));
    // Disabled: the same fills, the text dimmed but still readable.
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase,
                                     QPalette::Highlight, QPalette::ToolTipBase, QPalette::Light,
                                     QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow,
                                     QPalette::Link, QPalette::LinkVisited, QPalette::BrightText,
                                     QPalette::HighlightedText, QPalette::ToolTipText}) {
        // Copies the Active colours set above into Disabled, so this loop must come after them;
        // fills and bevels keep their look on disabled controls.
        out.setColor(QPalette::Disabled, role, out.color(QPalette::Active, role));
    }
    // Set after the copy loop. Disabled buttons take buttonDisabled while enabled ones use
    // control; window text, field text and placeholders take the dimmed text colours, which
    // textPairs checks against their fills.
    out.setColor(QPalette::Disabled, QPalette::Button, p.buttonDisabled.fill);
    out.setColor(QPalette::Disabled, QPalette::ButtonText, p.buttonDisabled.text);
    out.setColor(QPalette::Disabled, QPalette::WindowText, p.disabled.text);
    out.setColor(QPalette::Disabled, QPalette::Text, p.fieldQuiet.text);
    out.setColor(QPalette::Disabled, QPalette::PlaceholderText, p.fieldQuiet.text);
    return out;
}

// Each pair is named for where it is drawn; an ink whose two fills differ adds a second entry,
// suffixed " (other end)", for fillEnd. The light button (fill #FFF9EA, fillEnd #E7DABC) gives
// "button" and "button (other end)", while field, whose fills are equal, gives only "field". Edges
// are never paired.
QList<TextPair> textPairs(const Palette& p)
{
    QList<TextPair> pairs;
    const auto add = [&pairs](const char* name, const Ink& ink) {
        pairs.append({QString::fromLatin1(name), ink.text, ink.fill});
        if (ink.fillEnd != ink.fill)
            pairs.append({QString::fromLatin1(name) + QStringLiteral(" (other end)"), ink.text, ink.fillEnd});
    };
    add("window", p.window);
    add("quiet", p.quiet);
    add("disabled", p.disabled);
    add("link", p.link);
    add("field", p.field);
    add("fieldAlternate", p.fieldAlternate);
    add("fieldQuiet", p.fieldQuiet);
    add("selection", p.selection);
    add("button", p.button);
    add("buttonHover", p.buttonHover);
    add("buttonPressed", p.buttonPressed);
    add("buttonDisabled", p.buttonDisabled);
    add("start", p.start);
    add("startDisabled", p.startDisabled);
    add("word", p.word);
    add("control", p.control);
    add("panel", p.panel);
    add("notice", p.notice);
    add("summary", p.summary);
    add("heading", p.heading);
    add("headingUnused", p.headingUnused);
    add("winner", p.winner);
    // gold equals winner, so this entry repeats the winner's colours under another name.
    add("gold", p.gold);
    add("silver", p.silver);
    add("bronze", p.bronze);
    add("rank", p.rank);
    add("tooltip", p.tooltip);
    add("helpHeading", p.helpHeading);
    add("found", p.found);
    add("missed", p.missed);
    add("cancelled", p.cancelled);
    add("points", p.points);
    add("cancelMark", p.cancelMark);
    add("cube", p.cube);
    add("cubeHover", p.cubeHover);
    add("cubePicked", p.cubePicked);
    add("cubePath", p.cubePath);
    add("cubeIdle", p.cubeIdle);

    // What the toolkit draws with the palette it is given.
    const QPalette tk = toolkitPalette(p);
    // The toolkit pairs are read back from the built QPalette rather than from the Ink members, so
    // they test what toolkitPalette actually produced, including the Disabled group's dimmed text
    // on its copied fills.
    const auto role = [&pairs, &tk](const char* name, QPalette::ColorGroup group, QPalette::ColorRole text,
                                    QPalette::ColorRole fill) {
        pairs.append({QStringLiteral("toolkit: ") + QString::fromLatin1(name), tk.color(group, text),
                      tk.color(group, fill)});
    };
    role("window text", QPalette::Active, QPalette::WindowText, QPalette::Window);
    role("field text", QPalette::Active, QPalette::Text, QPalette::Base);
    role("alternate row text", QPalette::Active, QPalette::Text, QPalette::AlternateBase);
    role("placeholder", QPalette::Active, QPalette::PlaceholderText, QPalette::Base);
    role("button text", QPalette::Active, QPalette::ButtonText, QPalette::Button);
    role("selection", QPalette::Active, QPalette::HighlightedText, QPalette::Highlight);
    role("tooltip", QPalette::Active, QPalette::ToolTipText, QPalette::ToolTipBase);
    role("link on window", QPalette::Active, QPalette::Link, QPalette::Window);
    role("link on field", QPalette::Active, QPalette::Link, QPalette::Base);
    role("disabled window text", QPalette::Disabled, QPalette::WindowText, QPalette::Window);
    role("disabled field text", QPalette::Disabled, QPalette::Text, QPalette::Base);
    role("disabled button text", QPalette::Disabled, QPalette::ButtonText, QPalette::Button);
    return pairs;
}

double relativeLuminance(const QColor& colour)
{
    // toRgb converts colours held in HSV or another spec first, and alpha is ignored. The weights
    // sum to 1, so white gives 1.0 and black gives 0.
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    // The result does not depend on argument order, because the larger luminance always goes on
    // top. White on black gives (1 + 0.05) / (0 + 0.05) = 21, and identical colours give 1; the
    // 0.05 also keeps black from dividing by zero.
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace zandle::look
