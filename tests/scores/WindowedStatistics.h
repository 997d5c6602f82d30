/*
 * Opens a read-only SQLite connection of its own, under a name no other instance uses, and
 * computes every result with plain SQL over the rounds and found_words tables. summary() runs its
 * queries one after another: aggregates, longest word, most found words, a second round count,
 * then the chart runs. It stops at the first query that fails and returns what it had filled by
 * then. A failing query leaves its text for lastError(), and isOpen() tells whether opening
 * worked.
 */
#pragma once

// A rule set's statistics worked out by SQLite as the history worked them
// out before its one-pass reading: aggregate queries for the figures and a
// windowed query (rounds numbered in time order, averaged in runs) for the
// chart points. The reference that HistoryStore::summary() is checked and
// measured against, with the rule sets grouped as before for ruleSets(); it
// reads the file on a connection of its own.

#include "scores/HistoryStore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <atomic>

namespace zandle::scores::reference {

class WindowedStatistics {
public:
    // The counter gives each instance its own connection name, since Qt keys connections by name
    // and a second addDatabase under an existing name replaces the first.
    explicit WindowedStatistics(const QString& path)
        : m_name(QStringLiteral("windowed-statistics-%1").arg(++counter()))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        m_db.open();
    }
    // The handle is emptied before removeDatabase because Qt counts a connection as still in use
    // while any QSqlDatabase copy of it exists.
    ~WindowedStatistics()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    WindowedStatistics(const WindowedStatistics&) = delete;
    WindowedStatistics& operator=(const WindowedStatistics&) = delete;

    bool isOpen() const { return m_db.isOpen(); }
    QString lastError() const { return m_error; }

    // The rule sets with their counts, grouped by SQLite, the most rounds first.
    QList<RuleSetCount> ruleSets()
    {
        QList<RuleSetCount> out;
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT rule_set, COUNT(*) AS n FROM rounds GROUP BY rule_set ORDER BY n DESC, rule_set"))) {
            m_error = q.lastError().text();
            return out;
        }
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toInt()});
        return out;
    }

    RuleSetSummary summary(const QString& ruleSetKey, int maxPoints)
    {
        RuleSetSummary out;
        RuleSetStatistics& s = out.figures;
        s.ruleSetKey = ruleSetKey;
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        // COUNT(*) without GROUP BY yields one row even when no round matches, so a missing row
        // means an error; TOTAL gives 0.0 instead of NULL.
        q.prepare(QStringLiteral("SELECT COUNT(*), MAX(self_score), TOTAL(self_score), TOTAL(possible_points),"
                                 " MAX(self_words) FROM rounds WHERE rule_set = ?"));
        q.addBindValue(ruleSetKey);
        if (!q.exec() || !q.next())
            return failed(q, out);
        s.rounds = q.value(0).toInt();
        // With no rounds the other figures and the charts keep their defaults, which also keeps
        // the average below from dividing by zero.
        if (s.rounds == 0)
            return out;
        s.bestScore = q.value(1).toInt();
        const double scoreSum = q.value(2).toDouble();
        const double possibleSum = q.value(3).toDouble();
        s.averageScore = scoreSum / s.rounds;
        // The share is a ratio of totals, not an average of ratios: scores 30 and 10 out of 60 and
        // 40 give 40 / 100 = 0.4.
        s.share = possibleSum > 0 ? scoreSum / possibleSum : 0.0;
        s.mostWordsInRound = q.value(4).toInt();
        q.finish();

        QSqlQuery longest(m_db);
        longest.setForwardOnly(true);
        // Ties in length go to the earliest round, then the lowest id.
        longest.prepare(QStringLiteral("SELECT self_longest FROM rounds WHERE rule_set = ?"
                                       " ORDER BY length(self_longest) DESC, started_ms, id LIMIT 1"));
        longest.addBindValue(ruleSetKey);
        if (!longest.exec())
            return failed(longest, out);
        if (longest.next())
            s.longestWord = longest.value(0).toString();
        longest.finish();

        QSqlQuery most(m_db);
        most.setForwardOnly(true);
        most.prepare(QStringLiteral("SELECT word, times FROM found_words WHERE rule_set = ?"
                                    " ORDER BY times DESC, word LIMIT 10"));
        most.addBindValue(ruleSetKey);
        if (!most.exec())
            return failed(most, out);
        while (most.next())
            s.mostFound.append({most.value(0).toString(), most.value(1).toInt()});
        most.finish();

        RuleSetCharts& charts = out.charts;
        QSqlQuery count(m_db);
        count.prepare(QStringLiteral("SELECT COUNT(*) FROM rounds WHERE rule_set = ?"));
        count.addBindValue(ruleSetKey);
        if (!count.exec() || !count.next())
            return failed(count, out);
        charts.rounds = count.value(0).toInt();
        count.finish();
        // A maxPoints below 1 would make the next line divide by zero.
        if (charts.rounds == 0 || maxPoints < 1)
            return out;
        // Ceiling division keeps the point count at or below maxPoints: 25 rounds with maxPoints
        // 10 give 3 rounds per point, so 9 points, the last holding one round.
        charts.roundsPerPoint = (charts.rounds + maxPoints - 1) / maxPoints;
        QSqlQuery runs(m_db);
        runs.setForwardOnly(true);
        // Rows numbered from 0 in time order and divided by the run size fall into runs; with 3,
        // rows 0 to 2 form run 0. The percentage is averaged round by round, with a round of no
        // possible points counted as 0, so it differs from the share above.
        runs.prepare(QStringLiteral(
            "SELECT AVG(started_ms), AVG(self_score),"
            " AVG(CASE WHEN possible_points > 0 THEN 100.0 * self_score / possible_points ELSE 0.0 END),"
            " AVG(self_words)"
            " FROM (SELECT (ROW_NUMBER() OVER (ORDER BY started_ms) - 1) / ? AS run,"
            "       started_ms, self_score, possible_points, self_words FROM rounds WHERE rule_set = ?)"
            " GROUP BY run ORDER BY run"));
        runs.addBindValue(charts.roundsPerPoint);
        runs.addBindValue(ruleSetKey);
        if (!runs.exec())
            return failed(runs, out);
        while (runs.next())
            charts.points.append({runs.value(0).toDouble(), runs.value(1).toDouble(), runs.value(2).toDouble(),
                                  runs.value(3).toDouble()});
        return out;
    }

private:
    static std::atomic<int>& counter()
    {
        static std::atomic<int> n{0};
        return n;
    }
    // Returns a copy of the partly filled summary, so the caller keeps every figure read before
    // the failing query.
    RuleSetSummary failed(const QSqlQuery& q, RuleSetSummary& out)
    {
        m_error = q.lastError().text();
        return out;
    }

    QString m_name;
    QSqlDatabase m_db;
    // Text of the last failed query; a later success leaves it in place.
    QString m_error;
};

}  // namespace zandle::scores::reference
