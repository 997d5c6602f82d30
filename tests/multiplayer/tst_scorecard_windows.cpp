// The score card, the Game Over notice and the Puzzle window, driven
// offscreen through their real controls over a score sheet; sounds and what
// the card tells its owner are recorded.

#include "multiplayer/ui/GameOverNotice.h"
#include "multiplayer/ui/PuzzlePreview.h"
#include "multiplayer/ui/ScoreCard.h"
#include "platform/sound/SoundBoard.h"
#include "round/Board.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace zandle;
using namespace zandle::multiplayer;
using platform::SoundEvent;

namespace {

// A minimal PCM wave file the sound board accepts.
QByteArray tinyWave()
{
    // Builds a RIFF wave file byte by byte: every multi-byte field is written lowest byte first,
    // as the format requires.
    QByteArray w;
    // Appends the four bytes of v, lowest first; u16 below does the same with two bytes.
    auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) w += char((v >> (8 * i)) & 0xff); };
    auto u16 = [&](quint16 v) { w += char(v & 0xff); w += char(v >> 8); };
    // The RIFF size counts what follows its field: "WAVE" (4) + the fmt chunk (8 + 16) + the data
    // chunk header (8) + 4 data bytes = 40, written as 36 + 4.
    w += "RIFF"; u32(36 + 4); w += "WAVE";
    // A 16-byte fmt chunk: format 1 (PCM), one channel, 8000 samples a second, 16000 bytes a
    // second (8000 × 2), 2 bytes per frame, 16 bits per sample.
    w += "fmt "; u32(16); u16(1); u16(1); u32(8000); u32(16000); u16(2); u16(16);
    // A 4-byte data chunk holding two zero samples, so the file is silent and only has to be
    // accepted.
    w += "data"; u32(4); u16(0); u16(0);
    return w;
}

// Ann's name has a space in it, which the winner sentence keeps as "ANN LEE".
const QStringList kNames = {"Ann Lee", "Bob", "Cy"};
// Words per column in the order they are entered; the card shows them sorted. CAT, DOG, MOUSE and
// BIRD are shared, so only Ann's RABBIT (4) and Bob's DUCK and FROG (2 each) score, giving 4, 4
// and 0.
const QList<QStringList> kWords = {
    {"CAT", "DOG", "MOUSE", "RABBIT", "BIRD"},
    {"CAT", "DOG", "FROG", "DUCK"},
    {"DOG", "BIRD", "MOUSE"},
};
// Sixteen faces in reading order, one of them the two-character "QU"; the scored card hands them
// to the Puzzle window.
const QStringList kBoard = {"QU", "O", "I", "N", "A", "B", "L", "E", "E", "X", "E", "P", "L", "D", "Z", "M"};

// Copies at most sixteen cells; cells beyond the list's length keep their default value.
round::Letters boardOf(const QStringList& cells)
{
    round::Letters letters;
    for (int i = 0; i < 16 && i < cells.size(); ++i)
        letters[std::size_t(i)] = cells[i];
    return letters;
}

// One running copy's card over its sheet, with everything it reaches recorded.
struct Rig {
    // Declared before sound because members are built in declaration order and the sound board's
    // constructor uses this directory's path.
    QTemporaryDir dir;
    platform::SoundBoard sound;
    ScoreSheet sheet;
    // Every event the sound board reports to its listener, in order.
    QList<SoundEvent> sounds;
    // How many times the card called its closed hook.
    int closed = 0;
    // Declared last, so it is destroyed first, before the sheet and sound board passed to its
    // constructor.
    std::unique_ptr<ScoreCard> card;

    Rig() : sound(dir.path() + "/")
    {
        // The file click() expects; if it cannot be written the Close test sees no matching sound.
        QFile wave(dir.filePath("Wave6.wav"));
        if (wave.open(QIODevice::WriteOnly))
            wave.write(tinyWave());
        sound.setOutputPresentOverride(true);
        sound.setListener([this](const SoundEvent& e) { sounds << e; });

        // Only the closed hook is set; it just counts calls.
        ScoreCard::Hooks hooks;
        hooks.closed = [this] { ++closed; };
        card = std::make_unique<ScoreCard>(sheet, sound, hooks);
    }

    // New headings on the sheet, then the card redraws all its columns from them.
    void reset(const QStringList& names)
    {
        sheet.reset(names);
        card->showColumns();
    }
    // addPlayerWord returns the column the word was filed in, and the card redraws only that
    // column.
    void add(const QString& name, const QString& word) { card->showColumn(sheet.addPlayerWord(name, word)); }

    // Column i gets kWords[i] under kNames[i], without scoring.
    void playExampleRound()
    {
        reset(kNames);
        for (int i = 0; i < kWords.size(); ++i)
            for (const QString& word : kWords[i])
                add(kNames[i], word);
    }

    // Scores the sheet first, then shows the scored card with a default geometry and kBoard for
    // the Puzzle window.
    void build()
    {
        sheet.build();
        card->showScored(zandle::round::BoardGeometry(), boardOf(kBoard));
    }

    // Looks a child up by object name; yields null when no child has that name.
    QLabel* label(const QString& name) const { return card->findChild<QLabel*>(name); }
    // The card's lists are named List1_1 to List1_10, counted from one, while the sheet counts its
    // columns from zero.
    QListWidget* list(int column) const { return card->findChild<QListWidget*>(QString("List1_%1").arg(column)); }
    // Returns an empty list when the column's widget is missing, so a test on it fails on the
    // comparison.
    QStringList rows(int column) const
    {
        QStringList texts;
        QListWidget* l = list(column);
        for (int r = 0; l && r < l->count(); ++r)
            texts << l->item(r)->text();
        return texts;
    }
    // The one event the Close button should raise with sound on: the wave written by the
    // constructor.
    SoundEvent click() const
    {
        return SoundEvent{SoundEvent::Kind::Wave, dir.filePath("Wave6.wav"), 3, 0};
    }
};

}  // namespace

class TestScoreCardWindows : public QObject {
    Q_OBJECT
private slots:
    void cardControlsBeforeScoring();
    void buildShowsTheScoredCard();
    void lateWordShowsPlainAndTotalsStay();
    void resetClearsTheLastCard();
    void closeButton_data();
    void closeButton();
    void viewScoreShowsTheCardAgain();
    void cardAndPuzzleFitASmallScreen();
    void puzzleShowsTheLetters_data();
    void puzzleShowsTheLetters();
    void gameOverNotice();
};

void TestScoreCardWindows::cardControlsBeforeScoring()
{
    Rig rig;
    rig.playExampleRound();
    QCOMPARE(rig.card->windowTitle(), QString("Zandle Multi-Player Score Card"));
    QCOMPARE(rig.label("Label1")->text(), QString("* - Denotes a word that was cancelled out by another player."));
    QCOMPARE(rig.card->findChild<QPushButton*>("Command1")->text(), QString("Close"));
    // Filled while hidden, drawn as it is shown.
    QVERIFY(rig.card->isHidden());
    // The card was filled while hidden; showing it must draw what the sheet already holds.
    rig.card->showCard();

    // Ten columns, of which the example round uses the first three.
    for (int n = 1; n <= 10; ++n) {
        const bool used = n <= 3;
        QCOMPARE(rig.label(QString("PName%1").arg(n))->text(), used ? kNames[n - 1] : QString("<NO PLAYER>"));
        QLabel* pts = rig.label(QString("Pts%1").arg(n));
        QCOMPARE(pts->text(), QString("-"));
        // Unused columns hide their points label; used ones show "-" until the card is scored.
        QCOMPARE(pts->isVisibleTo(rig.card.get()), used);
        // Unused lists are disabled rather than hidden.
        QCOMPARE(rig.list(n)->isEnabled(), used);
    }
    // Words show in alphabetical order, undecorated, while the round runs.
    QCOMPARE(rig.rows(1), (QStringList{"BIRD", "CAT", "DOG", "MOUSE", "RABBIT"}));
    QCOMPARE(rig.rows(3), (QStringList{"BIRD", "DOG", "MOUSE"}));
    // Column 4 has no player, so no rows.
    QVERIFY(rig.rows(4).isEmpty());
    // No winner is shown before scoring.
    QVERIFY(!rig.label("Winner")->isVisibleTo(rig.card.get()));
}

void TestScoreCardWindows::buildShowsTheScoredCard()
{
    Rig rig;
    rig.playExampleRound();
    rig.build();

    // Shared words end in " *" and score nothing; every other row shows its points, still in
    // alphabetical order.
    QCOMPARE(rig.rows(1), (QStringList{"BIRD    *", "CAT    *", "DOG    *", "MOUSE    *", "RABBIT   (4)"}));
    QCOMPARE(rig.rows(2), (QStringList{"CAT    *", "DOG    *", "DUCK   (2)", "FROG   (2)"}));
    QCOMPARE(rig.rows(3), (QStringList{"BIRD    *", "DOG    *", "MOUSE    *"}));
    // Totals from the rows above: Ann 4 (RABBIT), Bob 2 + 2 (DUCK, FROG), Cy 0.
    const QStringList totals = {"4", "4", "0"};
    for (int n = 1; n <= 10; ++n) {
        QLabel* pts = rig.label(QString("Pts%1").arg(n));
        QCOMPARE(pts->isVisibleTo(rig.card.get()), n <= 3);
        if (n <= 3)
            QCOMPARE(pts->text(), totals[n - 1]);
    }
    QLabel* winner = rig.label("Winner");
    QVERIFY(winner->isVisible());
    // Tied winners are upper-cased and joined with " & ".
    QCOMPARE(winner->text(), QString("ANN LEE & BOB TIED WITH 4 POINTS!"));

    // The Puzzle window shows the faces passed to showScored, in the same order.
    QCOMPARE(rig.card->puzzle().letters(), kBoard);
    QVERIFY(rig.card->isVisible());
    QVERIFY(rig.card->puzzle().isVisible());
}

// A WORD= that arrives once the card is built lands in a scored column: it
// shows undecorated and changes no total.
void TestScoreCardWindows::lateWordShowsPlainAndTotalsStay()
{
    Rig rig;
    rig.playExampleRound();
    rig.build();
    // ZEBRA is new to Cy; RABBIT now also reaches Bob's column, although Ann already has it.
    rig.add("Cy", "ZEBRA");
    rig.add("Bob", "RABBIT");
    QCOMPARE(rig.rows(3), (QStringList{"BIRD    *", "DOG    *", "MOUSE    *", "ZEBRA"}));
    QCOMPARE(rig.rows(2), (QStringList{"CAT    *", "DOG    *", "DUCK   (2)", "FROG   (2)", "RABBIT"}));
    // Ann's RABBIT keeps its points though Bob now has the same word: late words cancel nothing.
    QCOMPARE(rig.rows(1).last(), QString("RABBIT   (4)"));
    QCOMPARE(rig.label("Pts1")->text(), QString("4"));
    QCOMPARE(rig.label("Pts2")->text(), QString("4"));
    QCOMPARE(rig.label("Pts3")->text(), QString("0"));
    QCOMPARE(rig.label("Winner")->text(), QString("ANN LEE & BOB TIED WITH 4 POINTS!"));
}

void TestScoreCardWindows::resetClearsTheLastCard()
{
    Rig rig;
    rig.playExampleRound();
    rig.build();
    // Resetting after a scored round must clear the rows, totals and winner it left behind.
    rig.reset({"Dee"});
    QCOMPARE(rig.label("PName1")->text(), QString("Dee"));
    QCOMPARE(rig.label("PName2")->text(), QString("<NO PLAYER>"));
    QCOMPARE(rig.label("Pts1")->text(), QString("-"));
    // The card was shown by build, so the new player's points label is really on screen, not just
    // marked visible.
    QVERIFY(rig.label("Pts1")->isVisible());
    QVERIFY(!rig.label("Pts2")->isVisibleTo(rig.card.get()));
    QVERIFY(!rig.label("Winner")->isVisibleTo(rig.card.get()));
    for (int n = 1; n <= 10; ++n)
        QVERIFY(rig.rows(n).isEmpty());
}

void TestScoreCardWindows::closeButton_data()
{
    QTest::addColumn<bool>("soundOn");
    QTest::newRow("sound on") << true;
    QTest::newRow("sound off") << false;
}

void TestScoreCardWindows::closeButton()
{
    QFETCH(bool, soundOn);
    Rig rig;
    // With sound off the button must still close the card and call the hook.
    rig.sound.setEnabled(soundOn);
    rig.playExampleRound();
    rig.build();
    // The click is sent only once the card is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(rig.card.get()));

    QTest::mouseClick(rig.card->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    QCOMPARE(rig.closed, 1);
    // One click sound with sound on, none with sound off; the closed hook fires once either way.
    QCOMPARE(rig.sounds, soundOn ? QList<SoundEvent>{rig.click()} : QList<SoundEvent>{});
    QVERIFY(rig.card->isHidden());
    QVERIFY(rig.card->puzzle().isHidden());
    // The contents stay for View Score Card.
    QCOMPARE(rig.rows(1).last(), QString("RABBIT   (4)"));
}

void TestScoreCardWindows::viewScoreShowsTheCardAgain()
{
    Rig rig;
    rig.playExampleRound();
    rig.build();
    // Closing with closeCard, as the Close button would.
    rig.card->closeCard();
    QVERIFY(rig.card->isHidden());
    rig.card->showCard();
    QVERIFY(rig.card->isVisible());
    QVERIFY(rig.card->puzzle().isVisible());
    QCOMPARE(rig.label("Winner")->text(), QString("ANN LEE & BOB TIED WITH 4 POINTS!"));

    // The close box puts both away too, without the Close button's extras.
    rig.card->close();
    QVERIFY(rig.card->isHidden());
    QVERIFY(rig.card->puzzle().isHidden());
    // The single hook call came from closeCard; the close box added none.
    QCOMPARE(rig.closed, 1);
}

void TestScoreCardWindows::cardAndPuzzleFitASmallScreen()
{
    Rig rig;
    // Ten players, so every column is in use for the size check.
    rig.reset({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"});
    const QSize card = rig.card->sizeHint();
    const QSize puzzle = rig.card->puzzle().sizeHint();
    // Room for window frames and a title bar on a 1024x768 screen.
    QVERIFY2(card.width() + 8 + puzzle.width() <= 1000, qPrintable(QString::number(card.width())));
    QVERIFY2(card.height() <= 700, qPrintable(QString::number(card.height())));
    // Every column keeps a list tall enough for about ten words.
    for (int n = 1; n <= 10; ++n)
        QVERIFY(rig.list(n)->minimumHeight() >= 150);
}

void TestScoreCardWindows::puzzleShowsTheLetters_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("shown");
    // Each row gives the captions passed in and what the sixteen cells must then show.
    QTest::newRow("sixteen") << kBoard << kBoard;
    QStringList reversed(kBoard.crbegin(), kBoard.crend());
    QTest::newRow("order kept") << reversed << reversed;
    QStringList blanks = QStringList{"A", "B"};
    for (int i = 2; i < 16; ++i)
        blanks << QString();
    // Cells with no caption become empty, not the "QU" a new window starts with.
    QTest::newRow("fewer leave blanks") << QStringList{"A", "B"} << blanks;
    // Captions past the sixteenth are dropped.
    QTest::newRow("extras ignored") << (kBoard + QStringList{"X", "Y"}) << kBoard;
}

void TestScoreCardWindows::puzzleShowsTheLetters()
{
    QFETCH(QStringList, captions);
    QFETCH(QStringList, shown);
    PuzzlePreview puzzle;
    QCOMPARE(puzzle.windowTitle(), QString("Puzzle"));
    // A new window shows "QU" on every cell before setLetters.
    for (int k = 1; k <= 16; ++k)
        QCOMPARE(puzzle.findChild<QLabel*>(QString("Label1_%1").arg(k))->text(), QString("QU"));
    puzzle.setLetters(captions);
    for (int k = 1; k <= 16; ++k)
        QCOMPARE(puzzle.findChild<QLabel*>(QString("Label1_%1").arg(k))->text(), shown[k - 1]);
    // Cells sit 4 by 4, row by row: cell 6 is right of cell 5 and below cell 2.
    puzzle.showBeside(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(&puzzle));
    // cube() counts from one, like the labels.
    const QRect c2 = puzzle.cube(2)->geometry(), c5 = puzzle.cube(5)->geometry(), c6 = puzzle.cube(6)->geometry();
    QCOMPARE(c6.top(), c5.top());
    QVERIFY(c6.left() > c5.right());
    // Same left edge: cells 2 and 6 are in the same column, so rows hold four cells.
    QCOMPARE(c6.left(), c2.left());
    QVERIFY(c6.top() > c2.bottom());
}

void TestScoreCardWindows::gameOverNotice()
{
    GameOverNotice notice;
    QCOMPARE(notice.windowTitle(), QString("Game Over!"));
    QCOMPARE(notice.findChild<QLabel*>("Label1")->text(), QString("Waiting for all players to finish......"));
    // Not modal, so the card and the main window stay usable while it waits.
    QVERIFY(!notice.isModal());
    notice.showNotice();
    QVERIFY(QTest::qWaitForWindowExposed(&notice));
    // The close box only hides it.
    notice.close();
    QVERIFY(notice.isHidden());
}

QTEST_MAIN(TestScoreCardWindows)
#include "tst_scorecard_windows.moc"
