// The list server's database side on its own: the order of the entries (their
// turns in each network), the kept "List" answer, the reachability checks'
// records and what their answers do to the entries, the announcement
// buckets, two connections (two nodes) on one database, and the layouts.
//
// Runs on both engines: ctest runs it once on an SQLite file and once on a
// PostgreSQL database of a cluster it starts itself
// (ZANDLE_TEST_LIST_ENGINE=postgresql); files written by the first list
// servers exist only for SQLite, and are tested there.

#include "GameListRules.h"
#include "HostCheck.h"
#include "ListAnswer.h"
#include "ListDatabase.h"
#include "ListRequests.h"
#include "PostgresCluster.h"
#include "Schema.h"

#include <sqlite3.h>

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>
#include <string>

using namespace zandle::server;
using zandle::tests::testsPostgres;

namespace {

constexpr std::int64_t kNow = 1'800'000'000;
constexpr std::int64_t kLifetime = 900;

zandle::tests::PostgresCluster* cluster()
{
    static zandle::tests::PostgresCluster instance;
    return &instance;
}

}  // namespace

class TestGameListDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void turnsStayNumberedThroughEveryChange();
    void answerTakesTurnsFromEveryNetwork();
    void answerIsCappedAndLeavesOutWaitingAndExpired();
    void keptListAnswerFollowsEveryChange();
    void keptListAnswerEndsWhenAnEntryExpires();
    void keptSearchesAreTheirOwn();
    void twoNodesAgreeAtOnce();
    void checkAnswersApplyToTheHostAndPort_data();
    void checkAnswersApplyToTheHostAndPort();
    void announcementDuringACheckIsCheckedAgain();
    void claimedChecksAreBoundedAndOrdered();
    void oldCheckAnswersAreForgotten();
    void announcementBucketEmptiesAndRefills();
    void purgeKeepsTurnsAndCounts();
    void announcementChecksPerProcessAreBounded();
    void laterLayoutIsRefusedUntouched();
    void openingAgainChangesNothing();

private:
    std::optional<EntryRecord> add(const std::string& address, std::int64_t started, int port = 47624,
                                   bool listed = true);
    void remove(const std::string& address);
    void changeListed(const char* sql);
    QStringList listedHosts();
    QStringList entries(const char* sql);
    // Every network's turns are 1, 2, ... newest (highest id) first.
    void verifyTurns();
    std::string freshDatabase();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::string m_address;
    std::unique_ptr<Database> m_db;
    int m_databases = 0;
};

void TestGameListDatabase::initTestCase()
{
    if (testsPostgres())
        QVERIFY2(cluster()->start(), qPrintable(cluster()->error()));
}

void TestGameListDatabase::cleanupTestCase()
{
    cluster()->stop();
}

std::string TestGameListDatabase::freshDatabase()
{
    if (testsPostgres()) {
        const QString name = QStringLiteral("db%1").arg(++m_databases);
        if (!cluster()->createDatabase(name))
            return {};
        return cluster()->uri(name).toStdString();
    }
    return m_dir->filePath(QStringLiteral("list%1.sqlite").arg(++m_databases)).toStdString();
}

void TestGameListDatabase::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_address = freshDatabase();
    QVERIFY(!m_address.empty());
    m_db = std::make_unique<Database>(m_address);
    QVERIFY(m_db->ok());
}

void TestGameListDatabase::cleanup()
{
    m_db.reset();
    m_dir.reset();
}

std::optional<EntryRecord> TestGameListDatabase::add(const std::string& address, std::int64_t started, int port,
                                                     bool listed)
{
    WriteTransaction transaction(*m_db);
    NewEntry entry;
    entry.address = address;
    entry.servername = "Game";
    entry.netport = std::to_string(port);
    entry.port = port;
    entry.started = started;
    entry.listed = listed;
    if (!insertEntry(transaction, entry) || !transaction.commit())
        return std::nullopt;
    std::optional<EntryRecord> record;
    findEntry(*m_db, address, record);
    return record;
}

void TestGameListDatabase::remove(const std::string& address)
{
    std::optional<EntryRecord> record;
    QVERIFY(findEntry(*m_db, address, record));
    QVERIFY(record);
    WriteTransaction transaction(*m_db);
    QVERIFY(removeEntry(transaction, *record));
    QVERIFY(transaction.commit());
}

void TestGameListDatabase::changeListed(const char* sql)
{
    WriteTransaction transaction(*m_db);
    QVERIFY(m_db->exec(sql));
    transaction.listChanged();
    QVERIFY(transaction.commit());
}

QStringList TestGameListDatabase::entries(const char* sql)
{
    QStringList out;
    Statement query(m_db->handle(), sql);
    while (query.step() == Step::Row)
        out << QString::fromStdString(query.text(0));
    return out;
}

QStringList TestGameListDatabase::listedHosts()
{
    return entries("SELECT address FROM servers WHERE listed = 1 ORDER BY address");
}

void TestGameListDatabase::verifyTurns()
{
    std::map<std::string, std::int64_t> next;
    Statement all(m_db->handle(), "SELECT network, turn FROM servers ORDER BY network, id DESC");
    int rows = 0;
    while (all.step() == Step::Row) {
        const std::int64_t expected = ++next[all.text(0)];
        QCOMPARE(all.number(1), expected);
        ++rows;
    }
    QCOMPARE(entries("SELECT value FROM meta WHERE key = 'entries'"), QStringList{QString::number(rows)});
}

void TestGameListDatabase::turnsStayNumberedThroughEveryChange()
{
    // Guards against an order that drifts from the announcements: after any
    // mix of announcements, repeats, withdrawals and failed checks, each
    // network's entries are its turns 1, 2, 3..., newest first, and the count
    // of entries is right.
    auto* random = QRandomGenerator::global();
    std::int64_t clock = kNow;
    for (int step = 0; step < 300; ++step) {
        const std::string address = "10.30." + std::to_string(random->bounded(4)) + '.'
                                    + std::to_string(random->bounded(1, 12));
        std::optional<EntryRecord> existing;
        QVERIFY(findEntry(*m_db, address, existing));
        const int what = random->bounded(4);
        if (existing && what == 0) {
            remove(address);
        } else if (existing && what == 1) {
            // A check that did not reach it.
            WriteTransaction transaction(*m_db);
            QVERIFY(recordCheck(transaction, CheckTarget{address, std::uint16_t(existing->port)}, false, clock));
            QVERIFY(transaction.commit());
        } else {
            if (existing)
                remove(address);  // a repeated announcement replaces the entry
            QVERIFY(add(address, ++clock, 47624, what != 3));
        }
        verifyTurns();
        if (QTest::currentTestFailed()) {
            qWarning("after step %d", step);
            return;
        }
    }
}

void TestGameListDatabase::answerTakesTurnsFromEveryNetwork()
{
    // Guards against an answer that one busy network fills: every network's
    // newest game first, then every network's second newest, newest first
    // within each turn.
    for (int i = 1; i <= 5; ++i)
        QVERIFY(add("10.31.0." + std::to_string(i), kNow - 100 + i));  // busy network, newest .5
    QVERIFY(add("10.31.1.1", kNow - 200));                              // quiet network, long ago
    QVERIFY(add("10.31.2.1", kNow - 50));
    QVERIFY(add("10.31.2.2", kNow - 40));
    const auto answer = buildListAnswer(*m_db, kNow, kLifetime, 5);
    QVERIFY(answer);
    QCOMPARE(answer->body, std::string("|10.31.2.2||10.31.1.1||10.31.0.5||10.31.2.1||10.31.0.4|"));
}

void TestGameListDatabase::answerIsCappedAndLeavesOutWaitingAndExpired()
{
    // Guards against an answer that grows with the whole list, or shows
    // games not reached yet or gone: at most kMaxListAnswerEntries entries,
    // waiting and expired entries left out.
    const int total = kMaxListAnswerEntries + 5;
    {
        WriteTransaction transaction(*m_db);
        for (int i = 0; i < total; ++i) {
            NewEntry entry;
            entry.address = "10.1." + std::to_string(i / 25) + '.' + std::to_string(i % 25 + 1);
            entry.servername = "Game";
            entry.port = 47624;
            entry.started = kNow - total + i;
            entry.listed = true;
            QVERIFY(insertEntry(transaction, entry));
        }
        QVERIFY(transaction.commit());
    }
    const std::int64_t lifetime = 2 * total;
    QVERIFY(add("10.9.0.1", kNow, 47624, false));     // its check has not answered yet
    QVERIFY(add("10.9.1.1", kNow - lifetime, 47624));  // expired

    const auto answer = buildListAnswer(*m_db, kNow, lifetime, kMaxListAnswerEntries);
    QVERIFY(answer);
    QCOMPARE(answer->entries, kMaxListAnswerEntries);
    const QStringList hosts = QString::fromStdString(answer->body).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QCOMPARE(hosts.size(), kMaxListAnswerEntries);
    QCOMPARE(hosts.first(), QStringLiteral("10.1.40.5"));  // entry total-1: the newest of the newest
    QVERIFY(!hosts.contains(QStringLiteral("10.9.0.1")));
    QVERIFY(!hosts.contains(QStringLiteral("10.9.1.1")));
    // Each of the 41 networks' last turn comes last: the five left out are
    // the oldest of the last turn taken.
    QVERIFY(!hosts.contains(QStringLiteral("10.1.0.1")));
    QVERIFY(!hosts.contains(QStringLiteral("10.1.4.1")));
    QVERIFY(hosts.contains(QStringLiteral("10.1.5.1")));
    QVERIFY(hosts.contains(QStringLiteral("10.1.0.25")));
    // It lasts until its oldest entry expires.
    QCOMPARE(answer->validUntil, kNow - total + 1 + lifetime);
}

void TestGameListDatabase::keptListAnswerFollowsEveryChange()
{
    // Guards against a kept answer that shows a list that has changed since.
    ListAnswerCache cache;
    QVERIFY(add("10.2.0.1", kNow - 10));
    auto answer = cache.answer(*m_db, kNow, kLifetime);
    QVERIFY(answer);
    QCOMPARE(answer->body, std::string("|10.2.0.1|"));
    QCOMPARE(cache.builds(), 1L);
    // Nothing changed: the same answer, not built again.
    QCOMPARE(cache.answer(*m_db, kNow + 1, kLifetime)->body, std::string("|10.2.0.1|"));
    QCOMPARE(cache.builds(), 1L);

    QVERIFY(add("10.2.0.2", kNow));
    QCOMPARE(cache.answer(*m_db, kNow, kLifetime)->body, std::string("|10.2.0.2||10.2.0.1|"));
    remove("10.2.0.1");
    QCOMPARE(cache.answer(*m_db, kNow, kLifetime)->body, std::string("|10.2.0.2|"));
    changeListed("UPDATE servers SET listed = 0");
    QCOMPARE(cache.answer(*m_db, kNow, kLifetime)->body, std::string());
    changeListed("UPDATE servers SET listed = 1");
    QCOMPARE(cache.answer(*m_db, kNow, kLifetime)->body, std::string("|10.2.0.2|"));
    // Another lifetime setting gets its own answer.
    QCOMPARE(cache.answer(*m_db, kNow, 1)->body, std::string("|10.2.0.2|"));
    QCOMPARE(cache.answer(*m_db, kNow + 1, 1)->body, std::string());
    QCOMPARE(cache.builds(), 7L);
}

void TestGameListDatabase::keptListAnswerEndsWhenAnEntryExpires()
{
    // Guards against an expired host staying in a kept answer: entries leave
    // the list by time alone, without any write.
    ListAnswerCache cache;
    QVERIFY(add("10.3.0.1", kNow - kLifetime + 5));
    QVERIFY(add("10.3.1.1", kNow));
    QCOMPARE(cache.answer(*m_db, kNow, kLifetime)->body, std::string("|10.3.1.1||10.3.0.1|"));
    QCOMPARE(cache.answer(*m_db, kNow + 4, kLifetime)->body, std::string("|10.3.1.1||10.3.0.1|"));
    QCOMPARE(cache.answer(*m_db, kNow + 5, kLifetime)->body, std::string("|10.3.1.1|"));
    QCOMPARE(cache.answer(*m_db, kNow + kLifetime, kLifetime)->body, std::string());
}

void TestGameListDatabase::keptSearchesAreTheirOwn()
{
    // Guards against a search answered with another search's kept answer.
    ListAnswerCache cache;
    {
        WriteTransaction transaction(*m_db);
        for (const auto& [address, language] : {std::pair{"10.4.0.1", "de"}, std::pair{"10.4.1.1", "en"}}) {
            NewEntry entry;
            entry.address = address;
            entry.servername = "Game";
            entry.port = 47624;
            entry.started = kNow;
            entry.listed = true;
            entry.language = language;
            QVERIFY(insertEntry(transaction, entry));
        }
        QVERIFY(transaction.commit());
    }
    ListQuery german;
    german.searching = true;
    german.language = "de";
    ListQuery english = german;
    english.language = "en";
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(cache.answer(*m_db, kNow, kLifetime, german)->body, std::string("|10.4.0.1|"));
        QCOMPARE(cache.answer(*m_db, kNow, kLifetime, english)->body, std::string("|10.4.1.1|"));
        QCOMPARE(cache.answer(*m_db, kNow, kLifetime)->body, std::string("|10.4.1.1||10.4.0.1|"));
    }
    QCOMPARE(cache.builds(), 3L);
}

void TestGameListDatabase::twoNodesAgreeAtOnce()
{
    // Guards against nodes that each answer from what they kept: a change
    // made through one connection is in the next answer of another node's.
    Database other(m_address);
    QVERIFY(other.ok());
    ListAnswerCache here;
    ListAnswerCache there;
    QCOMPARE(there.answer(other, kNow, kLifetime)->body, std::string());
    QVERIFY(add("10.5.0.1", kNow));
    QCOMPARE(there.answer(other, kNow, kLifetime)->body, std::string("|10.5.0.1|"));
    {
        std::optional<EntryRecord> record;
        QVERIFY(findEntry(other, "10.5.0.1", record));
        WriteTransaction transaction(other);
        QVERIFY(removeEntry(transaction, *record));
        QVERIFY(transaction.commit());
    }
    QCOMPARE(here.answer(*m_db, kNow, kLifetime)->body, std::string());
    QCOMPARE(there.answer(other, kNow, kLifetime)->body, std::string());
}

void TestGameListDatabase::checkAnswersApplyToTheHostAndPort_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("kept");
    // 10.4.0.1 waits for its check on port 2300; 10.4.0.2 is listed on 2300;
    // 10.4.0.3 is listed on another port. The check is of port 2300 of all three.
    QTest::newRow("reached")
        << true << QStringList{"10.4.0.1", "10.4.0.2", "10.4.0.3"} << QStringList{"10.4.0.1", "10.4.0.2", "10.4.0.3"};
    QTest::newRow("not reached") << false << QStringList{"10.4.0.3"} << QStringList{"10.4.0.3"};
}

void TestGameListDatabase::checkAnswersApplyToTheHostAndPort()
{
    // Guards against a check's answer that lists a host nobody reached, or
    // removes one reached on another port.
    QFETCH(bool, reachable);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, kept);
    QVERIFY(add("10.4.0.1", kNow, 2300, false));
    QVERIFY(add("10.4.0.2", kNow, 2300, true));
    QVERIFY(add("10.4.0.3", kNow, 2400, true));
    const auto version = listVersion(*m_db);
    for (const char* address : {"10.4.0.1", "10.4.0.2", "10.4.0.3"}) {
        WriteTransaction transaction(*m_db);
        const auto effect = recordCheck(transaction, CheckTarget{address, 2300}, reachable, kNow);
        QVERIFY(effect);
        QVERIFY(!effect->askedAgain);
        QVERIFY(transaction.commit());
    }
    QCOMPARE(listedHosts(), listed);
    QCOMPARE(entries("SELECT address FROM servers ORDER BY address"), kept);
    verifyTurns();
    // Kept "List" answers see the change.
    QVERIFY(*listVersion(*m_db) > *version);
    std::optional<CheckRecord> record;
    QVERIFY(findCheck(*m_db, CheckTarget{"10.4.0.1", 2300}, record));
    QVERIFY(record);
    QCOMPARE(record->state, CheckState::Done);
    QCOMPARE(record->reachable, reachable);
    QCOMPARE(standing(record, kNow + kCheckCacheSeconds - 1),
             reachable ? CheckStanding::Reachable : CheckStanding::Unreachable);
    QCOMPARE(standing(record, kNow + kCheckCacheSeconds), CheckStanding::None);
}

void TestGameListDatabase::announcementDuringACheckIsCheckedAgain()
{
    // Guards against a fresh announcement removed by a check that began
    // before it (the host may have opened its port in between).
    const CheckTarget target{"10.5.0.1", 2300};
    QVERIFY(add(target.address, kNow, 2300, false));
    QVERIFY(claimCheck(*m_db, target, kNow));
    std::optional<CheckRecord> record;
    QVERIFY(findCheck(*m_db, target, record));
    QCOMPARE(standing(record, kNow), CheckStanding::Running);
    QVERIFY(markCheckAgain(*m_db, target));
    {
        WriteTransaction transaction(*m_db);
        const auto effect = recordCheck(transaction, target, false, kNow + 1);
        QVERIFY(effect);
        QVERIFY(effect->askedAgain);
        QVERIFY(transaction.commit());
    }
    QCOMPARE(entries("SELECT address FROM servers"), QStringList{"10.5.0.1"});
    const auto claimed = claimAskedChecks(*m_db, kNow + 2, 10);
    QVERIFY(claimed);
    QCOMPARE(claimed->size(), std::size_t(1));
    QCOMPARE(claimed->front().key(), target.key());
    // This time nobody announced meanwhile: the answer stands.
    WriteTransaction transaction(*m_db);
    QVERIFY(recordCheck(transaction, target, false, kNow + 3));
    QVERIFY(transaction.commit());
    QCOMPARE(entries("SELECT address FROM servers"), QStringList{});
}

void TestGameListDatabase::claimedChecksAreBoundedAndOrdered()
{
    // Guards against a checker that takes more than it may run at once, runs
    // the latest reports first, or takes a check another process is running.
    QVERIFY(askForCheck(*m_db, CheckTarget{"10.6.0.3", 1}, kNow + 3));
    QVERIFY(askForCheck(*m_db, CheckTarget{"10.6.0.1", 1}, kNow + 1));
    QVERIFY(askForCheck(*m_db, CheckTarget{"10.6.0.2", 1}, kNow + 2));
    QVERIFY(claimCheck(*m_db, CheckTarget{"10.6.0.9", 1}, kNow + 3));                        // running elsewhere
    QVERIFY(claimCheck(*m_db, CheckTarget{"10.6.0.8", 1}, kNow - kCheckStaleSeconds - 1));  // its process died

    auto first = claimAskedChecks(*m_db, kNow + 4, 2);
    QVERIFY(first);
    QCOMPARE(first->size(), std::size_t(2));
    QCOMPARE(first->at(0).address, std::string("10.6.0.1"));
    QCOMPARE(first->at(1).address, std::string("10.6.0.2"));
    auto second = claimAskedChecks(*m_db, kNow + 4, 10);
    QVERIFY(second);
    QCOMPARE(second->size(), std::size_t(2));
    QCOMPARE(second->at(0).address, std::string("10.6.0.3"));
    QCOMPARE(second->at(1).address, std::string("10.6.0.8"));
    QCOMPARE(claimAskedChecks(*m_db, kNow + 4, 10)->size(), std::size_t(0));
    QCOMPARE(*checksWaiting(*m_db), false);
}

void TestGameListDatabase::oldCheckAnswersAreForgotten()
{
    // Guards against a checks table that grows with every host ever reported.
    for (int i = 1; i <= 50; ++i) {
        WriteTransaction transaction(*m_db);
        QVERIFY(recordCheck(transaction, CheckTarget{"10.7.0." + std::to_string(i), 1}, i % 2 == 0, kNow));
        QVERIFY(transaction.commit());
    }
    QCOMPARE(entries("SELECT COUNT(*) FROM checks"), QStringList{"50"});
    {
        WriteTransaction transaction(*m_db);
        QVERIFY(recordCheck(transaction, CheckTarget{"10.7.1.1", 1}, true, kNow + kCheckCacheSeconds));
        QVERIFY(transaction.commit());
    }
    // Cleared out with the expired entries, once their answers are no longer used.
    QVERIFY(purgeExpired(*m_db, 0, kNow + kCheckCacheSeconds - 1));
    QCOMPARE(entries("SELECT COUNT(*) FROM checks"), QStringList{"51"});
    QVERIFY(purgeExpired(*m_db, 0, kNow + kCheckCacheSeconds + 1));
    QCOMPARE(entries("SELECT target FROM checks"), QStringList{"10.7.1.1:1"});
}

void TestGameListDatabase::announcementBucketEmptiesAndRefills()
{
    // Guards against a network that announces without end, or one punished
    // for good: kAnnouncementBurst at once, then kAnnouncementsPerHour.
    const auto take = [this](const std::string& network, std::int64_t at) {
        WriteTransaction transaction(*m_db);
        const auto taken = takeAnnouncement(transaction, network, at);
        return taken && transaction.commit() ? *taken : false;
    };
    for (int i = 0; i < kAnnouncementBurst; ++i)
        QVERIFY(take("10.8.0", kNow));
    QVERIFY(!take("10.8.0", kNow));
    QVERIFY(take("10.8.1", kNow));  // another network's own bucket
    const std::int64_t oneMore = (3600 + kAnnouncementsPerHour - 1) / kAnnouncementsPerHour;
    QVERIFY(!take("10.8.0", kNow + oneMore - 1));
    QVERIFY(take("10.8.0", kNow + oneMore));
    QVERIFY(!take("10.8.0", kNow + oneMore));
    // A full bucket again after a quiet while, and forgotten by the purge.
    QVERIFY(purgeExpired(*m_db, 0, kNow + 3600));
    QCOMPARE(entries("SELECT COUNT(*) FROM network_quotas"), QStringList{"0"});
    for (int i = 0; i < kAnnouncementBurst; ++i)
        QVERIFY(take("10.8.0", kNow + 3600));
}

void TestGameListDatabase::purgeKeepsTurnsAndCounts()
{
    // Guards against a purge that leaves the turns or the count of entries
    // wrong (expired entries are each network's oldest).
    for (int i = 1; i <= 4; ++i)
        QVERIFY(add("10.9.0." + std::to_string(i), kNow - 1200 + i * 300));  // .1 expired at kNow
    QVERIFY(add("10.9.1.1", kNow - 950));                                      // expired
    QVERIFY(add("10.9.2.1", kNow));
    QVERIFY(purgeExpired(*m_db, kNow - kLifetime, kNow));
    QCOMPARE(entries("SELECT address FROM servers ORDER BY address"),
             (QStringList{"10.9.0.2", "10.9.0.3", "10.9.0.4", "10.9.2.1"}));
    verifyTurns();
}

void TestGameListDatabase::announcementChecksPerProcessAreBounded()
{
    // Guards against a pool process whose threads all wait on checks of
    // announcing hosts, leaving none for "List".
    ServerProcess pool(std::string(), kMaxAnnounceChecksPerProcess);
    for (int i = 0; i < kMaxAnnounceChecksPerProcess; ++i)
        QVERIFY(pool.takeAnnounceCheck());
    QVERIFY(!pool.takeAnnounceCheck());
    pool.giveAnnounceCheck();
    QVERIFY(pool.takeAnnounceCheck());
    QVERIFY(kMaxAnnounceChecksPerProcess < kWorkerThreads);
    // A CGI process serves one request: no bound.
    ServerProcess single(std::string(), -1);
    for (int i = 0; i < 100; ++i)
        QVERIFY(single.takeAnnounceCheck());
}

void TestGameListDatabase::laterLayoutIsRefusedUntouched()
{
    // Guards against an older program that changes tables a newer one made.
    QVERIFY(add("10.10.0.1", kNow));
    QVERIFY(m_db->handle().setLayout(kSchemaVersion + 1));
    m_db.reset();
    Database later(m_address);
    QVERIFY(!later.ok());
    m_db = std::make_unique<Database>(m_address + "");  // still refused, still there
    QVERIFY(!m_db->ok());
    QCOMPARE(*m_db->handle().layout(), std::int64_t(kSchemaVersion + 1));
    Statement count(m_db->handle(), "SELECT COUNT(*) FROM servers");
    QCOMPARE(count.step(), Step::Row);
    QCOMPARE(count.number(0), std::int64_t(1));
}

void TestGameListDatabase::openingAgainChangesNothing()
{
    // Guards against a second node (or a restart) that makes the tables again.
    QVERIFY(add("10.11.0.1", kNow));
    const auto version = listVersion(*m_db);
    Database again(m_address);
    QVERIFY(again.ok());
    QCOMPARE(*again.handle().layout(), std::int64_t(kSchemaVersion));
    QCOMPARE(listVersion(again), version);
    QCOMPARE(entries("SELECT address FROM servers"), QStringList{"10.11.0.1"});
}

// ---- SQLite files of earlier layouts -------------------------------------------------

class TestGameListSqliteFiles : public QObject {
    Q_OBJECT
private slots:
    void firstLayoutFilesAreBroughtForward();
    void secondLayoutFilesAreBroughtForward();
};

namespace {

void writeOldFile(const std::string& path, const char* sql)
{
    sqlite3* old = nullptr;
    QCOMPARE(sqlite3_open(path.c_str(), &old), SQLITE_OK);
    QCOMPARE(sqlite3_exec(old, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(old);
}

QStringList column(Database& db, const char* sql)
{
    QStringList out;
    Statement query(db.handle(), sql);
    while (query.step() == Step::Row)
        out << QString::fromStdString(query.text(0));
    return out;
}

}  // namespace

void TestGameListSqliteFiles::firstLayoutFilesAreBroughtForward()
{
    // Guards against an upgrade that loses or breaks an installed list: a
    // file of the first layout keeps its entries, listed, with their network,
    // game port and turns filled in.
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("old.sqlite")).toStdString();
    writeOldFile(path,
                 "CREATE TABLE servers (id INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT NOT NULL,"
                 " servername TEXT NOT NULL, netport TEXT NOT NULL, started INTEGER NOT NULL);"
                 "CREATE TABLE probes (target TEXT PRIMARY KEY, started INTEGER NOT NULL, finished INTEGER, reachable INTEGER);"
                 "INSERT INTO servers (address, servername, netport, started) VALUES ('198.51.100.7', 'Old', '2300x', 100);"
                 "INSERT INTO servers (address, servername, netport, started) VALUES ('198.51.100.8', 'Older', '0', 90);");
    {
        Database db(path);
        QVERIFY(db.ok());
        QCOMPARE(column(db, "SELECT address || ' ' || network || ' ' || port || ' ' || listed || ' ' || turn "
                            "FROM servers ORDER BY id"),
                 (QStringList{"198.51.100.7 198.51.100 2300 1 2", "198.51.100.8 198.51.100 47624 1 1"}));
        QCOMPARE(column(db, "SELECT name FROM sqlite_master WHERE name = 'probes'"), QStringList{});
        QCOMPARE(column(db, "SELECT value FROM meta WHERE key = 'entries'"), QStringList{"2"});
        QCOMPARE(buildListAnswer(db, 200, kLifetime, 10)->body, std::string("|198.51.100.8||198.51.100.7|"));
    }
    Database again(path);
    QVERIFY(again.ok());
    QCOMPARE(column(again, "SELECT COUNT(*) FROM servers"), QStringList{"2"});
}

void TestGameListSqliteFiles::secondLayoutFilesAreBroughtForward()
{
    // Guards against an upgrade of the list servers of the last version that
    // drops their games or leaves a second entry of an address: entries stay
    // (listed or waiting), one per address, in turns, names folded for searches.
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("two.sqlite")).toStdString();
    writeOldFile(
        path,
        "CREATE TABLE servers (id INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT NOT NULL, servername TEXT NOT NULL,"
        " netport TEXT NOT NULL, started INTEGER NOT NULL, network TEXT NOT NULL DEFAULT '',"
        " port INTEGER NOT NULL DEFAULT 47624, listed INTEGER NOT NULL DEFAULT 1);"
        "CREATE INDEX servers_by_address ON servers(address);"
        "CREATE INDEX servers_by_started ON servers(started);"
        "CREATE INDEX servers_by_network ON servers(network);"
        "CREATE INDEX servers_listed_by_started ON servers(listed, started);"
        "CREATE TABLE checks (target TEXT PRIMARY KEY, address TEXT NOT NULL, port INTEGER NOT NULL,"
        " state INTEGER NOT NULL, asked INTEGER NOT NULL, started INTEGER, finished INTEGER, reachable INTEGER,"
        " again INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
        "INSERT INTO meta VALUES ('list_version', 7);"
        "INSERT INTO servers (address, servername, netport, started, network, port, listed) VALUES"
        " ('203.0.113.1', 'First', '0', 100, '203.0.113', 47624, 1),"
        " ('203.0.113.2', 'Second', '0', 110, '203.0.113', 47624, 0),"
        " ('203.0.113.1', 'Twice', '0', 120, '203.0.113', 47624, 1),"
        " ('198.51.100.9', 'Gr\xc3\x9c\xc3\x9f', '0', 130, '198.51.100', 47624, 1);"
        "PRAGMA user_version = 2;");
    Database db(path);
    QVERIFY(db.ok());
    QCOMPARE(*db.handle().layout(), std::int64_t(kSchemaVersion));
    QCOMPARE(column(db, "SELECT address || ' ' || servername || ' ' || listed || ' ' || turn || ' ' || name_key "
                        "FROM servers ORDER BY id"),
             (QStringList{"203.0.113.2 Second 0 2 second", "203.0.113.1 Twice 1 1 twice",
                          QString::fromUtf8("198.51.100.9 Gr\xc3\x9c\xc3\x9f 1 1 gr\xc3\xbc\xc3\x9f")}));
    QCOMPARE(column(db, "SELECT value FROM meta WHERE key = 'entries'"), QStringList{"3"});
    QCOMPARE(column(db, "SELECT value FROM meta WHERE key = 'list_version'"), QStringList{"7"});
    QCOMPARE(buildListAnswer(db, 200, kLifetime, 10)->body, std::string("|198.51.100.9||203.0.113.1|"));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestGameListDatabase common;
    int failed = QTest::qExec(&common, argc, argv);
    if (!testsPostgres()) {
        TestGameListSqliteFiles files;
        failed += QTest::qExec(&files, argc, argv);
    }
    return failed;
}

#include "tst_gamelist_database.moc"
