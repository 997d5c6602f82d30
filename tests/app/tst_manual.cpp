// The manual beside the program against the program's own menus: every menu
// and item is named in it, and each can be reached with one underlined letter.
#include "GameFixture.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTextDocument>

using namespace zandle_test;

namespace {

// The text of every page of the manual, as a reader sees it, white space
// folded to single spaces.
QString manualText()
{
    const QDir folder(QStringLiteral(ZANDLE_DATA_DIR "help"));
    QString all;
    for (const QString& page : folder.entryList({QStringLiteral("*.html")}, QDir::Files)) {
        QFile file(folder.filePath(page));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QTextDocument document;
        document.setHtml(QString::fromUtf8(file.readAll()));
        all += document.toPlainText() + QLatin1Char('\n');
    }
    return all.simplified();
}

// A caption as the menu shows it: no mnemonic marks, spaces folded.
QString shownCaption(const QString& caption)
{
    QString text = caption;
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text.simplified();
}

struct MenuEntry {
    QString path;     // "Game > Timer > Quickie 1:30"
    QString caption;  // as written, with its & marks
    QString menu;     // the menu it sits in
};

void collect(const QList<QAction*>& actions, const QString& where, QList<MenuEntry>& out)
{
    for (QAction* action : actions) {
        if (action->isSeparator())
            continue;
        const QString path = where.isEmpty() ? shownCaption(action->text())
                                             : where + QStringLiteral(" > ") + shownCaption(action->text());
        out.append({path, action->text(), where});
        if (QMenu* sub = action->menu())
            collect(sub->actions(), path, out);
    }
}

}  // namespace

class Manual : public QObject {
    Q_OBJECT
private slots:
    void everyMenuItemIsInTheManual();
    void oneMnemonicPerMenuItem();

private:
    QList<MenuEntry> menuEntries();
};

QList<MenuEntry> Manual::menuEntries()
{
    Game game;
    if (!game.start())
        qFatal("the game did not start");
    QList<MenuEntry> entries;
    collect(game.w()->menuBar()->actions(), QString(), entries);
    return entries;
}

void Manual::everyMenuItemIsInTheManual()
{
    // Guards a manual that falls behind the program: a menu item added (or
    // renamed) without a word about it in the help pages.
    const QString manual = manualText();
    QVERIFY(manual.contains(QStringLiteral("Welcome to Zandle")));
    const QList<MenuEntry> entries = menuEntries();
    QVERIFY(entries.size() > 15);
    QStringList missing;
    for (const MenuEntry& entry : entries) {
        if (!manual.contains(shownCaption(entry.caption)))
            missing << entry.path;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the manual: ") + missing.join(QStringLiteral("; "))));
}

void Manual::oneMnemonicPerMenuItem()
{
    // Guards "&Help &Contents": two underlined letters in one caption, or
    // two items of one menu answering the same letter.
    QHash<QString, QHash<QChar, QString>> lettersByMenu;
    QStringList problems;
    for (const MenuEntry& entry : menuEntries()) {
        const QString marks = QString(entry.caption).remove(QStringLiteral("&&"));
        const qsizetype count = marks.count(QLatin1Char('&'));
        if (count != 1) {
            problems << QStringLiteral("%1: %2 underlined letters").arg(entry.path).arg(count);
            continue;
        }
        const QChar letter = marks.at(marks.indexOf(QLatin1Char('&')) + 1).toLower();
        QHash<QChar, QString>& taken = lettersByMenu[entry.menu];
        if (taken.contains(letter))
            problems << QStringLiteral("%1 and %2 share '%3'").arg(taken.value(letter), entry.path, letter);
        taken.insert(letter, entry.path);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

QTEST_MAIN(Manual)
#include "tst_manual.moc"
