#pragma once

// Game > Statistics: the player's figures under one rule set (rounds
// played, best and average score, share of the possible points, longest
// word, most words in a round, the words found most often) and three
// charts over time: score per round, share of the possible points, words
// per round. Drawn in the colours of the game's theme.

#include "scores/StatisticsModel.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QFormLayout;
class QLabel;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

namespace zandle::scores {

class StatisticsWindow : public QWidget {
    Q_OBJECT
public:
    // `store` must outlive the window.
    explicit StatisticsWindow(const HistoryStore& store, QWidget* owner = nullptr);
    ~StatisticsWindow() override;

    StatisticsModel& model() { return m_model; }
    // Shows the rule set `ruleSetKey` (when it holds rounds).
    void chooseRuleSet(const QString& ruleSetKey);
    QChartView* chartView(int index) const { return m_charts.value(index); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void fillRuleSets();
    void render();
    void renderChart(int index, const StatisticsModel::Series& series, const QString& title, const QString& unit);
    QString roundFiguresText() const;
    void applyLook(QChart* chart) const;

    StatisticsModel m_model;
    QComboBox* m_ruleSetChoice = nullptr;
    QFormLayout* m_figures = nullptr;
    QLabel* m_mostFound = nullptr;
    QLabel* m_empty = nullptr;
    // Each round's figures, shown instead of the charts while there are
    // too few rounds to chart.
    QLabel* m_roundFigures = nullptr;
    QList<QChartView*> m_charts;
    bool m_filling = false;
};

}  // namespace zandle::scores
