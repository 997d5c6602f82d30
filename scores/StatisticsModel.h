#pragma once

// The player's statistics under one rule set, for the Statistics window:
// the figures as they are shown and the three series its charts draw (score
// per round, share of the possible points per round, words per round, all
// over time). A long history is drawn as averages of consecutive rounds
// (worked out by the store), so a chart never holds more than kChartPoints
// points.

#include "scores/HistoryStore.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

namespace zandle::scores {

// Points a chart draws at most.
inline constexpr int kChartPoints = 400;

class StatisticsModel : public QObject {
    Q_OBJECT
public:
    struct Figure {
        QString label;
        QString value;
    };
    // A chart's points: x is the time (milliseconds since 1970, UTC), y the value.
    struct Series {
        QList<QPointF> points;
        double minY = 0;
        double maxY = 0;
        // Rounds behind each point (1 unless the history is long).
        int roundsPerPoint = 1;
    };

    // `store` must outlive the model. Shows the rule set with the most
    // rounds until another is chosen.
    explicit StatisticsModel(const HistoryStore& store, QObject* parent = nullptr);

    // The rule sets that hold rounds (most rounds first), as "4×4, 3 letters, 3:00 (12 rounds)".
    const QList<RuleSetCount>& ruleSets() const { return m_ruleSets; }
    static QString ruleSetText(const RuleSetCount& set);

    void setRuleSet(const QString& ruleSetKey);
    QString ruleSetKey() const { return m_statistics.ruleSetKey; }
    // The figures (its series is left empty: the charts' series are below).
    const RuleSetStatistics& statistics() const { return m_statistics; }
    // Reads the rule sets and the chosen one's figures again.
    void reload();

    // Rounds played, best score, average score, share of possible points,
    // longest word, most words in a round.
    QList<Figure> figures() const;
    // "TEA ×12, EAT ×9, ..." (the words found most often).
    QString mostFoundText() const;

    Series scoreSeries() const { return m_score; }
    Series shareSeries() const { return m_share; }  // percent
    Series wordsSeries() const { return m_words; }

signals:
    // The figures and series changed (another rule set, a new round).
    void changed();

private:
    void load(const QString& ruleSetKey);

    const HistoryStore& m_store;
    QList<RuleSetCount> m_ruleSets;
    RuleSetStatistics m_statistics;
    Series m_score;
    Series m_share;
    Series m_words;
};

}  // namespace zandle::scores
