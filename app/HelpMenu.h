#pragma once

#include <QMenu>

namespace zandle::app {

// The main window's "Help" menu: the manual, the forum and the About box,
// which the running copy connects.
class HelpMenu : public QMenu {
    Q_OBJECT
public:
    explicit HelpMenu(QWidget* parent = nullptr);

    QAction* contentsAction() const { return m_contents; }
    QAction* forumAction() const { return m_forum; }
    QAction* aboutAction() const { return m_about; }

private:
    QAction* m_contents = nullptr;
    QAction* m_forum = nullptr;
    QAction* m_about = nullptr;
};

}  // namespace zandle::app
