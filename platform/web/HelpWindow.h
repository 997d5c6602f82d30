#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QAction;
class QTextBrowser;

namespace zandle::platform {

class UrlOpener;

// The manual ships beside the program as a small set of HTML pages with one
// style sheet, in the folder "help"; its front page is the default topic.
inline constexpr char kHelpFileName[] = "help/index.html";

// The manual's front page inside `appFolder` (with or without a trailing separator).
QString helpFilePath(const QString& appFolder);

// The program's help window: a normal window (never modal) that shows the
// HTML manual. Links between its pages work inside the window; http, https
// and mailto links go to the UrlOpener. When the manual is missing the window
// says so instead.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    HelpWindow(QString helpFilePath, UrlOpener& opener, QWidget* parent = nullptr);

    // Shows the window at the manual's default topic and brings it forward.
    void showContents();

    QString helpFile() const { return m_helpFile; }
    QTextBrowser* browser() const { return m_browser; }
    // The page shown; empty while the missing-file notice is shown.
    QUrl currentPage() const;
    bool showingMissingNotice() const { return m_missing; }

    // Follows a link the way a click on it does (relative links resolve
    // against the page shown).
    void followLink(const QUrl& link);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showMissingNotice();
    void updateTitle();

    QString m_helpFile;
    UrlOpener& m_opener;
    QTextBrowser* m_browser = nullptr;
    QAction* m_contents = nullptr;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
    bool m_missing = false;
};

}  // namespace zandle::platform
