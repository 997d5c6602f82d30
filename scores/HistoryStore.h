#pragma once

// The history of every finished round, kept in an SQLite file beside the
// high-score file (Qt SQL, QSQLITE). One object per running copy; copies
// that share a user's data folder share the file (SQLite's locking, WAL).
//
// A round is written in one transaction when it ends, so a crash or a kill
// during the write loses at most that round. The schema is numbered
// (PRAGMA user_version) and older files are brought up to date when opened.
// A file that cannot be read as a history is never overwritten: it is moved
// aside under a new name and a new history is started; open() says so and
// the caller tells the player. Every statement takes its values as bound
// parameters.
//
// Nothing here shows anything; failures come back as results.

#include "scores/RoundRecord.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace zandle::scores {

// The history's file name, in the folder of the high-score file.
inline const QString kHistoryFileName = QStringLiteral("history.sqlite");
// The history file beside the high-score file at `highScoreFilePath`.
QString historyFilePathBeside(const QString& highScoreFilePath);

// How long writing must have paused before the store moves what its
// write-ahead log holds into the file (a checkpoint): never inside the
// commit at a round's end, which then only appends to the log.
inline constexpr int kCheckpointQuietMs = 2000;

// The schema this program writes.
inline constexpr int kHistorySchemaVersion = 2;

// A history file up to this size has every page checked (SQLite's
// quick_check) before open() returns; a larger one right after, on a thread
// of its own, so that opening never waits long.
inline constexpr qint64 kInlineCheckBytes = 8 * 1024 * 1024;

enum class HistoryOpen {
    Opened,     // an existing history (brought up to the current schema if older)
    Created,    // there was none: a new, empty history
    SetAside,   // the file could not be read as a history: it was moved to
                // `setAsidePath` and a new, empty history was started
    Failed,     // no history can be kept this run (`error` says why)
};

struct HistoryOpenResult {
    HistoryOpen outcome = HistoryOpen::Failed;
    QString setAsidePath;  // SetAside: where the old file is now
    QString error;         // SetAside, Failed: what was wrong
    explicit operator bool() const { return outcome != HistoryOpen::Failed; }
};

// The text of the box for a history that was set aside or cannot be kept.
QString historyOpenMessage(const HistoryOpenResult& result);

// Which rounds a list shows. Every condition given must hold.
struct HistoryFilter {
    enum class Players { Any, Single, Multi };

    QDateTime from;        // started at or after (invalid: no lower bound)
    QDateTime until;       // started before (invalid: no upper bound)
    QString ruleSetKey;    // empty: every rule set
    QString boardKey;      // empty: every board (a challenge code's rounds)
    Players players = Players::Any;
};

// One round as a list shows it, without its words.
struct RoundSummary {
    qint64 id = 0;
    QDateTime started;  // UTC
    int lengthSeconds = 0;
    int playedSeconds = 0;
    bool multiPlayer = false;
    QString ruleSetKey;
    QString boardKey;
    QString boardText;   // one letter a cell, Q for the Qu face
    QString selfName;    // the recording copy's player
    int selfScore = 0;
    int selfWords = 0;
    int playerCount = 0;
    int bestScore = 0;   // the highest total of the round's players
    QStringList winners; // the players with bestScore, in column order
    int possiblePoints = 0;
    int possibleWords = 0;

    bool operator==(const RoundSummary&) const = default;
};

// A rule set that holds rounds.
struct RuleSetCount {
    QString ruleSetKey;
    int rounds = 0;
    bool operator==(const RuleSetCount&) const = default;
};

// A board played more than once under the same rules.
struct BoardGroup {
    QString boardKey;
    int rounds = 0;
    int bestScore = 0;
    QDateTime lastPlayed;
};

// One point of the charts: a round of the rule set, oldest first.
struct RoundPoint {
    QDateTime started;
    int score = 0;           // the recording copy's player's total
    int words = 0;           // its words
    int possiblePoints = 0;
    // score as a share of possiblePoints, 0..1 (0 when nothing was possible)
    double share() const { return possiblePoints > 0 ? double(score) / possiblePoints : 0.0; }
};

struct WordTimes {
    QString word;
    int times = 0;
    bool operator==(const WordTimes&) const = default;
};

// The recording copy's player's figures under one rule set.
struct RuleSetStatistics {
    QString ruleSetKey;
    int rounds = 0;
    int bestScore = 0;
    double averageScore = 0.0;
    // All points scored over all points possible, 0..1.
    double share = 0.0;
    QString longestWord;        // the longest word found (the earliest among equals)
    int mostWordsInRound = 0;   // the most words found in one round
    QList<WordTimes> mostFound; // the words found most often, most first (ten at most)
    QList<RoundPoint> series;   // every round, oldest first
};

// What a checkpoint did (SQLite's figures).
struct HistoryCheckpoint {
    bool busy = false;    // another copy held the file: nothing or part was copied
    int logPages = 0;     // pages in the write-ahead log
    int copiedPages = 0;  // of them, now in the file
};

// One point of a chart over a long history: the means of consecutive
// rounds of a rule set.
struct ChartPoint {
    double startedMs = 0;     // mean start, milliseconds since 1970 (UTC)
    double score = 0;         // the recording copy's player's total
    double sharePercent = 0;  // each round's share of its possible points, 0..100
    double words = 0;
};

// A rule set's rounds, oldest first, as at most a given number of points.
struct RuleSetCharts {
    int rounds = 0;
    int roundsPerPoint = 1;  // rounds behind each point (the last may have fewer)
    QList<ChartPoint> points;
};

// What the Statistics window shows of a rule set.
struct RuleSetSummary {
    RuleSetStatistics figures;  // its series left empty
    RuleSetCharts charts;
};

// What an import did.
struct HistoryImportResult {
    bool ok = false;   // false: nothing was imported (`error` says why, unless cancelled)
    bool cancelled = false;
    int added = 0;
    int duplicates = 0;  // rounds the history already held, left out
    QString error;
};

// The files an export writes (see HistoryTransfer.h).
enum class HistoryFileFormat { Json, Csv };

// What an export did.
struct HistoryExportResult {
    bool ok = false;   // false: no file was written (`error` says why, unless cancelled)
    bool cancelled = false;
    int rounds = 0;
    QString error;
};

class HistoryStore : public QObject {
    Q_OBJECT
public:
    explicit HistoryStore(QString filePath, QObject* parent = nullptr);
    ~HistoryStore() override;

    QString filePath() const { return m_path; }
    bool isOpen() const;

    // Opens the file (creating it when missing), brings its schema up to
    // date, or sets a damaged one aside and starts anew. Once per store.
    HistoryOpenResult open();

    // ---- Writing ----------------------------------------------------------------
    // Stores a finished round in one transaction. Its id, or nothing when it
    // could not be written (lastError() says why; the history is unchanged).
    // While an import runs, the round waits for it in memory and is written
    // as soon as it ends: the id is then 0, and roundAdded() tells the real
    // one (recordFailed() a failure).
    std::optional<qint64> record(const RoundRecord& round);
    // Merges rounds in one transaction: rounds whose roundIdentity() the
    // history already holds (or that come twice) are left out. On a failure
    // nothing is imported.
    HistoryImportResult importRounds(const QList<RoundRecord>& rounds);

    // ---- Files, each on a thread of its own ------------------------------------------
    // Merges the rounds of the JSON export at `path` as importRounds() does,
    // reading the file one round at a time (its size does not change the
    // memory taken), on a thread of its own: transferProgress(bytes read,
    // file size) as it goes, then importFinished(). One transaction: on any
    // fault, or when cancelled, nothing is imported. False (and no signal)
    // when the history is not open or another transfer is under way.
    bool startImport(const QString& path);
    // Writes every round, oldest first, to `path` (replacing it only once it
    // is complete), on a thread of its own: transferProgress(rounds written,
    // rounds) as it goes, then exportFinished(). Cancelled or failed, no
    // file is written. False as for startImport().
    bool startExport(const QString& path, HistoryFileFormat format);
    // Ends the transfer under way: nothing imported, no file written. Its
    // finished signal still comes, saying it was cancelled.
    void cancelTransfer();
    bool transferUnderWay() const { return m_transfer != nullptr; }
    // The check of a large history after opening is under way.
    bool checkUnderWay() const { return m_check != nullptr; }

    // ---- Upkeep ---------------------------------------------------------------------
    // A write commits to SQLite's write-ahead log only. The log goes into the
    // file when the store opens, kCheckpointQuietMs after the last write
    // (a single-shot timer restarted by each write, so a write never waits
    // for it) and when the store is destroyed. A checkpoint never waits
    // for another copy. Nothing when it failed (lastError() says why).
    std::optional<HistoryCheckpoint> checkpoint();
    // Rounds written since the last complete checkpoint.
    int roundsNotCheckpointed() const;
    // While held (a round is being played), the checkpoint after a pause in
    // writing waits; released, it comes kCheckpointQuietMs later.
    void holdCheckpoints(bool hold);

    // ---- Reading ----------------------------------------------------------------
    // Rounds matching `filter`, newest first, `limit` of them from `offset`.
    QList<RoundSummary> rounds(const HistoryFilter& filter, int offset, int limit) const;
    int roundCount(const HistoryFilter& filter = {}) const;
    // One round in full; nothing when no round has that id.
    std::optional<RoundRecord> round(qint64 id) const;
    // The rule sets that hold rounds, the most rounds first.
    QList<RuleSetCount> ruleSets() const;
    // Boards played more than once (same board key), the latest played first.
    QList<BoardGroup> repeatedBoards(int limit = 100) const;
    // The figures of one rule set (rounds == 0 when it holds none) with every
    // round in the series, oldest first. The charts take summary() instead,
    // which averages a long history down.
    RuleSetStatistics statistics(const QString& ruleSetKey) const;
    // The figures of one rule set (the series left empty) and its rounds in
    // at most `maxPoints` chart points, each the means of as many consecutive
    // rounds as it takes: one pass along the rule set's index.
    RuleSetSummary summary(const QString& ruleSetKey, int maxPoints) const;
    // Every round in full, oldest first, handed one at a time to `visit`
    // (which returns false to stop). False when reading failed.
    bool forEachRound(const std::function<bool(const RoundRecord&)>& visit) const;
    // The ids of every round, oldest first (what an export walks along).
    QList<qint64> roundIds() const;

    // What the last failed operation said.
    QString lastError() const { return m_lastError; }

signals:
    // A round was stored (recorded or imported).
    void roundAdded(qint64 id);
    // An import added rounds.
    void roundsImported(int added);
    // A round recorded while an import ran could not be written after it.
    void recordFailed(const QString& error);
    // What a transfer has done so far, of `total` (see startImport, startExport).
    void transferProgress(qint64 done, qint64 total);
    void importFinished(const zandle::scores::HistoryImportResult& result);
    void exportFinished(const zandle::scores::HistoryExportResult& result);
    // The check of a large history after opening found damaged pages: the
    // file was set aside as open() sets one aside, and a new history begun
    // (or none could be: `result` says which). Everything shown of the
    // history is to be read again.
    void setAside(const zandle::scores::HistoryOpenResult& result);

private:
    enum class Verdict { Ready, Damaged, Unusable };
    // Opens the file and brings it to the current schema.
    Verdict attemptOpen(QString* error, bool* created);
    // The damaged file goes aside and a new history begins.
    HistoryOpenResult setAsideAndStartAnew(const QString& error);
    // Checks a file too large for attemptOpen() to check (on a thread).
    void startBackgroundCheck();
    void backgroundCheckDone(const QString& damage);
    struct Transfer;
    void startTransfer(bool importing, std::function<void(Transfer&)> work);
    void transferDone();
    // Writes the rounds recorded while an import ran.
    void writeHeldRounds();
    void wrote(int rounds);
    // Reads a rule set's rounds oldest first, working out its figures and
    // handing each round to `each`. False when reading failed.
    bool readRuleSet(const QString& ruleSetKey, RuleSetStatistics& figures,
                     const std::function<void(qint64 startedMs, int score, int words, int possible)>& each) const;

    struct Db;
    std::unique_ptr<Db> m_db;
    QString m_path;
    mutable QString m_lastError;
    QTimer m_quietTimer;
    bool m_checkpointsHeld = false;
    std::unique_ptr<Transfer> m_transfer;
    std::unique_ptr<QThread> m_check;
    QString m_damageFound;   // by the check while a transfer ran: set aside once it ends
    QList<RoundRecord> m_heldRounds;
};

}  // namespace zandle::scores
