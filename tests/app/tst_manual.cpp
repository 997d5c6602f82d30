// The manual beside the program against the program's own menus: every menu
// and item is named in it, and each can be reached with one underlined letter.
//
// The other documents of the game (the manual page, --help, the AppStream
// metainfo) against the same menus and the settings, and the About box's
// credits against the languages' word lists.
#include "GameFixture.h"
#include "platform/web/AboutBox.h"
#include "round/Language.h"
#include "settings/Settings.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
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

// The manual page as a reader sees it, from its troff source: macro names,
// font changes, quotes and escapes dropped, white space folded.
QString manualPageText(const QString& section = {})
{
    QFile file(QStringLiteral(ZANDLE_SOURCE_DIR "data/desktop/zandle.6"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    bool inSection = section.isEmpty();
    for (QString line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String(".SH "))) {
            const QString name = line.mid(4).remove(QLatin1Char('"')).trimmed();
            if (!section.isEmpty())
                inSection = name == section;
            if (section.isEmpty())
                lines << name;
            continue;
        }
        if (!inSection)
            continue;
        if (line.startsWith(QLatin1Char('.'))) {
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            const QString macro = line.left(space);
            line = space < 0 ? QString() : line.mid(space + 1);
            // .BR, .RB, .IR ...: alternating fonts, the pieces run together.
            if (macro.size() == 3 && macro != QLatin1String(".TP") && macro != QLatin1String(".PP")) {
                QStringList pieces;
                static const QRegularExpression piece(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
                for (const QRegularExpressionMatch& m : piece.globalMatch(line))
                    pieces << (m.captured(1).isNull() ? m.captured(2) : m.captured(1));
                line = pieces.join(QString());
            } else {
                line.remove(QLatin1Char('"'));
            }
        }
        line.replace(QLatin1String("\\(->"), QLatin1String(">"));
        line.replace(QLatin1String("\\(mu"), QStringLiteral("×"));
        line.replace(QLatin1String("\\-"), QLatin1String("-"));
        line.remove(QLatin1String("\\%"));
        line.remove(QLatin1String("\\&"));
        lines << line;
    }
    return lines.join(QLatin1Char(' ')).simplified();
}

// The AppStream metainfo's words, tags dropped.
QString metainfoText()
{
    QFile file(QStringLiteral(ZANDLE_SOURCE_DIR "data/desktop/com.tolvanesoftware.Zandle.metainfo.xml.in"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    return document.toPlainText().simplified();
}

// What `zandle --help` prints, on a machine without a display.
QString helpOptionText()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess game;
    game.setProcessEnvironment(env);
    game.start(QStringLiteral(ZANDLE_DATA_DIR "zandle"), {QStringLiteral("--help")});
    if (!game.waitForFinished(20000) || game.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(game.readAllStandardOutput()).simplified();
}

}  // namespace

class Manual : public QObject {
    Q_OBJECT
private slots:
    void everyMenuItemIsInTheManual();
    void oneMnemonicPerMenuItem();
    void manualPageNamesEveryMenuItem();
    void manualPageKeysFilesAndExitStatus();
    void documentsDescribeTheGame_data();
    void documentsDescribeTheGame();
    void aboutCreditsTheWordLists();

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

void Manual::manualPageNamesEveryMenuItem()
{
    // Guards a manual page that lags the program: it spoke of "sixteen
    // letter cubes" only, with nothing of the boards, languages, modes,
    // History, challenge codes or themes the menus offer.
    const QString page = manualPageText();
    QVERIFY(page.contains(QStringLiteral("ZANDLE")));
    QStringList missing;
    for (const MenuEntry& entry : menuEntries()) {
        if (!page.contains(shownCaption(entry.caption)))
            missing << entry.path;
    }
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("not in the manual page: ") + missing.join(QStringLiteral("; "))));
}

void Manual::manualPageKeysFilesAndExitStatus()
{
    // Guards a manual page without KEYS, EXIT STATUS or the files the game
    // writes (it listed only hscores): every menu shortcut is in KEYS beside
    // its item, every value the settings file holds and every file kept is
    // in FILES.
    const QString keys = manualPageText(QStringLiteral("KEYS"));
    QVERIFY(!keys.isEmpty());
    Game game;
    QVERIFY(game.start());
    QStringList missing;
    const std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* action : actions) {
            if (QMenu* sub = action->menu())
                walk(sub->actions());
            for (const QKeySequence& key : action->shortcuts()) {
                if (!keys.contains(key.toString(QKeySequence::PortableText)))
                    missing << key.toString(QKeySequence::PortableText) + QStringLiteral(" (") +
                                   shownCaption(action->text()) + QLatin1Char(')');
            }
        }
    };
    walk(game.w()->menuBar()->actions());
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in KEYS: ") + missing.join(QStringLiteral("; "))));

    const QString files = manualPageText(QStringLiteral("FILES"));
    // Every value the settings file holds, as the game writes it, and the one it only reads.
    QTemporaryDir config;
    platform::SettingsStore store(config.path());
    QVERIFY(settings::saveSettings(settings::Settings{}, store));
    QSettings written(store.filePath(settings::settingsKey()), QSettings::IniFormat);
    QStringList values = written.allKeys();
    QVERIFY(values.size() >= 10);
    values << QString::fromLatin1(settings::kWebServerHostValue)
           << QFileInfo(store.filePath(settings::settingsKey())).fileName()
           << QFileInfo(game.copy->highScoreFilePath()).fileName()
           << QFileInfo(game.copy->historyFilePath()).fileName();
    for (const QString& value : std::as_const(values)) {
        if (!files.contains(value))
            missing << value;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in FILES: ") + missing.join(QStringLiteral("; "))));

    const QString exitStatus = manualPageText(QStringLiteral("EXIT STATUS"));
    QVERIFY2(exitStatus.contains(QStringLiteral("0 ")) && exitStatus.contains(QStringLiteral("1 ")),
             qPrintable(exitStatus));
}

void Manual::documentsDescribeTheGame_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("namesLanguages");
    QTest::newRow("manual page") << manualPageText() << true;
    QTest::newRow("metainfo") << metainfoText() << true;
    QTest::newRow("--help") << helpOptionText() << false;
}

void Manual::documentsDescribeTheGame()
{
    // Guards the descriptions a newcomer reads first (the software centre's
    // metainfo, --help, the manual page) saying "sixteen letter cubes,
    // four-by-four" only: each names the boards, modes and themes of the
    // Game menu, History, Round Statistics and challenge codes, and the
    // longer ones every language.
    QFETCH(QString, text);
    QFETCH(bool, namesLanguages);
    QVERIFY(!text.isEmpty());
    QStringList wanted{QStringLiteral("History"), QStringLiteral("Round Statistics"), QStringLiteral("challenge code")};
    for (const MenuEntry& entry : menuEntries()) {
        for (const char* menu : {"Game > Board > ", "Game > Mode > ", "Game > Theme > "}) {
            if (entry.path.startsWith(QLatin1String(menu)))
                wanted << shownCaption(entry.caption);
        }
        if (namesLanguages && entry.path.startsWith(QLatin1String("Game > Language > ")))
            wanted << shownCaption(entry.caption);
    }
    QVERIFY(wanted.size() > 10);
    QStringList missing;
    for (const QString& word : std::as_const(wanted)) {
        if (!text.contains(word, Qt::CaseInsensitive))
            missing << word;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not named: ") + missing.join(QStringLiteral("; "))));
    QVERIFY2(!text.contains(QStringLiteral("sixteen letter cubes")), qPrintable(text));
}

void Manual::aboutCreditsTheWordLists()
{
    // Guards an About box that named no licence or credit for the works the
    // game ships: SCOWL, WordNet and every language's word list, each with
    // its licence text from the data folder.
    Game game;
    QVERIFY(game.start());
    QString creditLine;
    QStringList works;
    QStringList licenceProblems;
    onModal<platform::AboutBox>([&](platform::AboutBox* about) {
        if (auto* line = about->findChild<QLabel*>(QStringLiteral("credits")))
            creditLine = line->text();
        about->showLicences();
        auto* list = about->licencesWindow()->findChild<QListWidget*>(QStringLiteral("works"));
        auto* text = about->licencesWindow()->findChild<QPlainTextEdit*>(QStringLiteral("licenceText"));
        for (int row = 0; list && text && row < list->count(); ++row) {
            list->setCurrentRow(row);
            works << list->item(row)->text();
            const QString licence = text->toPlainText();
            if (licence.size() < 200 || licence.contains(QStringLiteral("is missing")))
                licenceProblems << list->item(row)->text();
        }
        about->licencesWindow()->close();
        about->accept();
    });
    game.w()->findChild<QAction*>(QStringLiteral("about"))->trigger();
    QVERIFY2(creditLine.contains(QStringLiteral("SCOWL")) && creditLine.contains(QStringLiteral("WordNet")),
             qPrintable(creditLine));
    QStringList missing;
    for (const round::Language& language : round::languages()) {
        const bool named = std::any_of(works.cbegin(), works.cend(), [&](const QString& work) {
            return work.contains(language.englishName) && work.contains(language.package);
        });
        if (!named)
            missing << language.englishName;
    }
    if (std::none_of(works.cbegin(), works.cend(),
                     [](const QString& work) { return work.contains(QLatin1String("WordNet")); }))
        missing << QStringLiteral("WordNet");
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no credit: ") + missing.join(QStringLiteral("; "))));
    QVERIFY2(licenceProblems.isEmpty(), qPrintable(QStringLiteral("no licence text: ") + licenceProblems.join(u';')));
}

QTEST_MAIN(Manual)
#include "tst_manual.moc"
