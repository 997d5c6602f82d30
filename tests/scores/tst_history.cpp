// The history of rounds: rounds written and read back whole, the queries the
// history and statistics windows make, a file of the first schema brought up
// to date, a damaged file kept aside, a kill in the middle of a write, and
// export and import (a duplicate merged once, a malformed file refused).
#include "scores/HistoryStore.h"
#include "scores/HistoryTransfer.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

using namespace zandle;
using namespace zandle::scores;

Q_DECLARE_METATYPE(zandle::scores::RoundRecord)
Q_DECLARE_METATYPE(zandle::scores::HistoryImportResult)
Q_DECLARE_METATYPE(zandle::scores::HistoryExportResult)
Q_DECLARE_METATYPE(zandle::scores::HistoryOpenResult)

namespace {

round::Letters lettersOf(const QString& text)
{
    round::Letters board;
    for (int i = 0; i < text.size(); ++i)
        board[std::size_t(i)] = text[i] == u'Q' ? QStringLiteral("QU") : text[i] == u'Ĳ' ? QStringLiteral("IJ") : QString(text[i]);
    return board;
}

QDateTime at(const QString& iso) { return QDateTime::fromString(iso, Qt::ISODateWithMs).toUTC(); }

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

RoundRecord singleRound(const QDateTime& started = at(QStringLiteral("2026-03-01T10:00:00.250Z")))
{
    RoundRecord r;
    r.rules = round::GameRules::standard();
    r.board = lettersOf(QStringLiteral("CATSQITEDOGREMAN"));
    r.started = started;
    r.lengthSeconds = 180;
    r.playedSeconds = 180;
    r.players = {player(QStringLiteral("Ann"), true,
                        {word(QStringLiteral("CATS"), 4), word(QStringLiteral("QUITE"), 17), word(QStringLiteral("DOG"), 90)})};
    r.possibleWords = {QStringLiteral("CAT"), QStringLiteral("CATS"), QStringLiteral("DOG"), QStringLiteral("QUIT"),
                       QStringLiteral("QUITE")};
    r.possiblePoints = 1 + 2 + 1 + 2 + 3;
    return r;
}

RoundRecord multiRound(const QDateTime& started = at(QStringLiteral("2026-03-02T20:30:00.000Z")))
{
    RoundRecord r = singleRound(started);
    r.multiPlayer = true;
    r.rules.roundLengths = {60, 120, 240};
    r.lengthSeconds = 120;
    r.playedSeconds = 95;  // ended early by the host
    // CATS found by both: cancelled in both columns.
    r.players = {player(QStringLiteral("Bob; the host"), false,
                        {word(QStringLiteral("CATS"), 3, true), word(QStringLiteral("DOG"), 40)}),
                 player(QStringLiteral("Ann"), true,
                        {word(QStringLiteral("QUITE"), 12), word(QStringLiteral("CATS"), 21, true)}),
                 player(QStringLiteral("Cy"), false, {})};
    return r;
}

RoundRecord largeRound(const QDateTime& started = at(QStringLiteral("2026-03-03T08:00:00.999Z")))
{
    RoundRecord r;
    r.rules = round::GameRules::forBoard(6);
    r.rules.mode = round::RoundMode::FindThemAll;
    r.rules.language = QStringLiteral("de");
    r.rules.cubes = QStringList(36, QStringLiteral("ABCDÄQ"));
    r.board = lettersOf(QStringLiteral("QABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÜBCDEFQ"));
    r.started = started;
    r.lengthSeconds = 0;
    r.playedSeconds = 1234;
    r.players = {player(QStringLiteral("Zoë"), true, {})};
    return r;
}

// A Dutch round: the Ĳ face on a cube and on the board, words spelled with it.
RoundRecord dutchRound(const QDateTime& started = at(QStringLiteral("2026-03-04T09:15:00.000Z")))
{
    RoundRecord r = singleRound(started);
    r.rules.language = QStringLiteral("nl");
    r.rules.cubes[0] = QStringLiteral("ĲAEKLS");
    r.board = lettersOf(QStringLiteral("ĲSKAQITEDOGREMAN"));
    r.players = {player(QStringLiteral("Ann"), true, {word(QStringLiteral("IJS"), 4), word(QStringLiteral("IJSKAST"), 30)})};
    r.possibleWords = {QStringLiteral("IJS"), QStringLiteral("IJSKAST")};
    r.possiblePoints = 1 + 5;
    return r;
}

// A German round with its own letters in the words too.
RoundRecord germanRound(const QDateTime& started = at(QStringLiteral("2026-03-05T11:00:00.000Z")))
{
    RoundRecord r = singleRound(started);
    r.rules.language = QStringLiteral("de");
    r.board = lettersOf(QStringLiteral("MÄDCHENQITEÖLÜBR"));
    r.players = {player(QStringLiteral("Jörg"), true, {word(QStringLiteral("MÄDCHEN"), 8), word(QStringLiteral("ÖL"), 9)})};
    r.possibleWords = {QStringLiteral("MÄDCHEN")};
    r.possiblePoints = 5;
    return r;
}

// Every round the kill test's writer stores: the n-th, told apart by its time
// and its words, large enough that most of a write's time is spent inside its
// transaction.
RoundRecord numberedRound(int n)
{
    RoundRecord r = singleRound(at(QStringLiteral("2025-01-01T00:00:00.000Z")).addSecs(qint64(n) * 60));
    QList<RecordedWord> words;
    for (int i = 0; i < 400; ++i)
        words.append(word(QStringLiteral("W") + QChar(u'A' + i % 26) + QChar(u'A' + (i / 26) % 26) + QChar(u'A' + n % 26),
                          i % 180));
    r.players = {player(QStringLiteral("Writer"), true, words)};
    r.possibleWords.clear();
    for (int i = 0; i < 3000; ++i)
        r.possibleWords << QStringLiteral("P") + QString(QChar(u'A' + i % 26)) + QString(QChar(u'A' + (i / 26) % 26))
                               + QString(QChar(u'A' + (i / 676) % 26));
    r.possiblePoints = 3000 * 2;
    return r;
}

// A file of `count` numbered rounds as the program exports them.
QByteArray numberedExport(int count, int from = 0)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    int n = from;
    RoundRecord current;
    writeHistoryJson(buffer, [&]() -> const RoundRecord* {
        if (n >= from + count)
            return nullptr;
        current = numberedRound(n++);
        return &current;
    });
    return buffer.data();
}

// Overwrites the page header of a b-tree leaf page near the middle of the
// SQLite file at `path` (not the first page: the file still opens): the page
// number, or 0 when none was found.
int damageInnerPage(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return 0;
    const QByteArray header = f.read(100);
    int pageSize = (uchar(header.at(16)) << 8) | uchar(header.at(17));
    if (pageSize == 1)
        pageSize = 65536;
    const qint64 pages = f.size() / pageSize;
    for (qint64 step = 0; step < pages / 2; ++step) {
        for (const qint64 page : {pages / 2 + step, pages / 2 - step}) {
            if (page < 2 || page >= pages)
                continue;
            f.seek(page * pageSize);
            const char type = f.read(1).at(0);
            if (type != 0x0A && type != 0x0D)   // leaf pages of an index or a table
                continue;
            f.seek(page * pageSize);
            f.write(QByteArray(8, '\xff'));
            return int(page + 1);
        }
    }
    return 0;
}

// The first schema, as the first program that kept a history wrote it: the
// fixture for the migration. Never changes with the program.
const char* const kFirstSchema[] = {
    "CREATE TABLE rounds ( id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL, length_seconds INTEGER NOT NULL,"
    " played_seconds INTEGER NOT NULL, multi_player INTEGER NOT NULL, board_width INTEGER NOT NULL,"
    " board_height INTEGER NOT NULL, min_length INTEGER NOT NULL, mode TEXT NOT NULL, language TEXT NOT NULL,"
    " cubes TEXT NOT NULL, round_lengths TEXT NOT NULL, board TEXT NOT NULL, rule_set TEXT NOT NULL,"
    " board_key TEXT NOT NULL, identity TEXT NOT NULL, self_name TEXT NOT NULL, self_score INTEGER NOT NULL,"
    " self_words INTEGER NOT NULL, self_longest TEXT NOT NULL, player_count INTEGER NOT NULL,"
    " best_score INTEGER NOT NULL, winners TEXT NOT NULL, possible_points INTEGER NOT NULL,"
    " possible_count INTEGER NOT NULL, possible_words BLOB NOT NULL)",
    "CREATE TABLE players ( round_id INTEGER NOT NULL REFERENCES rounds(id) ON DELETE CASCADE,"
    " seat INTEGER NOT NULL, name TEXT NOT NULL, is_self INTEGER NOT NULL, score INTEGER NOT NULL,"
    " PRIMARY KEY (round_id, seat)) WITHOUT ROWID",
    "CREATE TABLE words ( round_id INTEGER NOT NULL, seat INTEGER NOT NULL, ord INTEGER NOT NULL,"
    " word TEXT NOT NULL, second INTEGER NOT NULL, points INTEGER NOT NULL, cancelled INTEGER NOT NULL,"
    " PRIMARY KEY (round_id, seat, ord)) WITHOUT ROWID",
    "CREATE INDEX rounds_started ON rounds(started_ms)",
    "CREATE INDEX rounds_identity ON rounds(identity)",
    // Two rounds of 4×4 play: Ann found CATS twice and DOG once.
    "INSERT INTO rounds VALUES (7, 1700000000000, 180, 180, 0, 4, 4, 3, 'T', '',"
    " 'GTNVEI,PACEMD,CASERL,FYHEEI,WSNDEO,RWGLIU,BFXROI,HESINP,TACOAI,MAQOBJ,DZNVEA,LEKUGY,NKDTUO,ORAMSH,SUTELP,YLTBAI',"
    " '90,180,300', 'CATSQITEDOGREMAN', '4x4;3;T;180;', '4x4;3;T;180;;CATSQITEDOGREMAN', 'x7', 'Ann', 3, 2, 'CATS', 1,"
    " 3, '[\"Ann\"]', 9, 0, x'')",
    "INSERT INTO rounds VALUES (8, 1700000600000, 180, 170, 0, 4, 4, 3, 'T', '',"
    " 'GTNVEI,PACEMD,CASERL,FYHEEI,WSNDEO,RWGLIU,BFXROI,HESINP,TACOAI,MAQOBJ,DZNVEA,LEKUGY,NKDTUO,ORAMSH,SUTELP,YLTBAI',"
    " '90,180,300', 'CATSQITEDOGREMAN', '4x4;3;T;180;', '4x4;3;T;180;;CATSQITEDOGREMAN', 'x8', 'Ann', 2, 1, 'CATS', 1,"
    " 2, '[\"Ann\"]', 9, 0, x'')",
    "INSERT INTO players VALUES (7, 0, 'Ann', 1, 3)",
    "INSERT INTO players VALUES (8, 0, 'Ann', 1, 2)",
    "INSERT INTO words VALUES (7, 0, 0, 'CATS', 5, 2, 0)",
    "INSERT INTO words VALUES (7, 0, 1, 'DOG', 9, 1, 0)",
    "INSERT INTO words VALUES (8, 0, 0, 'CATS', 30, 2, 0)",
    "PRAGMA user_version = 1",
};

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Exports `store` as JSON into memory.
QByteArray exportJson(const HistoryStore& store)
{
    QList<RoundRecord> all;
    store.forEachRound([&](const RoundRecord& r) {
        all.append(r);
        return true;
    });
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    int i = 0;
    writeHistoryJson(buffer, [&]() -> const RoundRecord* { return i < all.size() ? &all[i++] : nullptr; });
    return buffer.data();
}

// A round as stored: the id set, and the record otherwise unchanged.
RoundRecord withId(RoundRecord r, qint64 id)
{
    r.id = id;
    return r;
}

}  // namespace

class HistoryTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QTemporaryDir m_kept;   // files made once for several tests
    QString path(const QString& name = kHistoryFileName) const { return m_dir.filePath(name); }

    // A history of `rounds` numbered rounds at path(), made once for each count.
    bool historyOfNumberedRounds(int rounds)
    {
        const QString made = m_kept.filePath(QStringLiteral("numbered-%1.sqlite").arg(rounds));
        if (!QFileInfo::exists(made)) {
            HistoryStore store(made);
            if (!store.open() || !store.importRounds(readHistoryJson(numberedExport(rounds)).rounds).ok)
                return false;
        }
        return QFile::copy(made, path());
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        for (const QString& f : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(f));
    }

    // Guards: any field of a round lost or altered on its way through the
    // file (word order, seconds, cancelled flags, who is this copy's player,
    // the rules, the Qu face, the possible words).
    void roundReadBackWhole_data()
    {
        QTest::addColumn<RoundRecord>("round");
        QTest::newRow("single-player, standard rules") << singleRound();
        QTest::newRow("multi-player, a cancelled word, a player without words") << multiRound();
        QTest::newRow("6x6, find them all, a language, no words") << largeRound();
        QTest::newRow("Dutch, the IJ face") << dutchRound();
        QTest::newRow("German, own letters in board and words") << germanRound();
    }
    void roundReadBackWhole()
    {
        QFETCH(RoundRecord, round);
        {
            HistoryStore store(path());
            QCOMPARE(store.open().outcome, HistoryOpen::Created);
            QSignalSpy added(&store, &HistoryStore::roundAdded);
            const auto id = store.record(round);
            QVERIFY2(id.has_value(), qPrintable(store.lastError()));
            QCOMPARE(added.size(), 1);
        }
        // A new store on the same file: what was read comes from the disk.
        HistoryStore store(path());
        QCOMPARE(store.open().outcome, HistoryOpen::Opened);
        const QList<RoundSummary> list = store.rounds({}, 0, 10);
        QCOMPARE(list.size(), 1);
        const auto back = store.round(list[0].id);
        QVERIFY(back.has_value());
        QCOMPARE(*back, withId(round, list[0].id));
        // The list's summary agrees with the round.
        const RecordedPlayer* self = round.self();
        QCOMPARE(list[0].selfName, self->name);
        QCOMPARE(list[0].selfScore, self->score);
        QCOMPARE(list[0].selfWords, int(self->words.size()));
        QCOMPARE(list[0].boardKey, boardKey(round));
        QCOMPARE(list[0].ruleSetKey, ruleSetKey(round));
        QCOMPARE(list[0].playerCount, int(round.players.size()));
        QCOMPARE(list[0].multiPlayer, round.multiPlayer);
    }

    // Guards: a mode stored under another name than the one files of earlier
    // versions hold, in the database, the rule set's key and the export.
    void modeStoredByItsNames_data()
    {
        QTest::addColumn<RoundRecord>("round");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("ruleSet");
        QTest::addColumn<QString>("exported");
        QTest::newRow("timed") << singleRound() << "T" << "4x4;3;T;180;" << "timed";
        QTest::newRow("find them all") << largeRound() << "A" << "6x6;4;A;0;de" << "findThemAll";
    }
    void modeStoredByItsNames()
    {
        QFETCH(RoundRecord, round);
        QFETCH(QString, column);
        QFETCH(QString, ruleSet);
        QFETCH(QString, exported);
        {
            HistoryStore store(path());
            QVERIFY(store.open());
            QVERIFY(store.record(round));
            const QJsonDocument json = QJsonDocument::fromJson(exportJson(store));
            QCOMPARE(json[QLatin1String("rounds")][0][QLatin1String("rules")][QLatin1String("mode")].toString(),
                     exported);
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            db.setDatabaseName(path());
            QVERIFY(db.open());
            QSqlQuery q(QStringLiteral("SELECT mode, rule_set FROM rounds"), db);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), column);
            QCOMPARE(q.value(1).toString(), ruleSet);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }

    // Guards: a wrong order, a filter that lets others through or drops
    // matches, paging that repeats or skips a round.
    void listsFilterAndPage()
    {
        HistoryStore store(path());
        QVERIFY(store.open());
        const QDateTime t0 = at(QStringLiteral("2026-01-01T12:00:00Z"));
        for (int i = 0; i < 30; ++i) {
            RoundRecord r = i % 3 == 0 ? multiRound(t0.addDays(i)) : singleRound(t0.addDays(i));
            if (i % 5 == 0)
                r.lengthSeconds = 90;  // another rule set
            QVERIFY(store.record(r));
        }
        // Newest first, pages of 7 without repeats or gaps.
        QList<qint64> seen;
        QDateTime previous;
        for (int offset = 0; offset < 35; offset += 7)
            for (const RoundSummary& s : store.rounds({}, offset, 7)) {
                QVERIFY(!seen.contains(s.id));
                if (previous.isValid())
                    QVERIFY(s.started < previous);
                previous = s.started;
                seen << s.id;
            }
        QCOMPARE(seen.size(), 30);

        HistoryFilter multi;
        multi.players = HistoryFilter::Players::Multi;
        QCOMPARE(store.roundCount(multi), 10);
        for (const RoundSummary& s : store.rounds(multi, 0, 100))
            QVERIFY(s.multiPlayer);

        HistoryFilter dates;
        dates.from = t0.addDays(10);
        dates.until = t0.addDays(20);  // days 10..19
        dates.players = HistoryFilter::Players::Single;
        const QList<RoundSummary> inRange = store.rounds(dates, 0, 100);
        QCOMPARE(inRange.size(), 7);  // 10..19 but 12, 15, 18 (multi)
        for (const RoundSummary& s : inRange)
            QVERIFY(s.started >= dates.from && s.started < dates.until && !s.multiPlayer);

        HistoryFilter quick;
        quick.ruleSetKey = QStringLiteral("4x4;3;T;90;");
        QCOMPARE(store.roundCount(quick), 6);
        const QList<RuleSetCount> sets = store.ruleSets();
        QCOMPARE(sets.size(), 3);  // 180 s single, 90 s, 120 s multi
        int total = 0;
        for (const RuleSetCount& c : sets)
            total += c.rounds;
        QCOMPARE(total, 30);

        // The rounds of one board under one rule set: a challenge's group.
        HistoryFilter board;
        board.boardKey = boardKey(singleRound());
        QCOMPARE(store.roundCount(board), 16);  // the single-player 180 s rounds
        const QList<BoardGroup> groups = store.repeatedBoards();
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].boardKey, boardKey(singleRound()));  // day 29 is the latest
    }

    // Guards: statistics that mix rule sets, count other players' scores, or
    // put the chart series out of order.
    void statisticsPerRuleSet()
    {
        HistoryStore store(path());
        QVERIFY(store.open());
        const QDateTime t0 = at(QStringLiteral("2026-02-01T12:00:00Z"));
        RoundRecord a = singleRound(t0);  // Ann 6 of 9
        RoundRecord b = singleRound(t0.addDays(2));
        b.players[0] = player(QStringLiteral("Ann"), true,
                              {word(QStringLiteral("CAT"), 1), word(QStringLiteral("CATS"), 2)});  // 3 of 9
        RoundRecord other = singleRound(t0.addDays(1));
        other.lengthSeconds = 90;
        other.players[0] = player(QStringLiteral("Ann"), true, {word(QStringLiteral("QUITE"), 1)});
        RoundRecord m = multiRound(t0.addDays(3));  // another rule set (120 s)
        for (const RoundRecord& r : {b, m, a, other})
            QVERIFY(store.record(r));

        const RuleSetStatistics s = store.statistics(ruleSetKey(a));
        QCOMPARE(s.rounds, 2);
        QCOMPARE(s.bestScore, 6);
        QCOMPARE(s.averageScore, 4.5);
        QCOMPARE(s.share, 9.0 / 18.0);
        QCOMPARE(s.longestWord, QStringLiteral("QUITE"));
        QCOMPARE(s.mostWordsInRound, 3);
        QCOMPARE(s.series.size(), 2);
        QCOMPARE(s.series[0].started, t0);  // oldest first, whatever the order of writing
        QCOMPARE(s.series[0].score, 6);
        QCOMPARE(s.series[1].words, 2);
        QCOMPARE(s.series[1].share(), 3.0 / 9.0);
        QCOMPARE(s.mostFound.value(0), (WordTimes{QStringLiteral("CATS"), 2}));

        // In a multi-player round only this copy's player counts.
        const RuleSetStatistics ms = store.statistics(ruleSetKey(m));
        QCOMPARE(ms.rounds, 1);
        QCOMPARE(ms.bestScore, 3);  // Ann: QUITE, her CATS cancelled
        QCOMPARE(ms.mostFound.size(), 2);
        QVERIFY(!ms.mostFound.contains(WordTimes{QStringLiteral("DOG"), 1}));

        QCOMPARE(store.statistics(QStringLiteral("5x5;4;T;180;")).rounds, 0);
    }

    // Guards: a file of the first schema refused, emptied or left without the
    // second schema's table and indexes; its rounds lost on the way.
    void ruleSetTextNamesTheLanguage_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << "4x4;3;T;180;" << "4×4, 3 letters, 3:00";
        QTest::newRow("German") << "4x4;3;T;180;de" << "4×4, 3 letters, 3:00, Deutsch";
        QTest::newRow("Brazilian, find them all") << "5x5;4;A;0;pt-BR" << "5×5, 4 letters, Find Them All, Português do Brasil";
        QTest::newRow("unknown code, kept as written") << "4x4;3;T;90;xx" << "4×4, 3 letters, 1:30, xx";
    }
    void ruleSetTextNamesTheLanguage()
    {
        // Guards History and Statistics reading German rounds as English
        // ones: the rules' text names the language, by the menu's name.
        QFETCH(QString, key);
        QFETCH(QString, text);
        const std::optional<RuleSet> set = parseRuleSetKey(key);
        QVERIFY(set.has_value());
        QCOMPARE(set->description(), text);
    }

    void migratesFirstSchema()
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
            db.setDatabaseName(path());
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const char* sql : kFirstSchema)
                QVERIFY2(q.exec(QLatin1String(sql)), qPrintable(q.lastError().text() + QLatin1String(sql)));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("v1"));

        HistoryStore store(path());
        QCOMPARE(store.open().outcome, HistoryOpen::Opened);
        QCOMPARE(store.roundCount(), 2);
        const auto old = store.round(7);
        QVERIFY(old.has_value());
        QCOMPARE(old->rules, round::GameRules::standard());
        QCOMPARE(old->boardText(), QStringLiteral("CATSQITEDOGREMAN"));
        QCOMPARE(old->players.size(), 1);
        QCOMPARE(old->players[0].words.size(), 2);
        QCOMPARE(old->players[0].words[1], word(QStringLiteral("DOG"), 9));
        // The second schema's table was filled from the rounds already there.
        const RuleSetStatistics s = store.statistics(QStringLiteral("4x4;3;T;180;"));
        QCOMPARE(s.rounds, 2);
        QCOMPARE(s.mostFound.value(0), (WordTimes{QStringLiteral("CATS"), 2}));
        QCOMPARE(s.mostFound.value(1), (WordTimes{QStringLiteral("DOG"), 1}));
        // New rounds go in beside the old ones.
        QVERIFY(store.record(singleRound()));
        QCOMPARE(store.statistics(QStringLiteral("4x4;3;T;180;")).mostFound.value(0),
                 (WordTimes{QStringLiteral("CATS"), 3}));

        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path());
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
            QCOMPARE(q.value(0).toInt(), kHistorySchemaVersion);
            QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'"
                                          " AND name IN ('rounds_rule_set', 'rounds_board', 'rounds_players')"))
                    && q.next());
            QCOMPARE(q.value(0).toInt(), 3);
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

    // Guards: a damaged file overwritten or deleted (the player's rounds
    // gone for good), an earlier kept-aside file overwritten, no word to the
    // player, the high-score file touched, no history afterwards.
    void damagedFileKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray torn("SQLite format 3");
        torn.append('\0');
        torn.append(QByteArray(4080, '\x5a'));
        QTest::newRow("not a database") << QByteArray("these are not the rounds you are looking for\n").repeated(100);
        QTest::newRow("a torn SQLite header") << torn;
    }
    void damagedFileKeptAside()
    {
        QFETCH(QByteArray, bytes);
        const QByteArray hscores = "0\r\n-Empty-*00/00/00*---*0*0*\r\n";
        writeFile(path(QStringLiteral("hscores")), hscores);
        writeFile(path(), bytes);
        // An older file kept aside the same second must survive too.
        QStringList asideFiles;
        for (int round = 0; round < 2; ++round) {
            if (round == 1)
                writeFile(path(), bytes);
            HistoryStore store(path());
            const HistoryOpenResult opened = store.open();
            QCOMPARE(opened.outcome, HistoryOpen::SetAside);
            QVERIFY(!opened.error.isEmpty());
            QVERIFY(!asideFiles.contains(opened.setAsidePath));
            asideFiles << opened.setAsidePath;
            QCOMPARE(fileBytes(opened.setAsidePath), bytes);
            const QString box = historyOpenMessage(opened);
            QVERIFY(box.contains(opened.setAsidePath));
            QVERIFY(box.contains(QStringLiteral("new history")));
            // The new history works.
            QVERIFY(store.record(singleRound()));
            QCOMPARE(store.roundCount(), 1);
        }
        QCOMPARE(fileBytes(asideFiles[0]), bytes);
        QCOMPARE(fileBytes(path(QStringLiteral("hscores"))), hscores);
    }

    // Guards: a file from a newer program moved aside or written over as if
    // damaged (nothing is wrong with it).
    void newerFileLeftAlone()
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
            db.setDatabaseName(path());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE rounds (id INTEGER PRIMARY KEY)")));
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = 99")));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("newer"));
        const QByteArray before = fileBytes(path());
        HistoryStore store(path());
        const HistoryOpenResult opened = store.open();
        QCOMPARE(opened.outcome, HistoryOpen::Failed);
        QVERIFY(!store.record(singleRound()));
        QCOMPARE(fileBytes(path()), before);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).size(), 1);
        QVERIFY(historyOpenMessage(opened).contains(QStringLiteral("newer version")));
    }

    // Guards: a history that is only busy (another copy holding a lock while
    // this one starts) taken for damaged and moved aside.
    void lockedFileLeftAlone()
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
            db.setDatabaseName(path());
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const char* sql : kFirstSchema)
                QVERIFY(q.exec(QLatin1String(sql)));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("v1"));
        const QByteArray before = fileBytes(path());
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(path());
            QVERIFY(other.open());
            QSqlQuery lock(other);
            QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            HistoryStore store(path());
            const HistoryOpenResult opened = store.open();
            QCOMPARE(opened.outcome, HistoryOpen::Failed);
            QVERIFY(opened.setAsidePath.isEmpty());
            QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*.damaged-*")}, QDir::Files), QStringList());
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
            lock.finish();
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QCOMPARE(fileBytes(path()), before);
        HistoryStore store(path());
        QCOMPARE(store.open().outcome, HistoryOpen::Opened);
        QCOMPARE(store.roundCount(), 2);
    }

    // Guards: a round's write that runs SQLite's checkpoint inside its
    // commit (the slow writes at a round's end), and a log never moved into
    // the file. Rounds are written until the log is past SQLite's usual
    // checkpoint size (1,000 pages): the file itself must not have grown;
    // while checkpoints are held (a round in play) it still must not once
    // writing has paused; released, the file has every round, the log is
    // cut back, and another connection reads them all.
    void checkpointOnlyOncePaused()
    {
        HistoryStore store(path());
        QCOMPARE(store.open().outcome, HistoryOpen::Created);
        const QString wal = path() + QStringLiteral("-wal");
        const qint64 fileBefore = QFileInfo(path()).size();
        int written = 0;
        while (QFileInfo(wal).size() < 1200 * 4096 && written < 400)
            QVERIFY(store.record(numberedRound(written++)));
        QVERIFY2(QFileInfo(wal).size() >= 1200 * 4096, "the rounds should fill more than 1,200 pages of log");
        QCOMPARE(QFileInfo(path()).size(), fileBefore);
        QCOMPARE(store.roundsNotCheckpointed(), written);

        store.holdCheckpoints(true);
        QTest::qWait(kCheckpointQuietMs + 500);
        QCOMPARE(QFileInfo(path()).size(), fileBefore);
        QCOMPARE(store.roundsNotCheckpointed(), written);

        store.holdCheckpoints(false);
        QTRY_COMPARE_WITH_TIMEOUT(store.roundsNotCheckpointed(), 0, kCheckpointQuietMs * 5);
        QVERIFY2(QFileInfo(path()).size() > fileBefore + 100 * 4096, qPrintable(QString::number(QFileInfo(path()).size())));
        QVERIFY2(QFileInfo(wal).size() <= 4 * 1024 * 1024, qPrintable(QString::number(QFileInfo(wal).size())));
        HistoryStore reader(path());
        QCOMPARE(reader.open().outcome, HistoryOpen::Opened);
        QCOMPARE(reader.roundCount(), written);
        QCOMPARE(*reader.round(written), withId(numberedRound(written - 1), written));
    }

    // Guards: a kill in the middle of a write, or of the checkpoint that
    // follows it, that damages the file or loses rounds written before it.
    // The writer is a child process storing large rounds back to back
    // (checkpointing after each, in the second row); it is killed with
    // SIGKILL while it works.
    void killDuringWriteLosesAtMostThatRound_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("writing") << QStringLiteral("--write-rounds");
        QTest::newRow("writing and checkpointing") << QStringLiteral("--write-rounds-checkpointing");
    }
    void killDuringWriteLosesAtMostThatRound()
    {
        QFETCH(QString, mode);
        for (int attempt = 0; attempt < 3; ++attempt) {
            QProcess writer;
            writer.setProcessChannelMode(QProcess::SeparateChannels);
            writer.start(QCoreApplication::applicationFilePath(), {mode, path()});
            QVERIFY(writer.waitForStarted());
            QList<QPair<int, qint64>> committed;  // (n, id) of every round the writer saw committed
            QByteArray pending;
            const int target = 15 + attempt * 7;
            while (committed.size() < target) {
                QVERIFY2(writer.waitForReadyRead(30000), "the writer stopped writing");
                pending += writer.readAllStandardOutput();
                int nl;
                while ((nl = pending.indexOf('\n')) >= 0) {
                    const QList<QByteArray> f = pending.left(nl).split(' ');
                    pending.remove(0, nl + 1);
                    QCOMPARE(f.size(), 2);
                    committed.append({f[0].toInt(), f[1].toLongLong()});
                }
            }
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(10000));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
            // Commits reported after the last line read.
            pending += writer.readAllStandardOutput();
            for (const QByteArray& line : pending.split('\n')) {
                const QList<QByteArray> f = line.split(' ');
                if (f.size() == 2)
                    committed.append({f[0].toInt(), f[1].toLongLong()});
            }

            HistoryStore store(path());
            const HistoryOpenResult opened = store.open();
            QCOMPARE(opened.outcome, HistoryOpen::Opened);
            // Every round whose commit was reported is there, whole; at most
            // the one being written when the kill came is there as well.
            const int count = store.roundCount();
            QVERIFY2(count >= committed.size() && count <= committed.size() + 1,
                     qPrintable(QStringLiteral("%1 rounds stored, %2 committed").arg(count).arg(committed.size())));
            for (const auto& [n, id] : committed) {
                const auto back = store.round(id);
                QVERIFY(back.has_value());
                QCOMPARE(*back, withId(numberedRound(n), id));
            }
            // The round in flight, when its commit got through: whole too,
            // never a round without its words.
            if (count > committed.size()) {
                const QList<RoundSummary> newest = store.rounds({}, 0, 1);
                QCOMPARE(newest.size(), 1);
                const auto back = store.round(newest[0].id);
                QVERIFY(back.has_value());
                QCOMPARE(*back, withId(numberedRound(int(committed.size())), newest[0].id));
            }
            QFile::remove(path());
            QFile::remove(path() + QStringLiteral("-wal"));
            QFile::remove(path() + QStringLiteral("-shm"));
        }
    }

    // Guards: an export that does not read back as the same rounds; an import
    // that adds a round the history already holds, or one twice.
    void exportImportMergesOnce()
    {
        HistoryStore source(path(QStringLiteral("a.sqlite")));
        QVERIFY(source.open());
        const QList<RoundRecord> rounds = {singleRound(), multiRound(), largeRound(), dutchRound(), germanRound()};
        for (const RoundRecord& r : rounds)
            QVERIFY(source.record(r));
        const QByteArray json = exportJson(source);

        const HistoryJsonRead read = readHistoryJson(json);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.rounds.size(), rounds.size());
        for (int i = 0; i < rounds.size(); ++i)
            QCOMPARE(read.rounds[i], rounds[i]);

        // The other history already holds the multi-player round, and the
        // import lists the single-player one twice.
        HistoryStore target(path(QStringLiteral("b.sqlite")));
        QVERIFY(target.open());
        QVERIFY(target.record(multiRound()));
        QList<RoundRecord> incoming = read.rounds;
        incoming.append(read.rounds[0]);
        QSignalSpy imported(&target, &HistoryStore::roundsImported);
        const HistoryImportResult first = target.importRounds(incoming);
        QVERIFY2(first.ok, qPrintable(first.error));
        QCOMPARE(first.added, int(rounds.size()) - 1);
        QCOMPARE(first.duplicates, 2);
        QCOMPARE(imported.size(), 1);
        QCOMPARE(target.roundCount(), int(rounds.size()));
        // Importing the same file again adds nothing.
        const HistoryImportResult again = target.importRounds(read.rounds);
        QVERIFY(again.ok);
        QCOMPARE(again.added, 0);
        QCOMPARE(target.roundCount(), int(rounds.size()));
        // The same round recorded by another copy of the session (another
        // player) is another round.
        RoundRecord otherCopy = multiRound();
        otherCopy.players[0].self = true;
        otherCopy.players[1].self = false;
        QCOMPARE(target.importRounds({otherCopy}).added, 1);
    }

    void fileOfAnyLayoutImports_data()
    {
        QTest::addColumn<QByteArray>("json");
        const QList<QByteArray> rounds = {roundToJson(singleRound()), roundToJson(multiRound()),
                                          roundToJson(germanRound())};
        const QByteArray list = '[' + rounds[0] + ',' + rounds[1] + ',' + rounds[2] + ']';
        QTest::newRow("as written") << QByteArray("{\"format\":\"zandle-history\",\"version\":1,\"rounds\":[\n")
                                           + rounds[0] + ",\n" + rounds[1] + ",\n" + rounds[2] + "\n]}\n";
        const QJsonDocument whole(QJsonObject{{QStringLiteral("format"), QStringLiteral("zandle-history")},
                                              {QStringLiteral("version"), 1},
                                              {QStringLiteral("rounds"), QJsonDocument::fromJson(list).array()}});
        QTest::newRow("indented by another program") << whole.toJson(QJsonDocument::Indented);
        QTest::newRow("the rounds first") << "{\"rounds\":" + list + ",\"version\":1,\"format\":\"zandle-history\"}";
        QTest::newRow("members of other programs passed over")
            << "{\"format\":\"zandle-history\",\"note\":{\"a\":[1,2,{\"b\":\"]}\\\"\"}],\"c\":null},\"version\":1.0,"
               "\"rounds\":" + list + ",\"end\":true}";
        QTest::newRow("names written as escapes")
            << "{\"\\u0066ormat\":\"zandle\\u002dhistory\",\"version\":1,\"rounds\" : \r\n\t" + list + "}";
    }

    // Guards: a history that another program wrote out again (indented, its
    // members in another order, with members of its own) refused by a reader
    // that only follows the layout this program writes.
    void fileOfAnyLayoutImports()
    {
        QFETCH(QByteArray, json);
        const HistoryJsonRead read = readHistoryJson(json);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.rounds, (QList<RoundRecord>{singleRound(), multiRound(), germanRound()}));
    }

    // Guards: a malformed or foreign file half imported, or imported at all.
    void malformedJsonRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QByteArray good = roundToJson(singleRound());
        auto wrap = [](const QByteArray& rounds) {
            return QByteArrayLiteral("{\"format\":\"zandle-history\",\"version\":1,\"rounds\":[") + rounds + "]}";
        };
        QTest::newRow("not JSON") << QByteArray("{\"format\":\"zandle-history\",\"rounds\":[");
        QTest::newRow("another format") << QByteArray("{\"format\":\"spreadsheet\",\"version\":1,\"rounds\":[]}");
        QTest::newRow("a newer version") << QByteArray("{\"format\":\"zandle-history\",\"version\":2,\"rounds\":[]}");
        QTest::newRow("second round lacks its board")
            << wrap(good + "," + QByteArray(good).replace("\"board\":", "\"bored\":"));
        QTest::newRow("a board too short for its size") << wrap(QByteArray(good).replace("CATSQITEDOGREMAN", "CATS"));
        QTest::newRow("a word that is not letters") << wrap(QByteArray(good).replace("\"DOG\"", "\"D'OG\""));
        QTest::newRow("a negative second") << wrap(QByteArray(good).replace("\"second\":90", "\"second\":-90"));
        QTest::newRow("a board of 7x7") << wrap(QByteArray(good).replace("\"width\":4", "\"width\":7"));
        RoundRecord nobody = singleRound();
        nobody.players.clear();
        QTest::newRow("a round without players") << wrap(roundToJson(nobody));
        // Letters are those of the round's language, and only a known one.
        QTest::newRow("a German letter in an English word") << wrap(QByteArray(good).replace("\"DOG\"", "\"DÖG\""));
        QTest::newRow("a German letter on an English board")
            << wrap(QByteArray(good).replace("CATSQITEDOGREMAN", "CATSQITEDÖGREMAN"));
        const QByteArray german = roundToJson(germanRound());
        QTest::newRow("a Spanish letter in a German word") << wrap(QByteArray(german).replace("MÄDCHEN\"", "MÑDCHEN\""));
        QTest::newRow("the Dutch IJ face on a German board")
            << wrap(QByteArray(german).replace("MÄDCHEN", "MĲDCHEN"));
        QTest::newRow("a language this program does not know")
            << wrap(QByteArray(german).replace("\"language\":\"de\"", "\"language\":\"xx\""));
        QTest::newRow("a mode this program does not know")
            << wrap(QByteArray(good).replace("\"mode\":\"timed\"", "\"mode\":\"sprint\""));
        QTest::newRow("a mode by its history letter") << wrap(QByteArray(good).replace("\"mode\":\"timed\"", "\"mode\":\"T\""));
        // What a reader holding one round at a time must refuse without
        // holding it: a round larger than any, lists within lists, and a file
        // that goes on after its history.
        QTest::newRow("a round larger than any")
            << wrap("{\"started\":\"" + QByteArray(int(kMaxRoundJsonBytes), 'x') + "\"}");
        QTest::newRow("lists nested deeper than any history")
            << wrap(QByteArray(100000, '[') + QByteArray(100000, ']'));
        QTest::newRow("something after the history") << wrap(good) + " {}";
        QTest::newRow("two lists of rounds")
            << "{\"format\":\"zandle-history\",\"version\":1,\"rounds\":[" + good + "],\"rounds\":[]}";
        QTest::newRow("a text that does not end") << wrap(good).left(300);
        QTest::newRow("another format after the rounds")
            << "{\"rounds\":[" + good + "],\"format\":\"spreadsheet\",\"version\":1}";
        QTest::newRow("no list of rounds") << QByteArray("{\"format\":\"zandle-history\",\"version\":1}");
        QTest::newRow("a list of rounds that is not one")
            << QByteArray("{\"format\":\"zandle-history\",\"version\":1,\"rounds\":{}}");
        QTest::newRow("a round that is not an object") << wrap(good + ",[]");
        QTest::newRow("nothing at all") << QByteArray();
        QTest::newRow("a list, not an object") << QByteArray("[]");
    }
    void malformedJsonRefused()
    {
        QFETCH(QByteArray, json);
        const HistoryJsonRead read = readHistoryJson(json);
        QVERIFY(!read.ok);
        QVERIFY(read.rounds.isEmpty());
        QVERIFY(!read.error.isEmpty());
    }

    // Guards: an import that held the whole file and the game with it (it
    // read the file whole on the player's thread: 1 GiB asked for whatever
    // the file's size, a 100 MB history froze the window for 12 s). It now
    // runs on a thread of its own, says how far it got, and a round
    // recorded meanwhile waits for it instead of for the file's lock.
    void importRunsOnItsOwnThread()
    {
        constexpr int kRounds = 300;
        writeFile(path(QStringLiteral("in.json")), numberedExport(kRounds));
        HistoryStore store(path());
        QVERIFY(store.open());
        QSignalSpy progress(&store, &HistoryStore::transferProgress);
        QSignalSpy finished(&store, &HistoryStore::importFinished);
        QSignalSpy added(&store, &HistoryStore::roundAdded);
        QSignalSpy imported(&store, &HistoryStore::roundsImported);
        QVERIFY(store.startImport(path(QStringLiteral("in.json"))));
        QVERIFY(store.transferUnderWay());
        QVERIFY(!store.startImport(path(QStringLiteral("in.json"))));   // one at a time
        QVERIFY(!store.startExport(path(QStringLiteral("out.json")), HistoryFileFormat::Json));
        // Played meanwhile: it waits for the import.
        const std::optional<qint64> held = store.record(singleRound());
        QCOMPARE(held, std::optional<qint64>(0));
        QVERIFY(finished.wait(120000));
        const auto result = finished.at(0).at(0).value<HistoryImportResult>();
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.added, kRounds);
        QCOMPARE(result.duplicates, 0);
        QVERIFY(!store.transferUnderWay());
        QCOMPARE(imported.size(), 1);
        QCOMPARE(store.roundCount(), kRounds + 1);
        QCOMPARE(added.size(), 1);   // the round that waited, with its id now
        QVERIFY(added.at(0).at(0).toLongLong() > 0);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toLongLong(), QFileInfo(path(QStringLiteral("in.json"))).size());
        QCOMPARE(progress.last().at(1).toLongLong(), QFileInfo(path(QStringLiteral("in.json"))).size());
        QCOMPARE(store.round(store.roundIds().value(5)), withId(numberedRound(5), store.roundIds().value(5)));
    }

    void cancelledOrFailedImportAddsNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancelled as it goes") << "cancel";
        QTest::newRow("the last round is malformed") << "last";
        QTest::newRow("the file ends in the middle") << "cut";
        QTest::newRow("a round twice, then a malformed one") << "twice";
    }

    // Guards: an import that stops halfway leaving half a file in the
    // history (it is one transaction, whatever stopped it).
    void cancelledOrFailedImportAddsNothing()
    {
        QFETCH(QString, how);
        constexpr int kRounds = 300;
        QByteArray json = numberedExport(kRounds);
        if (how == QLatin1String("last"))
            json.replace(json.lastIndexOf("\"board\":"), 8, "\"bored\":");
        else if (how == QLatin1String("cut"))
            json.chop(json.size() / 3);
        else if (how == QLatin1String("twice"))
            json.replace(json.lastIndexOf("\n]}"), 4, ",\n" + roundToJson(numberedRound(7)) + ",\n{}\n]}");
        writeFile(path(QStringLiteral("in.json")), json);
        HistoryStore store(path());
        QVERIFY(store.open());
        QVERIFY(store.record(multiRound()));
        QSignalSpy finished(&store, &HistoryStore::importFinished);
        QSignalSpy imported(&store, &HistoryStore::roundsImported);
        if (how == QLatin1String("cancel"))
            connect(&store, &HistoryStore::transferProgress, &store, [&store] { store.cancelTransfer(); });
        QVERIFY(store.startImport(path(QStringLiteral("in.json"))));
        QVERIFY(finished.wait(120000));
        const auto result = finished.at(0).at(0).value<HistoryImportResult>();
        QVERIFY(!result.ok);
        QCOMPARE(result.cancelled, how == QLatin1String("cancel"));
        QCOMPARE(result.error.isEmpty(), how == QLatin1String("cancel"));
        if (how == QLatin1String("last"))
            QVERIFY2(result.error.contains(QStringLiteral("Round %1").arg(kRounds)), qPrintable(result.error));
        QCOMPARE(result.added, 0);
        QCOMPARE(imported.size(), 0);
        // Nothing of the file, seen from another connection too.
        QCOMPARE(store.roundCount(), 1);
        HistoryStore other(path());
        QVERIFY(other.open());
        QCOMPARE(other.roundCount(), 1);
    }

    void exportRunsOnItsOwnThread_data()
    {
        QTest::addColumn<bool>("csv");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("JSON") << false << false;
        QTest::newRow("CSV") << true << false;
        QTest::newRow("JSON, cancelled") << false << true;
    }

    // Guards: an export that differs from what the program always wrote, or
    // that leaves a file behind (or a half-written one in place of an older
    // one) when cancelled.
    void exportRunsOnItsOwnThread()
    {
        QFETCH(bool, csv);
        QFETCH(bool, cancel);
        HistoryStore store(path());
        QVERIFY(store.open());
        const QByteArray json = numberedExport(300);
        writeFile(path(QStringLiteral("in.json")), json);
        QVERIFY(store.importRounds(readHistoryJson(json).rounds).ok);
        const QString out = path(csv ? QStringLiteral("out.csv") : QStringLiteral("out.json"));
        writeFile(out, "an older file");
        QSignalSpy finished(&store, &HistoryStore::exportFinished);
        if (cancel)
            connect(&store, &HistoryStore::transferProgress, &store, [&store] { store.cancelTransfer(); });
        QVERIFY(store.startExport(out, csv ? HistoryFileFormat::Csv : HistoryFileFormat::Json));
        QVERIFY(finished.wait(120000));
        const auto result = finished.at(0).at(0).value<HistoryExportResult>();
        QVERIFY2(result.ok || result.cancelled, qPrintable(result.error));
        QCOMPARE(result.cancelled, cancel);
        QCOMPARE(result.ok, !cancel);
        if (cancel) {
            QCOMPARE(fileBytes(out), QByteArray("an older file"));
            QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).filter(QStringLiteral("out")).size(), 1);
            return;
        }
        QCOMPARE(result.rounds, 300);
        if (csv) {
            QVERIFY(fileBytes(out).startsWith("started_utc,"));
            QCOMPARE(fileBytes(out).count('\n'), 301);
        } else {
            // Byte for byte what an export always wrote: an older copy reads it.
            QCOMPARE(fileBytes(out), exportJson(store));
            QCOMPARE(fileBytes(out), json);
        }
    }

    void damagedInnerPageSetAside_data()
    {
        QTest::addColumn<int>("rounds");
        QTest::addColumn<bool>("large");
        QTest::newRow("a small history: checked as it opens") << 60 << false;
        QTest::newRow("a large history: checked right after") << 700 << true;
    }

    // Guards: a history with a damaged page inside it opened as healthy, and
    // then every round on that page failed with a box of its own. Every page
    // is now checked: as the file opens when that is quick, otherwise right
    // after on a thread of its own; a damaged file goes aside as one that
    // cannot be read does.
    void damagedInnerPageSetAside()
    {
        QFETCH(int, rounds);
        QFETCH(bool, large);
        QVERIFY(historyOfNumberedRounds(rounds));
        QVERIFY2((QFileInfo(path()).size() > kInlineCheckBytes) == large,
                 qPrintable(QString::number(QFileInfo(path()).size())));
        const int page = damageInnerPage(path());
        QVERIFY(page > 0);
        const QByteArray damaged = fileBytes(path());
        HistoryStore store(path());
        QSignalSpy setAside(&store, &HistoryStore::setAside);
        const HistoryOpenResult opened = store.open();
        HistoryOpenResult result = opened;
        if (large) {
            QCOMPARE(opened.outcome, HistoryOpen::Opened);
            QVERIFY(setAside.wait(60000));
            result = setAside.at(0).at(0).value<HistoryOpenResult>();
        }
        QCOMPARE(result.outcome, HistoryOpen::SetAside);
        QVERIFY2(result.error.contains(QStringLiteral("damaged")), qPrintable(result.error));
        QCOMPARE(fileBytes(result.setAsidePath), damaged);
        QVERIFY(historyOpenMessage(result).contains(result.setAsidePath));
        QVERIFY(store.isOpen());
        QCOMPARE(store.roundCount(), 0);
        QVERIFY(store.record(singleRound()));
        QCOMPARE(store.roundCount(), 1);
    }

    // Guards: a sound large history set aside by its check, or its rounds
    // kept from the player while it runs.
    void soundLargeHistoryKept()
    {
        QVERIFY(historyOfNumberedRounds(700));
        QVERIFY(QFileInfo(path()).size() > kInlineCheckBytes);
        HistoryStore store(path());
        QSignalSpy setAside(&store, &HistoryStore::setAside);
        QCOMPARE(store.open().outcome, HistoryOpen::Opened);
        QVERIFY(store.checkUnderWay());
        QVERIFY(store.record(singleRound()));
        QCOMPARE(store.round(store.roundIds().value(3)), withId(numberedRound(3), store.roundIds().value(3)));
        QTRY_VERIFY_WITH_TIMEOUT(!store.checkUnderWay(), 60000);
        QCOMPARE(setAside.size(), 0);
        QCOMPARE(store.roundCount(), 701);
    }

    // Guards: a CSV that a spreadsheet misreads (a comma or quote in a name
    // splitting a cell) or that runs a formula a peer chose as its name.
    void csvQuotesAndDefusesCells()
    {
        RoundRecord r = multiRound();
        r.players[0].name = QStringLiteral("=HYPERLINK(\"x\",\"y\"), friend");
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        bool given = false;
        QVERIFY(writeHistoryCsv(buffer, [&]() -> const RoundRecord* {
            if (given)
                return nullptr;
            given = true;
            return &r;
        }));
        const QList<QByteArray> lines = buffer.data().split('\n');
        QCOMPARE(lines.size(), 5);  // header, three players, the empty rest
        QVERIFY(lines[1].contains("\"'=HYPERLINK(\"\"x\"\",\"\"y\"\"), friend\""));
        QVERIFY(lines[2].contains("\"QUITE CATS\""));
        QVERIFY(lines[2].contains(",yes,3,2,1,"));
    }
};

// The kill test's writer: stores numbered rounds one after another and
// prints "<n> <id>" once each is committed, until it is killed; with
// `checkpointing`, a checkpoint follows each round.
static int writeRoundsUntilKilled(const QString& path, bool checkpointing)
{
    HistoryStore store(path);
    if (!store.open())
        return 2;
    for (int n = 0;; ++n) {
        const auto id = store.record(numberedRound(n));
        if (!id)
            return 3;
        std::printf("%d %lld\n", n, static_cast<long long>(*id));
        std::fflush(stdout);
        if (checkpointing && !store.checkpoint())
            return 4;
    }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--write-rounds")
        return writeRoundsUntilKilled(QString::fromLocal8Bit(argv[2]), false);
    if (argc == 3 && QByteArray(argv[1]) == "--write-rounds-checkpointing")
        return writeRoundsUntilKilled(QString::fromLocal8Bit(argv[2]), true);
    HistoryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history.moc"
