/*
 * Holds the figures and chart series for one chosen rule set, read from the history store. It
 * reads them again whenever the store reports a new round, an import or a set-aside. load()
 * replaces the figures and rebuilds all three series from the store's chart points. The series
 * share their x values and roundsPerPoint, and each keeps its own lowest and highest y for
 * scaling. changed() is emitted after every load.
 */
#include "scores/StatisticsModel.h"

#include <QLocale>

#include <algorithm>

namespace zandle::scores {

StatisticsModel::StatisticsModel(const HistoryStore& store, QObject* parent) : QObject(parent), m_store(store)
{
    connect(&store, &HistoryStore::roundAdded, this, &StatisticsModel::reload);
    connect(&store, &HistoryStore::roundsImported, this, &StatisticsModel::reload);
    connect(&store, &HistoryStore::setAside, this, &StatisticsModel::reload);
    m_ruleSets = m_store.ruleSets();
    // Starts on the first rule set the store lists, or on none when the history is empty.
    load(m_ruleSets.isEmpty() ? QString() : m_ruleSets.front().ruleSetKey);
}

QString StatisticsModel::ruleSetText(const RuleSetCount& set)
{
    const std::optional<RuleSet> rules = parseRuleSetKey(set.ruleSetKey);
    // A key that does not parse is shown as it stands.
    const QString name = rules ? rules->description() : set.ruleSetKey;
    return set.rounds == 1 ? QStringLiteral("%1 (1 round)").arg(name)
                           : QStringLiteral("%1 (%2 rounds)").arg(name).arg(set.rounds);
}

void StatisticsModel::setRuleSet(const QString& ruleSetKey)
{
    // Choosing the rule set already shown does not reload.
    if (ruleSetKey == m_statistics.ruleSetKey)
        return;
    load(ruleSetKey);
}

void StatisticsModel::reload()
{
    m_ruleSets = m_store.ruleSets();
    QString key = m_statistics.ruleSetKey;
    // The chosen rule set is kept across reloads. Only when none was chosen, as when the history
    // was empty, does it fall to the store's first, for example after the first round is kept.
    if (key.isEmpty() && !m_ruleSets.isEmpty())
        key = m_ruleSets.front().ruleSetKey;
    load(key);
}

void StatisticsModel::load(const QString& ruleSetKey)
{
    RuleSetSummary summary;
    // An empty key skips the store and leaves a default summary, so the figures and series come
    // out empty.
    if (!ruleSetKey.isEmpty())
        summary = m_store.summary(ruleSetKey, kChartPoints);
    m_statistics = std::move(summary.figures);
    const RuleSetCharts& charts = summary.charts;
    // The series are cleared before refilling so points from the previous rule set never mix in.
    m_score = m_share = m_words = Series{};
    for (Series* s : {&m_score, &m_share, &m_words}) {
        s->roundsPerPoint = charts.roundsPerPoint;
        s->points.reserve(charts.points.size());
    }
    for (const ChartPoint& p : charts.points) {
        m_score.points.append(QPointF(p.startedMs, p.score));
        m_share.points.append(QPointF(p.startedMs, p.sharePercent));
        m_words.points.append(QPointF(p.startedMs, p.words));
    }
    for (Series* s : {&m_score, &m_share, &m_words}) {
        if (s->points.isEmpty())
            continue;
        // The y range is taken per series, so each chart scales to its own values; x is left to
        // the charts.
        const auto [low, high] = std::minmax_element(s->points.begin(), s->points.end(),
                                                     [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        s->minY = low->y();
        s->maxY = high->y();
    }
    emit changed();
}

QList<StatisticsModel::Figure> StatisticsModel::figures() const
{
    const RuleSetStatistics& s = m_statistics;
    const QLocale locale;
    QList<Figure> out;
    out.append({QStringLiteral("Rounds played"), locale.toString(s.rounds)});
    // With no rounds only the count is listed, since the other figures have nothing behind them.
    if (s.rounds == 0)
        return out;
    out.append({QStringLiteral("Best score"), locale.toString(s.bestScore)});
    out.append({QStringLiteral("Average score"), locale.toString(s.averageScore, 'f', 1)});
    out.append({QStringLiteral("Share of possible points"), QStringLiteral("%1%").arg(locale.toString(100.0 * s.share, 'f', 1))});
    out.append({QStringLiteral("Longest word"),
                s.longestWord.isEmpty() ? QStringLiteral("\u2013")
                                        : QStringLiteral("%1 (%2 letters)").arg(s.longestWord).arg(s.longestWord.size())});
    out.append({QStringLiteral("Most words in a round"), locale.toString(s.mostWordsInRound)});
    return out;
}

QString StatisticsModel::mostFoundText() const
{
    QStringList parts;
    for (const WordTimes& w : m_statistics.mostFound)
        parts << QStringLiteral("%1\u00a0\u00d7%2").arg(w.word).arg(w.times);  // kept on one line
    // With no words found the text is a single dash.
    return parts.isEmpty() ? QStringLiteral("\u2013") : parts.join(QStringLiteral(", "));
}

}  // namespace zandle::scores
