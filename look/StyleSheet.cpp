/*
 * Turns a Palette into Qt style sheet text: applicationStyleSheet for the widgets of every window
 * and helpStyleSheet for the manual's rich text. Each rule is one "selector { body }" line
 * appended in order, built from helpers that write a text colour, a fill (flat or a vertical
 * gradient) and a border from an Ink. A widget picks a special look through a dynamic property
 * whose value is a roleName, plus a second property for states such as "empty", "unused" or
 * "winner". Where two rules match with equal weight, the later one wins, so the order of appends
 * is part of the look.
 */
#include "look/StyleSheet.h"

namespace zandle::look {

namespace {

// Short alias used throughout the rule bodies.
QString c(const QColor& colour) { return cssColour(colour); }

// "color: ...; background: ...;" for text on its fill (a vertical gradient
// when the fill has two ends).
QString textOn(const Ink& ink)
{
    // The light button, for example, gets qlineargradient(... stop:0 #FFF9EA, stop:1 #E7DABC),
    // running top to bottom; an ink with equal fills gets one plain colour.
    const QString fill = ink.fill == ink.fillEnd
        ? c(ink.fill)
        : QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)").arg(c(ink.fill), c(ink.fillEnd));
    return QStringLiteral("color: %1; background: %2;").arg(c(ink.text), fill);
}

// Text, fill and a border of `width` pixels in the ink's edge.
QString boxed(const Ink& ink, int width = 1, const char* style = "solid")
{
    // The first arg fills %1 with the width and the second fills %2 and %3 with the style and the
    // edge, so boxed(p.word, 2, "dashed") gives " border: 2px dashed " followed by the word's edge
    // colour.
    return textOn(ink) + QStringLiteral(" border: %1px %2 %3;").arg(width).arg(QLatin1String(style), c(ink.edge));
}

QString rule(const QString& selector, const QString& body)
{
    return selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
}

// Builds a property selector, [name="value"], to append to a type selector; it matches only
// widgets whose role property equals roleName(r).
QString role(Role r) { return QStringLiteral("[%1=\"%2\"]").arg(QLatin1String(kRoleProperty), QLatin1String(roleName(r))); }

QString state(const char* s) { return QStringLiteral("[%1=\"%2\"]").arg(QLatin1String(kStateProperty), QLatin1String(s)); }

}  // namespace

const char* roleName(Role r)
{
    switch (r) {
    case Role::Panel: return "panel";
    case Role::Notice: return "notice";
    case Role::Summary: return "summary";
    case Role::Quiet: return "quiet";
    case Role::FieldQuiet: return "fieldQuiet";
    case Role::FieldText: return "fieldText";
    case Role::Heading: return "heading";
    case Role::Column: return "column";
    case Role::Start: return "start";
    case Role::Word: return "word";
    case Role::Gold: return "gold";
    case Role::Silver: return "silver";
    case Role::Bronze: return "bronze";
    case Role::Rank: return "rank";
    case Role::Chosen: return "chosen";
    case Role::Link: return "link";
    case Role::BandText: return "bandText";
    }
    // Reached only for a Role value outside the switch.
    return "";
}

QString cssColour(const QColor& colour)
{
    // Opaque colours become "#RRGGBB" in upper case; a translucent one is written as rgba with its
    // alpha as the 0..255 integer, such as the chosen frame's veil at 38.
    if (colour.alpha() == 255)
        return colour.name(QColor::HexRgb).toUpper();
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alpha());
}

QString applicationStyleSheet(const Palette& p)
{
    QString s;
    const QString button = QStringLiteral("QPushButton");
    // Every button of every window; the focused one has a wider edge in the
    // focus colour, a disabled one a dashed edge.
    s += rule(button, boxed(p.button) + QStringLiteral(" border-radius: 6px; padding: 5px 12px;"));
    // The hover and pressed rules replace the text, fill and border that the base rule set; radius
    // and padding carry over from the base rule.
    s += rule(button + QStringLiteral(":hover"), boxed(p.buttonHover));
    s += rule(button + QStringLiteral(":pressed"), boxed(p.buttonPressed));
    // A button that stays down (a chosen replay speed) in the selection's colours.
    s += rule(button + QStringLiteral(":checked, ") + button + QStringLiteral(":checked:hover"), boxed(p.selection, 2));
    // Only the border changes, so a focused button keeps its normal, hover or pressed fill.
    s += rule(button + QStringLiteral(":focus"), QStringLiteral("border: 2px solid %1;").arg(c(p.focus)));
    // :disabled comes after :focus with equal weight, so a disabled button that holds the focus
    // still shows the dashed edge.
    s += rule(button + QStringLiteral(":disabled"), boxed(p.buttonDisabled, 1, "dashed"));
    const QString start = button + role(Role::Start);
    // The start button keeps its own ink under the mouse; only pressing swaps it to the pressed
    // ink all buttons share.
    s += rule(start + QStringLiteral(", ") + start + QStringLiteral(":hover"), boxed(p.start));
    s += rule(start + QStringLiteral(":pressed"), boxed(p.buttonPressed));
    s += rule(start + QStringLiteral(":focus"), QStringLiteral("border: 2px solid %1;").arg(c(p.focus)));
    s += rule(start + QStringLiteral(":disabled"), boxed(p.startDisabled, 1, "dashed"));
    const QString word = button + role(Role::Word);
    // The word button keeps the same ink and 2 px edge in every state; when disabled, only its
    // edge turns dashed.
    s += rule(word + QStringLiteral(", ") + word + QStringLiteral(":hover, ") + word + QStringLiteral(":pressed"),
              boxed(p.word, 2));
    s += rule(word + QStringLiteral(":disabled"), boxed(p.word, 2, "dashed"));

    // Lists, tables and text boxes: their own edge, so they show on a
    // window of nearly their colour; the selected row always in the
    // selection's colours, whatever colour the row's text has.
    s += rule(QStringLiteral("QAbstractItemView, QTextEdit, QPlainTextEdit, QLineEdit"),
              boxed(p.field) + QStringLiteral(" selection-color: %1; selection-background-color: %2;")
                                   .arg(c(p.selection.text), c(p.selection.fill)));
    // Takes effect only in views that have alternating row colours switched on.
    s += rule(QStringLiteral("QAbstractItemView"),
              QStringLiteral("alternate-background-color: %1;").arg(c(p.fieldAlternate.fill)));
    s += rule(QStringLiteral("QAbstractItemView::item:selected"), textOn(p.selection));
    s += rule(QStringLiteral("QLineEdit"), QStringLiteral("padding: 2px 4px;"));
    // The keyboard focus: the same 2 px ring in the focus colour on every
    // control that takes it (an edge kept transparent until then, so that
    // nothing moves when the focus comes).
    s += rule(QStringLiteral("QAbstractItemView, QLineEdit, QTextEdit, QPlainTextEdit"),
              QStringLiteral("border-width: 2px;"));
    // This comes after the rule that widens the field border from boxed's 1 px to 2 px, so gaining
    // focus changes only the border's colour, never its size.
    s += rule(QStringLiteral("QAbstractItemView:focus, QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus"),
              QStringLiteral("border: 2px solid %1;").arg(c(p.focus)));
    // The transparent 2 px border reserves the room that the focus ring later takes.
    s += rule(QStringLiteral("QCheckBox, QRadioButton"), QStringLiteral("border: 2px solid transparent; padding: 1px;"));
    s += rule(QStringLiteral("QCheckBox:focus, QRadioButton:focus"),
              QStringLiteral("border: 2px solid %1;").arg(c(p.focus)));

    // Group boxes: an edge that shows on the window, the title on it.
    s += rule(QStringLiteral("QGroupBox"),
              boxed(p.window) + QStringLiteral(" border-radius: 4px; margin-top: 1.2em; padding-top: 0.4em;"));
    // The title sits in the top margin that margin-top: 1.2em leaves, and its window-coloured
    // background covers the part of the frame line that runs behind it.
    s += rule(QStringLiteral("QGroupBox::title"),
              textOn(p.window) + QStringLiteral(" subcontrol-origin: margin; subcontrol-position: top left;"
                                                " left: 8px; padding: 0 3px;"));

    const QString panel = QStringLiteral("QGroupBox") + role(Role::Panel);
    s += rule(panel, boxed(p.panel));
    s += rule(panel + QStringLiteral("::title"), boxed(p.panel));
    // Descendant selector: labels and check boxes inside a panel group box take the panel's text
    // colour instead of the window's.
    s += rule(panel + QStringLiteral(" QLabel, ") + panel + QStringLiteral(" QCheckBox"),
              QStringLiteral("color: %1;").arg(c(p.panel.text)));

    s += rule(QStringLiteral("QLabel") + role(Role::Notice), boxed(p.notice, 2));
    s += rule(QStringLiteral("QLabel") + role(Role::Summary), boxed(p.summary, 2));
    s += rule(QStringLiteral("QLabel") + role(Role::Quiet), QStringLiteral("color: %1;").arg(c(p.quiet.text)));
    s += rule(QStringLiteral("QLabel") + role(Role::FieldQuiet), QStringLiteral("color: %1;").arg(c(p.fieldQuiet.text)));
    s += rule(QStringLiteral("QLabel") + role(Role::FieldText), QStringLiteral("color: %1;").arg(c(p.field.text)));
    s += rule(QStringLiteral("QLabel") + role(Role::Link), QStringLiteral("color: %1;").arg(c(p.link.text)));
    s += rule(QStringLiteral("QLabel") + role(Role::BandText), QStringLiteral("color: %1;").arg(c(p.heading.text)));
    // More specific than the plain FieldText rule and appended after it, so an empty FieldText
    // label switches to the quiet field colour.
    s += rule(QStringLiteral("QLabel") + role(Role::FieldText) + state("empty"),
              QStringLiteral("color: %1;").arg(c(p.fieldQuiet.text)));

    const QString heading = QStringLiteral("QLabel") + role(Role::Heading);
    s += rule(heading, boxed(p.heading));
    s += rule(heading + state("unused"), boxed(p.headingUnused, 1, "dashed"));
    s += rule(heading + state("winner"), boxed(p.winner));
    // Header sections get no box, only a right-hand line that divides the columns.
    s += rule(QStringLiteral("QHeaderView::section"),
              textOn(p.heading) + QStringLiteral(" border: none; border-right: 1px solid %1;").arg(c(p.heading.edge)));

    const QString column = QStringLiteral("QFrame") + role(Role::Column);
    s += rule(column, QStringLiteral("background: %1; border: 1px solid %2;").arg(c(p.field.fill), c(p.field.edge)));
    s += rule(column + state("unused"),
              QStringLiteral("background: %1; border: 1px dashed %2;").arg(c(p.window.fill), c(p.headingUnused.edge)));

    s += rule(QStringLiteral("QLabel") + role(Role::Gold), boxed(p.gold));
    s += rule(QStringLiteral("QLabel") + role(Role::Silver), boxed(p.silver));
    s += rule(QStringLiteral("QLabel") + role(Role::Bronze), boxed(p.bronze));
    s += rule(QStringLiteral("QLabel") + role(Role::Rank), boxed(p.rank));

    QColor veil = p.focus;
    // Alpha 38 of 255 leaves the focus colour about 15% opaque behind the 3 px focus border;
    // cssColour writes it as rgba.
    veil.setAlpha(38);
    s += rule(QStringLiteral("QFrame") + role(Role::Chosen),
              QStringLiteral("border: 3px solid %1; background: %2;").arg(c(p.focus), c(veil)));

    s += rule(QStringLiteral("QToolTip"), boxed(p.tooltip));
    return s;
}

// CSS for the manual's rich text uses plain background colours only, so an ink with a gradient
// contributes just its first fill, as span.cube does with the cube face.
QString helpStyleSheet(const Palette& p)
{
    QString s;
    s += rule(QStringLiteral("body"),
              QStringLiteral("color: %1; background-color: %2;").arg(c(p.field.text), c(p.field.fill)));
    s += rule(QStringLiteral("h1, h2, h3"), QStringLiteral("color: %1;").arg(c(p.helpHeading.text)));
    s += rule(QStringLiteral("h2"), QStringLiteral("border-bottom: 1px solid %1;").arg(c(p.helpHeading.edge)));
    s += rule(QStringLiteral("a"), QStringLiteral("color: %1;").arg(c(p.link.text)));
    s += rule(QStringLiteral("p.nav"),
              QStringLiteral("color: %1; background-color: %2;").arg(c(p.fieldAlternate.text), c(p.fieldAlternate.fill)));
    s += rule(QStringLiteral("p.note, div.note"),
              QStringLiteral("color: %1; background-color: %2; border-left: 4px solid %3;")
                  .arg(c(p.summary.text), c(p.summary.fill), c(p.summary.edge)));
    s += rule(QStringLiteral("table.grid th"),
              QStringLiteral("color: %1; background-color: %2; border: 1px solid %3;")
                  .arg(c(p.fieldAlternate.text), c(p.fieldAlternate.fill), c(p.field.edge)));
    s += rule(QStringLiteral("table.grid td"), QStringLiteral("border: 1px solid %1;").arg(c(p.field.edge)));
    s += rule(QStringLiteral("code, kbd, tt"),
              QStringLiteral("color: %1; background-color: %2;").arg(c(p.fieldAlternate.text), c(p.fieldAlternate.fill)));
    s += rule(QStringLiteral("span.cube"),
              QStringLiteral("color: %1; background-color: %2;").arg(c(p.cube.text), c(p.cube.fill)));
    s += rule(QStringLiteral("p.footer"),
              QStringLiteral("color: %1; background-color: %2;").arg(c(p.fieldQuiet.text), c(p.fieldQuiet.fill)));
    return s;
}

}  // namespace zandle::look
