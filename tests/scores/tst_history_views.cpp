// What the history, replay and statistics windows show, through their
// models: the list of rounds filtered and fetched page by page, one round's
// words with the ones nobody found, the replay's timeline at each speed,
// the statistics' figures and chart series, and a round's challenge code.
#include "round/ChallengeCode.h"
#include "scores/HistoryListModel.h"
#include "scores/HistoryStore.h"
#include "scores/ReplayModel.h"
#include "scores/RoundChallenge.h"
#include "scores/RoundWordsModel.h"
#include "scores/StatisticsModel.h"
#include "tests/scores/WindowedStatistics.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <random>
#include <set>

using namespace zandle;
using namespace zandle::scores;

namespace {

round::Letters lettersOf(const QString& text)
{
    round::Letters board;
    for (int i = 0; i < text.size(); ++i)
        board[std::size_t(i)] = text[i] == u'Q' ? QStringLiteral("QU") : QString(text[i]);
    return board;
}

const QDateTime kFirst = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);

RecordedWord word(const QString& w, int second, bool cancelled = false)
{
    return {w, second, cancelled ? 0 : round::GameRules::points(w), cancelled};
}

RecordedPlayer player(const QString& name, bool self, QList<RecordedWord> words)
{
    RecordedPlayer p{name, self, 0, std::move(words)};
    for (const RecordedWord& w : p.words)
        p.score += w.points;
    return p;
}

// C A T S / Q I T E / D O G R / E M A N
RoundRecord singleRound(const QDateTime& started, QList<RecordedWord> words = {word(QStringLiteral("CATS"), 4)})
{
    RoundRecord r;
    r.rules = round::GameRules::standard();
    r.board = lettersOf(QStringLiteral("CATSQITEDOGREMAN"));
    r.started = started;
    r.lengthSeconds = 180;
    r.playedSeconds = 180;
    r.players = {player(QStringLiteral("Ann"), true, std::move(words))};
    r.possibleWords = {QStringLiteral("CAT"), QStringLiteral("CATS"), QStringLiteral("DOG"), QStringLiteral("QUIT"),
                       QStringLiteral("QUITE")};
    r.possiblePoints = 1 + 2 + 1 + 2 + 3;
    return r;
}

// Ann enters CAT and DOG in second 2 and QUIT in second 10; Bob CATS in
// second 3 and CAT in second 12 (cancelled: Ann has it too).
RoundRecord multiRound(const QDateTime& started)
{
    RoundRecord r = singleRound(started);
    r.multiPlayer = true;
    r.playedSeconds = 14;
    r.players = {player(QStringLiteral("Ann"), true,
                        {word(QStringLiteral("CAT"), 2, true), word(QStringLiteral("DOG"), 2),
                         word(QStringLiteral("QUIT"), 10)}),
                 player(QStringLiteral("Bob"), false,
                        {word(QStringLiteral("CATS"), 3), word(QStringLiteral("CAT"), 12, true)})};
    return r;
}

RoundRecord largeRound(const QDateTime& started)
{
    RoundRecord r = singleRound(started);
    r.rules = round::GameRules::forBoard(5);
    r.rules.mode = round::RoundMode::FindThemAll;
    r.rules.cubes = QStringList(25, QStringLiteral("ABCDEF"));
    r.board = lettersOf(QStringLiteral("ABCDEABCDEABCDEABCDEABCDE"));
    r.lengthSeconds = 0;
    r.players = {player(QStringLiteral("Ann"), true, {})};
    r.possibleWords.clear();
    r.possiblePoints = 0;
    return r;
}

struct OpenStore {
    QTemporaryDir dir;
    std::unique_ptr<HistoryStore> store;

    OpenStore()
    {
        store = std::make_unique<HistoryStore>(dir.filePath(QStringLiteral("history.sqlite")));
        store->open();
    }
};

// A player's words of the given lengths, found at seconds 1, 2, 3...
QList<RecordedWord> wordsOfLengths(const QList<int>& lengths, char letter = 'A')
{
    QList<RecordedWord> words;
    for (int length : lengths) {
        words << word(QString(length, QChar::fromLatin1(letter)), int(words.size()) + 1);
        ++letter;
    }
    return words;
}

// A single-player round under `rules` (the rule set), its player named
// `name` (rounds that start in the same millisecond need other names to be
// told apart), with words of the given lengths.
RoundRecord roundOf(const RoundRecord& rules, const QDateTime& started, const QList<int>& lengths, int possible,
                    char letter = 'A', const QString& name = QStringLiteral("Ann"))
{
    RoundRecord r = rules;
    r.started = started;
    r.players = {player(name, true, wordsOfLengths(lengths, letter))};
    r.possiblePoints = possible;
    return r;
}

// A history of `count` rounds of two rule sets mixed, with rounds that start
// in the same millisecond, rounds with nothing possible and with no word,
// longest words of equal length: the same rounds on every run.
QList<RoundRecord> generatedHistory(int count)
{
    std::mt19937 random(36);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    QList<RoundRecord> rounds;
    QDateTime at = kFirst;
    for (int i = 0; i < count; ++i) {
        if (pick(0, 9) != 0)  // one round in ten starts in the same millisecond as the one before
            at = at.addSecs(pick(60, 4000));
        QList<int> lengths;
        for (int w = pick(0, 8); w > 0; --w)
            lengths << pick(3, 9);
        const int possible = pick(0, 19) == 0 ? 0 : pick(20, 300);
        const RoundRecord& rules = pick(0, 3) == 0 ? largeRound(kFirst) : singleRound(kFirst);
        rounds << roundOf(rules, at, lengths, possible, char('A' + pick(0, 12)), QStringLiteral("Ann%1").arg(i));
    }
    return rounds;
}

QList<qint64> idsOf(const HistoryListModel& model)
{
    QList<qint64> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.summary(row)->id;
    return ids;
}

}  // namespace

class HistoryViews : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listFiltersAndPages_data();
    void listFiltersAndPages();
    void listShowsANewRoundFirst();
    void roundWordsGroupPlayersAndNobody();
    void replayTimeline_data();
    void replayTimeline();
    void replayPlaysThroughAndStops();
    void statisticsFigures();
    void longSeriesAreAveraged();
    void onePassMatchesTheWindowedQuery_data();
    void onePassMatchesTheWindowedQuery();
    void roundsCarryTheirChallengeCode();
    void boardsPlayedAgainAreGrouped();

private:
    OpenStore m_fixture;
    int m_single = 0, m_multi = 0, m_large = 0;
};

void HistoryViews::initTestCase()
{
    QVERIFY(m_fixture.store->isOpen());
    // 450 single-player rounds a minute apart, every 15th of them a
    // multi-player round instead, and 20 rounds of 5×5 Find Them All,
    // recorded in a shuffled order so the list cannot rely on it.
    QList<RoundRecord> rounds;
    for (int i = 0; i < 450; ++i) {
        const QDateTime t = kFirst.addSecs(qint64(i) * 60);
        rounds << (i % 15 == 0 ? multiRound(t) : singleRound(t));
        ++(i % 15 == 0 ? m_multi : m_single);
    }
    for (int i = 0; i < 20; ++i) {
        rounds << largeRound(kFirst.addDays(1).addSecs(qint64(i) * 60));
        ++m_large;
    }
    std::mt19937 shuffle(22);
    std::shuffle(rounds.begin(), rounds.end(), shuffle);
    const HistoryImportResult imported = m_fixture.store->importRounds(rounds);
    QVERIFY2(imported.ok, qPrintable(imported.error));
    QCOMPARE(imported.added, 470);
}

// Guards the list's filters and its paging: each filter lets through exactly
// its rounds, newest first, and fetching page after page shows each of them
// once, none left out.
void HistoryViews::listFiltersAndPages_data()
{
    QTest::addColumn<int>("filterKind");
    QTest::addColumn<int>("expected");
    QTest::newRow("everything") << 0 << 470;
    QTest::newRow("single-player") << 1 << 470 - 30;
    QTest::newRow("multi-player") << 2 << 30;
    QTest::newRow("5x5 find them all") << 3 << 20;
    QTest::newRow("the first hour") << 4 << 60;
    // The multi-player rounds were played on the same board: friends compare.
    QTest::newRow("one board under one rule set") << 5 << 450;
    QTest::newRow("multi-player in the first hour") << 6 << 4;
}

void HistoryViews::listFiltersAndPages()
{
    QFETCH(int, filterKind);
    QFETCH(int, expected);
    HistoryFilter filter;
    switch (filterKind) {
    case 1: filter.players = HistoryFilter::Players::Single; break;
    case 2: filter.players = HistoryFilter::Players::Multi; break;
    case 3: filter.ruleSetKey = ruleSetKey(largeRound(kFirst)); break;
    case 4: filter.from = kFirst; filter.until = kFirst.addSecs(3600); break;
    case 5: filter.boardKey = boardKey(singleRound(kFirst)); break;
    case 6: filter.from = kFirst; filter.until = kFirst.addSecs(3600); filter.players = HistoryFilter::Players::Multi; break;
    default: break;
    }
    HistoryListModel model(*m_fixture.store);
    QSignalSpy counted(&model, &HistoryListModel::matchingCountChanged);
    model.setFilter(filter);
    QCOMPARE(model.matchingCount(), expected);
    QCOMPARE(model.rowCount(), std::min(expected, HistoryListModel::kPageSize));
    int pages = 1;
    while (model.canFetchMore({})) {
        model.fetchMore({});
        ++pages;
        QVERIFY(pages < 10);
    }
    QCOMPARE(model.rowCount(), expected);
    const QList<qint64> ids = idsOf(model);
    QCOMPARE(int(std::set<qint64>(ids.begin(), ids.end()).size()), expected);
    for (int row = 0; row < model.rowCount(); ++row) {
        const RoundSummary& s = *model.summary(row);
        if (row > 0)
            QVERIFY(model.summary(row - 1)->started >= s.started);
        if (filter.players != HistoryFilter::Players::Any)
            QCOMPARE(s.multiPlayer, filter.players == HistoryFilter::Players::Multi);
        if (filter.from.isValid())
            QVERIFY(s.started >= filter.from && s.started < filter.until);
        if (!filter.ruleSetKey.isEmpty())
            QCOMPARE(s.ruleSetKey, filter.ruleSetKey);
        if (!filter.boardKey.isEmpty())
            QCOMPARE(s.boardKey, filter.boardKey);
    }
    QCOMPARE(model.data(model.index(0, HistoryListModel::PlayersColumn), Qt::DisplayRole).toString(),
             model.summary(0)->multiPlayer ? QStringLiteral("2 players") : QStringLiteral("Single"));
}

// Guards a round recorded while the window is open: it appears at the top
// and the count follows, without the player asking.
void HistoryViews::listShowsANewRoundFirst()
{
    OpenStore fixture;
    for (int i = 0; i < 3; ++i)
        QVERIFY(fixture.store->record(singleRound(kFirst.addSecs(i))));
    HistoryListModel model(*fixture.store);
    QCOMPARE(model.rowCount(), 3);
    const std::optional<qint64> id = fixture.store->record(multiRound(kFirst.addDays(3)));
    QVERIFY(id);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.matchingCount(), 4);
    QCOMPARE(model.summary(0)->id, *id);
    QCOMPARE(model.data(model.index(0, HistoryListModel::ResultColumn), Qt::DisplayRole).toString(),
             QStringLiteral("You won"));
}

// Guards one round's words: every player's words in the order entered with
// the cancelled ones marked, the words nobody found (the board's words less
// everyone's), and each word's path on the board.
void HistoryViews::roundWordsGroupPlayersAndNobody()
{
    RoundWordsModel model;
    model.setRound(multiRound(kFirst));
    QCOMPARE(model.groupCount(), 3);
    QCOMPARE(model.wordsOf(0), QStringList({"CAT", "DOG", "QUIT"}));
    QCOMPARE(model.wordsOf(1), QStringList({"CATS", "CAT"}));
    QCOMPARE(model.wordsNobodyFound(), QStringList({"QUITE"}));
    QVERIFY(model.data(model.index(0, 0), Qt::DisplayRole).toString().startsWith(QStringLiteral("Ann (you): 3 points")));
    QVERIFY(model.data(model.index(2, 0), Qt::DisplayRole).toString().startsWith(QStringLiteral("Nobody found: 1 words")));

    const QModelIndex bob = model.index(1, 0);
    const QModelIndex bobsCat = model.index(1, 0, bob);
    QCOMPARE(model.wordAt(bobsCat), QStringLiteral("CAT"));
    QCOMPARE(model.data(bobsCat, RoundWordsModel::CancelledRole).toBool(), true);
    QCOMPARE(model.data(model.index(1, RoundWordsModel::PointsColumn, bob), Qt::DisplayRole).toInt(), 0);
    QCOMPARE(model.data(model.index(1, RoundWordsModel::EnteredColumn, bob), Qt::DisplayRole).toString(),
             QStringLiteral("0:12"));
    QCOMPARE(model.data(model.index(0, 0, bob), RoundWordsModel::CancelledRole).toBool(), false);

    // QUIT: the QU cube (5), I (6), T (7 or 3: the first in cell order is 3).
    const std::optional<round::CubePath> quit = model.pathAt(model.index(2, 0, model.index(0, 0)));
    QVERIFY(quit);
    QCOMPARE(quit->length, 3);
    QCOMPARE((*quit)[0], 5);
    QCOMPARE((*quit)[1], 6);
    QVERIFY(!model.pathAt(bob));  // a group has no path
    QCOMPARE(model.parent(bobsCat), bob);
}

// Guards the replay's timeline: at round time t and each speed, which
// player's word is lit (the latest entered, for kReplayLitMs of screen
// time, so longer in round time at higher speeds; two words of one second
// shown one after the other) and the running scores (a cancelled word
// scoring nothing).
void HistoryViews::replayTimeline_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("ms");
    QTest::addColumn<QStringList>("lit");
    QTest::addColumn<int>("annScore");
    QTest::addColumn<int>("bobScore");
    QTest::newRow("1x before any word") << 1 << 1999 << QStringList() << 0 << 0;
    QTest::newRow("1x Ann's first word") << 1 << 2000 << QStringList({"Ann:CAT"}) << 0 << 0;
    QTest::newRow("1x her second word of the same second") << 1 << 2500 << QStringList({"Ann:DOG"}) << 1 << 0;
    QTest::newRow("1x both players lit") << 1 << 3000 << QStringList({"Ann:DOG", "Bob:CATS"}) << 1 << 2;
    QTest::newRow("1x Ann's word gone out") << 1 << 4100 << QStringList({"Bob:CATS"}) << 1 << 2;
    QTest::newRow("1x nothing lit") << 1 << 9000 << QStringList() << 1 << 2;
    QTest::newRow("4x both still lit") << 4 << 7000 << QStringList({"Ann:DOG", "Bob:CATS"}) << 1 << 2;
    QTest::newRow("4x Ann's gone out") << 4 << 8600 << QStringList({"Bob:CATS"}) << 1 << 2;
    QTest::newRow("16x both still lit") << 16 << 9999 << QStringList({"Ann:DOG", "Bob:CATS"}) << 1 << 2;
    QTest::newRow("16x the next word replaces") << 16 << 10000 << QStringList({"Ann:QUIT", "Bob:CATS"}) << 3 << 2;
    QTest::newRow("16x a cancelled word scores 0") << 16 << 12000 << QStringList({"Ann:QUIT", "Bob:CAT"}) << 3 << 2;
    QTest::newRow("16x at the end") << 16 << 14000 << QStringList({"Ann:QUIT", "Bob:CAT"}) << 3 << 2;
}

void HistoryViews::replayTimeline()
{
    QFETCH(int, speed);
    QFETCH(int, ms);
    QFETCH(QStringList, lit);
    QFETCH(int, annScore);
    QFETCH(int, bobScore);
    ReplayModel replay(multiRound(kFirst));
    QStringList shown;
    for (const ReplayModel::Entry* e : replay.litAt(ms, speed)) {
        shown << replay.round().players[e->player].name + QLatin1Char(':') + e->text;
        QVERIFY(e->path.length > 0);  // every word lights a path
    }
    QCOMPARE(shown, lit);
    QCOMPARE(replay.scoreAt(0, ms), annScore);
    QCOMPARE(replay.scoreAt(1, ms), bobScore);
}

// Guards the playback itself: a tick moves on by its screen time times the
// speed, the end stops it (Finished, no timer left running), Play starts
// again from the beginning, Stop goes back to the start, and at 16× the real
// timer plays the 14-second round through in about a second.
void HistoryViews::replayPlaysThroughAndStops()
{
    ReplayModel replay(multiRound(kFirst));
    QCOMPARE(replay.durationMs(), 14000);
    replay.setSpeed(4);
    replay.setSpeed(3);  // not offered: ignored
    QCOMPARE(replay.speed(), 4);
    replay.advance(500);
    QCOMPARE(replay.positionMs(), 2000);
    QCOMPARE(replay.entriesUpTo(replay.positionMs()), 1);
    replay.seek(20000);
    QCOMPARE(replay.positionMs(), 14000);
    replay.stop();
    QCOMPARE(replay.positionMs(), 0);
    QCOMPARE(replay.state(), ReplayModel::State::Stopped);

    replay.setSpeed(16);
    QSignalSpy states(&replay, &ReplayModel::stateChanged);
    QSignalSpy moved(&replay, &ReplayModel::positionChanged);
    replay.play();
    QCOMPARE(replay.state(), ReplayModel::State::Playing);
    QTRY_COMPARE_WITH_TIMEOUT(replay.state(), ReplayModel::State::Finished, 10000);
    QCOMPARE(replay.positionMs(), 14000);
    QVERIFY(moved.size() > 5);  // it moved in steps, not in one jump
    const int steps = int(moved.size());
    QTest::qWait(3 * kReplayTickMs);
    QCOMPARE(int(moved.size()), steps);  // no tick after the end

    replay.play();  // from the start again
    QCOMPARE(replay.positionMs(), 0);
    replay.pause();
    QCOMPARE(replay.state(), ReplayModel::State::Paused);
    const qint64 at = replay.positionMs();
    QTest::qWait(3 * kReplayTickMs);
    QCOMPARE(replay.positionMs(), at);
}

// Guards the statistics' figures on a fixture worked out by hand: three
// rounds scoring 10, 4 and 7 of 20, 20 and 10 possible points.
void HistoryViews::statisticsFigures()
{
    OpenStore fixture;
    const QList<QList<RecordedWord>> words = {
        {word(QStringLiteral("QUITE"), 1), word(QStringLiteral("CATS"), 2), word(QStringLiteral("DOGMAN"), 3),
         word(QStringLiteral("CAT"), 4), word(QStringLiteral("TEA"), 5)},  // TEA dropped below: 3 + 2 + 4 + 1 = 10
        {word(QStringLiteral("CATS"), 2), word(QStringLiteral("CAT"), 4), word(QStringLiteral("TEA"), 5)},  // 2 + 1 + 1 = 4
        {word(QStringLiteral("QUITE"), 9), word(QStringLiteral("QUIT"), 10), word(QStringLiteral("CAT"), 11),
         word(QStringLiteral("TEA"), 12)},  // 3 + 2 + 1 + 1 = 7
    };
    const QList<int> possible = {20, 20, 10};
    for (int i = 0; i < 3; ++i) {
        QList<RecordedWord> w = words[i];
        if (i == 0)
            w.removeLast();  // 10 points
        RoundRecord r = singleRound(kFirst.addDays(i), w);
        r.possiblePoints = possible[i];
        QVERIFY(fixture.store->record(r));
    }
    QVERIFY(fixture.store->record(largeRound(kFirst)));  // another rule set: not counted

    StatisticsModel model(*fixture.store);
    QCOMPARE(model.ruleSets().size(), 2);
    QCOMPARE(model.ruleSetKey(), ruleSetKey(singleRound(kFirst)));
    QStringList figures;
    for (const StatisticsModel::Figure& f : model.figures())
        figures << f.label + QStringLiteral(": ") + f.value;
    QCOMPARE(figures, QStringList({"Rounds played: 3", "Best score: 10", "Average score: 7.0",
                                   "Share of possible points: 42.0%", "Longest word: DOGMAN (6 letters)",
                                   "Most words in a round: 4"}));
    QCOMPARE(model.mostFoundText(), QStringLiteral("CAT\u00a0\u00d73, CATS\u00a0\u00d72, QUITE\u00a0\u00d72, TEA\u00a0\u00d72, DOGMAN\u00a0\u00d71, QUIT\u00a0\u00d71"));
    const StatisticsModel::Series score = model.scoreSeries();
    QCOMPARE(score.points.size(), 3);
    QCOMPARE(score.points[1].y(), 4.0);
    QCOMPARE(qint64(score.points[2].x()), kFirst.addDays(2).toMSecsSinceEpoch());
    QCOMPARE(model.shareSeries().points[2].y(), 70.0);
    QCOMPARE(model.wordsSeries().points[0].y(), 4.0);

    QSignalSpy changed(&model, &StatisticsModel::changed);
    model.setRuleSet(ruleSetKey(largeRound(kFirst)));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model.statistics().rounds, 1);
    QCOMPARE(model.figures().size(), 6);
    // A round recorded while the window is open counts at once.
    QVERIFY(fixture.store->record(largeRound(kFirst.addDays(5))));
    QCOMPARE(model.statistics().rounds, 2);
}

// Guards the averaging of a long history for the charts: never more than
// the limit of points, each the means of its consecutive rounds in time
// order (recorded out of order here), the last rounds kept; other rule sets
// left out; the figures over every round, not the points.
void HistoryViews::longSeriesAreAveraged()
{
    OpenStore fixture;
    QList<RoundRecord> rounds;
    for (int i = 0; i < 100; ++i) {
        // Round i scores i % 3 with as many words, of 10 possible points.
        QList<RecordedWord> words;
        for (int w = 0; w < i % 3; ++w)
            words << word(w == 0 ? QStringLiteral("CAT") : QStringLiteral("DOG"), 5 + w);
        RoundRecord r = singleRound(kFirst.addSecs(600 * i), words);
        r.possiblePoints = 10;
        rounds.prepend(r);
    }
    rounds << largeRound(kFirst);
    QVERIFY(fixture.store->importRounds(rounds).ok);
    const QString key = ruleSetKey(singleRound(kFirst));

    const RuleSetCharts charts = fixture.store->summary(key, 40).charts;
    QCOMPARE(charts.rounds, 100);
    QCOMPARE(charts.roundsPerPoint, 3);
    QCOMPARE(charts.points.size(), 34);
    const ChartPoint& first = charts.points.front();
    QCOMPARE(first.startedMs, double(kFirst.addSecs(600).toMSecsSinceEpoch()));  // the middle of 0, 600, 1200 s
    QCOMPARE(first.score, 1.0);
    QCOMPARE(first.sharePercent, 10.0);
    QCOMPARE(first.words, 1.0);
    const ChartPoint& last = charts.points.back();  // the 100th round alone
    QCOMPARE(last.startedMs, double(kFirst.addSecs(600 * 99).toMSecsSinceEpoch()));
    QCOMPARE(last.score, 0.0);
    for (int i = 1; i < charts.points.size(); ++i)
        QVERIFY(charts.points[i].startedMs > charts.points[i - 1].startedMs);
    // Few rounds: a point a round.
    const RuleSetCharts each = fixture.store->summary(key, 400).charts;
    QCOMPARE(each.roundsPerPoint, 1);
    QCOMPARE(each.points.size(), 100);
    QCOMPARE(each.points[5].score, 2.0);
    QCOMPARE(each.points[5].sharePercent, 20.0);
    QVERIFY(fixture.store->summary(QStringLiteral("6x6;3;T;180;"), 40).charts.points.isEmpty());

    StatisticsModel model(*fixture.store);
    QCOMPARE(model.scoreSeries().points.size(), 100);
    QCOMPARE(model.scoreSeries().maxY, 2.0);
    QCOMPARE(model.scoreSeries().minY, 0.0);
    QCOMPARE(model.statistics().rounds, 100);
    QCOMPARE(model.statistics().bestScore, 2);
    QCOMPARE(model.statistics().averageScore, 0.99);  // 33 ones and 33 twos in 100 rounds
    QCOMPARE(model.statistics().mostWordsInRound, 2);
}

void HistoryViews::onePassMatchesTheWindowedQuery_data()
{
    QTest::addColumn<QList<RoundRecord>>("rounds");
    QTest::addColumn<int>("maxPoints");
    const RoundRecord standard = singleRound(kFirst);
    const RoundRecord large = largeRound(kFirst);
    QTest::newRow("one round") << QList<RoundRecord>{roundOf(standard, kFirst, {4, 6, 3}, 40)} << 400;
    QTest::newRow("one round, no word, nothing possible")
        << QList<RoundRecord>{roundOf(standard, kFirst, {}, 0)} << 400;
    // Equal longest words: the earliest round's, and in one millisecond the
    // first stored; equal best scores and word counts.
    QTest::newRow("ties")
        << QList<RoundRecord>{roundOf(standard, kFirst.addSecs(300), {6, 3}, 50, 'K'),
                              roundOf(standard, kFirst.addSecs(100), {6, 3}, 50, 'C', QStringLiteral("Bo")),
                              roundOf(standard, kFirst.addSecs(100), {3, 6}, 50, 'E', QStringLiteral("Al")),
                              roundOf(standard, kFirst.addSecs(200), {5, 4}, 50, 'P')}
        << 2;
    // The other rule set's longer words, higher scores and later rounds stay out.
    QTest::newRow("rules mixed")
        << QList<RoundRecord>{roundOf(large, kFirst, {9, 9, 9}, 0), roundOf(standard, kFirst.addSecs(60), {4}, 20),
                              roundOf(large, kFirst.addSecs(120), {8}, 10), roundOf(standard, kFirst.addSecs(180), {5, 3}, 0),
                              roundOf(large, kFirst.addSecs(240), {7}, 30)}
        << 1;
    // Rule sets with as many rounds listed in the order of their keys.
    QTest::newRow("rule sets with as many rounds")
        << QList<RoundRecord>{roundOf(large, kFirst, {3}, 5), roundOf(standard, kFirst.addSecs(60), {4}, 20),
                              roundOf(large, kFirst.addSecs(120), {5}, 10), roundOf(standard, kFirst.addSecs(180), {6}, 9)}
        << 400;
    QTest::newRow("generated, a point a round") << generatedHistory(300) << 400;
    QTest::newRow("generated, runs of rounds") << generatedHistory(3000) << 400;
    QTest::newRow("generated, a last run cut short") << generatedHistory(1000) << 7;
}

// Guards the one pass that gives the Statistics window its figures and
// chart points: on each rule set it must say what SQLite's aggregate and
// windowed queries say (every figure, the longest word's tie-break, the runs
// of rounds behind each point and their means), and nothing of another rule
// set may leak in; the rule sets counted one by one must be listed as
// grouping them listed them.
void HistoryViews::onePassMatchesTheWindowedQuery()
{
    QFETCH(QList<RoundRecord>, rounds);
    QFETCH(int, maxPoints);
    OpenStore fixture;
    const HistoryImportResult imported = fixture.store->importRounds(rounds);
    QVERIFY2(imported.ok, qPrintable(imported.error));
    QCOMPARE(imported.added, int(rounds.size()));
    reference::WindowedStatistics windowed(fixture.store->filePath());
    QVERIFY(windowed.isOpen());

    QCOMPARE(fixture.store->ruleSets(), windowed.ruleSets());
    const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); };
    const QStringList keys = {ruleSetKey(singleRound(kFirst)), ruleSetKey(largeRound(kFirst))};
    for (const QString& key : keys) {
        const RuleSetSummary got = fixture.store->summary(key, maxPoints);
        const RuleSetSummary want = windowed.summary(key, maxPoints);
        QVERIFY2(windowed.lastError().isEmpty(), qPrintable(windowed.lastError()));
        QCOMPARE(got.figures.ruleSetKey, key);
        QCOMPARE(got.figures.rounds, want.figures.rounds);
        QCOMPARE(got.figures.bestScore, want.figures.bestScore);
        QVERIFY(near(got.figures.averageScore, want.figures.averageScore));
        QVERIFY(near(got.figures.share, want.figures.share));
        QCOMPARE(got.figures.longestWord, want.figures.longestWord);
        QCOMPARE(got.figures.mostWordsInRound, want.figures.mostWordsInRound);
        QCOMPARE(got.figures.mostFound, want.figures.mostFound);
        QVERIFY(got.figures.series.isEmpty());
        QCOMPARE(got.charts.rounds, want.charts.rounds);
        QCOMPARE(got.charts.roundsPerPoint, want.charts.roundsPerPoint);
        QCOMPARE(got.charts.points.size(), want.charts.points.size());
        for (int i = 0; i < got.charts.points.size(); ++i) {
            const ChartPoint& g = got.charts.points[i];
            const ChartPoint& w = want.charts.points[i];
            QVERIFY2(near(g.startedMs, w.startedMs) && near(g.score, w.score) && near(g.sharePercent, w.sharePercent)
                         && near(g.words, w.words),
                     qPrintable(QStringLiteral("%1: point %2 differs").arg(key).arg(i)));
        }
    }
    // The full series is the same pass: every round, oldest first.
    const RuleSetStatistics full = fixture.store->statistics(keys[0]);
    QCOMPARE(full.series.size(), full.rounds);
    for (int i = 1; i < full.series.size(); ++i)
        QVERIFY(full.series[i - 1].started <= full.series[i].started);
}

// Guards the code shown for a kept round: it deals the round's own board
// under its rules (the same board key), whether read from the full round
// or from the list's board key.
void HistoryViews::roundsCarryTheirChallengeCode()
{
    const RoundRecord r = singleRound(kFirst);
    const QString code = challengeCodeOf(r);
    QVERIFY(!code.isEmpty());
    QCOMPARE(challengeCodeOfBoardKey(boardKey(r)), code);
    const round::ChallengeDecoded decoded = round::decodeChallenge(code);
    QVERIFY(decoded.ok());
    QCOMPARE(boardKeyOf(*decoded.challenge), boardKey(r));
    // A board the game's cubes cannot deal has no code.
    QVERIFY(challengeCodeOf(largeRound(kFirst)).isEmpty());
    QVERIFY(challengeCodeOfBoardKey(QStringLiteral("4x4;3;T;180;;NOTABOARD")).isEmpty());
}

// Guards the groups of rounds played on the same board under the same
// rules (a challenge code's rounds, Play This Board Again): the same
// letters under another length are another group, a board played once is
// none; each group's count, best score and last round; its code names that
// group and the list filtered by it shows exactly its rounds.
void HistoryViews::boardsPlayedAgainAreGrouped()
{
    OpenStore fixture;
    auto quickie = [](const QDateTime& started) {
        RoundRecord r = singleRound(started);
        r.lengthSeconds = r.playedSeconds = 90;
        return r;
    };
    RoundRecord elsewhere = singleRound(kFirst.addDays(4));
    elsewhere.board = lettersOf(QStringLiteral("DOGSQITECATREMAN"));
    const QList<RoundRecord> rounds = {
        singleRound(kFirst),                                                                    // Ann 2
        singleRound(kFirst.addDays(1), {word(QStringLiteral("CATS"), 4), word(QStringLiteral("QUITE"), 9)}),  // Ann 5
        multiRound(kFirst.addDays(2)),                                                          // Ann 3
        quickie(kFirst.addSecs(3600)),
        quickie(kFirst.addDays(3)),
        elsewhere,
    };
    QVERIFY(fixture.store->importRounds(rounds).ok);

    const QList<BoardGroup> groups = fixture.store->repeatedBoards();
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups[0].boardKey, boardKey(quickie(kFirst)));
    QCOMPARE(groups[0].rounds, 2);
    QCOMPARE(groups[0].lastPlayed, kFirst.addDays(3));
    QCOMPARE(groups[1].boardKey, boardKey(singleRound(kFirst)));
    QCOMPARE(groups[1].rounds, 3);
    QCOMPARE(groups[1].bestScore, 5);
    QCOMPARE(groups[1].lastPlayed, kFirst.addDays(2));
    QCOMPARE(fixture.store->repeatedBoards(1).size(), 1);

    for (const BoardGroup& group : groups) {
        const QString code = challengeCodeOfBoardKey(group.boardKey);
        const round::ChallengeDecoded decoded = round::decodeChallenge(code);
        QVERIFY2(decoded.ok(), qPrintable(code));
        QCOMPARE(boardKeyOf(*decoded.challenge), group.boardKey);
        HistoryListModel list(*fixture.store);
        HistoryFilter filter;
        filter.boardKey = group.boardKey;
        list.setFilter(filter);
        QCOMPARE(list.matchingCount(), group.rounds);
        QCOMPARE(list.summary(0)->started, group.lastPlayed);
    }
}

QTEST_GUILESS_MAIN(HistoryViews)
#include "tst_history_views.moc"
