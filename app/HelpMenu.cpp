/*
 * Creates the Help menu's three items: contents, forum and About. Connecting them is left to the
 * owner through the accessors.
 */
#include "app/HelpMenu.h"

namespace zandle::app {

HelpMenu::HelpMenu(QWidget* parent) : QMenu(QStringLiteral("&Help"), parent)
{
    setObjectName(QStringLiteral("gen"));
    auto add = [this](const QString& caption, const char* name, const QKeySequence& key) {
        QAction* item = addAction(caption);
        item->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            item->setShortcut(key);
        return item;
    };
    m_contents = add(QStringLiteral("Help &Contents"), "Ins", QKeySequence(Qt::CTRL | Qt::Key_C));
    // F1 as desktop programs have it, beside the game's own Ctrl+C.
    m_contents->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::Key_F1)});
    m_forum = add(QStringLiteral("Online &Forum"), "oForum", QKeySequence());
    m_about = add(QStringLiteral("&About"), "about", QKeySequence(Qt::CTRL | Qt::Key_A));
}

}  // namespace zandle::app
