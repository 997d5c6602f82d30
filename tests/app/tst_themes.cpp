// Game > Theme: the choice is kept with the settings, System follows the
// desktop's light or dark scheme (also when the desktop changes it), and the
// windows are drawn from the theme's palette, whatever the desktop's is.
#include "GameFixture.h"

#include "look/Palette.h"
#include "platform/web/HelpWindow.h"

#include <QMenu>
#include <QTextBrowser>
#include <QTextFrame>

using namespace zandle_test;
namespace look = zandle::look;

namespace {

// A desktop palette as a platform theme with a dark colour scheme gives it
// (white text on near black), or a light one.
QPalette desktopPalette(bool dark)
{
    QPalette p;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, dark ? QColor(0x2D, 0x2D, 0x2D) : QColor(0xEF, 0xEF, 0xEF));
        p.setColor(g, QPalette::WindowText, dark ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x10, 0x10, 0x10));
        p.setColor(g, QPalette::Base, dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xFF, 0xFF, 0xFF));
        p.setColor(g, QPalette::Text, dark ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x10, 0x10, 0x10));
        p.setColor(g, QPalette::Button, dark ? QColor(0x3C, 0x3C, 0x3C) : QColor(0xE0, 0xE0, 0xE0));
        p.setColor(g, QPalette::ButtonText, dark ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x10, 0x10, 0x10));
    }
    return p;
}

QAction* themeItem(app::MainWindow* w, look::Theme theme)
{
    return handles::control<QAction>(w, QStringLiteral("theme") + look::themeSettingText(theme));
}

// The colours a polished widget draws its text and fill with.
std::pair<QColor, QColor> drawnColours(QWidget* widget, QPalette::ColorRole text, QPalette::ColorRole fill)
{
    widget->ensurePolished();
    return {widget->palette().color(text), widget->palette().color(fill)};
}

}  // namespace

class Themes : public QObject {
    Q_OBJECT
private slots:
    void init() { QGuiApplication::setPalette(desktopPalette(false)); }
    void cleanup() { QGuiApplication::setPalette(desktopPalette(false)); }
    void choiceIsKeptWithTheSettings();
    void systemFollowsTheDesktop();
    void windowsTakeTheThemesColours_data();
    void windowsTakeTheThemesColours();
};

void Themes::choiceIsKeptWithTheSettings()
{
    // Guards a theme that is forgotten at the next start, or a menu that
    // shows another theme than the one in use.
    QTemporaryDir config;
    {
        Game game(config.path());
        QVERIFY(game.start());
        QVERIFY(themeItem(game.w(), look::Theme::System)->isChecked());
        QCOMPARE(look::applicationPalette().scheme, look::Scheme::Light);
        themeItem(game.w(), look::Theme::Dark)->trigger();
        QVERIFY(themeItem(game.w(), look::Theme::Dark)->isChecked());
        QVERIFY(!themeItem(game.w(), look::Theme::System)->isChecked());
        QCOMPARE(look::applicationPalette().scheme, look::Scheme::Dark);
        QCOMPARE(game.copy->settings.theme, QStringLiteral("Dark"));
        game.copy->exitProgram();
    }
    QSettings saved(config.filePath(QStringLiteral("TolvaneSoftware/Zandle.conf")), QSettings::IniFormat);
    QCOMPARE(saved.value(QStringLiteral("Theme")).toString(), QStringLiteral("Dark"));

    QGuiApplication::setPalette(desktopPalette(false));
    Game again(config.path());
    QVERIFY(again.start());
    QVERIFY(themeItem(again.w(), look::Theme::Dark)->isChecked());
    QCOMPARE(look::applicationPalette().scheme, look::Scheme::Dark);
    themeItem(again.w(), look::Theme::HighContrast)->trigger();
    QCOMPARE(look::applicationPalette().scheme, look::Scheme::HighContrast);
}

void Themes::systemFollowsTheDesktop()
{
    // Guards System drawn light on a dark desktop, and a desktop that
    // changes its scheme (or its platform theme putting its own palette on
    // the program) while the game runs: the game's palette comes back, in
    // the desktop's new scheme.
    QGuiApplication::setPalette(desktopPalette(true));
    Game game;
    QVERIFY(game.start());
    QCOMPARE(game.copy->look().theme(), look::Theme::System);
    QCOMPARE(look::applicationPalette().scheme, look::Scheme::Dark);
    QCOMPARE(QGuiApplication::palette().color(QPalette::Base), look::paletteFor(look::Scheme::Dark).field.fill);

    QGuiApplication::setPalette(desktopPalette(false));
    QTRY_COMPARE(look::applicationPalette().scheme, look::Scheme::Light);
    QTRY_COMPARE(QGuiApplication::palette().color(QPalette::Window), look::paletteFor(look::Scheme::Light).window.fill);

    // A theme of the game's own stays whatever the desktop does.
    themeItem(game.w(), look::Theme::Light)->trigger();
    QGuiApplication::setPalette(desktopPalette(true));
    QTest::qWait(50);
    QCOMPARE(look::applicationPalette().scheme, look::Scheme::Light);
    QCOMPARE(QGuiApplication::palette().color(QPalette::Window), look::paletteFor(look::Scheme::Light).window.fill);
}

void Themes::windowsTakeTheThemesColours_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("desktopDark");
    QTest::addColumn<int>("scheme");
    QTest::newRow("System on a dark desktop") << int(look::Theme::System) << true << int(look::Scheme::Dark);
    QTest::newRow("System on a light desktop") << int(look::Theme::System) << false << int(look::Scheme::Light);
    QTest::newRow("Light on a dark desktop") << int(look::Theme::Light) << true << int(look::Scheme::Light);
    QTest::newRow("Dark on a light desktop") << int(look::Theme::Dark) << false << int(look::Scheme::Dark);
    QTest::newRow("High Contrast") << int(look::Theme::HighContrast) << true << int(look::Scheme::HighContrast);
}

void Themes::windowsTakeTheThemesColours()
{
    // Guards the unreadable word list of a dark desktop: a fill fixed by one
    // window's style sheet under the desktop's text colour. Every control
    // checked here draws the theme's text on the theme's fill, as the
    // toolkit resolves them for the widget.
    QFETCH(int, theme);
    QFETCH(bool, desktopDark);
    QFETCH(int, scheme);
    QGuiApplication::setPalette(desktopPalette(desktopDark));
    Game game;
    QVERIFY(game.start());
    themeItem(game.w(), look::Theme(theme))->trigger();
    const look::Palette& palette = look::paletteFor(look::Scheme(scheme));
    QCOMPARE(look::applicationPalette().scheme, palette.scheme);

    struct Check {
        const char* what;
        QWidget* widget;
        QPalette::ColorRole text;
        QPalette::ColorRole fill;
        look::Ink expected;
    };
    QWidget* w = game.w();
    const QList<Check> checks = {
        {"word list", handles::wordList(w), QPalette::Text, QPalette::Base, palette.field},
        {"sorted word list", handles::sortedWordList(w), QPalette::Text, QPalette::Base, palette.field},
        {"Sorted check box (on its panel)", handles::sortedCheck(w), QPalette::WindowText, QPalette::NoRole, palette.panel},
        {"clock (on its panel)", handles::clockLabel(w), QPalette::WindowText, QPalette::NoRole, palette.panel},
        {"main window", w, QPalette::WindowText, QPalette::Window, palette.window},
    };
    for (const Check& check : checks) {
        const auto [text, fill] = drawnColours(check.widget, check.text,
                                               check.fill == QPalette::NoRole ? QPalette::Window : check.fill);
        QVERIFY2(text == check.expected.text, check.what);
        if (check.fill != QPalette::NoRole)
            QVERIFY2(fill == check.expected.fill, check.what);
        QVERIFY2(look::contrastRatio(text, check.expected.fill) >= look::kMinimumTextContrast, check.what);
    }

    // The manual's pages in the theme's colours.
    handles::helpContentsAction(game.w())->trigger();
    platform::HelpWindow* help = game.copy->helpWindow();
    QVERIFY(help);
    QTextFrameFormat body = help->browser()->document()->rootFrame()->frameFormat();
    QCOMPARE(body.background().color(), palette.field.fill);
    help->close();
}

QTEST_MAIN(Themes)
#include "tst_themes.moc"
