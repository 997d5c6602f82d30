// Challenge codes in the game: the code shown after a round (single or
// multi-player) deals the same board under the same rules on another copy
// and finds the round in the history; a code or Play This Board Again is
// refused with a box when it cannot be played now; the rules a code brings
// stay with its round (the next Start, a hosted session, the Game menu, the
// high-score table); the dialog refuses a wrong code with a box and stays
// open; Play This Board Again from the History window deals the kept
// round's board under its rules.
#include "SessionTable.h"

#include "app/ChosenRules.h"
#include "round/BoardSolver.h"
#include "round/ChallengeCode.h"
#include "round/ui/ChallengeCodeDialog.h"
#include "scores/HistoryStore.h"
#include "scores/RoundRecord.h"
#include "scores/ui/NewHighScoreWindow.h"
#include "scores/ui/HistoryWindow.h"

#include <QLineEdit>
#include <QMenu>

using namespace zandle_test;

class ChallengePlay : public QObject {
    Q_OBJECT
private slots:
    void codeAfterARoundDealsTheSameBoardElsewhere();
    void codeAfterAMultiPlayerRoundOnEveryCopy();
    void aCodesRulesLastOneRound();
    void aCodesRulesStayWithItsRound_data();
    void aCodesRulesStayWithItsRound();
    void aCodesScoreGoesToItsRulesTable();
    void refusedWhenItCannotBePlayed_data();
    void refusedWhenItCannotBePlayed();
    void aLargerBoardIsLaidOut();
    void dialogRefusesAWrongCode_data();
    void dialogRefusesAWrongCode();
    void historyHasAShortcutOfItsOwn();
    void playThisBoardAgainFromTheHistory();
};

namespace {

round::Letters singleLetters(round::Letters board)
{
    for (QString& cell : board)
        if (cell == QLatin1String("QU"))
            cell = QStringLiteral("Q");
    return board;
}

void endRound(Game& g)
{
    QTest::mouseClick(handles::endRoundButton(g.w()), Qt::LeftButton);
    QTRY_COMPARE(g.copy->round.phase(), round::Phase::Ended);
}

// The key under which the history keeps the rounds of a code's board.
QString boardKeyOfCode(const QString& code)
{
    const round::ChallengeDecoded decoded = round::decodeChallenge(code);
    if (!decoded.ok())
        return QStringLiteral("<%1>").arg(round::challengeFaultText(decoded));
    return scores::boardKey(decoded.challenge->rules, decoded.challenge->seconds, decoded.challenge->board);
}

// A 5×5 challenge under the rules the Game menu offers for it (four
// letters), a Quickie, on a board dealt from the 5×5 cubes.
round::Challenge fiveByFiveQuickie()
{
    round::Challenge c;
    c.rules = round::GameRules::chosen(5, 4, round::RoundMode::Timed);
    c.seconds = round::kQuickieSeconds;
    round::BoardRandom random;
    c.board = singleLetters(round::dealBoard(c.rules, random));
    return c;
}

QAction* menuItem(const app::MainWindow* w, const QString& name) { return w->findChild<QAction*>(name); }

}  // namespace

// Guards the code shown after a round: it is there once the round is over
// (not while it runs), and a second copy given it plays exactly that board
// for the same length.
void ChallengePlay::codeAfterARoundDealsTheSameBoardElsewhere()
{
    Game first;
    QVERIFY(first.start());
    first.w()->findChild<QAction*>(QStringLiteral("quicktime"))->trigger();
    QTest::mouseClick(handles::startButton(first.w()), Qt::LeftButton);
    QVERIFY(first.w()->challengeCode().isEmpty());
    endRound(first);
    const QString code = first.w()->challengeCode();
    QVERIFY(!code.isEmpty());
    QVERIFY(first.w()->findChild<QLabel*>(QStringLiteral("challengeCode"))->isVisible());

    const round::ChallengeDecoded decoded = round::decodeChallenge(code);
    QVERIFY2(decoded.ok(), qPrintable(round::challengeFaultText(decoded)));
    QCOMPARE(decoded.challenge->seconds, 90);
    // The history files the round under the key its code names, so the
    // code finds it there.
    QTRY_COMPARE(first.copy->history()->roundCount(), 1);
    QCOMPARE(first.copy->history()->rounds({}, 0, 1).value(0).boardKey, boardKeyOfCode(code));

    Game second;
    QVERIFY(second.start());
    QVERIFY(second.copy->playChallenge(*decoded.challenge));
    QVERIFY(second.boxes.isEmpty());
    QCOMPARE(second.copy->round.phase(), round::Phase::Running);
    QCOMPARE(second.copy->round.board(), first.copy->round.board());
    QCOMPARE(second.copy->round.gameLength(), 90);
    QCOMPARE(second.copy->round.rules(), first.copy->round.rules());
    QCOMPARE(handles::clockLabel(second.w())->text(), QStringLiteral("1:30"));
    // The next round starts: no code until it is over.
    QTest::mouseClick(handles::startButton(first.w()), Qt::LeftButton);
    QVERIFY(first.w()->challengeCode().isEmpty());
}

// Guards the code after a multi-player round: none while the round runs;
// once the card is scored, every copy shows the same code, naming the board
// and rules the session played; each copy's history files the round (with
// its cancelled word) under the key the code names; the next round takes
// the code away; a copy outside the session plays that board alone.
void ChallengePlay::codeAfterAMultiPlayerRoundOnEveryCopy()
{
    Table t;
    QVERIFY(t.open(QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cy")));
    QVERIFY(t.play());
    for (Game* g : t.all)
        QVERIFY(g->w()->challengeCode().isEmpty());
    QVERIFY(Table::enter(t.host, QStringLiteral("CATS")));
    QVERIFY(Table::enter(t.first, QStringLiteral("QUIT")));
    QVERIFY(Table::enter(t.second, QStringLiteral("CATS")));   // cancelled for ann and cy
    QVERIFY(t.finish());
    for (Game* g : t.all)
        QTRY_VERIFY_WITH_TIMEOUT(!g->w()->challengeCode().isEmpty(), kLong);
    const QString code = t.host.w()->challengeCode();
    for (Game* g : t.all) {
        QCOMPARE(g->w()->challengeCode(), code);
        QVERIFY(g->w()->findChild<QLabel*>(QStringLiteral("challengeCode"))->isVisible());
    }
    const round::ChallengeDecoded decoded = round::decodeChallenge(code);
    QVERIFY2(decoded.ok(), qPrintable(round::challengeFaultText(decoded)));
    QCOMPARE(decoded.challenge->board, singleLetters(knownBoard()));
    QCOMPARE(decoded.challenge->rules, app::sessionRules(round::GameRules::standard()));
    QCOMPARE(decoded.challenge->seconds, roundOf(t.host).roundSeconds());

    const QString key = boardKeyOfCode(code);
    for (Game* g : t.all) {
        scores::HistoryStore& history = *g->copy->history();
        QTRY_COMPARE_WITH_TIMEOUT(history.roundCount(), 1, kLong);
        const scores::RoundSummary kept = history.rounds({}, 0, 1).value(0);
        QCOMPARE(kept.boardKey, key);
        QVERIFY(kept.multiPlayer);
        scores::HistoryFilter byCode;
        byCode.boardKey = key;
        QCOMPARE(history.roundCount(byCode), 1);
        const std::optional<scores::RoundRecord> whole = history.round(kept.id);
        QVERIFY(whole);
        QCOMPARE(whole->players.size(), 3);
        int cancelled = 0;
        for (const scores::RecordedPlayer& p : whole->players)
            for (const scores::RecordedWord& w : p.words)
                cancelled += w.cancelled ? 1 : 0;
        QCOMPARE(cancelled, 2);
    }

    // The next round takes the code away on every copy.
    const bool again = t.play();
    QVERIFY2(again, qPrintable(statusText(t.host) + QStringLiteral(" | ") + statusText(t.first) + QStringLiteral(" | ")
                               + statusText(t.second)));
    for (Game* g : t.all)
        QTRY_VERIFY_WITH_TIMEOUT(g->w()->challengeCode().isEmpty(), kLong);

    // A copy outside the session plays the code alone. Started last: the
    // copies of this test share one event loop, which a copy starting up
    // holds for as long as it takes (seconds under a sanitizer); started
    // before the next round, the session's start handshake did not
    // complete under ASan.
    Game alone;
    QVERIFY(alone.start());
    QVERIFY(alone.copy->playChallenge(*decoded.challenge));
    QCOMPARE(alone.copy->round.board(), knownBoard());
    QCOMPARE(alone.copy->round.gameLength(), decoded.challenge->seconds);
}

// Guards the rules a code brings: they hold for its round (a four-letter
// minimum), and Start/ Restart afterwards deals under the player's own again.
void ChallengePlay::aCodesRulesLastOneRound()
{
    Game g;
    QVERIFY(g.start());
    round::Challenge challenge;
    challenge.rules = round::GameRules::standard();
    challenge.rules.minWordLength = 4;
    challenge.seconds = 300;
    challenge.board = singleLetters(knownBoard());
    QVERIFY(g.copy->playChallenge(challenge));
    QCOMPARE(g.copy->round.rules().minWordLength, 4);
    QCOMPARE(g.copy->round.board(), knownBoard());
    QCOMPARE(g.copy->round.gameLength(), 300);
    endRound(g);
    // The round's own code is the one it was played from.
    const round::ChallengeDecoded again = round::decodeChallenge(g.w()->challengeCode());
    QVERIFY(again.ok());
    QCOMPARE(*again.challenge, challenge);

    QTest::mouseClick(handles::startButton(g.w()), Qt::LeftButton);
    QCOMPARE(g.copy->round.rules(), round::GameRules::standard());
    QCOMPARE(g.copy->round.gameLength(), 180);
}

// Guards the rules of a code left over after its round, for a player whose
// own rules are 4×4: a session hosted right after a 5×5 code played 5×5; a
// Game menu that showed the code's rules as the player's; a Game-menu
// choice of exactly the code's rules undone at the next Start.
void ChallengePlay::aCodesRulesStayWithItsRound_data()
{
    QTest::addColumn<int>("then");
    QTest::newRow("hosting a session") << 0;
    QTest::newRow("Start") << 1;
    QTest::newRow("the code's rules chosen in the Game menu, then Start") << 2;
}

void ChallengePlay::aCodesRulesStayWithItsRound()
{
    QFETCH(int, then);
    Game g;
    QVERIFY(g.start());
    const round::GameRules own = g.copy->round.rules();
    QCOMPARE(own, round::GameRules::standard());
    const round::Challenge challenge = fiveByFiveQuickie();
    QVERIFY(g.copy->playChallenge(challenge));
    QCOMPARE(g.w()->cubeCount(), 25);
    endRound(g);
    // The Game menu shows what Start deals next: the player's own rules.
    QVERIFY(menuItem(g.w(), QStringLiteral("board4"))->isChecked());
    QVERIFY(menuItem(g.w(), QStringLiteral("minLength3"))->isChecked());

    switch (then) {
    case 0:
        onModal<lobby::HostWindow>([](lobby::HostWindow* window) {
            playerNameEdit(*window)->setText(QStringLiteral("ann"));
            QTest::mouseClick(okButton(*window), Qt::LeftButton);
        });
        handles::multiPlayerAction(g.w(), 1)->trigger();
        QVERIFY(g.copy->lobbyConnection.service && g.copy->lobbyConnection.service->isOpen());
        QCOMPARE(g.copy->round.rules(), app::sessionRules(own));
        QCOMPARE(g.w()->cubeCount(), 16);
        // What the session's Start deals is 4×4 too.
        dealKnownBoard(g);
        QTest::mouseClick(handles::startButton(g.w()), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(boardLive(g), kLong);
        QCOMPARE(g.copy->round.board(), knownBoard());
        QCOMPARE(g.copy->round.rules().geometry, round::BoardGeometry::square(4));
        break;
    case 1:
        QTest::mouseClick(handles::startButton(g.w()), Qt::LeftButton);
        QCOMPARE(g.copy->round.rules(), own);
        QCOMPARE(g.w()->cubeCount(), 16);
        QCOMPARE(g.copy->round.gameLength(), round::kNormalSeconds);
        break;
    case 2:
        menuItem(g.w(), QStringLiteral("board5"))->trigger();
        QCOMPARE(g.copy->settings.boardSide, 5);
        QCOMPARE(g.copy->settings.minWordLength, 4);
        QTest::mouseClick(handles::startButton(g.w()), Qt::LeftButton);
        QCOMPARE(g.copy->round.rules(), challenge.rules);
        QCOMPARE(g.w()->cubeCount(), 25);
        QVERIFY(menuItem(g.w(), QStringLiteral("board5"))->isChecked());
        break;
    }
}

// Guards the table a code's round goes to: the table of the rules it was
// played under (5×5, four letters), with the length it was played for
// (Quickie, while the Timer menu says Normal); never the player's own
// table, which stays byte for byte as it was.
void ChallengePlay::aCodesScoreGoesToItsRulesTable()
{
    Game g;
    QVERIFY(g.start());
    QFile standard(g.copy->highScoreFilePath());
    QVERIFY(standard.open(QIODevice::ReadOnly));
    const QByteArray before = standard.readAll();
    standard.close();
    const round::Challenge challenge = fiveByFiveQuickie();
    QVERIFY(g.copy->playChallenge(challenge));
    // A word of the board, entered by its cubes.
    const round::BoardWords words =
        round::BoardSolver(*g.copy->spell.dictionary(), challenge.rules).solve(g.copy->round.board());
    QVERIFY(words.count() > 0);
    const QString word = words.words().front().word();
    const auto path = round::findWordPath(g.copy->round.geometry(), g.copy->round.board(), word);
    QVERIFY(path);
    for (int i = 0; i < path->length; ++i)
        g.press((*path)[i]);
    QTest::mouseClick(handles::wordButton(g.w()), Qt::LeftButton);
    QCOMPARE(g.copy->round.wordCount(), 1);
    const int points = g.copy->round.score();

    scores::NewHighScoreWindow* entry = g.copy->newHighScoreWindow();
    bool added = false;
    whenShown(entry, [&](QWidget*) {
        QTest::mouseClick(entry->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        QTest::keyClicks(entry->findChild<QLineEdit*>(QStringLiteral("Text1")), QStringLiteral("Ada"));
        whenShown(g.copy->highScoresWindow(), [&](QWidget* table) {
            added = true;
            table->findChild<QPushButton*>(QStringLiteral("Command11"))->click();
        });
        QTest::mouseClick(entry->findChild<QPushButton*>(QStringLiteral("Command3")), Qt::LeftButton);
    });
    endRound(g);
    QTRY_VERIFY(added);
    scores::HighScoreTable table(g.copy->highScoreFilePath() + u'-' + challenge.rules.key());
    QVERIFY(table.fileExists());
    QVERIFY(table.loadHighScores());
    QVERIFY2(table.record(1).startsWith(QStringLiteral("Ada*"))
                 && table.record(1).endsWith(QStringLiteral("*Quickie*1*%1*").arg(points)),
             qPrintable(table.record(1)));
    QVERIFY(standard.open(QIODevice::ReadOnly));
    QCOMPARE(standard.readAll(), before);
}

// Guards the refusals: a round under way is not thrown away, and a board
// this window cannot show is not dealt; each says why in a box.
void ChallengePlay::refusedWhenItCannotBePlayed_data()
{
    QTest::addColumn<int>("situation");
    QTest::addColumn<QString>("box");
    QTest::newRow("a round under way") << 0 << QStringLiteral("Please finish or end the round under way first.");
    QTest::newRow("a 5x5 board without cubes") << 2 << QStringLiteral("This copy of Zandle has no cubes for a 5\u00d75 board.");
}

void ChallengePlay::refusedWhenItCannotBePlayed()
{
    QFETCH(int, situation);
    QFETCH(QString, box);
    Game g;
    QVERIFY(g.start());
    round::Challenge challenge;
    challenge.rules = round::GameRules::standard();
    challenge.board = singleLetters(knownBoard());
    if (situation == 0) {
        QTest::mouseClick(handles::startButton(g.w()), Qt::LeftButton);
    } else {
        challenge.rules = round::GameRules::forBoard(5);
        challenge.rules.cubes.clear();
        challenge.board.fill(QStringLiteral("A"));
    }
    const round::Letters before = g.copy->round.board();
    const round::Phase phase = g.copy->round.phase();
    QVERIFY(!g.copy->playChallenge(challenge));
    QCOMPARE(g.boxes.size(), 1);
    QCOMPARE(g.boxes.front().text, box);
    QCOMPARE(g.copy->round.board(), before);
    QCOMPARE(g.copy->round.phase(), phase);
    QCOMPARE(g.copy->round.rules(), round::GameRules::standard());
}

// Guards a code of another shape and mode: the window lays out its cubes
// (36 for 6×6) and plays Find Them All with the words to find counted.
void ChallengePlay::aLargerBoardIsLaidOut()
{
    Game g;
    QVERIFY(g.start());
    round::Challenge challenge;
    challenge.rules = round::GameRules::forBoard(6);
    challenge.rules.mode = round::RoundMode::FindThemAll;
    if (!challenge.rules.canDeal())
        challenge.rules.cubes = QStringList(36, QStringLiteral("AEIRST"));
    challenge.seconds = 0;
    const QString letters = QStringLiteral("STARESTIRESAIRTSEATEARSTIREASTERRATS");
    for (int i = 0; i < 36; ++i)
        challenge.board[std::size_t(i)] = QString(letters.at(i));
    if (!round::cubesCanShow(challenge.rules.geometry, challenge.rules.cubes, challenge.board))
        challenge.rules.cubes = QStringList(36, QStringLiteral("AEIRST"));
    QVERIFY(g.copy->playChallenge(challenge));
    QCOMPARE(g.w()->cubeCount(), 36);
    QCOMPARE(g.copy->round.rules().mode, round::RoundMode::FindThemAll);
    QVERIFY(g.copy->round.wordsLeft() > 0);
    QCOMPARE(g.w()->cube(36)->text(), QStringLiteral("S"));
}

// Guards the dialog: OK with a wrong code shows the fault once, under the
// code, and keeps the dialog open (it was said twice: in that line and again
// in a box over it); a good code (as typed, in lower case with spaces) ends
// it with its challenge.
void ChallengePlay::dialogRefusesAWrongCode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    round::Challenge c;
    c.rules = round::GameRules::standard();
    c.board = singleLetters(knownBoard());
    const QString code = round::encodeChallenge(c).code;
    QString typo = code;
    typo[3] = typo[3] == u'7' ? u'8' : u'7';
    QTest::newRow("good") << code.left(6).toLower() + QStringLiteral(" ") + code.mid(6) << true;
    QTest::newRow("one character mistyped") << typo << false;
    QTest::newRow("too short") << code.left(12) << false;
    QTest::newRow("empty") << QString() << false;
}

void ChallengePlay::dialogRefusesAWrongCode()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    platform::Dialogs dialogs;
    QList<platform::MessageRequest> boxes;
    dialogs.setInterceptor([&](const platform::MessageRequest& r) {
        boxes << r;
        return platform::MsgResult::Ok;
    });
    round::ChallengeCodeDialog dialog(dialogs);
    dialog.show();
    QTest::keyClicks(dialog.codeEdit(), typed);
    dialog.accept();
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(boxes.size(), 0);
    if (accepted) {
        QVERIFY(dialog.challenge());
        QCOMPARE(dialog.challenge()->board, singleLetters(knownBoard()));
    } else {
        auto* status = dialog.findChild<QLabel*>(QStringLiteral("challengeStatus"));
        QVERIFY(status);
        QCOMPARE(status->text(), round::challengeFaultText(dialog.decoded()));
        QCOMPARE(dialog.codeEdit()->accessibleDescription(), status->text());
    }
}

// Guards the shortcut: History has Ctrl+Y, no other item of the menus has it,
// and the item opens the window.
void ChallengePlay::historyHasAShortcutOfItsOwn()
{
    Game g;
    QVERIFY(g.start());
    int withCtrlY = 0;
    for (QAction* action : g.w()->findChildren<QAction*>())
        if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Y))
            ++withCtrlY;
    QCOMPARE(withCtrlY, 1);
    QAction* history = g.w()->findChild<QAction*>(QStringLiteral("historyItem"));
    QVERIFY(history);
    history->trigger();
    QVERIFY(g.copy->historyWindow());
    QTRY_VERIFY(g.copy->historyWindow()->isVisible());
}

// Guards Play This Board Again: the round kept in the history is dealt again
// with its board and its length although the player has chosen another
// length since; the next Start/ Restart deals under the player's own choice.
void ChallengePlay::playThisBoardAgainFromTheHistory()
{
    Game g;
    QVERIFY(g.start());
    QVERIFY(g.copy->history() && g.copy->history()->isOpen());
    g.w()->findChild<QAction*>(QStringLiteral("quicktime"))->trigger();
    QTest::mouseClick(handles::startButton(g.w()), Qt::LeftButton);
    const round::Letters played = g.copy->round.board();
    const round::GameRules rules = g.copy->round.rules();
    endRound(g);
    QTRY_COMPARE(g.copy->history()->roundCount(), 1);
    const qint64 id = g.copy->history()->rounds({}, 0, 1).front().id;

    g.w()->findChild<QAction*>(QStringLiteral("exttime"))->trigger();
    g.w()->findChild<QAction*>(QStringLiteral("historyItem"))->trigger();
    scores::HistoryWindow* history = g.copy->historyWindow();
    QVERIFY(history);
    history->chooseRound(id);
    auto* playAgain = history->findChild<QPushButton*>(QStringLiteral("playAgainButton"));
    QVERIFY(playAgain && playAgain->isEnabled());
    QTest::mouseClick(playAgain, Qt::LeftButton);
    QVERIFY(g.boxes.isEmpty());
    QCOMPARE(g.copy->round.phase(), round::Phase::Running);
    QCOMPARE(g.copy->round.board(), played);
    QCOMPARE(g.copy->round.rules(), rules);
    QCOMPARE(g.copy->round.gameLength(), 90);

    // While it runs, the button asks first to end it.
    QTest::mouseClick(playAgain, Qt::LeftButton);
    QCOMPARE(g.boxes.size(), 1);
    QCOMPARE(g.boxes.front().text, QStringLiteral("Please finish or end the round under way first."));

    endRound(g);
    QTest::mouseClick(handles::startButton(g.w()), Qt::LeftButton);
    QCOMPARE(g.copy->round.gameLength(), 300);
}

QTEST_MAIN(ChallengePlay)
#include "tst_challenge_play.moc"
