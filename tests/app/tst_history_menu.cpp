// The history as the program wires it: a round played in the main window is
// in the history when it ends; Game > Export History and Import History go
// through the file dialogs, a window that follows the transfer and boxes; a
// large history imported by a copy whose address space is limited to 1 GB;
// a damaged history at start-up is kept aside with a box, the high scores
// untouched.
#include "GameFixture.h"

#include "scores/HistoryStore.h"
#include "scores/HistoryTransfer.h"
#include "scores/ui/HistoryTransferWindow.h"
#include "scores/ui/NewHighScoreWindow.h"
#include "platform/core/AppPaths.h"
#include "scores/ui/HighScoreWindow.h"

#include <QLineEdit>
#include <QSettings>

#include <QProcess>
#include <QProgressBar>

#include <sys/resource.h>

#include <cstdio>

using namespace zandle_test;

namespace {

// The address space the large import's copy of the program may use.
constexpr qint64 kAddressSpaceLimit = qint64(1) << 30;

// A history of `rounds` rounds as the program exports them, each a board
// with 50,000 possible words (about 450 KB a round), written straight to
// `path`. The same rounds for the same count.
bool writeLargeHistory(const QString& path, int rounds)
{
    scores::RoundRecord r;
    r.rules = round::GameRules::standard();
    r.board = knownBoard();
    r.started = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    r.lengthSeconds = 180;
    r.playedSeconds = 180;
    QList<scores::RecordedWord> found;
    for (int i = 0; i < 300; ++i)
        found.append({QStringLiteral("CAT") + QChar(u'A' + i % 26) + QChar(u'A' + i / 26), i % 180, 1, false});
    r.players = {{QStringLiteral("Ann"), true, 300, found}};
    for (int i = 0; i < 50000; ++i)
        r.possibleWords << QStringLiteral("WORD") + QChar(u'A' + i % 26) + QChar(u'A' + (i / 26) % 26)
                               + QChar(u'A' + (i / 676) % 26);
    r.possiblePoints = 50000;
    const QByteArray one = scores::roundToJson(r);
    const QByteArray stamp = "\"started\":\"2024-01-01T00:00:00.000Z\"";
    const qsizetype at = one.indexOf(stamp);
    if (at < 0)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("{\"format\":\"zandle-history\",\"version\":1,\"rounds\":[\n");
    for (int n = 0; n < rounds; ++n) {
        const QDateTime started = r.started.addSecs(qint64(n) * 600);
        QByteArray line = one;
        line.replace(at, stamp.size(),
                     "\"started\":\"" + started.toString(Qt::ISODateWithMs).toLatin1() + '"');
        f.write(n == 0 ? line : ",\n" + line);
    }
    f.write("\n]}\n");
    return f.error() == QFileDevice::NoError;
}

// A line of /proc/self/status in kB ("VmHWM", "VmRSS").
qint64 statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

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
    void importCancelledFromItsWindow();
    void largeImportWithinOneGigabyte();
    void damagedHistoryKeptAsideAtStartUp();
    void roundsCarryThePlayersName();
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
    int boxes = int(game.boxes.size());
    gameItem(w, "exportHistory")->trigger();
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].filters.contains(QStringLiteral("History as CSV (*.csv)")));
    QTRY_COMPARE_WITH_TIMEOUT(game.boxes.size(), boxes + 1, 30000);
    QVERIFY(game.boxes.last().text.contains(QStringLiteral("1 round exported")));
    const scores::HistoryJsonRead exported = scores::readHistoryJson(fileBytes(answerPath));
    QVERIFY2(exported.ok, qPrintable(exported.error));
    QCOMPARE(exported.rounds.size(), 1);
    QCOMPARE(exported.rounds[0].boardText(), played->boardText());
    // The window that followed it has gone.
    QTRY_VERIFY(!w->findChild<scores::HistoryTransferWindow*>());

    answerPath = out.filePath(QStringLiteral("mine.csv"));
    answerFilter = QStringLiteral("History as CSV (*.csv)");
    boxes = int(game.boxes.size());
    gameItem(w, "exportHistory")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(game.boxes.size(), boxes + 1, 30000);
    QVERIFY(fileBytes(answerPath).startsWith("started_utc,"));

    // The CSV just exported: refused in plain words (it said "The file is
    // not valid JSON (illegal value at byte 1)"), nothing imported.
    answerPath = out.filePath(QStringLiteral("mine.csv"));
    gameItem(w, "importHistory")->trigger();
    QVERIFY2(game.boxes.last().text.contains(QStringLiteral("exported as CSV")), qPrintable(game.boxes.last().text));
    QVERIFY(!game.boxes.last().text.contains(QStringLiteral("JSON (illegal")));
    QVERIFY(game.boxes.last().text.contains(QStringLiteral("Nothing was imported")));
    QCOMPARE(game.copy->history()->roundCount(), 1);

    // A malformed file: a box says so, nothing is imported.
    const QString broken = out.filePath(QStringLiteral("broken.json"));
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(fileBytes(out.filePath(QStringLiteral("mine.json"))).replace("\"board\":", "\"bored\":"));
    f.close();
    answerPath = broken;
    const int boxesBefore = int(game.boxes.size());
    gameItem(w, "importHistory")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(game.boxes.size(), boxesBefore + 1, 30000);
    QVERIFY(game.boxes.last().text.contains(QStringLiteral("Nothing was imported")));
    QCOMPARE(game.copy->history()->roundCount(), 1);

    // The file just exported: its one round is already there.
    answerPath = out.filePath(QStringLiteral("mine.json"));
    gameItem(w, "importHistory")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(game.boxes.size(), boxesBefore + 2, 30000);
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

// Guards: an import the player cannot stop, or that leaves part of the file
// in the history when stopped: its window's Cancel ends it with nothing
// imported and no box.
void HistoryMenuTest::importCancelledFromItsWindow()
{
    Game game;
    QVERIFY(game.start());
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.json"));
    QVERIFY(writeLargeHistory(large, 60));
    game.copy->dialogs.setFileInterceptor(
        [&](platform::Dialogs::FileMode, const platform::FileRequest&) { return platform::FileChoice{large, {}}; });
    const int boxes = int(game.boxes.size());
    gameItem(game.w(), "importHistory")->trigger();
    QPointer<scores::HistoryTransferWindow> window = game.w()->findChild<scores::HistoryTransferWindow*>();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    QTRY_VERIFY_WITH_TIMEOUT(!window || window->progressBar()->value() > 0, 60000);
    QVERIFY2(window, qPrintable(game.boxes.isEmpty() ? QString() : game.boxes.last().text));
    QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 60000);
    QVERIFY(!game.copy->history()->transferUnderWay());
    QCOMPARE(game.boxes.size(), boxes);
    QCOMPARE(game.copy->history()->roundCount(), 0);
}

// Guards against an import that can end the program: every import asked for
// 1 GiB (the file read whole on the player's thread, up to the largest file
// allowed), so that with the address space limited to 2.4 GB even a 3 KB
// file ended in std::bad_alloc, and a 100 MB history took the program from
// 48 MB to 1.12 GB. A copy of the program whose address space is limited
// to 1 GB imports a history of some 100 MB through Game > Import History.
void HistoryMenuTest::largeImportWithinOneGigabyte()
{
    constexpr int kRounds = 230;
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.json"));
    QVERIFY(writeLargeHistory(large, kRounds));
    QProcess copy;
    copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--import-limited"), large});
    QVERIFY(copy.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(copy.state() == QProcess::NotRunning, 900000);
    const QByteArray said = copy.readAllStandardOutput().trimmed();
    qInfo("%lld MB imported by a copy limited to %lld MB: %s", QFileInfo(large).size() >> 20,
          kAddressSpaceLimit >> 20, said.constData());
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), 0);
    QVERIFY2(said.startsWith("IMPORTED " + QByteArray::number(kRounds) + ' '), said.constData());
}

// The copy of largeImportWithinOneGigabyte: imports `json` through the menu
// with its address space limited, then says how it went.
int importWithinOneGigabyte(const QString& json)
{
    const rlimit limit{rlim_t(kAddressSpaceLimit), rlim_t(kAddressSpaceLimit)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        return 3;
    Game game;
    if (!game.start())
        return 4;
    game.copy->dialogs.setFileInterceptor(
        [&](platform::Dialogs::FileMode, const platform::FileRequest&) { return platform::FileChoice{json, {}}; });
    const qint64 idleKb = statusKb("VmRSS:");
    const int boxes = int(game.boxes.size());
    gameItem(game.w(), "importHistory")->trigger();
    if (!QTest::qWaitFor([&] { return game.boxes.size() > boxes; }, 900000))
        return 5;
    std::printf("IMPORTED %d (idle %lld kB, peak %lld kB; box: %s)\n", game.copy->history()->roundCount(), idleKb,
                statusKb("VmHWM:"), qPrintable(game.boxes.last().text.simplified()));
    return 0;
}

// Plays one round on the known board: QUITE and CAT; `highScoreName` empty
// declines the high-score table, else enters the round under that name.
static void playKnownRound(Game& game, const QString& highScoreName)
{
    game.startRoundWithKnownBoard();
    for (auto cells : {std::initializer_list<int>{6, 7, 3, 8}, {1, 2, 3}})  // QUITE, CAT
        game.pick(cells), QTest::mouseClick(handles::wordButton(game.w()), Qt::LeftButton);
    scores::NewHighScoreWindow* entry = game.copy->newHighScoreWindow();
    whenShown(entry, [&game, entry, highScoreName](QWidget*) {
        if (highScoreName.isEmpty()) {
            entry->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
            return;
        }
        QTest::mouseClick(entry->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        auto* name = entry->findChild<QLineEdit*>(QStringLiteral("Text1"));
        name->clear();
        QTest::keyClicks(name, highScoreName);
        whenShown(game.copy->highScoresWindow(), [](QWidget* table) {
            table->findChild<QPushButton*>(QStringLiteral("Command11"))->click();
        });
        QTest::mouseClick(entry->findChild<QPushButton*>(QStringLiteral("Command3")), Qt::LeftButton);
    });
    QTest::mouseClick(handles::endRoundButton(game.w()), Qt::LeftButton);
}

static QString selfNameOfNewestRound(Game& game)
{
    const auto newest = game.copy->history()->round(game.copy->history()->rounds({}, 0, 1).value(0).id);
    return newest && !newest->players.isEmpty() ? newest->players[0].name : QString();
}

// Guards History, replays and exports naming the single player "Name" (the
// join window's default) even after another name was entered for the high
// score: the login's full name until the player gives one, then the name
// entered for a high score, kept in the settings for the next run.
void HistoryMenuTest::roundsCarryThePlayersName()
{
    QTemporaryDir config;
    {
        Game game(config.path());
        QVERIFY(game.start());
        const QString login = platform::loginFullName();
        QVERIFY(!login.isEmpty());
        playKnownRound(game, {});
        QTRY_COMPARE(game.copy->history()->roundCount(), 1);
        QCOMPARE(selfNameOfNewestRound(game), login);

        playKnownRound(game, QStringLiteral("Margaretha"));
        QTRY_COMPARE(game.copy->history()->roundCount(), 2);
        QTRY_COMPARE(game.copy->playerName(), QStringLiteral("Margaretha"));
        // The round whose high score was entered under the name goes by it
        // too (it was kept under the login's name, beside the table's entry).
        QCOMPARE(selfNameOfNewestRound(game), QStringLiteral("Margaretha"));
        playKnownRound(game, {});
        QTRY_COMPARE(game.copy->history()->roundCount(), 3);
        QCOMPARE(selfNameOfNewestRound(game), QStringLiteral("Margaretha"));

        // The CSV export names the player, never "Name".
        QTemporaryDir out;
        const QString csv = out.filePath(QStringLiteral("rounds.csv"));
        game.copy->dialogs.setFileInterceptor([&](platform::Dialogs::FileMode, const platform::FileRequest&) {
            return platform::FileChoice{csv, QStringLiteral("History as CSV (*.csv)")};
        });
        const int boxes = int(game.boxes.size());
        gameItem(game.w(), "exportHistory")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(game.boxes.size(), boxes + 1, 60000);
        const QByteArray exported = fileBytes(csv);
        QVERIFY(exported.contains("Margaretha"));
        QVERIFY(!exported.contains(",Name,"));
        game.copy->exitProgram();
    }
    // The next run goes on under that name.
    Game again(config.path());
    QVERIFY(again.start());
    QCOMPARE(again.copy->playerName(), QStringLiteral("Margaretha"));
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

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (argc == 3 && QByteArray(argv[1]) == "--import-limited")
        return importWithinOneGigabyte(QString::fromLocal8Bit(argv[2]));
    HistoryMenuTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_history_menu.moc"
