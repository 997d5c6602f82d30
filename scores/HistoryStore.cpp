#include "scores/HistoryStore.h"

#include "scores/HistoryTransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace zandle::scores {

namespace {

// The schema, one step a version: a new file runs every step, an older one
// the steps past its version, each step in the transaction that also sets
// user_version, so a file is never left between two versions.
//
// 1: the rounds, their players and the players' words.
// 2: the words found per rule set (statistics' "found most often" without
//    reading every word), and the indexes the history window's filters and
//    the statistics read along.
const QList<QStringList>& schemaSteps()
{
    static const QList<QStringList> steps = {
        {
            QStringLiteral("CREATE TABLE rounds ("
                           " id INTEGER PRIMARY KEY,"
                           " started_ms INTEGER NOT NULL,"
                           " length_seconds INTEGER NOT NULL,"
                           " played_seconds INTEGER NOT NULL,"
                           " multi_player INTEGER NOT NULL,"
                           " board_width INTEGER NOT NULL,"
                           " board_height INTEGER NOT NULL,"
                           " min_length INTEGER NOT NULL,"
                           " mode TEXT NOT NULL,"
                           " language TEXT NOT NULL,"
                           " cubes TEXT NOT NULL,"
                           " round_lengths TEXT NOT NULL,"
                           " board TEXT NOT NULL,"
                           " rule_set TEXT NOT NULL,"
                           " board_key TEXT NOT NULL,"
                           " identity TEXT NOT NULL,"
                           " self_name TEXT NOT NULL,"
                           " self_score INTEGER NOT NULL,"
                           " self_words INTEGER NOT NULL,"
                           " self_longest TEXT NOT NULL,"
                           " player_count INTEGER NOT NULL,"
                           " best_score INTEGER NOT NULL,"
                           " winners TEXT NOT NULL,"
                           " possible_points INTEGER NOT NULL,"
                           " possible_count INTEGER NOT NULL,"
                           " possible_words BLOB NOT NULL)"),
            QStringLiteral("CREATE TABLE players ("
                           " round_id INTEGER NOT NULL REFERENCES rounds(id) ON DELETE CASCADE,"
                           " seat INTEGER NOT NULL,"
                           " name TEXT NOT NULL,"
                           " is_self INTEGER NOT NULL,"
                           " score INTEGER NOT NULL,"
                           " PRIMARY KEY (round_id, seat)) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE words ("
                           " round_id INTEGER NOT NULL,"
                           " seat INTEGER NOT NULL,"
                           " ord INTEGER NOT NULL,"
                           " word TEXT NOT NULL,"
                           " second INTEGER NOT NULL,"
                           " points INTEGER NOT NULL,"
                           " cancelled INTEGER NOT NULL,"
                           " PRIMARY KEY (round_id, seat, ord)) WITHOUT ROWID"),
            QStringLiteral("CREATE INDEX rounds_started ON rounds(started_ms)"),
            QStringLiteral("CREATE INDEX rounds_identity ON rounds(identity)"),
        },
        {
            QStringLiteral("CREATE TABLE found_words ("
                           " rule_set TEXT NOT NULL,"
                           " word TEXT NOT NULL,"
                           " times INTEGER NOT NULL,"
                           " PRIMARY KEY (rule_set, word)) WITHOUT ROWID"),
            QStringLiteral("INSERT INTO found_words (rule_set, word, times)"
                           " SELECT r.rule_set, w.word, COUNT(*) FROM words w"
                           " JOIN players p ON p.round_id = w.round_id AND p.seat = w.seat AND p.is_self = 1"
                           " JOIN rounds r ON r.id = w.round_id"
                           " GROUP BY r.rule_set, w.word"),
            QStringLiteral("CREATE INDEX found_words_times ON found_words(rule_set, times DESC, word)"),
            QStringLiteral("CREATE INDEX rounds_rule_set ON rounds(rule_set, started_ms,"
                           " self_score, self_words, possible_points, self_longest)"),
            QStringLiteral("CREATE INDEX rounds_players ON rounds(multi_player, started_ms)"),
            QStringLiteral("CREATE INDEX rounds_board ON rounds(board_key, started_ms)"),
        },
    };
    return steps;
}

const QStringList kTables = {QStringLiteral("rounds"), QStringLiteral("players"), QStringLiteral("words"),
                             QStringLiteral("found_words")};

// How long a statement waits for another copy's write before it gives up.
constexpr int kBusyTimeoutMs = 5000;
// SQLite's own checkpoint, which would run inside the commit that crosses
// it, only as a backstop (pages of the write-ahead log, 4 KiB each): the
// store checkpoints on opening, once writing has paused, and on closing.
constexpr int kWalBackstopPages = 16384;
// What is left of the write-ahead log's file after a checkpoint has emptied it.
constexpr qint64 kWalKeptBytes = 4 * 1024 * 1024;
// The most words of a statistics' "found most often".
constexpr int kMostFoundWords = 10;

QString connectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("zandle-history-%1").arg(++counter);
}

QString joinedLengths(const std::array<int, 3>& lengths)
{
    return QStringLiteral("%1,%2,%3").arg(lengths[0]).arg(lengths[1]).arg(lengths[2]);
}

QByteArray packWords(const QStringList& words) { return qCompress(words.join(QLatin1Char('\n')).toUtf8()); }

QStringList unpackWords(const QByteArray& packed)
{
    if (packed.isEmpty())
        return {};
    const QByteArray text = qUncompress(packed);
    if (text.isEmpty())
        return {};
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

QString longestWord(const RecordedPlayer* player)
{
    QString longest;
    if (!player)
        return longest;
    for (const RecordedWord& w : player->words)
        if (w.word.size() > longest.size())
            longest = w.word;
    return longest;
}

// A text bound as a value: a null QString would go in as NULL.
QString notNull(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

QString errorText(const QSqlQuery& q) { return q.lastError().text(); }

// A setting-aside name that no file has yet: "<file>.damaged-<time>",
// then "-2", "-3"...
QString setAsideName(const QString& path)
{
    const QString base = path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo::exists(candidate + QStringLiteral("-wal")); ++n)
        candidate = base + QStringLiteral("-%1").arg(n);
    return candidate;
}

}  // namespace

QString historyFilePathBeside(const QString& highScoreFilePath)
{
    return QFileInfo(highScoreFilePath).absoluteDir().filePath(kHistoryFileName);
}

QString historyOpenMessage(const HistoryOpenResult& result)
{
    const QChar cr(13);
    switch (result.outcome) {
    case HistoryOpen::SetAside:
        return QStringLiteral("The history of your rounds could not be read (%1).").arg(result.error) + cr + cr
            + QStringLiteral("It was kept as") + cr + result.setAsidePath + cr + cr
            + QStringLiteral("and a new history has been started. Your high scores are not affected.");
    case HistoryOpen::Failed:
        return QStringLiteral("The history of your rounds cannot be kept this time (%1).").arg(result.error) + cr
            + cr + QStringLiteral("Rounds you play now will not be added to it. Your high scores are not affected.");
    case HistoryOpen::Opened:
    case HistoryOpen::Created:
        break;
    }
    return {};
}

struct HistoryStore::Db {
    QString name;
    QSqlDatabase db;
    bool open = false;
    // Rounds committed since the last checkpoint.
    int uncheckpointed = 0;

    ~Db()
    {
        if (db.isValid()) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        }
    }
};

// A file imported or exported on a thread of its own.
struct HistoryStore::Transfer {
    std::unique_ptr<QThread> thread;
    std::atomic<bool> cancel{false};
    bool importing = false;   // set before the thread starts
    // Written by the thread before it ends, read once it has.
    HistoryImportResult imported;
    HistoryExportResult exported;
};

HistoryStore::HistoryStore(QString filePath, QObject* parent) : QObject(parent), m_path(std::move(filePath))
{
    m_quietTimer.setSingleShot(true);
    m_quietTimer.setInterval(kCheckpointQuietMs);
    connect(&m_quietTimer, &QTimer::timeout, this, [this] { checkpoint(); });
}

HistoryStore::~HistoryStore()
{
    // A transfer under way ends with nothing done; the rounds that waited
    // for an import are written now.
    if (m_transfer) {
        m_transfer->cancel = true;
        m_transfer->thread->wait();
        m_transfer.reset();
        writeHeldRounds();
    }
    if (m_check)
        m_check->wait();
    // What the log still holds goes into the file before the connection
    // closes (SQLite does the same when the last copy closes the file).
    if (isOpen() && m_db->uncheckpointed > 0)
        checkpoint();
}

bool HistoryStore::isOpen() const { return m_db && m_db->open; }

namespace {

struct Step {
    bool ok = true;
    QString error;
};

// Whether an error says that the file is not a sound database (SQLite's
// SQLITE_CORRUPT, SQLITE_NOTADB), as against one that is busy, locked or
// cannot be opened now: only the first kind is ever moved aside.
bool isDamage(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        return false;
    const int primary = code & 0xff;
    return primary == 11 || primary == 26;
}

Step exec(QSqlDatabase& db, const QString& sql, QSqlError* failure = nullptr)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        if (failure)
            *failure = q.lastError();
        return {false, errorText(q)};
    }
    return {};
}

std::optional<int> userVersion(QSqlDatabase& db, QSqlError* error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
        *error = q.lastError();
        return std::nullopt;
    }
    return q.value(0).toInt();
}

// The tables of the file; nothing when the file cannot be read as a database.
std::optional<QSet<QString>> tableNames(QSqlDatabase& db, QSqlError* error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        *error = q.lastError();
        return std::nullopt;
    }
    QSet<QString> names;
    while (q.next())
        names.insert(q.value(0).toString());
    if (q.lastError().isValid()) {
        *error = q.lastError();
        return std::nullopt;
    }
    return names;
}

// Empty when SQLite's quick_check finds every page of the file sound; what
// is wrong otherwise; nothing when the check could not run for another
// reason than damage (`error` says why: busy, locked).
std::optional<QString> pageDamage(QSqlDatabase& db, QSqlError* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString verdict;
    if (!q.exec(QStringLiteral("PRAGMA quick_check(1)")) || !q.next()) {
        *error = q.lastError();
        if (!isDamage(*error))
            return std::nullopt;
        verdict = error->text();
    } else {
        verdict = q.value(0).toString();
        if (verdict == QLatin1String("ok"))
            return QString();
    }
    // quick_check heads its list with the database's name: the page and what
    // is wrong with it are what is worth telling.
    verdict.remove(QStringLiteral("*** in database main ***"));
    return QStringLiteral("some of its pages are damaged: %1").arg(verdict.simplified().left(200));
}

}  // namespace

HistoryStore::Verdict HistoryStore::attemptOpen(QString* error, bool* created)
{
    m_db = std::make_unique<Db>();
    m_db->name = connectionName();
    m_db->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_db->name);
    m_db->db.setDatabaseName(m_path);
    m_db->db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    QSqlDatabase& db = m_db->db;
    const bool existed = QFileInfo(m_path).size() > 0;
    *created = !existed;
    // A failure moves the file aside only when SQLite says the file is
    // damaged; a file that is busy, locked or unreadable for now (another
    // copy, permissions) is left alone and no history is kept this run.
    auto failed = [error](const QSqlError& e) {
        *error = e.text();
        return isDamage(e) ? Verdict::Damaged : Verdict::Unusable;
    };
    if (!db.open())
        return failed(db.lastError());
    QSqlError sqlError;
    const auto tables = tableNames(db, &sqlError);
    if (!tables)
        return failed(sqlError);
    const auto version = userVersion(db, &sqlError);
    if (!version)
        return failed(sqlError);
    if (*version > kHistorySchemaVersion) {
        *error = QStringLiteral("it was written by a newer version of Zandle");
        return Verdict::Unusable;
    }
    if (*version == 0 && !tables->isEmpty()) {
        *error = QStringLiteral("the file holds something else than a history");
        return Verdict::Damaged;
    }
    // WAL: a reader never waits for a writer, and a write cut short leaves
    // the file as the last commit left it.
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !q.next())
            return failed(q.lastError());
    }
    // synchronous = NORMAL: a commit is written to the log but not
    // flushed to the disk; a crash or kill of the program loses nothing
    // committed, a power cut may lose what came after the last
    // checkpoint (which flushes), never the file's consistency.
    for (const QString& pragma : {QStringLiteral("PRAGMA synchronous = NORMAL"),
                                  QStringLiteral("PRAGMA foreign_keys = ON"),
                                  QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(kWalBackstopPages),
                                  QStringLiteral("PRAGMA journal_size_limit = %1").arg(kWalKeptBytes)}) {
        if (!exec(db, pragma, &sqlError).ok)
            return failed(sqlError);
    }
    for (int v = *version; v < kHistorySchemaVersion; ++v) {
        if (!db.transaction())
            return failed(db.lastError());
        bool ok = true;
        for (const QString& sql : schemaSteps()[v]) {
            if (!exec(db, sql, &sqlError).ok) {
                ok = false;
                break;
            }
        }
        // PRAGMA takes no bound parameter; the number is ours.
        if (ok && !exec(db, QStringLiteral("PRAGMA user_version = %1").arg(v + 1), &sqlError).ok)
            ok = false;
        if (ok && !db.commit()) {
            sqlError = db.lastError();
            ok = false;
        }
        if (!ok) {
            db.rollback();
            return failed(sqlError);
        }
    }
    const auto after = tableNames(db, &sqlError);
    if (!after)
        return failed(sqlError);
    for (const QString& t : kTables)
        if (!after->contains(t)) {
            *error = QStringLiteral("the table %1 is missing").arg(t);
            return Verdict::Damaged;
        }
    // A read through the rounds' index: a file whose pages are torn
    // usually fails here rather than in the middle of a game.
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM rounds")) || !q.next())
            return failed(q.lastError());
    }
    // Every page read once (SQLite's quick_check) when that is quick: a
    // page damaged inside the file would otherwise show only when a round on
    // it is read or written. A larger file is checked after opening, on a
    // thread of its own (startBackgroundCheck).
    if (QFileInfo(m_path).size() <= kInlineCheckBytes) {
        const std::optional<QString> damage = pageDamage(db, &sqlError);
        if (!damage)
            return failed(sqlError);
        if (!damage->isEmpty()) {
            *error = *damage;
            return Verdict::Damaged;
        }
    }
    m_db->open = true;
    return Verdict::Ready;
}

HistoryOpenResult HistoryStore::open()
{
    HistoryOpenResult result;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        result.error = QStringLiteral("the SQLite driver of Qt is not installed");
        m_lastError = result.error;
        return result;
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());

    QString error;
    bool created = false;
    const Verdict verdict = attemptOpen(&error, &created);
    if (verdict == Verdict::Ready) {
        // A log left by a copy that ended without closing goes into the file
        // now, not in the middle of the first round's write.
        checkpoint();
        result.outcome = created ? HistoryOpen::Created : HistoryOpen::Opened;
        startBackgroundCheck();
        return result;
    }
    m_db.reset();
    if (verdict == Verdict::Unusable) {
        result.error = error;
        m_lastError = error;
        return result;
    }
    return setAsideAndStartAnew(error);
}

HistoryOpenResult HistoryStore::setAsideAndStartAnew(const QString& error)
{
    HistoryOpenResult result;
    m_db.reset();
    // The file (and its write-ahead log) go aside under a new name, never
    // over another file, and a new history begins.
    const QString aside = setAsideName(m_path);
    if (!QFile::rename(m_path, aside)) {
        result.error = error + QStringLiteral("; it could not be moved aside");
        m_lastError = result.error;
        return result;
    }
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFileInfo::exists(m_path + suffix))
            QFile::rename(m_path + suffix, aside + suffix);
    QString again;
    bool created = false;
    if (attemptOpen(&again, &created) != Verdict::Ready) {
        m_db.reset();
        result.error = again;
        m_lastError = again;
        return result;
    }
    checkpoint();
    result.outcome = HistoryOpen::SetAside;
    result.setAsidePath = aside;
    result.error = error;
    return result;
}

// ---- Writing ------------------------------------------------------------------------

namespace {

// Writes one round inside the caller's transaction. Its id, or nothing.
std::optional<qint64> insertRound(QSqlDatabase& db, const RoundRecord& r, QString* error)
{
    const RecordedPlayer* self = r.self();
    int best = 0;
    for (const RecordedPlayer& p : r.players)
        best = std::max(best, p.score);
    QJsonArray winners;
    for (const RecordedPlayer& p : r.players)
        if (p.score == best)
            winners.append(p.name);
    const QString ruleSet = ruleSetKey(r);

    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO rounds (started_ms, length_seconds, played_seconds, multi_player, board_width,"
        " board_height, min_length, mode, language, cubes, round_lengths, board, rule_set, board_key,"
        " identity, self_name, self_score, self_words, self_longest, player_count, best_score, winners,"
        " possible_points, possible_count, possible_words)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(r.started.toMSecsSinceEpoch());
    q.addBindValue(r.lengthSeconds);
    q.addBindValue(r.playedSeconds);
    q.addBindValue(r.multiPlayer ? 1 : 0);
    q.addBindValue(r.rules.geometry.width());
    q.addBindValue(r.rules.geometry.height());
    q.addBindValue(r.rules.minWordLength);
    q.addBindValue(QString::fromLatin1(round::modeRow(r.rules.mode).historyLetter));
    q.addBindValue(notNull(r.rules.language));
    q.addBindValue(notNull(r.rules.cubes.join(QLatin1Char(','))));
    q.addBindValue(joinedLengths(r.rules.roundLengths));
    q.addBindValue(notNull(r.boardText()));
    q.addBindValue(ruleSet);
    q.addBindValue(boardKey(r));
    q.addBindValue(roundIdentity(r));
    q.addBindValue(notNull(self ? self->name : QString()));
    q.addBindValue(self ? self->score : 0);
    q.addBindValue(self ? int(self->words.size()) : 0);
    q.addBindValue(notNull(longestWord(self)));
    q.addBindValue(int(r.players.size()));
    q.addBindValue(best);
    q.addBindValue(QString::fromUtf8(QJsonDocument(winners).toJson(QJsonDocument::Compact)));
    q.addBindValue(r.possiblePoints);
    q.addBindValue(int(r.possibleWords.size()));
    q.addBindValue(packWords(r.possibleWords));
    if (!q.exec()) {
        *error = errorText(q);
        return std::nullopt;
    }
    const qint64 id = q.lastInsertId().toLongLong();

    QSqlQuery player(db);
    player.prepare(QStringLiteral("INSERT INTO players (round_id, seat, name, is_self, score) VALUES (?, ?, ?, ?, ?)"));
    QSqlQuery word(db);
    word.prepare(QStringLiteral("INSERT INTO words (round_id, seat, ord, word, second, points, cancelled)"
                                " VALUES (?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery found(db);
    found.prepare(QStringLiteral("INSERT INTO found_words (rule_set, word, times) VALUES (?, ?, 1)"
                                 " ON CONFLICT (rule_set, word) DO UPDATE SET times = times + 1"));
    for (int seat = 0; seat < r.players.size(); ++seat) {
        const RecordedPlayer& p = r.players[seat];
        player.addBindValue(id);
        player.addBindValue(seat);
        player.addBindValue(notNull(p.name));
        player.addBindValue(p.self ? 1 : 0);
        player.addBindValue(p.score);
        if (!player.exec()) {
            *error = errorText(player);
            return std::nullopt;
        }
        for (int ord = 0; ord < p.words.size(); ++ord) {
            const RecordedWord& w = p.words[ord];
            word.addBindValue(id);
            word.addBindValue(seat);
            word.addBindValue(ord);
            word.addBindValue(notNull(w.word));
            word.addBindValue(w.second);
            word.addBindValue(w.points);
            word.addBindValue(w.cancelled ? 1 : 0);
            if (!word.exec()) {
                *error = errorText(word);
                return std::nullopt;
            }
            if (p.self) {
                found.addBindValue(ruleSet);
                found.addBindValue(notNull(w.word));
                if (!found.exec()) {
                    *error = errorText(found);
                    return std::nullopt;
                }
            }
        }
    }
    return id;
}

// Adds rounds inside the caller's transaction, leaving out those the
// history already holds. A round added earlier in the same transaction is
// held too: a file that lists a round twice adds it once, and nothing
// about the rounds seen is kept in memory.
class RoundMerger {
public:
    explicit RoundMerger(QSqlDatabase& db) : m_db(db), m_known(db)
    {
        m_known.prepare(QStringLiteral("SELECT 1 FROM rounds WHERE identity = ? LIMIT 1"));
    }

    // False on a failure (`result.error` says why).
    bool merge(const RoundRecord& r, HistoryImportResult* result)
    {
        m_known.addBindValue(roundIdentity(r));
        if (!m_known.exec()) {
            result->error = errorText(m_known);
            return false;
        }
        const bool held = m_known.next();
        m_known.finish();
        if (held) {
            ++result->duplicates;
            return true;
        }
        QString error;
        if (!insertRound(m_db, r, &error)) {
            result->error = error;
            return false;
        }
        ++result->added;
        return true;
    }

private:
    QSqlDatabase& m_db;
    QSqlQuery m_known;
};

}  // namespace

std::optional<qint64> HistoryStore::record(const RoundRecord& round)
{
    if (!isOpen()) {
        m_lastError = QStringLiteral("the history is not open");
        return std::nullopt;
    }
    if (m_transfer && m_transfer->importing) {
        // The import holds the file's write lock until it ends: the round
        // waits here rather than the player waiting for the lock.
        m_heldRounds.append(round);
        return 0;
    }
    QSqlDatabase& db = m_db->db;
    if (!db.transaction()) {
        m_lastError = db.lastError().text();
        return std::nullopt;
    }
    QString error;
    const std::optional<qint64> id = insertRound(db, round, &error);
    if (!id || !db.commit()) {
        m_lastError = id ? db.lastError().text() : error;
        db.rollback();
        return std::nullopt;
    }
    wrote(1);
    emit roundAdded(*id);
    return id;
}

void HistoryStore::wrote(int rounds)
{
    m_db->uncheckpointed += rounds;
    // Restarted by every write: the checkpoint comes once writing has paused.
    if (!m_checkpointsHeld)
        m_quietTimer.start();
}

void HistoryStore::holdCheckpoints(bool hold)
{
    if (hold == m_checkpointsHeld)
        return;
    m_checkpointsHeld = hold;
    if (hold)
        m_quietTimer.stop();
    else if (roundsNotCheckpointed() > 0)
        m_quietTimer.start();
}

std::optional<HistoryCheckpoint> HistoryStore::checkpoint()
{
    m_quietTimer.stop();
    if (!isOpen())
        return std::nullopt;
    QSqlQuery q(m_db->db);
    // PASSIVE: never waits for another copy reading or writing the file;
    // what it cannot copy now stays in the log for the next checkpoint.
    if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")) || !q.next()) {
        m_lastError = errorText(q);
        return std::nullopt;
    }
    HistoryCheckpoint done;
    done.busy = q.value(0).toInt() != 0;
    done.logPages = q.value(1).toInt();
    done.copiedPages = q.value(2).toInt();
    q.finish();
    if (!done.busy && done.copiedPages == done.logPages) {
        m_db->uncheckpointed = 0;
        // The next write starts the log afresh, and SQLite flushes the log's
        // new header to the disk when it does: that flush is made here, by
        // writing the file's header page (its schema number, unchanged),
        // so that the round written next only appends.
        if (done.logPages > 0) {
            QSqlQuery restart(m_db->db);
            if (!restart.exec(QStringLiteral("PRAGMA user_version = %1").arg(kHistorySchemaVersion)))
                m_lastError = errorText(restart);
        }
    }
    return done;
}

int HistoryStore::roundsNotCheckpointed() const { return isOpen() ? m_db->uncheckpointed : 0; }

HistoryImportResult HistoryStore::importRounds(const QList<RoundRecord>& rounds)
{
    HistoryImportResult result;
    if (!isOpen()) {
        result.error = m_lastError = QStringLiteral("the history is not open");
        return result;
    }
    QSqlDatabase& db = m_db->db;
    if (!db.transaction()) {
        result.error = m_lastError = db.lastError().text();
        return result;
    }
    RoundMerger merger(db);
    for (const RoundRecord& r : rounds)
        if (!merger.merge(r, &result))
            break;
    if (!result.error.isEmpty() || !db.commit()) {
        if (result.error.isEmpty())
            result.error = db.lastError().text();
        db.rollback();
        m_lastError = result.error;
        result.added = 0;
        result.duplicates = 0;
        return result;
    }
    result.ok = true;
    if (result.added > 0) {
        wrote(result.added);
        emit roundsImported(result.added);
    }
    return result;
}

// ---- Reading ------------------------------------------------------------------------

namespace {

// The WHERE clause of a filter, its text fixed here and its values bound.
struct Where {
    QString sql;
    QVariantList values;
};

Where whereOf(const HistoryFilter& f)
{
    QStringList parts;
    Where w;
    if (!f.ruleSetKey.isEmpty()) {
        parts << QStringLiteral("rule_set = ?");
        w.values << f.ruleSetKey;
    }
    if (!f.boardKey.isEmpty()) {
        parts << QStringLiteral("board_key = ?");
        w.values << f.boardKey;
    }
    if (f.players != HistoryFilter::Players::Any) {
        parts << QStringLiteral("multi_player = ?");
        w.values << (f.players == HistoryFilter::Players::Multi ? 1 : 0);
    }
    if (f.from.isValid()) {
        parts << QStringLiteral("started_ms >= ?");
        w.values << f.from.toMSecsSinceEpoch();
    }
    if (f.until.isValid()) {
        parts << QStringLiteral("started_ms < ?");
        w.values << f.until.toMSecsSinceEpoch();
    }
    if (!parts.isEmpty())
        w.sql = QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    return w;
}

const QString kSummaryColumns = QStringLiteral(
    "id, started_ms, length_seconds, played_seconds, multi_player, rule_set, board_key, board, self_name,"
    " self_score, self_words, player_count, best_score, winners, possible_points, possible_count");

RoundSummary summaryFrom(const QSqlQuery& q)
{
    RoundSummary s;
    s.id = q.value(0).toLongLong();
    s.started = QDateTime::fromMSecsSinceEpoch(q.value(1).toLongLong(), Qt::UTC);
    s.lengthSeconds = q.value(2).toInt();
    s.playedSeconds = q.value(3).toInt();
    s.multiPlayer = q.value(4).toInt() != 0;
    s.ruleSetKey = q.value(5).toString();
    s.boardKey = q.value(6).toString();
    s.boardText = q.value(7).toString();
    s.selfName = q.value(8).toString();
    s.selfScore = q.value(9).toInt();
    s.selfWords = q.value(10).toInt();
    s.playerCount = q.value(11).toInt();
    s.bestScore = q.value(12).toInt();
    for (const QJsonValue& v : QJsonDocument::fromJson(q.value(13).toString().toUtf8()).array())
        s.winners << v.toString();
    s.possiblePoints = q.value(14).toInt();
    s.possibleWords = q.value(15).toInt();
    return s;
}

}  // namespace

QList<RoundSummary> HistoryStore::rounds(const HistoryFilter& filter, int offset, int limit) const
{
    QList<RoundSummary> out;
    if (!isOpen() || limit <= 0)
        return out;
    const Where w = whereOf(filter);
    QSqlQuery q(m_db->db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ") + kSummaryColumns + QStringLiteral(" FROM rounds") + w.sql
              + QStringLiteral(" ORDER BY started_ms DESC, id DESC LIMIT ? OFFSET ?"));
    for (const QVariant& v : w.values)
        q.addBindValue(v);
    q.addBindValue(limit);
    q.addBindValue(std::max(0, offset));
    if (!q.exec()) {
        m_lastError = errorText(q);
        return out;
    }
    while (q.next())
        out.append(summaryFrom(q));
    return out;
}

int HistoryStore::roundCount(const HistoryFilter& filter) const
{
    if (!isOpen())
        return 0;
    const Where w = whereOf(filter);
    QSqlQuery q(m_db->db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM rounds") + w.sql);
    for (const QVariant& v : w.values)
        q.addBindValue(v);
    if (!q.exec() || !q.next()) {
        m_lastError = errorText(q);
        return 0;
    }
    return q.value(0).toInt();
}

namespace {

// One round in full through `db`; nothing when no round has that id (or
// reading failed: `error` says why).
std::optional<RoundRecord> readRound(QSqlDatabase& db, qint64 id, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT started_ms, length_seconds, played_seconds, multi_player, board_width, board_height,"
        " min_length, mode, language, cubes, round_lengths, board, possible_points, possible_words"
        " FROM rounds WHERE id = ?"));
    q.addBindValue(id);
    if (!q.exec()) {
        *error = errorText(q);
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    RoundRecord r;
    r.id = id;
    r.started = QDateTime::fromMSecsSinceEpoch(q.value(0).toLongLong(), Qt::UTC);
    r.lengthSeconds = q.value(1).toInt();
    r.playedSeconds = q.value(2).toInt();
    r.multiPlayer = q.value(3).toInt() != 0;
    r.rules.geometry = round::BoardGeometry(q.value(4).toInt(), q.value(5).toInt());
    r.rules.minWordLength = q.value(6).toInt();
    r.rules.mode = round::modeNamed(&round::RoundModeRow::historyLetter, q.value(7).toString())
                       .value_or(round::RoundMode::Timed);
    r.rules.language = q.value(8).toString();
    const QString cubes = q.value(9).toString();
    r.rules.cubes = cubes.isEmpty() ? QStringList() : cubes.split(QLatin1Char(','));
    const QStringList lengths = q.value(10).toString().split(QLatin1Char(','));
    for (int i = 0; i < 3 && i < lengths.size(); ++i)
        r.rules.roundLengths[std::size_t(i)] = lengths[i].toInt();
    if (const auto board = boardFromText(r.rules.geometry, r.rules.language, q.value(11).toString()))
        r.board = *board;
    r.possiblePoints = q.value(12).toInt();
    r.possibleWords = unpackWords(q.value(13).toByteArray());
    q.finish();

    QSqlQuery players(db);
    players.setForwardOnly(true);
    players.prepare(QStringLiteral("SELECT name, is_self, score FROM players WHERE round_id = ? ORDER BY seat"));
    players.addBindValue(id);
    if (!players.exec()) {
        *error = errorText(players);
        return std::nullopt;
    }
    while (players.next())
        r.players.append({players.value(0).toString(), players.value(1).toInt() != 0, players.value(2).toInt(), {}});

    QSqlQuery words(db);
    words.setForwardOnly(true);
    words.prepare(QStringLiteral(
        "SELECT seat, word, second, points, cancelled FROM words WHERE round_id = ? ORDER BY seat, ord"));
    words.addBindValue(id);
    if (!words.exec()) {
        *error = errorText(words);
        return std::nullopt;
    }
    while (words.next()) {
        const int seat = words.value(0).toInt();
        if (seat < 0 || seat >= r.players.size())
            continue;
        r.players[seat].words.append(
            {words.value(1).toString(), words.value(2).toInt(), words.value(3).toInt(), words.value(4).toInt() != 0});
    }
    return r;
}

}  // namespace

std::optional<RoundRecord> HistoryStore::round(qint64 id) const
{
    if (!isOpen())
        return std::nullopt;
    return readRound(m_db->db, id, &m_lastError);
}

QList<RuleSetCount> HistoryStore::ruleSets() const
{
    QList<RuleSetCount> out;
    if (!isOpen())
        return out;
    // Each rule set found by a seek along the rule set's index, then its
    // rounds counted there: counting a range costs SQLite far less than
    // grouping every entry of the index.
    QSqlQuery next(m_db->db);
    next.setForwardOnly(true);
    next.prepare(QStringLiteral("SELECT rule_set FROM rounds WHERE rule_set > ? ORDER BY rule_set LIMIT 1"));
    QSqlQuery count(m_db->db);
    count.setForwardOnly(true);
    count.prepare(QStringLiteral("SELECT COUNT(*) FROM rounds WHERE rule_set = ?"));
    QSqlQuery first(m_db->db);
    first.setForwardOnly(true);
    if (!first.exec(QStringLiteral("SELECT MIN(rule_set) FROM rounds")) || !first.next()) {
        m_lastError = errorText(first);
        return out;
    }
    QVariant found = first.value(0);
    first.finish();
    while (!found.isNull()) {
        const QString key = found.toString();
        count.addBindValue(key);
        if (!count.exec() || !count.next()) {
            m_lastError = errorText(count);
            return {};
        }
        out.append({key, count.value(0).toInt()});
        count.finish();
        next.addBindValue(key);
        if (!next.exec()) {
            m_lastError = errorText(next);
            return {};
        }
        found = next.next() ? next.value(0) : QVariant();
        next.finish();
    }
    std::sort(out.begin(), out.end(), [](const RuleSetCount& a, const RuleSetCount& b) {
        return a.rounds != b.rounds ? a.rounds > b.rounds : a.ruleSetKey < b.ruleSetKey;
    });
    return out;
}

QList<BoardGroup> HistoryStore::repeatedBoards(int limit) const
{
    QList<BoardGroup> out;
    if (!isOpen())
        return out;
    QSqlQuery q(m_db->db);
    q.setForwardOnly(true);
    // The groups come from the board index alone (it holds both columns read);
    // only the rounds of the groups kept are read for their best score.
    q.prepare(QStringLiteral(
        "SELECT g.board_key, g.n, (SELECT MAX(r.self_score) FROM rounds r WHERE r.board_key = g.board_key), g.last"
        " FROM (SELECT board_key, COUNT(*) AS n, MAX(started_ms) AS last FROM rounds"
        "       GROUP BY board_key HAVING n > 1 ORDER BY last DESC LIMIT ?) g"
        " ORDER BY g.last DESC"));
    q.addBindValue(std::max(0, limit));
    if (!q.exec()) {
        m_lastError = errorText(q);
        return out;
    }
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt(),
                    QDateTime::fromMSecsSinceEpoch(q.value(3).toLongLong(), Qt::UTC)});
    return out;
}

namespace {

// The SQLite connection under a QSQLITE database (Qt's driver is built on
// the system's SQLite library, the one linked here), or null.
sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// One round of a rule set as the statistics read it from the rule set's index.
struct StatisticsRow {
    qint64 id = 0;
    qint64 startedMs = 0;
    int score = 0;
    int words = 0;
    int possiblePoints = 0;
    int longestLength = 0;  // letters of the longest word found
};

}  // namespace

bool HistoryStore::readRuleSet(const QString& ruleSetKey, RuleSetStatistics& figures,
                               const std::function<void(qint64 startedMs, int score, int words, int possible)>& each) const
{
    figures = {};
    figures.ruleSetKey = ruleSetKey;
    if (!isOpen())
        return false;
    // One pass along the rule set's index (it holds every column read), in
    // time order; the longest word's letters are counted by SQLite and only
    // the winner's text is read afterwards. The rows are read through
    // SQLite's own interface: Qt's would make six variants of each.
    sqlite3* handle = sqliteHandle(m_db->db);
    if (!handle) {
        m_lastError = QStringLiteral("the history's database gives no SQLite handle");
        return false;
    }
    sqlite3_stmt* raw = nullptr;
    const char* sql = "SELECT id, started_ms, self_score, self_words, possible_points, length(self_longest)"
                      " FROM rounds WHERE rule_set = ?1 ORDER BY started_ms";
    if (sqlite3_prepare_v2(handle, sql, -1, &raw, nullptr) != SQLITE_OK) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(raw);
        return false;
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    const QByteArray key = ruleSetKey.toUtf8();
    sqlite3_bind_text(raw, 1, key.constData(), int(key.size()), SQLITE_STATIC);
    double scoreSum = 0;
    double possibleSum = 0;
    StatisticsRow longest;
    longest.longestLength = -1;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        StatisticsRow row;
        row.id = sqlite3_column_int64(raw, 0);
        row.startedMs = sqlite3_column_int64(raw, 1);
        row.score = sqlite3_column_int(raw, 2);
        row.words = sqlite3_column_int(raw, 3);
        row.possiblePoints = sqlite3_column_int(raw, 4);
        row.longestLength = sqlite3_column_int(raw, 5);
        ++figures.rounds;
        figures.bestScore = figures.rounds == 1 ? row.score : std::max(figures.bestScore, row.score);
        figures.mostWordsInRound = figures.rounds == 1 ? row.words : std::max(figures.mostWordsInRound, row.words);
        scoreSum += row.score;
        possibleSum += row.possiblePoints;
        // The longest word, the earliest among equals (then the first stored).
        if (row.longestLength > longest.longestLength
            || (row.longestLength == longest.longestLength
                && (row.startedMs < longest.startedMs || (row.startedMs == longest.startedMs && row.id < longest.id))))
            longest = row;
        if (each)
            each(row.startedMs, row.score, row.words, row.possiblePoints);
    }
    if (step != SQLITE_DONE) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(handle));
        return false;
    }
    if (figures.rounds == 0)
        return true;
    figures.averageScore = scoreSum / figures.rounds;
    figures.share = possibleSum > 0 ? scoreSum / possibleSum : 0.0;

    if (longest.longestLength > 0) {
        QSqlQuery word(m_db->db);
        word.setForwardOnly(true);
        word.prepare(QStringLiteral("SELECT self_longest FROM rounds WHERE id = ?"));
        word.addBindValue(longest.id);
        if (!word.exec()) {
            m_lastError = errorText(word);
            return false;
        }
        if (word.next())
            figures.longestWord = word.value(0).toString();
    }

    QSqlQuery most(m_db->db);
    most.setForwardOnly(true);
    most.prepare(QStringLiteral("SELECT word, times FROM found_words WHERE rule_set = ?"
                                " ORDER BY times DESC, word LIMIT ?"));
    most.addBindValue(ruleSetKey);
    most.addBindValue(kMostFoundWords);
    if (!most.exec()) {
        m_lastError = errorText(most);
        return false;
    }
    while (most.next())
        figures.mostFound.append({most.value(0).toString(), most.value(1).toInt()});
    return true;
}

RuleSetStatistics HistoryStore::statistics(const QString& ruleSetKey) const
{
    RuleSetStatistics s;
    QList<RoundPoint> series;
    readRuleSet(ruleSetKey, s, [&series](qint64 startedMs, int score, int words, int possible) {
        series.append({QDateTime::fromMSecsSinceEpoch(startedMs, Qt::UTC), score, words, possible});
    });
    s.series = std::move(series);
    return s;
}

RuleSetSummary HistoryStore::summary(const QString& ruleSetKey, int maxPoints) const
{
    RuleSetSummary out;
    // The rounds are kept (a few numbers each) until their count, and so the
    // rounds behind each chart point, is known at the end of the pass.
    struct Round {
        qint64 startedMs;
        int score;
        int words;
        int possible;
    };
    std::vector<Round> rounds;
    if (!readRuleSet(ruleSetKey, out.figures, [&rounds](qint64 startedMs, int score, int words, int possible) {
            rounds.push_back({startedMs, score, words, possible});
        }))
        return out;
    RuleSetCharts& charts = out.charts;
    charts.rounds = int(rounds.size());
    if (rounds.empty() || maxPoints < 1)
        return out;
    charts.roundsPerPoint = (charts.rounds + maxPoints - 1) / maxPoints;
    charts.points.reserve((charts.rounds + charts.roundsPerPoint - 1) / charts.roundsPerPoint);
    for (size_t first = 0; first < rounds.size(); first += size_t(charts.roundsPerPoint)) {
        const size_t end = std::min(rounds.size(), first + size_t(charts.roundsPerPoint));
        double started = 0, score = 0, share = 0, words = 0;
        for (size_t i = first; i < end; ++i) {
            const Round& r = rounds[i];
            started += double(r.startedMs);
            score += r.score;
            share += r.possible > 0 ? 100.0 * r.score / r.possible : 0.0;
            words += r.words;
        }
        const double n = double(end - first);
        charts.points.append({started / n, score / n, share / n, words / n});
    }
    return out;
}

QList<qint64> HistoryStore::roundIds() const
{
    QList<qint64> ids;
    if (!isOpen())
        return ids;
    QSqlQuery q(m_db->db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT id FROM rounds ORDER BY started_ms, id"))) {
        m_lastError = errorText(q);
        return ids;
    }
    while (q.next())
        ids.append(q.value(0).toLongLong());
    return ids;
}

bool HistoryStore::forEachRound(const std::function<bool(const RoundRecord&)>& visit) const
{
    if (!isOpen())
        return false;
    for (qint64 id : roundIds()) {
        const std::optional<RoundRecord> r = round(id);
        if (!r)
            return false;
        if (!visit(*r))
            break;
    }
    return true;
}

// ---- Files, each on a thread of its own ------------------------------------------------

namespace {

// A connection of the calling thread to the history file, set as the
// store's own (a thread may use only the connections it made).
class ThreadConnection {
public:
    explicit ThreadConnection(const QString& path) : m_name(connectionName())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (!db.open()) {
            m_error = db.lastError();
            return;
        }
        for (const QString& pragma : {QStringLiteral("PRAGMA synchronous = NORMAL"),
                                      QStringLiteral("PRAGMA foreign_keys = ON")}) {
            QSqlQuery q(db);
            if (!q.exec(pragma)) {
                m_error = q.lastError();
                return;
            }
        }
        m_open = true;
    }
    ~ThreadConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    ThreadConnection(const ThreadConnection&) = delete;
    ThreadConnection& operator=(const ThreadConnection&) = delete;

    bool isOpen() const { return m_open; }
    QSqlError error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_open = false;
    QSqlError m_error;
};

// Progress is told at most this often (and at the end).
constexpr qint64 kProgressEveryMs = 50;

}  // namespace

void HistoryStore::startTransfer(bool importing, std::function<void(Transfer&)> work)
{
    m_transfer = std::make_unique<Transfer>();
    Transfer* t = m_transfer.get();
    t->importing = importing;
    t->thread.reset(QThread::create([t, work = std::move(work)] { work(*t); }));
    connect(t->thread.get(), &QThread::finished, this, &HistoryStore::transferDone, Qt::QueuedConnection);
    t->thread->start(QThread::LowPriority);
}

bool HistoryStore::startImport(const QString& path)
{
    if (!isOpen() || m_transfer)
        return false;
    const QString dbPath = m_path;
    startTransfer(true, [this, dbPath, path](Transfer& t) {
        HistoryImportResult& result = t.imported;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            result.error = file.errorString();
            return;
        }
        const qint64 total = file.size();
        if (total > kMaxHistoryImportBytes) {
            result.error = QStringLiteral("The file is larger than any history Zandle writes.");
            return;
        }
        ThreadConnection connection(dbPath);
        if (!connection.isOpen()) {
            result.error = connection.error().text();
            return;
        }
        QSqlDatabase db = connection.db();
        if (!db.transaction()) {
            result.error = db.lastError().text();
            return;
        }
        {
            HistoryJsonReader reader(file);
            RoundMerger merger(db);
            QElapsedTimer sinceTold;
            sinceTold.start();
            bool failed = false;
            while (!t.cancel) {
                const std::optional<RoundRecord> r = reader.next();
                if (!r)
                    break;
                if (!merger.merge(*r, &result)) {
                    failed = true;
                    break;
                }
                if (sinceTold.elapsed() >= kProgressEveryMs) {
                    sinceTold.restart();
                    QMetaObject::invokeMethod(this, [this, done = reader.bytesRead(), total] {
                        emit transferProgress(done, total);
                    }, Qt::QueuedConnection);
                }
            }
            if (!failed && !t.cancel)
                result.error = reader.error();
        }
        result.cancelled = t.cancel;
        if (result.cancelled || !result.error.isEmpty() || !db.commit()) {
            if (result.error.isEmpty() && !result.cancelled)
                result.error = db.lastError().text();
            db.rollback();
            result.added = 0;
            result.duplicates = 0;
            return;
        }
        result.ok = true;
        QMetaObject::invokeMethod(this, [this, total] { emit transferProgress(total, total); }, Qt::QueuedConnection);
    });
    return true;
}

bool HistoryStore::startExport(const QString& path, HistoryFileFormat format)
{
    if (!isOpen() || m_transfer)
        return false;
    const QString dbPath = m_path;
    startTransfer(false, [this, dbPath, path, format](Transfer& t) {
        HistoryExportResult& result = t.exported;
        ThreadConnection connection(dbPath);
        if (!connection.isOpen()) {
            result.error = connection.error().text();
            return;
        }
        QSqlDatabase db = connection.db();
        // One read transaction: the rounds as they were when the export began,
        // whatever is recorded meanwhile.
        if (!db.transaction()) {
            result.error = db.lastError().text();
            return;
        }
        {
            QSqlQuery ids(db);
            ids.setForwardOnly(true);
            QSqlQuery count(db);
            if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM rounds")) || !count.next()
                || !ids.exec(QStringLiteral("SELECT id FROM rounds ORDER BY started_ms, id"))) {
                result.error = count.lastError().isValid() ? errorText(count) : errorText(ids);
                db.rollback();
                return;
            }
            const qint64 total = count.value(0).toLongLong();
            count.finish();
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly)) {
                result.error = file.errorString();
                db.rollback();
                return;
            }
            std::optional<RoundRecord> current;
            QString readError;
            QElapsedTimer sinceTold;
            sinceTold.start();
            // Round by round: a long history is never all in memory.
            const auto next = [&]() -> const RoundRecord* {
                if (t.cancel || !ids.next())
                    return nullptr;
                current = readRound(db, ids.value(0).toLongLong(), &readError);
                if (!current) {
                    if (readError.isEmpty())
                        readError = QStringLiteral("a round could not be read");
                    return nullptr;
                }
                ++result.rounds;
                if (sinceTold.elapsed() >= kProgressEveryMs) {
                    sinceTold.restart();
                    QMetaObject::invokeMethod(this, [this, done = qint64(result.rounds), total] {
                        emit transferProgress(done, total);
                    }, Qt::QueuedConnection);
                }
                return &*current;
            };
            const bool written = format == HistoryFileFormat::Csv ? writeHistoryCsv(file, next)
                                                                   : writeHistoryJson(file, next);
            result.cancelled = t.cancel;
            if (result.cancelled || !written || !readError.isEmpty() || !file.commit()) {
                if (!result.cancelled)
                    result.error = !readError.isEmpty() ? readError : file.errorString();
                file.cancelWriting();
                result.rounds = 0;
            } else {
                result.ok = true;
            }
        }
        db.rollback();
    });
    return true;
}

void HistoryStore::cancelTransfer()
{
    if (m_transfer)
        m_transfer->cancel = true;
}

void HistoryStore::transferDone()
{
    if (!m_transfer)
        return;
    const std::unique_ptr<Transfer> t = std::move(m_transfer);
    t->thread->wait();
    if (t->importing) {
        const HistoryImportResult result = t->imported;
        if (!result.ok && !result.error.isEmpty())
            m_lastError = result.error;
        if (result.ok && result.added > 0) {
            wrote(result.added);
            emit roundsImported(result.added);
        }
        writeHeldRounds();
        emit importFinished(result);
    } else {
        emit exportFinished(t->exported);
    }
    if (!m_damageFound.isEmpty() && isOpen()) {
        const HistoryOpenResult result = setAsideAndStartAnew(std::exchange(m_damageFound, {}));
        emit setAside(result);
    }
}

void HistoryStore::writeHeldRounds()
{
    const QList<RoundRecord> held = std::exchange(m_heldRounds, {});
    for (const RoundRecord& r : held)
        if (!record(r))
            emit recordFailed(m_lastError);
}

void HistoryStore::startBackgroundCheck()
{
    if (QFileInfo(m_path).size() <= kInlineCheckBytes || m_check)
        return;
    const QString path = m_path;
    m_check.reset(QThread::create([this, path] {
        QString damage;
        {
            ThreadConnection connection(path);
            if (connection.isOpen()) {
                QSqlDatabase db = connection.db();
                QSqlError error;
                if (const std::optional<QString> found = pageDamage(db, &error))
                    damage = *found;
            }
        }
        QMetaObject::invokeMethod(this, [this, damage] { backgroundCheckDone(damage); }, Qt::QueuedConnection);
    }));
    m_check->start(QThread::LowPriority);
}

void HistoryStore::backgroundCheckDone(const QString& damage)
{
    if (m_check) {
        m_check->wait();
        m_check.reset();
    }
    if (damage.isEmpty() || !isOpen())
        return;
    if (m_transfer) {
        // Set aside once the transfer has let go of the file.
        m_damageFound = damage;
        cancelTransfer();
        return;
    }
    const HistoryOpenResult result = setAsideAndStartAnew(damage);
    emit setAside(result);
}

}  // namespace zandle::scores
