// The help window with the manual shipped beside the program, its links, and
// the web-address seam.

#include "platform/web/HelpWindow.h"
#include "platform/web/UrlOpener.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QtTest>

using zandle::platform::HelpWindow;
using zandle::platform::UrlOpener;

namespace {

// Builds the path of the manual's front page from the data folder the build passes in as
// ZANDLE_DATA_DIR; every test but missingHelpFileShowsNotice loads this path.
QString shippedHelp()
{
    return zandle::platform::helpFilePath(QStringLiteral(ZANDLE_DATA_DIR));
}

// The folder that holds the front page; the manual's other pages are looked up beside it by bare
// file name.
QString helpFolder()
{
    return QFileInfo(shippedHelp()).absolutePath();
}

// Where the anchor with exactly `href` sits in the browser's viewport.
std::optional<QPoint> anchorPoint(QTextBrowser* browser, const QString& href)
{
    QTextDocument* doc = browser->document();
    // Walks every fragment of every block, matching the href exactly, so a search for
    // "playing.html" does not match a link to "playing.html#clock"; the first match on the page
    // wins.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(doc);
            // Aims at the middle of the link text, away from its edges, so the click lands inside
            // the anchor even when the text wraps or sits against a neighbour.
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            browser->setTextCursor(cursor);
            // Scrolls first because cursorRect is in viewport coordinates: a link below the fold
            // would give a point outside the viewport and the click would miss. This also leaves
            // the browser's text cursor moved onto the link.
            browser->ensureCursorVisible();
            return browser->cursorRect(cursor).center();
        }
    }
    // No fragment carries that href, so the caller can report which link the front page lacks.
    return std::nullopt;
}

QStringList hrefsIn(const QString& html)
{
    QStringList out;
    // Captures the double-quoted value of each href= or src= attribute, so images count as
    // references too; single-quoted or unquoted attributes are not seen. For example, <a
    // href="scores.html#top"> yields "scores.html#top".
    const QRegularExpression re(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\""));
    for (auto it = re.globalMatch(html); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

QString readText(const QString& path)
{
    QFile f(path);
    // An absent or unreadable file gives an empty string, which manualLinksAllResolve reports as a
    // failed page and manualCoversItsTopics as every phrase missing.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class HelpWindowTest : public QObject {
    Q_OBJECT

private slots:
    void opensShippedManualAtFrontPage();
    void clickingLinksNavigatesInsideTheWindow_data();
    void clickingLinksNavigatesInsideTheWindow();
    void manualLinksAllResolve();
    void webLinksGoToOpener_data();
    void webLinksGoToOpener();
    void missingHelpFileShowsNotice();
    void escapeClosesTheWindow();
    void manualCoversItsTopics_data();
    void manualCoversItsTopics();
    void openerRefusesNonWebAddresses_data();
    void openerRefusesNonWebAddresses();
};

void HelpWindowTest::opensShippedManualAtFrontPage()
{
    QVERIFY2(QFileInfo(shippedHelp()).isFile(), qPrintable(shippedHelp()));
    UrlOpener opener;
    QStringList opened;
    // Records each address the window hands to the opener, so an empty list at the end shows that
    // nothing left the window.
    opener.setHandler([&](const QString& a) { opened << a; });
    HelpWindow help(shippedHelp(), opener);
    help.showContents();
    QVERIFY(QTest::qWaitForWindowExposed(&help));

    QVERIFY(help.isWindow());
    // Checked both through isModal and windowModality, so the window can stay open beside the game
    // without blocking it.
    QVERIFY(!help.isModal());
    QCOMPARE(help.windowModality(), Qt::NonModal);
    QVERIFY(!help.showingMissingNotice());
    QCOMPARE(QFileInfo(help.currentPage().toLocalFile()).canonicalFilePath(),
             QFileInfo(shippedHelp()).canonicalFilePath());
    QVERIFY(help.browser()->toPlainText().contains(QStringLiteral("Welcome to Zandle")));
    // The page's own title already starts with the window's name: it is said once.
    QCOMPARE(help.windowTitle(), QStringLiteral("Zandle Help - Contents"));
    QVERIFY(opened.isEmpty());

    // Showing the contents again returns to the front page.
    help.followLink(QUrl(QStringLiteral("network.html")));
    // Following a relative link resolves it against the current page's folder, and the title then
    // follows the new page's own title.
    QVERIFY(help.currentPage().toLocalFile().endsWith(QStringLiteral("network.html")));
    QCOMPARE(help.windowTitle(), QStringLiteral("Zandle Help - Port setting, firewalls and routers"));
    help.showContents();
    QVERIFY(help.currentPage().toLocalFile().endsWith(QStringLiteral("index.html")));
}

void HelpWindowTest::clickingLinksNavigatesInsideTheWindow_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");

    QTest::newRow("rules") << "playing.html" << "playing.html" << "Touching cubes";
    QTest::newRow("high scores") << "scores.html" << "scores.html" << "Retain 1st Place Score?";
    QTest::newRow("multi-player") << "multiplayer.html" << "multiplayer.html" << "Private messages";
    QTest::newRow("network") << "network.html" << "network.html" << "47624";
    QTest::newRow("troubleshooting") << "troubleshooting.html" << "troubleshooting.html" << "Zandle.conf";
}

void HelpWindowTest::clickingLinksNavigatesInsideTheWindow()
{
    QFETCH(QString, href);
    QFETCH(QString, page);
    QFETCH(QString, text);

    UrlOpener opener;
    QStringList opened;
    opener.setHandler([&](const QString& a) { opened << a; });
    HelpWindow help(shippedHelp(), opener);
    help.showContents();
    QVERIFY(QTest::qWaitForWindowExposed(&help));

    // Finds the link on the rendered front page rather than calling followLink, so this goes
    // through the same path as a real click.
    const auto point = anchorPoint(help.browser(), href);
    QVERIFY2(point.has_value(), qPrintable(QStringLiteral("no link to %1 on the front page").arg(href)));
    QTest::mouseClick(help.browser()->viewport(), Qt::LeftButton, {}, *point);

    QCOMPARE(QFileInfo(help.currentPage().toLocalFile()).fileName(), page);
    QVERIFY(help.browser()->toPlainText().contains(text));
    // In-manual links are loaded in the window and never reach the opener.
    QVERIFY(opened.isEmpty());

    // Back returns to the front page.
    auto* back = help.findChild<QToolBar*>()->actions().at(1);
    QVERIFY(back->isEnabled());
    back->trigger();
    QCOMPARE(QFileInfo(help.currentPage().toLocalFile()).fileName(), QStringLiteral("index.html"));
}

void HelpWindowTest::manualLinksAllResolve()
{
    // Every page of the manual, every link and reference in it: each must
    // point at a file of the manual (and an existing anchor), or be a
    // web address; nothing outside the manual's folder.
    const QDir folder(helpFolder());
    // Only .html files are walked; at least five are required, so a folder that has lost most of
    // its pages fails here rather than passing with few links.
    const QStringList pages = folder.entryList({QStringLiteral("*.html")}, QDir::Files);
    QVERIFY(pages.size() >= 5);
    UrlOpener opener;
    opener.setHandler([](const QString&) {});
    HelpWindow help(shippedHelp(), opener);
    int checked = 0;
    for (const QString& page : pages) {
        const QString html = readText(folder.filePath(page));
        QVERIFY2(!html.isEmpty(), qPrintable(page));
        for (const QString& href : hrefsIn(html)) {
            const QUrl url(href);
            // Only references without a scheme pass this check, so any http, mailto or file
            // reference written into a page fails it.
            QVERIFY2(url.scheme().isEmpty(), qPrintable(page + QStringLiteral(": external reference ") + href));
            // A reference such as "#clock" has an empty path, so it is checked against the page it
            // appears on.
            const QString file = url.path().isEmpty() ? page : url.path();
            // A slash rejects subfolders and "../" paths alike, keeping every reference inside the
            // manual's single folder.
            QVERIFY2(!file.contains(QLatin1Char('/')), qPrintable(page + QStringLiteral(": ") + href));
            QVERIFY2(folder.exists(file), qPrintable(page + QStringLiteral(": missing ") + href));
            if (url.hasFragment()) {
                const QString target = readText(folder.filePath(file));
                // Anchors are matched as the literal text id="name" in the target's HTML; an
                // anchor given only by a name= attribute would not count.
                QVERIFY2(target.contains(QStringLiteral("id=\"%1\"").arg(url.fragment())),
                         qPrintable(page + QStringLiteral(": no anchor for ") + href));
            }
            ++checked;
        }
        // The window can show each page.
        help.followLink(QUrl::fromLocalFile(folder.absoluteFilePath(page)));
        QCOMPARE(QFileInfo(help.currentPage().toLocalFile()).fileName(), page);
        QVERIFY(!help.browser()->toPlainText().trimmed().isEmpty());
    }
    // A floor on the total number of references checked across all pages.
    QVERIFY(checked > 40);
}

void HelpWindowTest::webLinksGoToOpener_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expectedOpened");  // empty: nothing opened

    // Web and mail addresses are passed to the opener unchanged; the file, escaping relative path,
    // script and ftp rows must produce no call at all.
    QTest::newRow("http") << "http://www.example.org/page" << "http://www.example.org/page";
    QTest::newRow("https") << "https://www.example.org/a?b=c" << "https://www.example.org/a?b=c";
    QTest::newRow("mail") << "mailto:help@example.org" << "mailto:help@example.org";
    QTest::newRow("file outside the manual") << "file:///etc/passwd" << "";
    QTest::newRow("relative path out of the folder") << "../../etc/passwd" << "";
    QTest::newRow("script") << "javascript:alert(1)" << "";
    QTest::newRow("other scheme") << "ftp://example.org/x" << "";
}

void HelpWindowTest::webLinksGoToOpener()
{
    QFETCH(QString, link);
    QFETCH(QString, expectedOpened);
    UrlOpener opener;
    QStringList opened;
    opener.setHandler([&](const QString& a) { opened << a; });
    HelpWindow help(shippedHelp(), opener);
    help.showContents();
    const QUrl before = help.currentPage();

    help.followLink(QUrl(link));
    QCOMPARE(opened, expectedOpened.isEmpty() ? QStringList{} : QStringList{expectedOpened});
    // For every row, the page stays put: a web address is handed off, not loaded into the browser.
    QCOMPARE(help.currentPage(), before);  // the manual stays where it was
}

void HelpWindowTest::missingHelpFileShowsNotice()
{
    QTemporaryDir empty;
    // A path inside a fresh empty temporary folder, so no manual can be found there.
    const QString missing = zandle::platform::helpFilePath(empty.path());
    UrlOpener opener;
    QStringList opened;
    opener.setHandler([&](const QString& a) { opened << a; });
    HelpWindow help(missing, opener);
    help.showContents();
    QVERIFY(QTest::qWaitForWindowExposed(&help));

    QVERIFY(help.isVisible());
    QVERIFY(help.showingMissingNotice());
    // While the notice is shown there is no current page.
    QVERIFY(help.currentPage().isEmpty());
    const QString text = help.browser()->toPlainText();
    QVERIFY(text.contains(QStringLiteral("Help is not available")));
    // The notice names the exact path that was looked for.
    QVERIFY(text.contains(missing));

    // Links followed during the notice neither leave it nor reach the opener.
    help.followLink(QUrl(QStringLiteral("playing.html")));
    QVERIFY(help.showingMissingNotice());
    QVERIFY(opened.isEmpty());

    // Once the manual is there, Contents shows it.
    QDir(empty.path()).mkpath(QStringLiteral("help"));
    QVERIFY(QFile::copy(shippedHelp(), missing));
    // showContents looks for the file again on each call, so the notice gives way once the manual
    // appears.
    help.showContents();
    QVERIFY(!help.showingMissingNotice());
    QVERIFY(help.browser()->toPlainText().contains(QStringLiteral("Welcome to Zandle")));
}

void HelpWindowTest::escapeClosesTheWindow()
{
    // Guards Escape doing nothing in the help window, while every other
    // window of the game closes on it; the page itself keeps the focus.
    UrlOpener opener;
    HelpWindow help(shippedHelp(), opener);
    help.showContents();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    // The focus is on the page itself, so Escape has to be handled while the browser has the key.
    help.browser()->setFocus();
    QTest::keyClick(help.browser(), Qt::Key_Escape);
    // Polls until hidden, since the close need not take effect within the key click.
    QTRY_VERIFY(!help.isVisible());
    // Opened again, it shows the manual as before.
    help.showContents();
    QVERIFY(help.isVisible());
    QVERIFY(help.browser()->toPlainText().contains(QStringLiteral("Welcome to Zandle")));
}

void HelpWindowTest::manualCoversItsTopics_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("phrases");

    // Phrases are matched against the raw HTML, so entities such as "&gt;" and markup such as
    // "<b>host</b>" must be written as they appear in the page source.
    QTest::newRow("rules and scoring")
        << "playing.html"
        << QStringList{"diagonally", "only once", "Three letters or more", "QUIT", "2 points", "length minus two"};
    QTest::newRow("controls")
        << "playing.html"
        << QStringList{"Left button", "Right button", "Middle button", "Double-click", "Back one cube",
                       "Cancel Entry", "Sorted"};
    QTest::newRow("clock") << "playing.html"
                           << QStringList{"1:30", "3:00", "5:00", "last ten seconds", "hides the game window"};
    QTest::newRow("high scores") << "scores.html"
                                 << QStringList{"top-ten", "Add Me!", "Sorted (Alphabetized)", "Clear High Scores"};
    QTest::newRow("multi-player")
        << "multiplayer.html"
        << QStringList{"LAN", "Public List", ":27660", "Password", "LIMIT 10", "Ready-made phrases",
                       "Double-click a player", "cancelled", "Only the <b>host</b>"};
    QTest::newRow("network") << "network.html"
                             << QStringList{"47624", "UDP port 47624", "TCP", "27660", "firewall", "UPnP"};
    QTest::newRow("keyboard play")
        << "playing.html"
        << QStringList{"Type Words With Keyboard", "Ctrl+K", "Backspace", "Enter", "Escape", "LETTER NOT CONNECTED!"};
    QTest::newRow("all words")
        << "playing.html" << QStringList{"All Words", "Ctrl+W", "possible points", "missed", "step number"};
    QTest::newRow("all words in a session")
        << "multiplayer.html" << QStringList{"All Words", "Found by", "(cancelled)", "nobody"};
    QTest::newRow("router line") << "network.html"
                                 << QStringList{"router line", "Automatic router set-up is off",
                                                "Let my router open these ports automatically for Internet games"};
    QTest::newRow("port range") << "network.html" << QStringList{"1024 to 65535", "Cancel"};
    QTest::newRow("settings kept")
        << "troubleshooting.html"
        << QStringList{"these things", "Automatic router set-up", "Typing words with the keyboard", "Game &gt; Theme",
                       "Web_Server_Host"};
    QTest::newRow("themes") << "index.html"
                            << QStringList{"High Contrast", "colour scheme", "Colour is never the only sign"};
    QTest::newRow("troubleshooting")
        << "troubleshooting.html"
        << QStringList{"system beep", "spellcheck.dct", "Clear High Scores", "UDP port 47624",
                       "~/.config/TolvaneSoftware/Zandle.conf"};
}

void HelpWindowTest::manualCoversItsTopics()
{
    QFETCH(QString, page);
    QFETCH(QStringList, phrases);
    // Reads the page's source, not the rendered text; a missing page fails on its first phrase
    // with the page named.
    const QString html = readText(QDir(helpFolder()).filePath(page));
    for (const QString& phrase : phrases)
        QVERIFY2(html.contains(phrase), qPrintable(page + QStringLiteral(" lacks: ") + phrase));
}

void HelpWindowTest::openerRefusesNonWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("passedOn");
    // Only http and https addresses with a host are passed on; empty, host-less, local file, bare
    // path and custom-scheme addresses are refused.
    QTest::newRow("forum") << "http://www.tolvanesoftware.com/forum/index.php?c=5" << true;
    QTest::newRow("https") << "https://www.tolvanesoftware.com/zandle/" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no host") << "http://" << false;
    QTest::newRow("local file") << "file:///usr/bin/xterm" << false;
    QTest::newRow("bare path") << "/usr/bin/xterm" << false;
    QTest::newRow("custom scheme") << "zandle-launch://run/1" << false;
}

void HelpWindowTest::openerRefusesNonWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, passedOn);
    UrlOpener opener;
    QStringList opened;
    opener.setHandler([&](const QString& a) { opened << a; });
    // The return value must agree with whether the handler was called, and an accepted address
    // reaches it unchanged and only once.
    QCOMPARE(opener.OpenURL(address, 1), passedOn);
    QCOMPARE(opened, passedOn ? QStringList{address} : QStringList{});
}

// QTEST_MAIN creates the application and runs every private slot in declaration order, each data
// function feeding the test of the same name.
QTEST_MAIN(HelpWindowTest)
#include "tst_help_window.moc"
