// Finished rounds reach the history from the round's own end: a
// single-player round when its end says it is over, a multi-player round on
// every copy when the card is scored, each copy with what it saw (every
// player's words, the cancelled ones, the seconds they arrived at).

#include "SessionSeats.h"

#include "multiplayer/SessionRoundRecorder.h"
#include "round/WordPath.h"
#include "scores/HistoryStore.h"
#include "scores/RoundRecorder.h"

#include <QTemporaryDir>

using namespace zandle::mptest;
using namespace zandle;

namespace {

scores::PossibleWords knownPossible(const round::GameRules&, const round::Letters&)
{
    return {{"CAT", "CATS", "QUIT", "QUITE", "SIT", "TIE", "TIN"}, 1 + 2 + 2 + 3 + 1 + 1 + 1};
}

// Enters `word` on `model` along the first path that spells it.
bool enter(round::RoundModel& model, const QString& word)
{
    const auto path = round::findWordPath(model.geometry(), model.board(), word);
    if (!path || !model.pickPath(*path))
        return false;
    return model.enterWord().outcome == round::WordOutcome::Accepted;
}

const scores::RecordedWord* find(const scores::RecordedPlayer& p, const QString& word)
{
    for (const scores::RecordedWord& w : p.words)
        if (w.word == word)
            return &w;
    return nullptr;
}

}  // namespace

class RoundHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void singlePlayerRoundRecordedAtItsEnd();
    void multiPlayerRoundRecordedOnEveryCopy();
};

// Guards: a single-player round not recorded, recorded twice, or recorded
// with the wrong seconds (a pause counted as play) or without its words.
void RoundHistoryTest::singlePlayerRoundRecordedAtItsEnd()
{
    QTemporaryDir dir;
    scores::HistoryStore store(dir.filePath(scores::kHistoryFileName));
    QVERIFY(store.open());

    round::SessionFlags flags;
    round::RoundModel model;
    model.setWordCheck(knownWord);
    auto* ticks = new platform::ManualTickSource;
    round::RoundClock clock(model, ticks);
    round::RoundEnd end(model, clock, flags);
    scores::SingleRoundRecorder recorder(model, end);
    recorder.setPlayerName([] { return QStringLiteral("Solo"); });
    recorder.setPossibleWords(knownPossible);
    QList<scores::RoundRecord> finished;
    connect(&recorder, &scores::SingleRoundRecorder::roundFinished, &store, [&](const scores::RoundRecord& r) {
        finished << r;
        QVERIFY(store.record(r));
    });

    round::Letters board = knownDeal();
    round::widenFaces(board);
    model.setGameLength(round::kQuickieSeconds);
    model.setBoard(board);
    const QDateTime before = QDateTime::currentDateTimeUtc();
    model.start();
    clock.start();
    QVERIFY(enter(model, QStringLiteral("CAT")));
    QTest::qWait(1100);
    // Paused time is not play.
    QVERIFY(model.pause());
    QTest::qWait(1200);
    QVERIFY(model.resume());
    QVERIFY(enter(model, QStringLiteral("QUITE")));
    clock.stop();
    QVERIFY(end.endByPlayer());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
    QTest::qWait(500);
    QCOMPARE(finished.size(), 1);

    QCOMPARE(store.roundCount(), 1);
    const auto back = store.round(store.rounds({}, 0, 1).value(0).id);
    QVERIFY(back.has_value());
    QVERIFY(!back->multiPlayer);
    QVERIFY(back->started >= before.addMSecs(-1) && back->started <= before.addSecs(1));
    QCOMPARE(back->lengthSeconds, round::kQuickieSeconds);
    QCOMPARE(back->playedSeconds, 1);
    QCOMPARE(back->boardText(), QStringLiteral("CATSOQIEDRNXGUMP"));
    QCOMPARE(back->players.size(), 1);
    const scores::RecordedPlayer& solo = back->players[0];
    QCOMPARE(solo.name, QStringLiteral("Solo"));
    QVERIFY(solo.self);
    QCOMPARE(solo.score, 1 + 3);
    QCOMPARE(solo.words, (QList<scores::RecordedWord>{{"CAT", 0, 1, false}, {"QUITE", 1, 3, false}}));
    QCOMPARE(back->possiblePoints, 11);
    QCOMPARE(back->possibleWords.size(), 7);
}

// Guards: a copy that records only its own words, misses the cancelled
// flag, marks the wrong player as itself, gives totals other than the
// card's, or records nothing because it did not host.
void RoundHistoryTest::multiPlayerRoundRecordedOnEveryCopy()
{
    QTemporaryDir dir;
    Seats t;
    QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann"), QStringLiteral("Bea")}));
    std::vector<std::unique_ptr<scores::HistoryStore>> stores;
    for (int i = 0; i < 3; ++i) {
        stores.push_back(std::make_unique<scores::HistoryStore>(dir.filePath(QStringLiteral("h%1.sqlite").arg(i))));
        QVERIFY(stores.back()->open());
        auto* recorder = new SessionRoundRecorder(t.at(i).ctl(), &t.at(i).ctl());
        recorder->setPossibleWords(knownPossible);
        scores::HistoryStore* store = stores.back().get();
        connect(recorder, &SessionRoundRecorder::roundFinished, store,
                [store](const scores::RoundRecord& r) { QVERIFY(store->record(r)); });
    }
    Seat& hank = t.host();
    Seat& ann = t.at(1);
    Seat& bea = t.at(2);
    hank.length = round::kQuickieSeconds;
    hank.ctl().startPressed();
    QVERIFY(t.allIn(RoundPhase::Playing));

    hank.word(QStringLiteral("CAT"));
    ann.word(QStringLiteral("CAT"));
    bea.word(QStringLiteral("TIN"));
    QTest::qWait(1100);
    ann.word(QStringLiteral("SIT"));
    for (Seat* s : {&hank, &ann, &bea})
        QTRY_COMPARE_WITH_TIMEOUT(s->ctl().ledger().words(1), (QStringList{"CAT", "SIT"}), 10000);
    for (Seat* s : {&hank, &ann, &bea})
        s->clockRunsOut();
    QVERIFY(t.allIn(RoundPhase::Scored));

    for (int i = 0; i < 3; ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(stores[std::size_t(i)]->roundCount(), 1, 5000);
        const auto id = stores[std::size_t(i)]->rounds({}, 0, 1).value(0).id;
        const auto r = stores[std::size_t(i)]->round(id);
        QVERIFY(r.has_value());
        QVERIFY(r->multiPlayer);
        QCOMPARE(r->lengthSeconds, round::kQuickieSeconds);
        QCOMPARE(r->boardText(), QStringLiteral("CATSOQIEDRNXGUMP"));
        QCOMPARE(r->players.size(), 3);
        const QStringList names = {"Hank", "Ann", "Bea"};
        const QList<int> totals = t.at(i).ctl().card().result().totals;
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(r->players[c].name, names[c]);
            QCOMPARE(r->players[c].self, c == i);
            QCOMPARE(r->players[c].score, totals[c]);
        }
        QCOMPARE(totals, (QList<int>{0, 1, 1}));
        const scores::RecordedWord* hankCat = find(r->players[0], "CAT");
        const scores::RecordedWord* annCat = find(r->players[1], "CAT");
        const scores::RecordedWord* sit = find(r->players[1], "SIT");
        const scores::RecordedWord* tin = find(r->players[2], "TIN");
        QVERIFY(hankCat && annCat && sit && tin);
        QVERIFY(hankCat->cancelled && annCat->cancelled && !sit->cancelled && !tin->cancelled);
        QCOMPARE(hankCat->points, 0);
        QCOMPARE(sit->points, 1);
        // Seconds as this copy saw the words arrive.
        QCOMPARE(tin->second, 0);
        QVERIFY2(sit->second >= 1 && sit->second <= 3, qPrintable(QString::number(sit->second)));
        QCOMPARE(r->possiblePoints, 11);
    }
}

QTEST_MAIN(RoundHistoryTest)
#include "tst_round_history.moc"
