// Challenge codes in the game: the code shown after a round deals the same
// board under the same rules on another copy; a code or Play This Board
// Again is refused with a box when it cannot be played now; the dialog
// refuses a wrong code with a box and stays open.
#include "GameFixture.h"

#include "round/ChallengeCode.h"
#include "round/ui/ChallengeCodeDialog.h"

#include <QLineEdit>
#include <QMenu>

using namespace zandle_test;

class ChallengePlay : public QObject {
    Q_OBJECT
private slots:
    void codeAfterARoundDealsTheSameBoardElsewhere();
    void aCodesRulesLastOneRound();
    void refusedWhenItCannotBePlayed_data();
    void refusedWhenItCannotBePlayed();
    void aLargerBoardIsLaidOut();
    void dialogRefusesAWrongCode_data();
    void dialogRefusesAWrongCode();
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

// Guards the dialog: OK with a wrong code shows the fault in a box and keeps
// the dialog open; a good code (as typed, in lower case with spaces) ends it
// with its challenge.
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
    QCOMPARE(boxes.size(), accepted ? 0 : 1);
    if (accepted) {
        QVERIFY(dialog.challenge());
        QCOMPARE(dialog.challenge()->board, singleLetters(knownBoard()));
    } else {
        QCOMPARE(boxes.front().text, round::challengeFaultText(dialog.decoded()));
    }
}

QTEST_MAIN(ChallengePlay)
#include "tst_challenge_play.moc"
