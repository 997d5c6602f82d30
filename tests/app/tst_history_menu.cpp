// The history as the program wires it: a round played in the main window is
// in the history when it ends; Game > Export History and Import History go
// through the file dialogs and boxes; a damaged history at start-up is kept
// aside with a box, the high scores untouched.
#include "GameFixture.h"

#include "scores/HistoryStore.h"
#include "scores/HistoryTransfer.h"
#include "scores/ui/NewHighScoreWindow.h"

using namespace zandle_test;

namespace {

QAction* gameItem(app::MainWindow* w, const char* name)
{
    return w->findChild<QAction*>(QLatin1String(name));
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class HistoryMenuTest : public QObject {
    Q_OBJECT
private slots:
    void playedRoundExportedAndImported();
    void damagedHistoryKeptAsideAtStartUp();
};

// Guards: a round played in the window that never reaches the history;
// export writing nothing or another format than chosen; an import of a
// malformed file that adds anything or says nothing; an import that adds a
// round the history already holds.
void HistoryMenuTest::playedRoundExportedAndImported()
{
    Game game;
    QVERIFY(game.start());
    QVERIFY(game.copy->history()->isOpen());
    QCOMPARE(QFileInfo(game.copy->historyFilePath()).absolutePath(),
             QFileInfo(game.copy->highScoreFilePath()).absolutePath());
    game.startRoundWithKnownBoard();
    app::MainWindow* w = game.w();
    for (auto cells : {std::initializer_list<int>{6, 7, 3, 8}, {1, 2, 3}})  // QUITE, CAT
        game.pick(cells), QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);
    whenShown(game.copy->newHighScoreWindow(), [](QWidget* entry) {
        entry->findChild<QPushButton*>(QStringLiteral("Command2"))->click();  // no entry in the table
    });
    QTest::mouseClick(handles::endRoundButton(w), Qt::LeftButton);
    QTRY_COMPARE(game.copy->history()->roundCount(), 1);
    const auto played = game.copy->history()->round(game.copy->history()->rounds({}, 0, 1).value(0).id);
    QVERIFY(played.has_value());
    QCOMPARE(played->boardText(), QStringLiteral("CATSOQIEDRNXGUMP"));
    QCOMPARE(played->players.size(), 1);
    QCOMPARE(played->players[0].words.size(), 2);
    QCOMPARE(played->players[0].words[0].word, QStringLiteral("QUITE"));
    QCOMPARE(played->players[0].score, 4);
    QVERIFY(played->possibleWords.contains(QStringLiteral("CATS")));  // the solver's list

    // Export, as JSON and as CSV, where the dialog says.
    QTemporaryDir out;
    QList<platform::FileRequest> asked;
    QString answerPath;
    QString answerFilter;
    game.copy->dialogs.setFileInterceptor([&](platform::Dialogs::FileMode, const platform::FileRequest& r) {
        asked << r;
        return platform::FileChoice{answerPath, answerFilter};
    });
    answerPath = out.filePath(QStringLiteral("mine.json"));
    answerFilter = QStringLiteral("History as JSON (*.json)");
    gameItem(w, "exportHistory")->trigger();
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].filters.contains(QStringLiteral("History as CSV (*.csv)")));
    const scores::HistoryJsonRead exported = scores::readHistoryJson(fileBytes(answerPath));
    QVERIFY2(exported.ok, qPrintable(exported.error));
    QCOMPARE(exported.rounds.size(), 1);
    QCOMPARE(exported.rounds[0].boardText(), played->boardText());
    QVERIFY(game.boxes.last().text.contains(QStringLiteral("1 round exported")));

    answerPath = out.filePath(QStringLiteral("mine.csv"));
    answerFilter = QStringLiteral("History as CSV (*.csv)");
    gameItem(w, "exportHistory")->trigger();
    QVERIFY(fileBytes(answerPath).startsWith("started_utc,"));

    // A malformed file: a box says so, nothing is imported.
    const QString broken = out.filePath(QStringLiteral("broken.json"));
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(fileBytes(out.filePath(QStringLiteral("mine.json"))).replace("\"board\":", "\"bored\":"));
    f.close();
    answerPath = broken;
    const int boxesBefore = int(game.boxes.size());
    gameItem(w, "importHistory")->trigger();
    QCOMPARE(game.boxes.size(), boxesBefore + 1);
    QVERIFY(game.boxes.last().text.contains(QStringLiteral("Nothing was imported")));
    QCOMPARE(game.copy->history()->roundCount(), 1);

    // The file just exported: its one round is already there.
    answerPath = out.filePath(QStringLiteral("mine.json"));
    gameItem(w, "importHistory")->trigger();
    QVERIFY(game.boxes.last().text.contains(QStringLiteral("0 rounds added")));
    QVERIFY(game.boxes.last().text.contains(QStringLiteral("1 round already in it")));
    QCOMPARE(game.copy->history()->roundCount(), 1);

    // Cancelling the dialog does nothing at all.
    answerPath.clear();
    const int boxesNow = int(game.boxes.size());
    gameItem(w, "importHistory")->trigger();
    gameItem(w, "exportHistory")->trigger();
    QCOMPARE(game.boxes.size(), boxesNow);
}

// Guards: a damaged history that stops the game, is overwritten, or is set
// aside without a word; the high-score file changed on the way.
void HistoryMenuTest::damagedHistoryKeptAsideAtStartUp()
{
    Game game;
    const QString history = QDir(game.scoresDir.path()).filePath(scores::kHistoryFileName);
    const QByteArray damaged = QByteArray("not a history at all\n").repeated(200);
    {
        QFile f(history);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    // A table with one entry, as an earlier run left it.
    QByteArray hscores = "0\r\nAda*03/01/26*Normal*2*4*\r\n";
    for (int i = 2; i <= 10; ++i)
        hscores += "-Empty-*00/00/00*---*0*0*\r\n";
    hscores += "4\r\n" + QByteArray("0\r\n").repeated(9) + "\"QUITE*CAT*\"\r\n" + QByteArray("\"*\"\r\n").repeated(9);
    {
        QFile f(QDir(game.scoresDir.path()).filePath(QStringLiteral("hscores")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(hscores);
    }
    QVERIFY(game.start());
    QCOMPARE(game.copy->highScores()->points(1), QStringLiteral("4"));
    QCOMPARE(game.boxes.size(), 1);
    QCOMPARE(game.boxes[0].icon, platform::MsgIcon::Warning);
    QVERIFY(game.boxes[0].text.contains(QStringLiteral("new history has been started")));
    QVERIFY(game.copy->history()->isOpen());
    QCOMPARE(game.copy->history()->roundCount(), 0);
    const QStringList aside =
        QDir(game.scoresDir.path()).entryList({scores::kHistoryFileName + QStringLiteral(".damaged-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QVERIFY(game.boxes[0].text.contains(aside[0]));
    QCOMPARE(fileBytes(QDir(game.scoresDir.path()).filePath(aside[0])), damaged);
    QCOMPARE(fileBytes(game.copy->highScoreFilePath()), hscores);
}

QTEST_MAIN(HistoryMenuTest)
#include "tst_history_menu.moc"
