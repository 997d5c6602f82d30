// The game's palettes, one per theme: every text a window draws stands out
// from the fill under it, computed from the palettes themselves (WCAG
// contrast), and the settings texts and menu captions of the themes.
#include "look/Palette.h"
#include "look/StyleSheet.h"
#include "look/Theme.h"

#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

using namespace zandle::look;

namespace {

// What each theme of the menu draws with; System is either of two.
struct Case {
    const char* name;
    Theme theme;
    bool desktopDark;
};
const Case kCases[] = {
    {"System on a light desktop", Theme::System, false},
    {"System on a dark desktop", Theme::System, true},
    {"Light", Theme::Light, false},
    {"Dark", Theme::Dark, true},
    {"High Contrast", Theme::HighContrast, false},
};

}  // namespace

Q_DECLARE_METATYPE(QColor)

class LookPalettes : public QObject {
    Q_OBJECT
private slots:
    void contrastRatioIsWcags_data();
    void contrastRatioIsWcags();
    void everyTextStandsOut_data();
    void everyTextStandsOut();
    void lowestContrastPerTheme();
    void idleCubesStayDice_data();
    void idleCubesStayDice();
    void focusRingShows_data();
    void focusRingShows();
    void schemesFollowTheChoice();
    void settingTextsRoundTrip();
    void styleSheetTakesEveryColourFromThePalette_data();
    void styleSheetTakesEveryColourFromThePalette();
    void paletteIsKnownByItsToolkitPalette();
};

void LookPalettes::contrastRatioIsWcags_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor(0x33, 0x66, 0x99) << QColor(0x33, 0x66, 0x99) << 1.0;
    // The grey that just passes on white, as WCAG's own examples give it.
    QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    QTest::newRow("order does not matter") << QColor(Qt::white) << QColor(0x76, 0x76, 0x76) << 4.54;
}

void LookPalettes::contrastRatioIsWcags()
{
    // Guards the measure itself: a wrong formula would pass every palette.
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    QVERIFY2(qAbs(contrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(contrastRatio(a, b))));
}

void LookPalettes::everyTextStandsOut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<double>("minimum");
    for (const Case& c : kCases) {
        const Palette& palette = paletteFor(schemeFor(c.theme, c.desktopDark));
        const double minimum = palette.scheme == Scheme::HighContrast ? kHighContrastTextContrast : kMinimumTextContrast;
        for (const TextPair& pair : textPairs(palette)) {
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name), pair.name)))
                << pair.text.name(QColor::HexArgb) << pair.fill.name(QColor::HexArgb) << minimum;
        }
    }
}

void LookPalettes::everyTextStandsOut()
{
    // Guards the unreadable word list of a dark desktop (the desktop's white
    // text on the game's cream), and any pair of a theme that falls below the
    // contrast readers need: 4.5:1, and 7:1 in High Contrast.
    QFETCH(QString, text);
    QFETCH(QString, fill);
    QFETCH(double, minimum);
    const QColor textColour(text);
    const QColor fillColour(fill);
    QCOMPARE(textColour.alpha(), 255);
    QCOMPARE(fillColour.alpha(), 255);
    const double ratio = contrastRatio(textColour, fillColour);
    QVERIFY2(ratio >= minimum, qPrintable(QStringLiteral("%1 on %2: %3:1").arg(text, fill).arg(ratio, 0, 'f', 2)));
}

void LookPalettes::lowestContrastPerTheme()
{
    // Guards a theme whose list of text pairs has (nearly) emptied, which
    // would pass every row above; prints each theme's lowest pair for the
    // record.
    for (const Case& c : kCases) {
        const Palette& palette = paletteFor(schemeFor(c.theme, c.desktopDark));
        const QList<TextPair> pairs = textPairs(palette);
        QVERIFY2(pairs.size() >= 10, c.name);
        const auto lowest = std::min_element(pairs.begin(), pairs.end(), [](const TextPair& a, const TextPair& b) {
            return contrastRatio(a.text, a.fill) < contrastRatio(b.text, b.fill);
        });
        const double ratio = contrastRatio(lowest->text, lowest->fill);
        qInfo("%s: lowest contrast %.2f:1 (%s) over %lld pairs", c.name, ratio, qPrintable(lowest->name),
              qlonglong(pairs.size()));
        QVERIFY(ratio >= (palette.scheme == Scheme::HighContrast ? kHighContrastTextContrast : kMinimumTextContrast));
    }
}

void LookPalettes::idleCubesStayDice_data()
{
    QTest::addColumn<int>("scheme");
    QTest::newRow("Light") << int(Scheme::Light);
    QTest::newRow("Dark") << int(Scheme::Dark);
    QTest::newRow("High Contrast") << int(Scheme::HighContrast);
}

void LookPalettes::idleCubesStayDice()
{
    // Guards the Dark theme's cubes between rounds: grey with light letters
    // on the dark tray, grey on grey, they looked dead. Between rounds a cube
    // stands out from its tray (3:1, as a control must) and is the same kind
    // of die as in play: light with dark letters, or (High Contrast) as its
    // cubes in play are.
    QFETCH(int, scheme);
    const Palette& p = paletteFor(Scheme(scheme));
    if (p.scheme != Scheme::HighContrast) {
        for (const QColor& tray : {p.trayTop, p.trayBottom}) {
            const double ratio = contrastRatio(p.cubeIdle.fillEnd, tray);
            QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("idle cube %1 on tray %2: %3:1")
                                                  .arg(p.cubeIdle.fillEnd.name(), tray.name())
                                                  .arg(ratio, 0, 'f', 2)));
        }
        const bool dieIsLight = p.cube.fill.lightnessF() > p.cube.text.lightnessF();
        const bool idleIsLight = p.cubeIdle.fill.lightnessF() > p.cubeIdle.text.lightnessF();
        QCOMPARE(idleIsLight, dieIsLight);
    }
    QVERIFY(contrastRatio(p.cubeIdle.text, p.cubeIdle.fill) >= kMinimumTextContrast);
    QVERIFY(contrastRatio(p.cubeIdle.text, p.cubeIdle.fillEnd) >= kMinimumTextContrast);
}

void LookPalettes::focusRingShows_data()
{
    QTest::addColumn<int>("scheme");
    QTest::newRow("Light") << int(Scheme::Light);
    QTest::newRow("Dark") << int(Scheme::Dark);
    QTest::newRow("High Contrast") << int(Scheme::HighContrast);
}

void LookPalettes::focusRingShows()
{
    // Guards a keyboard focus ring hard to see: the ring's colour stands out
    // (3:1) from the window, a list's field and a button around it, and every
    // kind of control that takes the focus gets the ring in the style sheet.
    QFETCH(int, scheme);
    const Palette& p = paletteFor(Scheme(scheme));
    for (const Ink* behind : {&p.window, &p.field, &p.button}) {
        const double ratio = std::min(contrastRatio(p.focus, behind->fill), contrastRatio(p.focus, behind->fillEnd));
        QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("focus %1 on %2: %3:1")
                                              .arg(p.focus.name(), behind->fill.name())
                                              .arg(ratio, 0, 'f', 2)));
    }
    const QString sheet = applicationStyleSheet(p);
    for (const char* control : {"QPushButton", "QAbstractItemView", "QLineEdit", "QCheckBox", "QRadioButton"}) {
        const QRegularExpression ring(QStringLiteral("%1:focus[^{]*\\{[^}]*border: 2px solid %2")
                                          .arg(QLatin1String(control), cssColour(p.focus)));
        const QRegularExpression listed(QStringLiteral("[ ,]%1:focus[^{]*\\{[^}]*border: 2px solid %2")
                                            .arg(QLatin1String(control), cssColour(p.focus)));
        QVERIFY2(sheet.contains(ring) || sheet.contains(listed), control);
    }
}

void LookPalettes::schemesFollowTheChoice()
{
    // Guards System ignoring the desktop, and a theme of the game's own
    // following it.
    QCOMPARE(schemeFor(Theme::System, false), Scheme::Light);
    QCOMPARE(schemeFor(Theme::System, true), Scheme::Dark);
    for (bool dark : {false, true}) {
        QCOMPARE(schemeFor(Theme::Light, dark), Scheme::Light);
        QCOMPARE(schemeFor(Theme::Dark, dark), Scheme::Dark);
        QCOMPARE(schemeFor(Theme::HighContrast, dark), Scheme::HighContrast);
    }
    QPalette desktop;
    desktop.setColor(QPalette::Window, QColor(0x2A, 0x2A, 0x2A));
    desktop.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    QVERIFY(isDarkPalette(desktop));
    desktop.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    desktop.setColor(QPalette::WindowText, QColor(0x10, 0x10, 0x10));
    QVERIFY(!isDarkPalette(desktop));
}

void LookPalettes::settingTextsRoundTrip()
{
    // Guards a saved theme that comes back as another one, and a broken
    // setting that leaves the game without a theme.
    QSet<QString> captions;
    for (Theme theme : kThemes) {
        QCOMPARE(themeFromSettingText(themeSettingText(theme)), theme);
        captions.insert(themeCaption(theme));
    }
    QCOMPARE(captions.size(), qsizetype(kThemes.size()));
    QCOMPARE(themeFromSettingText(QStringLiteral("Purple")), Theme::System);
    QCOMPARE(themeFromSettingText(QString()), Theme::System);
}

void LookPalettes::styleSheetTakesEveryColourFromThePalette_data()
{
    QTest::addColumn<int>("scheme");
    QTest::newRow("Light") << int(Scheme::Light);
    QTest::newRow("Dark") << int(Scheme::Dark);
    QTest::newRow("High Contrast") << int(Scheme::HighContrast);
}

void LookPalettes::styleSheetTakesEveryColourFromThePalette()
{
    // Guards a colour written into the style sheet by hand: it would stay
    // the same in every theme. Every colour of the sheet is one of the
    // palette's; a rule that fills something with text sets the text's colour too.
    QFETCH(int, scheme);
    const Palette& palette = paletteFor(Scheme(scheme));
    QSet<QString> known;
    const auto addInk = [&known](const Ink& ink) {
        for (const QColor& colour : {ink.text, ink.fill, ink.fillEnd, ink.edge})
            known.insert(cssColour(colour));
    };
    for (const Ink* ink : {&palette.window, &palette.quiet, &palette.disabled, &palette.link, &palette.field,
                           &palette.fieldAlternate, &palette.fieldQuiet, &palette.selection, &palette.button,
                           &palette.buttonHover, &palette.buttonPressed, &palette.buttonDisabled, &palette.start,
                           &palette.startDisabled, &palette.word, &palette.panel, &palette.notice, &palette.summary,
                           &palette.heading, &palette.headingUnused, &palette.winner, &palette.gold, &palette.silver,
                           &palette.bronze, &palette.rank, &palette.tooltip, &palette.helpHeading, &palette.found,
                           &palette.missed, &palette.cancelled, &palette.points, &palette.cancelMark, &palette.cube})
        addInk(*ink);
    known.insert(cssColour(palette.focus));
    QColor veil = palette.focus;
    veil.setAlpha(38);
    known.insert(cssColour(veil));

    for (const QString& sheet : {applicationStyleSheet(palette), helpStyleSheet(palette)}) {
        static const QRegularExpression colour(QStringLiteral("#[0-9A-Fa-f]{6}\\b|rgba\\([^)]*\\)"));
        for (auto it = colour.globalMatch(sheet); it.hasNext();) {
            const QString found = it.next().captured(0);
            QVERIFY2(known.contains(found.toUpper()) || known.contains(found), qPrintable(found));
        }
        static const QRegularExpression ruleText(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
        for (auto it = ruleText.globalMatch(sheet); it.hasNext();) {
            const QRegularExpressionMatch rule = it.next();
            const QString body = rule.captured(2);
            const bool setsFill = body.contains(QRegularExpression(QStringLiteral("(^|[ ;])background(-color)?:")));
            const bool setsText = body.contains(QRegularExpression(QStringLiteral("(^|[ ;])color:")));
            // Frames hold no text of their own: their fill goes with a border.
            const bool frame = rule.captured(1).trimmed().startsWith(QLatin1String("QFrame"));
            if (setsFill && !frame)
                QVERIFY2(setsText, qPrintable(QStringLiteral("a fill without its text: ") + rule.captured(0)));
            if (setsFill && frame)
                QVERIFY2(body.contains(QLatin1String("border")), qPrintable(rule.captured(0)));
        }
    }
}

void LookPalettes::paletteIsKnownByItsToolkitPalette()
{
    // Guards windows drawn by hand in another theme's colours than the one
    // put on the application.
    for (Scheme scheme : {Scheme::Light, Scheme::Dark, Scheme::HighContrast})
        QCOMPARE(paletteOf(toolkitPalette(paletteFor(scheme))).scheme, scheme);
}

QTEST_GUILESS_MAIN(LookPalettes)
#include "tst_look_palettes.moc"
