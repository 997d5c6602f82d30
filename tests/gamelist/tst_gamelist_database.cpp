// The list server's database side on its own: the kept "List" answer, the
// reachability checks' records and what their answers do to the entries,
// the announcement-check bound of a server process, and files written by
// the first list servers.

#include "GameListRules.h"
#include "HostCheck.h"
#include "ListAnswer.h"
#include "ListDatabase.h"
#include "ListRequests.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>

using namespace zandle::server;

namespace {

constexpr std::int64_t kNow = 1'800'000'000;
constexpr std::int64_t kLifetime = 900;

}  // namespace

class TestGameListDatabase : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listAnswerIsNewestFirstAndCapped();
    void keptListAnswerFollowsEveryChange();
    void keptListAnswerEndsWhenAnEntryExpires();
    void checkAnswersApplyToTheHostAndPort_data();
    void checkAnswersApplyToTheHostAndPort();
    void announcementDuringACheckIsCheckedAgain();
    void claimedChecksAreBoundedAndOrdered();
    void oldCheckAnswersAreForgotten();
    void announcementChecksPerProcessAreBounded();
    void firstLayoutFilesAreBroughtForward();

private:
    void addEntry(const std::string& address, std::int64_t started, int port = 47624, bool listed = true);
    void changeListed(const char* sql);
    QStringList listedHosts();
    QStringList entries(const char* sql);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Database> m_db;
};

void TestGameListDatabase::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_db = std::make_unique<Database>(m_dir->filePath(QStringLiteral("list.sqlite")).toStdString());
    QVERIFY(m_db->ok());
}

void TestGameListDatabase::cleanup()
{
    m_db.reset();
    m_dir.reset();
}

void TestGameListDatabase::addEntry(const std::string& address, std::int64_t started, int port, bool listed)
{
    Statement insert(m_db->handle(),
                     "INSERT INTO servers (address, servername, netport, started, network, port, listed) "
                     "VALUES (?1, 'Game', ?2, ?3, ?4, ?2, ?5)");
    QVERIFY(insert.bind(1, address)
                .bind(2, std::int64_t(port))
                .bind(3, started)
                .bind(4, sourceNetwork(address))
                .bind(5, std::int64_t(listed ? 1 : 0))
                .run());
    QVERIFY(raiseListVersion(*m_db));
}

void TestGameListDatabase::changeListed(const char* sql)
{
    QVERIFY(m_db->exec(sql));
    QVERIFY(raiseListVersion(*m_db));
}

QStringList TestGameListDatabase::entries(const char* sql)
{
    QStringList out;
    Statement query(m_db->handle(), sql);
    while (query.step() == SQLITE_ROW)
        out << QString::fromStdString(query.text(0));
    return out;
}

QStringList TestGameListDatabase::listedHosts()
{
    return entries("SELECT address FROM servers WHERE listed = 1 ORDER BY address");
}

void TestGameListDatabase::listAnswerIsNewestFirstAndCapped()
{
    // Guards against an answer that grows with the whole list: at most
    // kMaxListAnswerEntries entries, the newest announcements, waiting and
    // expired entries left out.
    QVERIFY(m_db->exec("BEGIN"));
    const int total = kMaxListAnswerEntries + 5;
    for (int i = 0; i < total; ++i)
        addEntry("10.1." + std::to_string(i / 250) + '.' + std::to_string(i % 250 + 1), kNow - total + i);
    addEntry("10.9.0.1", kNow, 47624, false);                // its check has not answered yet
    const std::int64_t lifetime = 2 * total;
    addEntry("10.9.0.2", kNow - lifetime, 47624, true);       // expired
    QVERIFY(m_db->exec("COMMIT"));

    const auto answer = buildListAnswer(*m_db, kNow, lifetime, kMaxListAnswerEntries);
    QVERIFY(answer);
    QCOMPARE(answer->entries, kMaxListAnswerEntries);
    const QStringList hosts = QString::fromStdString(answer->body).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QCOMPARE(hosts.size(), kMaxListAnswerEntries);
    QCOMPARE(hosts.first(), QStringLiteral("10.1.4.5"));   // entry total-1, the newest
    QCOMPARE(hosts.last(), QStringLiteral("10.1.0.6"));    // entry 5: the five oldest are left out
    QVERIFY(!hosts.contains(QStringLiteral("10.9.0.1")));
    QVERIFY(!hosts.contains(QStringLiteral("10.9.0.2")));
    // It lasts until its oldest entry expires.
    QCOMPARE(answer->validUntil, kNow - total + 5 + lifetime);
}

void TestGameListDatabase::keptListAnswerFollowsEveryChange()
{
    // Guards against a kept answer that shows a list that has changed since.
    ListAnswerCache cache;
    addEntry("10.2.0.1", kNow - 10);
    auto answer = cache.answer(*m_db, kNow, kLifetime);
    QVERIFY(answer);
    QCOMPARE(answer->body, std::string("|10.2.0.1|"));
    QCOMPARE(cache.builds(), 1L);
    // Nothing changed: the same answer, not built again.
    QCOMPARE(cache.answer(*m_db, kNow + 1, kLifetime)->body, std::string("|10.2.0.1|"));
    QCOMPARE(cache.builds(), 1L);

    addEntry("10.2.0.2", kNow);
    QCOMPARE(cache.answer(*m_db, kNow, kLifetime)->body, std::string("|10.2.0.2||10.2.0.1|"));
    changeListed("DELETE FROM servers WHERE address = '10.2.0.1'");
    QCOMPARE(cache.answer(*m_db, kNow, kLifetime)->body, std::string("|10.2.0.2|"));
    changeListed("UPDATE servers SET listed = 0");
    QCOMPARE(cache.answer(*m_db, kNow, kLifetime)->body, std::string());
    // Another lifetime setting gets its own answer.
    changeListed("UPDATE servers SET listed = 1");
    QCOMPARE(cache.answer(*m_db, kNow, kLifetime)->body, std::string("|10.2.0.2|"));
    QCOMPARE(cache.answer(*m_db, kNow, 1)->body, std::string("|10.2.0.2|"));
    QCOMPARE(cache.answer(*m_db, kNow + 1, 1)->body, std::string());
    QCOMPARE(cache.builds(), 7L);
}

void TestGameListDatabase::keptListAnswerEndsWhenAnEntryExpires()
{
    // Guards against an expired host staying in a kept answer: entries leave
    // the list by time alone, without any write.
    ListAnswerCache cache;
    addEntry("10.3.0.1", kNow - kLifetime + 5);
    addEntry("10.3.0.2", kNow);
    QCOMPARE(cache.answer(*m_db, kNow, kLifetime)->body, std::string("|10.3.0.2||10.3.0.1|"));
    QCOMPARE(cache.answer(*m_db, kNow + 4, kLifetime)->body, std::string("|10.3.0.2||10.3.0.1|"));
    QCOMPARE(cache.answer(*m_db, kNow + 5, kLifetime)->body, std::string("|10.3.0.2|"));
    QCOMPARE(cache.answer(*m_db, kNow + kLifetime, kLifetime)->body, std::string());
}

void TestGameListDatabase::checkAnswersApplyToTheHostAndPort_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("kept");
    // 10.4.0.1 waits for its check on port 2300; 10.4.0.2 is listed on 2300;
    // 10.4.0.3 is listed on another port. The check is of port 2300 of .1 and .2.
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
    addEntry("10.4.0.1", kNow, 2300, false);
    addEntry("10.4.0.2", kNow, 2300, true);
    addEntry("10.4.0.3", kNow, 2400, true);
    const auto version = listVersion(*m_db);
    for (const char* address : {"10.4.0.1", "10.4.0.2"}) {
        QVERIFY(m_db->exec("BEGIN"));
        const auto effect = recordCheck(*m_db, CheckTarget{address, 2300}, reachable, kNow);
        QVERIFY(effect);
        QVERIFY(!effect->askedAgain);
        QVERIFY(m_db->exec("COMMIT"));
    }
    QCOMPARE(listedHosts(), listed);
    QCOMPARE(entries("SELECT address FROM servers ORDER BY address"), kept);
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
    addEntry(target.address, kNow, 2300, false);
    QVERIFY(claimCheck(*m_db, target, kNow));
    QCOMPARE(standing([&] {
                 std::optional<CheckRecord> record;
                 findCheck(*m_db, target, record);
                 return record;
             }(),
             kNow),
             CheckStanding::Running);
    QVERIFY(markCheckAgain(*m_db, target));
    const auto effect = recordCheck(*m_db, target, false, kNow + 1);
    QVERIFY(effect);
    QVERIFY(effect->askedAgain);
    QCOMPARE(entries("SELECT address FROM servers"), QStringList{"10.5.0.1"});
    const auto claimed = claimAskedChecks(*m_db, kNow + 2, 10);
    QVERIFY(claimed);
    QCOMPARE(claimed->size(), std::size_t(1));
    QCOMPARE(claimed->front().key(), target.key());
    // This time nobody announced meanwhile: the answer stands.
    QVERIFY(recordCheck(*m_db, target, false, kNow + 3));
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
    for (int i = 1; i <= 50; ++i)
        QVERIFY(recordCheck(*m_db, CheckTarget{"10.7.0." + std::to_string(i), 1}, i % 2 == 0, kNow));
    QCOMPARE(entries("SELECT COUNT(*) FROM checks"), QStringList{"50"});
    QVERIFY(recordCheck(*m_db, CheckTarget{"10.7.1.1", 1}, true, kNow + kCheckCacheSeconds + 1));
    QCOMPARE(entries("SELECT target FROM checks"), QStringList{"10.7.1.1:1"});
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

void TestGameListDatabase::firstLayoutFilesAreBroughtForward()
{
    // Guards against an upgrade that loses or breaks an installed list: a
    // file of the first layout keeps its entries, listed, with their network
    // and game port filled in.
    m_db.reset();
    const std::string path = m_dir->filePath(QStringLiteral("old.sqlite")).toStdString();
    {
        sqlite3* old = nullptr;
        QCOMPARE(sqlite3_open(path.c_str(), &old), SQLITE_OK);
        const char* sql =
            "CREATE TABLE servers (id INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT NOT NULL,"
            " servername TEXT NOT NULL, netport TEXT NOT NULL, started INTEGER NOT NULL);"
            "CREATE TABLE probes (target TEXT PRIMARY KEY, started INTEGER NOT NULL, finished INTEGER, reachable INTEGER);"
            "INSERT INTO servers (address, servername, netport, started) VALUES ('198.51.100.7', 'Old', '2300x', 100);"
            "INSERT INTO servers (address, servername, netport, started) VALUES ('198.51.100.8', 'Older', '0', 90);";
        QCOMPARE(sqlite3_exec(old, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(old);
    }
    m_db = std::make_unique<Database>(path);
    QVERIFY(m_db->ok());
    QCOMPARE(entries("SELECT address || ' ' || network || ' ' || port || ' ' || listed FROM servers ORDER BY id"),
             (QStringList{"198.51.100.7 198.51.100 2300 1", "198.51.100.8 198.51.100 47624 1"}));
    QCOMPARE(entries("SELECT name FROM sqlite_master WHERE name = 'probes'"), QStringList{});
    QCOMPARE(buildListAnswer(*m_db, 200, kLifetime, 10)->body, std::string("|198.51.100.7||198.51.100.8|"));
    // Opening it again changes nothing.
    m_db = std::make_unique<Database>(path);
    QVERIFY(m_db->ok());
    QCOMPARE(entries("SELECT COUNT(*) FROM servers"), QStringList{"2"});
}

QTEST_GUILESS_MAIN(TestGameListDatabase)
#include "tst_gamelist_database.moc"
