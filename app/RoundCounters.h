#pragma once

#include <QObject>
#include <QString>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QWidget;

namespace zandle::platform {
class Announcer;
}
namespace zandle::round {
class RoundClock;
class RoundModel;
}  // namespace zandle::round

namespace zandle::app {

// The main window's three counters: the clock (or, in a round without one,
// the words left to find), the words found and the score. They follow the
// round model and its clock; a screen reader hears the time left at one
// minute, thirty and ten seconds, and whenever the player asks.
class RoundCounters : public QObject {
    Q_OBJECT
public:
    // Builds the panels on `parent`; `round` and `clock` must outlive them.
    RoundCounters(const round::RoundModel& round, const round::RoundClock& clock, platform::Announcer& announcer,
                  QWidget* parent);

    // The three panels side by side, for the window's layout.
    QHBoxLayout* layout() const { return m_layout; }

    void setClockText(const QString& text);
    // The clock as a round of the rules shows it before it starts: its
    // length, or 0 words left.
    void showClockAtRest();
    // The clock as the round in play shows it: the seconds or the words left.
    void showClockInPlay();
    // Score and word count at nothing.
    void showNothingScored();
    // What the pause box says of the round: the time or the words left, the
    // words found and the score.
    QString pauseSummary() const;
    // Tells a screen reader the time left (or the words left to find), the
    // words found and the score.
    void announceTimeLeft();

private:
    void showScore(int score);
    void showRules();
    void announceClock(int secondsLeft);

    const round::RoundModel& m_round;
    platform::Announcer& m_announcer;
    QHBoxLayout* m_layout = nullptr;
    QGroupBox* m_clockPanel = nullptr;
    QLabel* m_clockLabel = nullptr;
    QLabel* m_wordCountLabel = nullptr;
    QLabel* m_scoreLabel = nullptr;
};

}  // namespace zandle::app
