// The rules of a round as one table: picking, taking back, QU, adjacency,
// repeats, words the dictionary does not know, scoring and the round's phases.
#include "round/RoundModel.h"

#include <QSignalSpy>
#include <QtTest>

#include <set>

using namespace zandle::round;

namespace {

// a b c d     C  A T S
// e f g h     QU I T E
// i j k l     D  O G R
// m n o p     E  N A M
Letters fixtureBoard()
{
    const char* cells[] = {"C", "A", "T", "S", "QU", "I", "T", "E", "D", "O", "G", "R", "E", "N", "A", "M"};
    Letters letters;
    for (int k = 0; k < 16; ++k)
        letters[std::size_t(k)] = QLatin1String(cells[k]);
    return letters;
}

// The 5×5 board A..Y, row by row.
Letters fiveBoard()
{
    Letters letters;
    for (int k = 0; k < 25; ++k)
        letters[std::size_t(k)] = QString(QChar(u'A' + k));
    return letters;
}

// Cells named by one character each, row by row: "a".."y" on the boards here.
int cellIndex(QChar name) { return name.unicode() - u'a' + 1; }
QChar cellName(int cell) { return QChar(u'a' + cell - 1); }
QString pathText(const RoundModel& model)
{
    QString text = QStringLiteral(">");
    for (int cell : model.pickedCells())
        text += cellName(cell);
    return text;
}

const std::set<QString> kKnownWords = {"CAT", "CATS", "QUITE", "QUIT", "QUA", "DOG", "GOD"};

QString outcomeName(PickOutcome outcome)
{
    switch (outcome) {
    case PickOutcome::Picked: return QStringLiteral("picked");
    case PickOutcome::NotConnected: return QStringLiteral("not-connected");
    case PickOutcome::AlreadyPicked: return QStringLiteral("already-picked");
    case PickOutcome::NotPlaying: return QStringLiteral("not-playing");
    }
    return {};
}

QString outcomeName(WordOutcome outcome)
{
    switch (outcome) {
    case WordOutcome::Accepted: return QStringLiteral("accepted");
    case WordOutcome::Repeated: return QStringLiteral("repeated");
    case WordOutcome::NotAWord: return QStringLiteral("not-a-word");
    case WordOutcome::TooShort: return QStringLiteral("too-short");
    case WordOutcome::NotPlaying: return QStringLiteral("not-playing");
    }
    return {};
}

QString yesNo(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }

}  // namespace

class RoundModelRules : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void acceptedWordKeepsItsCubePath();
    void signalsFollowTheState();
    void findThemAllEnds_data();
    void findThemAllEnds();
};

void RoundModelRules::rules_data()
{
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("outcomes");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("words");

    // Picks are cell names; "back" answers the cell taken back ("-" for none).
    QTest::newRow("three letters score one") << "start a b c enter" << "ok picked picked picked accepted" << "" << ">" << 1 << 1;
    QTest::newRow("four letters score two") << "start a b c d enter" << "ok picked picked picked picked accepted" << "" << ">" << 2 << 1;
    QTest::newRow("QU counts as two letters") << "start e f g h enter" << "ok picked picked picked picked accepted" << "" << ">" << 3 << 1;
    QTest::newRow("QU and one cube make three letters") << "start e b enter" << "ok picked picked accepted" << "" << ">" << 1 << 1;
    QTest::newRow("two letters are not entered") << "start a b enter" << "ok picked picked too-short" << "CA" << ">ab" << 0 << 0;
    QTest::newRow("QU alone is not entered") << "start e enter" << "ok picked too-short" << "QU" << ">e" << 0 << 0;
    QTest::newRow("a cube not touching the last") << "start a c" << "ok picked not-connected" << "C" << ">a" << 0 << 0;
    QTest::newRow("diagonal neighbours touch") << "start a f" << "ok picked picked" << "CI" << ">af" << 0 << 0;
    QTest::newRow("a cube used twice") << "start a b a" << "ok picked picked already-picked" << "CA" << ">ab" << 0 << 0;
    QTest::newRow("same word twice") << "start a b c enter a b c enter" << "ok picked picked picked accepted picked picked picked repeated" << "" << ">" << 1 << 1;
    QTest::newRow("same word along another path") << "start a b c enter a b g enter" << "ok picked picked picked accepted picked picked picked repeated" << "" << ">" << 1 << 1;
    QTest::newRow("unknown word scores nothing") << "start a b f enter" << "ok picked picked picked not-a-word" << "" << ">" << 0 << 0;
    QTest::newRow("take back the last cube") << "start a b c back" << "ok picked picked picked c" << "CA" << ">ab" << 0 << 0;
    QTest::newRow("take back QU removes two letters") << "start f e back" << "ok picked picked e" << "I" << ">f" << 0 << 0;
    QTest::newRow("take back QU last of three") << "start b f e back" << "ok picked picked picked e" << "AI" << ">bf" << 0 << 0;
    QTest::newRow("take back the cube after QU") << "start e f back" << "ok picked picked f" << "QU" << ">e" << 0 << 0;
    QTest::newRow("take back the only cube, QU") << "start e back back" << "ok picked e -" << "" << ">" << 0 << 0;
    QTest::newRow("a taken-back cube can be picked again") << "start a b back b c enter" << "ok picked picked b picked picked accepted" << "" << ">" << 1 << 1;
    QTest::newRow("cancel drops the word") << "start a b cancel cancel" << "ok picked picked yes no" << "" << ">" << 0 << 0;
    QTest::newRow("words of several cubes add up") << "start a b c enter i j k enter k j i enter" << "ok picked picked picked accepted picked picked picked accepted picked picked picked accepted" << "" << ">" << 3 << 3;
    QTest::newRow("nothing before the round starts") << "a enter" << "not-playing not-playing" << "" << ">" << 0 << 0;
    QTest::newRow("nothing while paused") << "start a pause b enter resume b" << "ok picked yes not-playing not-playing yes picked" << "CA" << ">ab" << 0 << 0;
    QTest::newRow("the end drops the word, then nothing") << "start a b end c enter" << "ok picked picked yes not-playing not-playing" << "" << ">" << 0 << 0;
    QTest::newRow("one end per round") << "start end end finish end pause" << "ok yes no ended no no" << "" << ">" << 0 << 0;
    QTest::newRow("a paused round can be ended") << "start pause end resume" << "ok yes yes no" << "" << ">" << 0 << 0;
    QTest::newRow("no end before a round") << "end" << "no" << "" << ">" << 0 << 0;
    QTest::newRow("a session may end a round before play") << "end-before-play end-before-play" << "yes no" << "" << ">" << 0 << 0;
    // Other rules: four letters at least; a 5×5 board whose rows end at the fifth cell.
    QTest::newRow("four letters at least: three are short") << "min4 start a b c enter" << "ok ok picked picked picked too-short" << "CAT" << ">abc" << 0 << 0;
    QTest::newRow("four letters at least: QU and two cubes") << "min4 start e f g enter" << "ok ok picked picked picked accepted" << "" << ">" << 2 << 1;
    QTest::newRow("5x5: row end to next row start") << "five start e f" << "ok ok picked not-connected" << "E" << ">e" << 0 << 0;
    QTest::newRow("5x5: straight down from the row end") << "five start e j" << "ok ok picked picked" << "EJ" << ">ej" << 0 << 0;
    QTest::newRow("5x5: the last cell") << "five start y s" << "ok ok picked picked" << "YS" << ">ys" << 0 << 0;
    QTest::newRow("5x5: no cell past the board") << "five start y z" << "ok ok picked not-playing" << "Y" << ">y" << 0 << 0;
    QTest::newRow("a new round clears the last") << "start a b c enter end finish clear start" << "ok picked picked picked accepted yes ended ok ok" << "" << ">" << 0 << 0;
}

void RoundModelRules::rules()
{
    // Guards each rule of picking, entering and ending: a wrong outcome here is
    // a wrong sound, notice or score in the window.
    QFETCH(QString, actions);
    QFETCH(QString, outcomes);
    QFETCH(QString, word);
    QFETCH(QString, path);
    QFETCH(int, score);
    QFETCH(int, words);

    RoundModel model;
    model.setWordCheck([](const QString& w) { return kKnownWords.count(w) > 0; });
    model.setBoard(fixtureBoard());
    model.setGameLength(90);

    QStringList answers;
    for (const QString& action : actions.split(u' ')) {
        if (action.size() == 1)
            answers << outcomeName(model.pick(cellIndex(action.front())));
        else if (action == QLatin1String("enter"))
            answers << outcomeName(model.enterWord().outcome);
        else if (action == QLatin1String("back")) {
            const int removed = model.takeBack();
            answers << (removed ? QString(cellName(removed)) : QStringLiteral("-"));
        } else if (action == QLatin1String("cancel"))
            answers << yesNo(model.cancelWord());
        else if (action == QLatin1String("min4")) {
            GameRules rules = GameRules::standard();
            rules.minWordLength = 4;
            model.setRules(rules);
            answers << (model.board() == fixtureBoard() ? QStringLiteral("ok") : QStringLiteral("bad"));
        } else if (action == QLatin1String("five")) {
            model.setRules(GameRules::forBoard(5));
            model.setBoard(fiveBoard());
            answers << QStringLiteral("ok");
        } else if (action == QLatin1String("start")) {
            model.start();
            answers << (model.isRunning() && model.secondsLeft() == 90 ? QStringLiteral("ok") : QStringLiteral("bad"));
        } else if (action == QLatin1String("clear")) {
            model.clearRound();
            answers << (model.phase() == Phase::Idle ? QStringLiteral("ok") : QStringLiteral("bad"));
        } else if (action == QLatin1String("pause"))
            answers << yesNo(model.pause());
        else if (action == QLatin1String("resume"))
            answers << yesNo(model.resume());
        else if (action == QLatin1String("end"))
            answers << yesNo(model.beginEnd());
        else if (action == QLatin1String("end-before-play"))
            answers << yesNo(model.beginEnd(true));
        else if (action == QLatin1String("finish")) {
            model.finishEnd();
            answers << (model.phase() == Phase::Ended ? QStringLiteral("ended") : QStringLiteral("bad"));
        } else
            QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
    }
    QCOMPARE(answers.join(u' '), outcomes);
    QCOMPARE(model.word(), word);
    QCOMPARE(pathText(model), path);
    QCOMPARE(model.score(), score);
    QCOMPARE(model.wordCount(), words);
    int sum = 0;
    for (const FoundWord& found : model.words())
        sum += found.points;
    QCOMPARE(sum, score);
}

void RoundModelRules::acceptedWordKeepsItsCubePath()
{
    // Guards the record the after-round views light up: each found word keeps
    // the cubes it was made of, in order, and a repeat points at the first find.
    RoundModel model;
    model.setWordCheck([](const QString& w) { return kKnownWords.count(w) > 0; });
    model.setBoard(fixtureBoard());
    model.start();
    for (int cell : {5, 6, 7, 8})  // e f g h: QU I T E
        QCOMPARE(model.pick(cell), PickOutcome::Picked);
    const WordEntry quite = model.enterWord();
    QCOMPARE(quite.outcome, WordOutcome::Accepted);
    QCOMPARE(quite.word, QStringLiteral("QUITE"));
    QCOMPARE(quite.points, 3);
    CubePath expected;
    expected.cells = {5, 6, 7, 8};
    expected.length = 4;
    QCOMPARE(model.words().at(0).path, expected);
    for (int cell : {9, 10, 11})  // i j k: D O G
        model.pick(cell);
    model.enterWord();
    for (int cell : {9, 10, 11})
        model.pick(cell);
    const WordEntry again = model.enterWord();
    QCOMPARE(again.outcome, WordOutcome::Repeated);
    QCOMPARE(again.index, 1);
    QCOMPARE(model.words().size(), 2);
}

void RoundModelRules::signalsFollowTheState()
{
    // Guards the window's rendering: every change it shows arrives as a signal,
    // and a rejected word changes neither score nor word count.
    RoundModel model;
    model.setWordCheck([](const QString& w) { return kKnownWords.count(w) > 0; });
    model.setBoard(fixtureBoard());
    model.setGameLength(3);
    QSignalSpy selection(&model, &RoundModel::selectionChanged);
    QSignalSpy added(&model, &RoundModel::wordAdded);
    QSignalSpy score(&model, &RoundModel::scoreChanged);
    QSignalSpy seconds(&model, &RoundModel::secondsLeftChanged);
    QSignalSpy phase(&model, &RoundModel::phaseChanged);
    QSignalSpy cleared(&model, &RoundModel::wordsCleared);

    model.start();
    QCOMPARE(seconds.count(), 1);
    QCOMPARE(phase.count(), 1);
    model.pick(1);
    model.pick(2);
    model.pick(3);
    QCOMPARE(selection.count(), 3);
    model.enterWord();
    QCOMPARE(added.count(), 1);
    QCOMPARE(score.takeFirst().at(0).toInt(), 1);
    QCOMPARE(selection.count(), 4);
    model.pick(1);
    model.pick(2);
    model.pick(6);
    model.enterWord();  // CAI: not a word
    QCOMPARE(added.count(), 1);
    QCOMPARE(score.count(), 0);
    QCOMPARE(model.countDown(), 2);
    QCOMPARE(model.countDown(), 1);
    QCOMPARE(model.countDown(), 0);
    QCOMPARE(model.countDown(), 0);
    QCOMPARE(seconds.count(), 4);
    model.clearRound();
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(score.takeFirst().at(0).toInt(), 0);
}

void RoundModelRules::findThemAllEnds_data()
{
    // Words entered (as cell names on the fixture board), in order; the
    // words to find are CAT, CATS and QUITE.
    QTest::addColumn<bool>("findThemAll");
    QTest::addColumn<QStringList>("entered");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("ends");   // allWordsFound emitted
    QTest::newRow("all three: the round ends once") << true << QStringList{"abc", "abcd", "efgh"} << 0 << 1;
    QTest::newRow("two of three: it goes on") << true << QStringList{"abc", "efgh"} << 1 << 0;
    QTest::newRow("a repeat counts once") << true << QStringList{"abc", "abc", "abcd"} << 1 << 0;
    QTest::newRow("a word not among them counts nothing") << true << QStringList{"ijk", "abc", "abcd"} << 1 << 0;
    QTest::newRow("a word not accepted counts nothing") << true << QStringList{"aei", "abc"} << 2 << 0;
    QTest::newRow("timed: counted, never ended by it") << false << QStringList{"abc", "abcd", "efgh"} << 0 << 0;
}

void RoundModelRules::findThemAllEnds()
{
    // Guards the end of a Find Them All round: it ends when the last word of
    // the board is found and only then (a repeat, a word the solver did not
    // list or a refused word must not bring it closer), and a timed round
    // never ends that way.
    QFETCH(bool, findThemAll);
    QFETCH(QStringList, entered);
    QFETCH(int, left);
    QFETCH(int, ends);
    RoundModel model;
    GameRules rules = GameRules::standard();
    rules.mode = findThemAll ? RoundMode::FindThemAll : RoundMode::Timed;
    model.setRules(rules);
    model.setWordCheck([](const QString& w) { return kKnownWords.count(w) > 0; });
    model.setBoard(fixtureBoard());
    model.start();
    model.setWordsToFind({"CAT", "CATS", "QUITE"});
    QCOMPARE(model.wordsLeft(), 3);
    QSignalSpy allFound(&model, &RoundModel::allWordsFound);
    QSignalSpy leftChanged(&model, &RoundModel::wordsLeftChanged);
    for (const QString& word : entered) {
        for (QChar name : word)
            model.pick(cellIndex(name));
        model.enterWord();
    }
    QCOMPARE(model.wordsLeft(), left);
    QCOMPARE(allFound.count(), ends);
    QCOMPARE(leftChanged.count(), 3 - left);
    // A new round forgets the last board's words.
    model.clearRound();
    QCOMPARE(model.wordsLeft(), 0);
    QCOMPARE(model.wordsToFind(), 0);
}

QTEST_GUILESS_MAIN(RoundModelRules)
#include "tst_round_model.moc"
