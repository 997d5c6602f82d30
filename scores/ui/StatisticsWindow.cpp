/*
 * Shows a StatisticsModel built on the history store: a rule-set combo, a form of figures with the
 * most-found words, and a chart area that is either a no-rounds message, a plain list of each
 * round, or three charts. Choosing in the combo calls setRuleSet; the model's changed signal then
 * refills the combo and runs render, so every update passes through the model. render picks the
 * chart-area state from the round count and calls renderChart, which rebuilds a chart's series and
 * axes from nothing and colours it with applyLook. applyLook runs again on a palette change, so
 * the charts follow a theme switch.
 */
#include "scores/ui/StatisticsWindow.h"

#include "look/Palette.h"
#include "look/ui/Look.h"
#include "platform/ui/ScreenFit.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QScatterSeries>
#include <QShortcut>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>

namespace zandle::scores {

namespace {

// Chart index 0 shows scores, 1 shares of the possible points, 2 words, as render fills them.
constexpr int kChartCount = 3;
// Below this many rounds a chart is a dot or two on an axis of their own
// making: the rounds' figures are listed instead.
constexpr int kRoundsForCharts = 3;

}  // namespace

StatisticsWindow::StatisticsWindow(const HistoryStore& store, QWidget* owner)
    : QWidget(owner, Qt::Window), m_model(store)
{
    setObjectName(QStringLiteral("statisticsWindow"));
    setWindowTitle(QStringLiteral("Statistics"));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("&Rules:"), this);
    m_ruleSetChoice = new QComboBox(this);
    m_ruleSetChoice->setObjectName(QStringLiteral("ruleSetChoice"));
    m_ruleSetChoice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The buddy lets the R mnemonic focus the combo.
    caption->setBuddy(m_ruleSetChoice);
    top->addWidget(caption);
    top->addWidget(m_ruleSetChoice);
    top->addStretch(1);
    layout->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_figures = new QFormLayout;
    m_figures->setLabelAlignment(Qt::AlignLeft);
    left->addLayout(m_figures);
    auto* mostCaption = new QLabel(QStringLiteral("Found most often:"), this);
    look::setLook(mostCaption, look::Role::Quiet);
    left->addSpacing(8);
    left->addWidget(mostCaption);
    m_mostFound = new QLabel(this);
    m_mostFound->setObjectName(QStringLiteral("mostFound"));
    m_mostFound->setWordWrap(true);
    m_mostFound->setMaximumWidth(260);
    left->addWidget(m_mostFound);
    left->addStretch(1);
    body->addLayout(left);

    auto* charts = new QVBoxLayout;
    m_empty = new QLabel(QStringLiteral("No rounds have been played yet."), this);
    m_empty->setAlignment(Qt::AlignCenter);
    charts->addWidget(m_empty);
    m_roundFigures = new QLabel(this);
    m_roundFigures->setObjectName(QStringLiteral("roundFigures"));
    m_roundFigures->setTextFormat(Qt::PlainText);
    m_roundFigures->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_roundFigures->setWordWrap(true);
    m_roundFigures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    charts->addWidget(m_roundFigures, 1);
    // The three chart views are created once and only their contents are replaced later; legends
    // are hidden since each chart has one unlabelled line.
    for (int i = 0; i < kChartCount; ++i) {
        auto* view = new QChartView(new QChart, this);
        view->setObjectName(QStringLiteral("chart%1").arg(i));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumHeight(180);
        view->chart()->legend()->hide();
        view->chart()->setMargins(QMargins(4, 4, 4, 4));
        charts->addWidget(view, 1);
        m_charts.append(view);
    }
    body->addLayout(charts, 1);
    layout->addLayout(body, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    bottom->addWidget(close);
    layout->addLayout(bottom);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    // activated fires only on the user's choice, not on setCurrentIndex in fillRuleSets; the item
    // data carries the rule-set key, not the displayed text.
    connect(m_ruleSetChoice, &QComboBox::activated, this,
            [this](int index) { m_model.setRuleSet(m_ruleSetChoice->itemData(index).toString()); });
    // Refilling first re-selects the model's current key before the figures and charts are
    // redrawn.
    connect(&m_model, &StatisticsModel::changed, this, [this] {
        fillRuleSets();
        render();
    });
    fillRuleSets();
    render();
    platform::fitOnScreen(this, {1000, 760}, owner);
}

StatisticsWindow::~StatisticsWindow() = default;

void StatisticsWindow::chooseRuleSet(const QString& ruleSetKey)
{
    // The window follows only through the model's changed signal connected in the constructor.
    m_model.setRuleSet(ruleSetKey);
}

void StatisticsWindow::changeEvent(QEvent* event)
{
    // The base class handles the event first; only a palette change recolours the charts.
    QWidget::changeEvent(event);
    // Another theme: the charts take its colours.
    if (event->type() == QEvent::PaletteChange)
        for (QChartView* view : m_charts)
            applyLook(view->chart());
}

void StatisticsWindow::fillRuleSets()
{
    m_filling = true;
    m_ruleSetChoice->clear();
    for (const RuleSetCount& set : m_model.ruleSets())
        m_ruleSetChoice->addItem(StatisticsModel::ruleSetText(set), set.ruleSetKey);
    // findData gives -1 when the model's key is not listed, and std::max turns that into the first
    // item.
    m_ruleSetChoice->setCurrentIndex(std::max(0, m_ruleSetChoice->findData(m_model.ruleSetKey())));
    // With a single rule set there is nothing to choose, so the combo is disabled.
    m_ruleSetChoice->setEnabled(m_ruleSetChoice->count() > 1);
    m_filling = false;
}

void StatisticsWindow::render()
{
    // QFormLayout::removeRow deletes the row's label and value widgets, so each render starts from
    // an empty form.
    while (m_figures->rowCount() > 0)
        m_figures->removeRow(0);
    for (const StatisticsModel::Figure& figure : m_model.figures()) {
        auto* value = new QLabel(figure.value, this);
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Each figure becomes a "label:" row with a bold, selectable value.
        m_figures->addRow(figure.label + QLatin1Char(':'), value);
    }
    m_mostFound->setText(m_model.mostFoundText());
    const int rounds = m_model.statistics().rounds;
    const bool any = rounds > 0;
    // Round counts pick the view: 0 shows the empty message, 1 or 2 the round list, 3 or more the
    // charts.
    const bool charted = rounds >= kRoundsForCharts;
    m_empty->setVisible(!any);
    m_roundFigures->setVisible(any && !charted);
    for (QChartView* view : m_charts)
        view->setVisible(charted);
    if (!any)
        return;
    if (!charted) {
        m_roundFigures->setText(roundFiguresText());
        return;
    }
    // The indices match the chart order set in the constructor; the percent unit switches
    // renderChart to its percentage axis.
    renderChart(0, m_model.scoreSeries(), QStringLiteral("Score per round"), QStringLiteral("points"));
    renderChart(1, m_model.shareSeries(), QStringLiteral("Share of the possible points"), QStringLiteral("%"));
    renderChart(2, m_model.wordsSeries(), QStringLiteral("Words per round"), QStringLiteral("words"));
}

QString StatisticsWindow::roundFiguresText() const
{
    // The series hold one point a round while the history is this short.
    const StatisticsModel::Series scores = m_model.scoreSeries();
    const StatisticsModel::Series shares = m_model.shareSeries();
    const StatisticsModel::Series words = m_model.wordsSeries();
    // kRoundsForCharts is 3, so the sentence reads "3rd round"; the empty string adds a blank line
    // under it.
    QStringList lines{QStringLiteral("The charts follow your rounds over time from the %1rd round of these rules on. "
                                     "Your rounds so far:")
                          .arg(kRoundsForCharts),
                      QString()};
    // x is milliseconds since the epoch and y is rounded: 17.6 becomes 18 points, and the singular
    // is used only for exactly 1.
    for (qsizetype i = 0; i < scores.points.size(); ++i) {
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(scores.points[i].x()));
        const int points = int(std::lround(scores.points[i].y()));
        QString line = QStringLiteral("%1: %2 %3").arg(QLocale().toString(when, QLocale::ShortFormat)).arg(points)
                           .arg(points == 1 ? QStringLiteral("point") : QStringLiteral("points"));
        // The words and shares are read only while their series have a point at this index.
        if (i < words.points.size()) {
            const int count = int(std::lround(words.points[i].y()));
            line += QStringLiteral(", %1 %2").arg(count).arg(count == 1 ? QStringLiteral("word")
                                                                       : QStringLiteral("words"));
        }
        if (i < shares.points.size())
            line += QStringLiteral(", %1% of the possible points").arg(std::lround(shares.points[i].y()));
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

void StatisticsWindow::renderChart(int index, const StatisticsModel::Series& series, const QString& title,
                                   const QString& unit)
{
    QChart* chart = m_charts[index]->chart();
    // Old series and axes go first, so repeated renders replace the chart rather than stacking
    // onto it.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    // With roundsPerPoint 4 the title becomes "Score per round (each point the average of 4
    // rounds)".
    chart->setTitle(series.roundsPerPoint > 1
                        ? QStringLiteral("%1 (each point the average of %2 rounds)").arg(title).arg(series.roundsPerPoint)
                        : title);

    auto* line = new QLineSeries(chart);
    line->replace(series.points);
    chart->addSeries(line);
    // A few rounds read better as dots on the line.
    QScatterSeries* dots = nullptr;
    // More than 60 points are drawn as the line alone.
    if (series.points.size() <= 60) {
        dots = new QScatterSeries(chart);
        dots->setMarkerSize(7);
        dots->replace(series.points);
        chart->addSeries(dots);
    }

    auto* time = new QDateTimeAxis(chart);
    time->setTickCount(6);
    // front() and back() need at least one point; the time axis runs from the first point's time
    // to the last one's.
    const double first = series.points.front().x();
    const double last = series.points.back().x();
    // One round (or several at one moment) still gets a day of axis.
    const double pad = last - first < 60000 ? 12 * 3600 * 1000.0 : (last - first) * 0.02;
    // Ticks a few hours apart show the time, a few months apart the month.
    constexpr double kDayMs = 24 * 3600 * 1000.0;
    const double span = last - first + 2 * pad;
    // With that padding, 10 days spans 10.4 days and takes "d MMM"; under 4 days the ticks add
    // hours and minutes, from 400 days on they show month and year.
    time->setFormat(span < 4 * kDayMs     ? QStringLiteral("d MMM hh:mm")
                    : span < 400 * kDayMs ? QStringLiteral("d MMM")
                                          : QStringLiteral("MMM yyyy"));
    time->setRange(QDateTime::fromMSecsSinceEpoch(qint64(first - pad)), QDateTime::fromMSecsSinceEpoch(qint64(last + pad)));
    chart->addAxis(time, Qt::AlignBottom);
    auto* values = new QValueAxis(chart);
    // Percentages round up to a multiple of ten between 10 and 100 (a maximum of 43 gives 50);
    // other units get 10% headroom with at least 5 (41 gives 46). applyNiceNumbers may widen this
    // further.
    const double top = unit == QLatin1String("%") ? std::max(10.0, std::min(100.0, std::ceil(series.maxY / 10) * 10))
                                                   : std::max(5.0, std::ceil(series.maxY * 1.1));
    values->setRange(0, top);
    // Round numbers on the ticks (0, 20, 40..., not 0, 41, 83...).
    values->applyNiceNumbers();
    // "%d%%" prints ticks as "40%", so the percent axis needs no title.
    values->setLabelFormat(unit == QLatin1String("%") ? QStringLiteral("%d%%") : QStringLiteral("%d"));
    values->setTitleText(unit == QLatin1String("%") ? QString() : unit);
    chart->addAxis(values, Qt::AlignLeft);
    // Both the line and the dots, when present, are attached to both axes.
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(time);
        s->attachAxis(values);
    }
    // Colouring comes last because applyLook styles the axes and series this chart holds now.
    applyLook(chart);
}

void StatisticsWindow::applyLook(QChart* chart) const
{
    const look::Palette& colours = look::applicationPalette();
    // Background, title, axes and series all take their colours from the application's palette.
    chart->setBackgroundBrush(colours.field.fill);
    chart->setBackgroundPen(QPen(colours.field.edge));
    chart->setPlotAreaBackgroundVisible(false);
    chart->setTitleBrush(colours.field.text);
    QFont titleFont = chart->titleFont();
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    for (QAbstractAxis* axis : chart->axes()) {
        axis->setLabelsBrush(colours.fieldQuiet.text);
        axis->setTitleBrush(colours.fieldQuiet.text);
        axis->setLinePenColor(colours.field.edge);
        QColor grid = colours.field.edge;
        // The grid uses the edge colour at alpha 110 of 255, lighter than the axis line.
        grid.setAlpha(110);
        axis->setGridLineColor(grid);
    }
    const QColor ink = colours.cubePath.edge;
    for (QAbstractSeries* s : chart->series()) {
        // The line gets a 2.5-pixel pen in the path-edge colour; the dots take the path-line
        // colour with a border in the field fill, setting them apart from the line.
        if (auto* line = qobject_cast<QLineSeries*>(s); line && !qobject_cast<QScatterSeries*>(s))
            line->setPen(QPen(ink, 2.5));
        if (auto* dots = qobject_cast<QScatterSeries*>(s)) {
            dots->setColor(colours.pathLine.rgb());
            dots->setBorderColor(colours.field.fill);
        }
    }
}

}  // namespace zandle::scores
