#include "scores/StatisticsModel.h"

#include <QLocale>

#include <algorithm>

namespace zandle::scores {

StatisticsModel::StatisticsModel(const HistoryStore& store, QObject* parent) : QObject(parent), m_store(store)
{
    connect(&store, &HistoryStore::roundAdded, this, &StatisticsModel::reload);
    connect(&store, &HistoryStore::roundsImported, this, &StatisticsModel::reload);
    m_ruleSets = m_store.ruleSets();
    load(m_ruleSets.isEmpty() ? QString() : m_ruleSets.front().ruleSetKey);
}

QString StatisticsModel::ruleSetText(const RuleSetCount& set)
{
    const std::optional<RuleSet> rules = parseRuleSetKey(set.ruleSetKey);
    const QString name = rules ? rules->description() : set.ruleSetKey;
    return set.rounds == 1 ? QStringLiteral("%1 (1 round)").arg(name)
                           : QStringLiteral("%1 (%2 rounds)").arg(name).arg(set.rounds);
}

void StatisticsModel::setRuleSet(const QString& ruleSetKey)
{
    if (ruleSetKey == m_statistics.ruleSetKey)
        return;
    load(ruleSetKey);
}

void StatisticsModel::reload()
{
    m_ruleSets = m_store.ruleSets();
    QString key = m_statistics.ruleSetKey;
    if (key.isEmpty() && !m_ruleSets.isEmpty())
        key = m_ruleSets.front().ruleSetKey;
    load(key);
}

void StatisticsModel::load(const QString& ruleSetKey)
{
    m_statistics = ruleSetKey.isEmpty() ? RuleSetStatistics{} : m_store.statistics(ruleSetKey);
    QList<qint64> times;
    QList<double> scores, shares, words;
    times.reserve(m_statistics.series.size());
    scores.reserve(m_statistics.series.size());
    shares.reserve(m_statistics.series.size());
    words.reserve(m_statistics.series.size());
    for (const RoundPoint& p : m_statistics.series) {
        times.append(p.started.toMSecsSinceEpoch());
        scores.append(p.score);
        shares.append(100.0 * p.share());
        words.append(p.words);
    }
    m_score = reduce(times, scores);
    m_share = reduce(times, shares);
    m_words = reduce(times, words);
    emit changed();
}

StatisticsModel::Series StatisticsModel::reduce(const QList<qint64>& times, const QList<double>& values, int points)
{
    Series series;
    const int n = int(std::min(times.size(), values.size()));
    if (n == 0 || points < 1)
        return series;
    series.roundsPerPoint = (n + points - 1) / points;
    series.points.reserve(n / series.roundsPerPoint + 1);
    series.minY = values[0];
    series.maxY = values[0];
    for (int start = 0; start < n; start += series.roundsPerPoint) {
        const int end = std::min(n, start + series.roundsPerPoint);
        double time = 0;
        double value = 0;
        for (int i = start; i < end; ++i) {
            time += double(times[i] - times[start]);
            value += values[i];
        }
        const int count = end - start;
        const QPointF point(double(times[start]) + time / count, value / count);
        series.minY = std::min(series.minY, point.y());
        series.maxY = std::max(series.maxY, point.y());
        series.points.append(point);
    }
    return series;
}

QList<StatisticsModel::Figure> StatisticsModel::figures() const
{
    const RuleSetStatistics& s = m_statistics;
    const QLocale locale;
    QList<Figure> out;
    out.append({QStringLiteral("Rounds played"), locale.toString(s.rounds)});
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
        parts << QStringLiteral("%1 \u00d7%2").arg(w.word).arg(w.times);
    return parts.isEmpty() ? QStringLiteral("\u2013") : parts.join(QStringLiteral(", "));
}

}  // namespace zandle::scores
