/*
 * Runs the game's manual as an ordinary top-level window: a toolbar with Contents, Back and
 * Forward drives a ManualBrowser, and every link click comes back through followLink().
 * followLink() sends web addresses to the UrlOpener, opens pages that lie inside the manual's
 * folder, and drops every other link. The flag m_missing is set when the front page is not on
 * disk. While it is set, the window shows a notice, currentPage() is empty and links between pages
 * are ignored. A theme change reloads the page so that its colours follow the theme. The window
 * title is built from the shown page's own title.
 */
#include "platform/web/HelpWindow.h"

#include "platform/core/AppPaths.h"
#include "platform/web/UrlOpener.h"
#include "look/StyleSheet.h"

#include <QScrollBar>

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace zandle::platform {

namespace {

// This is the fallback window title, and also the prefix that updateTitle() strips from the pages'
// own titles.
constexpr char kWindowTitle[] = "Zandle Help";

// A relative link has no scheme, and a page loaded from disk has the "file" scheme. Any other
// scheme, for example ftp, is not a manual page.
bool isLocalPage(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme.isEmpty() || scheme == QLatin1String("file");
}

// Shows the manual's pages in the theme's colours: their own style sheet is
// followed by the theme's.
class ManualBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    // Only style sheets are changed; pages and images pass through untouched. The theme's rules
    // come after the page's own rules, so for equal selectors the theme's rules win. The loaded
    // sheet may arrive as bytes or as text, so both forms are read.
    QVariant loadResource(int type, const QUrl& name) override
    {
        QVariant loaded = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::StyleSheetResource)
            return loaded;
        const QString own = loaded.typeId() == QMetaType::QByteArray ? QString::fromUtf8(loaded.toByteArray())
                                                                       : loaded.toString();
        return QVariant(own + QLatin1Char('\n') + look::helpStyleSheet(look::applicationPalette()));
    }
};

}  // namespace

// For example, "/opt/zandle" and "/opt/zandle/" both give "/opt/zandle/help/index.html".
QString helpFilePath(const QString& appFolder)
{
    return withTrailingSeparator(appFolder) + QString::fromLatin1(kHelpFileName);
}

HelpWindow::HelpWindow(QString helpFilePath, UrlOpener& opener, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_helpFile(std::move(helpFilePath))
    , m_opener(opener)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QString::fromLatin1(kWindowTitle));

    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_contents = tools->addAction(tr("&Contents"));
    m_back = tools->addAction(tr("&Back"));
    m_forward = tools->addAction(tr("&Forward"));
    m_back->setShortcut(QKeySequence::Back);
    m_forward->setShortcut(QKeySequence::Forward);
    // The actions stay disabled until the browser reports history through backwardAvailable and
    // forwardAvailable, which are connected below.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    m_browser = new ManualBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpText"));
    m_browser->setAccessibleName(QStringLiteral("Help page"));
    // Every link comes through followLink(): pages of the manual open here,
    // web addresses go to the browser, anything else is ignored.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    // The margin is two average character widths, so the text does not touch the window's edge.
    m_browser->document()->setDocumentMargin(fontMetrics().averageCharWidth() * 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_browser);

    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
    // The title is refreshed after every page load, because the new page's <title> is known only
    // then.
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::updateTitle);
    connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_contents, &QAction::triggered, this, &HelpWindow::showContents);
    // Escape puts the manual away, as it does every other window of the game.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // A comfortable reading size in text lines, but never more than most of the screen.
    const QFontMetrics fm = fontMetrics();
    // The size is 52 by 40 text lines. For example, a line spacing of 20 gives 1040×800. On an
    // available area of 1366×728 that is cut to 1229×655, which is nine tenths of the area
    // rounded.
    QSize size(fm.lineSpacing() * 52, fm.lineSpacing() * 40);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        size = size.boundedTo(area.size() * 9 / 10);
        resize(size);
        // The window is centred on the available area. rect() already has the new size because
        // resize() ran first.
        move(area.center() - rect().center());
    } else {
        // Without a screen the window keeps its size and the window system places it.
        resize(size);
    }
}

QUrl HelpWindow::currentPage() const
{
    // While the notice is shown the browser's source was cleared anyway; m_missing makes the empty
    // result explicit.
    return m_missing ? QUrl() : m_browser->source();
}

void HelpWindow::showContents()
{
    // The file is checked on each call, so a manual that is restored while the game runs is found
    // the next time Contents is used.
    if (!fileExists(m_helpFile)) {
        showMissingNotice();
    } else {
        m_missing = false;
        // Clearing history means Back cannot return to pages seen before Contents was chosen.
        m_browser->clearHistory();
        // An absolute file URL is needed so that relative links in the pages resolve against the
        // manual's folder.
        m_browser->setSource(QUrl::fromLocalFile(QFileInfo(m_helpFile).absoluteFilePath()));
    }
    updateTitle();
    show();
    // show() alone does not restore a minimised window; showNormal() does, and then raise() and
    // activateWindow() bring it forward.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void HelpWindow::followLink(const QUrl& link)
{
    // Web addresses are handled first, so they open even while the missing notice is shown.
    if (UrlOpener::isWebAddress(link.toString())) {
        m_opener.OpenURL(link.toString(), 1);
        return;
    }
    if (m_missing)
        return;
    // A relative link resolves against the shown page. For example, "scoring.html" on
    // .../help/index.html becomes .../help/scoring.html. resolved() also removes ".." segments.
    const QUrl target = m_browser->source().resolved(link);
    if (!isLocalPage(target))
        return;
    // A page of the manual: only files inside the manual's own folder.
    const QString file = target.toLocalFile();
    const QString helpFolder = QFileInfo(m_helpFile).absolutePath();
    // The trailing "/" makes a sibling folder such as "help2" fail the prefix test for "help". A
    // link that climbs out of the folder also fails and is ignored.
    if (!file.isEmpty() && !QFileInfo(file).absoluteFilePath().startsWith(helpFolder + QLatin1Char('/')))
        return;
    m_browser->setSource(target);
}

void HelpWindow::changeEvent(QEvent* event)
{
    // A new theme: the page is shown again in its colours, where it was.
    if (event->type() == QEvent::PaletteChange && !m_missing && m_browser && m_browser->source().isValid()) {
        const int scrolled = m_browser->verticalScrollBar()->value();
        m_browser->reload();
        m_browser->verticalScrollBar()->setValue(scrolled);
    }
    QWidget::changeEvent(event);
}

void HelpWindow::showMissingNotice()
{
    // The source is cleared before setHtml() so that the notice has no base URL, and m_missing
    // makes followLink() ignore page links.
    m_missing = true;
    m_browser->clearHistory();
    m_browser->setSource(QUrl());
    m_browser->setHtml(
        tr("<h2>Help is not available</h2>"
           "<p>The help file could not be found:</p><p><tt>%1</tt></p>"
           "<p>It is installed with the game, in the same folder as the program. "
           "Reinstalling the game puts it back.</p>")
            .arg(m_helpFile.toHtmlEscaped()));
    updateTitle();
}

void HelpWindow::updateTitle()
{
    const QString title = QString::fromLatin1(kWindowTitle);
    QString page = m_missing ? QString() : m_browser->documentTitle();
    // The pages' own titles already begin with the window's name.
    const QString prefix = title + QStringLiteral(" - ");
    // For example, the page title "Zandle Help - Scoring" gives the window title "Zandle Help -
    // Scoring" without doubling the prefix. A page titled only "Zandle Help", or no title at all,
    // gives just "Zandle Help".
    if (page.startsWith(prefix))
        page = page.mid(prefix.size());
    setWindowTitle(page.isEmpty() || page == title ? title : prefix + page);
}

}  // namespace zandle::platform
