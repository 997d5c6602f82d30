/*
 * Builds the three counter panels and keeps them in step with the round model and its clock. The
 * constructor wires the model's score, word-count, words-left, rules and seconds signals to the
 * labels, while the clock's own text goes straight to the clock label. Callers use the show
 * methods to put the clock at rest or in play and to zero the score. A screen reader is told the
 * time left on request, and at fixed marks while a timed round runs.
 */
#include "app/RoundCounters.h"

#include "app/Panel.h"
#include "platform/ui/Announcer.h"
#include "round/RoundClock.h"
#include "round/RoundModel.h"
#include "round/Rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zandle::app {

namespace {
// A fresh round reads "0 Pts"; a scored one "1 Pt", "2 Pts", ...
QString scoreText(int score) { return score == 0 ? QStringLiteral("0 Pts") : round::scoreLabel(score); }
}  // namespace

RoundCounters::RoundCounters(const round::RoundModel& round, const round::RoundClock& clock,
                             platform::Announcer& announcer, QWidget* parent)
    : QObject(parent), m_round(round), m_announcer(announcer)
{
    m_layout = new QHBoxLayout;
    // Each call makes a titled panel on parent with one centred label. It stores the label through
    // the reference, so the member is set, and appends the panel to m_layout in call order: clock,
    // words, score.
    auto addCounter = [&](const QString& title, QLabel*& label, const char* name, const QString& text) {
        QGroupBox* box = panel(title, parent);
        auto* layout = new QVBoxLayout(box);
        label = new QLabel(text, box);
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        m_layout->addWidget(box);
        return box;
    };
    // These starting texts stay only until a model signal or a show call replaces them.
    m_clockPanel = addCounter(QStringLiteral(" Timer"), m_clockLabel, "clockLabel", QStringLiteral("3:00"));
    addCounter(QStringLiteral(" Words"), m_wordCountLabel, "wordCountLabel", QStringLiteral("100"));
    addCounter(QStringLiteral(" Score"), m_scoreLabel, "scoreLabel", QStringLiteral("100 pts"));

    connect(&round, &round::RoundModel::scoreChanged, this, &RoundCounters::showScore);
    connect(&round, &round::RoundModel::wordCountChanged, this,
            [this](int count) { m_wordCountLabel->setText(QString::number(count)); });
    // In a timed round the clock label belongs to the clock's text, so a words-left change is
    // ignored there.
    connect(&round, &round::RoundModel::wordsLeftChanged, this, [this] {
        if (!m_round.rules().isTimed())
            m_clockLabel->setText(QString::number(m_round.wordsLeft()));
    });
    connect(&round, &round::RoundModel::rulesChanged, this, &RoundCounters::showRules);
    connect(&clock, &round::RoundClock::textChanged, m_clockLabel, &QLabel::setText);
    connect(&round, &round::RoundModel::secondsLeftChanged, this, &RoundCounters::announceClock);
}

void RoundCounters::setClockText(const QString& text) { m_clockLabel->setText(text); }

void RoundCounters::showRules()
{
    m_clockPanel->setTitle(m_round.rules().isTimed() ? QStringLiteral(" Timer") : QStringLiteral(" Words Left"));
    showClockAtRest();
}

void RoundCounters::showClockAtRest()
{
    // An untimed round shows 0 here, not the number of words left.
    m_clockLabel->setText(m_round.rules().isTimed() ? round::clockText(m_round.gameLength()) : QStringLiteral("0"));
}

void RoundCounters::showClockInPlay()
{
    m_clockLabel->setText(m_round.rules().isTimed() ? round::clockText(m_round.secondsLeft())
                                                    : QString::number(m_round.wordsLeft()));
}

void RoundCounters::showNothingScored()
{
    showScore(0);
    m_wordCountLabel->setText(QStringLiteral("0"));
}

void RoundCounters::showScore(int score) { m_scoreLabel->setText(scoreText(score)); }

QString RoundCounters::pauseSummary() const
{
    // Carriage return that splits the summary into two lines. For example, an untimed round with
    // 12 words left, 3 found and a score of 0 reads "Words left: 12", then "3 Words, 0 Pts".
    const QChar cr(13);
    return (m_round.rules().isTimed() ? QStringLiteral("Time remaining: ") : QStringLiteral("Words left: "))
           + (m_round.rules().isTimed() ? round::clockText(m_round.secondsLeft()) : QString::number(m_round.wordsLeft()))
           + cr + QString::number(m_round.wordCount()) + QStringLiteral(" Words, ") + scoreText(m_round.score());
}

}  // namespace zandle::app

namespace zandle::app {

namespace {
// The singular is used only for exactly 1: counted(1, "word", "words") gives "1 word", while
// counted(0, ...) gives "0 words".
QString counted(int n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}
}  // namespace

void RoundCounters::announceClock(int secondsLeft)
{
    // The time left at one minute, thirty and ten seconds, as a clock that is not looked at would say.
    if (!m_round.isRunning() || !m_round.rules().isTimed())
        return;
    // Only these exact values speak, so the seconds in between pass silently.
    if (secondsLeft == 60)
        m_announcer.announce(QStringLiteral("1 minute left"));
    else if (secondsLeft == 30 || secondsLeft == 10)
        m_announcer.announce(QStringLiteral("%1 seconds left").arg(secondsLeft));
}

void RoundCounters::announceTimeLeft()
{
    const QString tally = counted(m_round.wordCount(), "word", "words") + QStringLiteral(", ")
                          + counted(m_round.score(), "point", "points");
    // A round that is not running takes precedence over the rules. Otherwise an untimed round
    // reports the words left and a timed one the clock text.
    if (!m_round.isRunning())
        m_announcer.announce(QStringLiteral("No round is being played: %1. Press Start/ Restart to play").arg(tally));
    else if (!m_round.rules().isTimed())
        m_announcer.announce(QStringLiteral("%1 words left to find. %2").arg(m_round.wordsLeft()).arg(tally));
    else
        m_announcer.announce(QStringLiteral("%1 left. %2").arg(round::clockText(m_round.secondsLeft()), tally));
}

}  // namespace zandle::app
