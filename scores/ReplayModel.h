#pragma once

// A kept round played back: every word lights its path on the board at the
// moment it was entered, each player's in their own colour, while the
// players' scores run up as the words come in. Playback runs at 1×, 4× or
// 16× the round's own pace; it can pause, carry on, stop (back to the
// start) or be moved to any moment.
//
// The timeline is pure: litAt(), scoreAt() and wordsEnteredAt() answer for
// any moment and speed. The playback's own ticks come from a timer that
// runs only while it plays and stops when the model is destroyed.

#include "round/WordPath.h"
#include "scores/RoundRecord.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <array>

namespace zandle::scores {

// The speeds offered.
inline constexpr std::array<int, 3> kReplaySpeeds = {1, 4, 16};
// A word's path stays lit this long on the screen (at any speed), or until
// the same player's next word.
inline constexpr int kReplayLitMs = 1500;
// Screen time between two steps of the playback.
inline constexpr int kReplayTickMs = 40;

class ReplayModel : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Playing, Paused, Finished };

    // One word as the playback enters it.
    struct Entry {
        int player = 0;     // index into the round's players
        int word = 0;       // index into that player's words
        qint64 atMs = 0;    // round time of the entry; words of one player in one second share it out
        QString text;
        int points = 0;
        bool cancelled = false;
        round::CubePath path;
    };

    explicit ReplayModel(const RoundRecord& record, QObject* parent = nullptr);
    ~ReplayModel() override;

    const RoundRecord& round() const { return m_record; }
    int playerCount() const { return int(m_record.players.size()); }
    // Every word in the order the playback enters them.
    const QList<Entry>& entries() const { return m_entries; }
    // Round time the playback lasts: the round's length as played (at least
    // past its last word).
    qint64 durationMs() const { return m_durationMs; }

    // ---- The timeline, at any moment -----------------------------------------
    // The entries lit at round time `ms` when playing at `speed`: for each
    // player, the latest word entered at or before `ms` and less than
    // kReplayLitMs of screen time ago. In player order.
    QList<const Entry*> litAt(qint64 ms, int speed) const;
    // A player's score and words entered up to round time `ms` (inclusive).
    int scoreAt(int player, qint64 ms) const;
    int wordsEnteredAt(int player, qint64 ms) const;
    // How many entries() have been entered by round time `ms`.
    int entriesUpTo(qint64 ms) const;

    // ---- Playback ---------------------------------------------------------------
    State state() const { return m_state; }
    int speed() const { return m_speed; }
    qint64 positionMs() const { return m_positionMs; }

    // One of kReplaySpeeds; any other is ignored.
    void setSpeed(int speed);
    // Plays from where it is (from the start once finished).
    void play();
    void pause();
    // Back to the start, nothing lit.
    void stop();
    // Moves to round time `ms` (clamped to the round), playing or not.
    void seek(qint64 ms);
    // Moves on by `screenMs` of screen time at the current speed, as a tick does.
    void advance(qint64 screenMs);

signals:
    void positionChanged(qint64 ms);
    void stateChanged(zandle::scores::ReplayModel::State state);
    void speedChanged(int speed);

private:
    void tick();
    void setState(State state);

    RoundRecord m_record;
    QList<Entry> m_entries;  // by atMs, then player order
    qint64 m_durationMs = 0;
    State m_state = State::Stopped;
    int m_speed = 1;
    qint64 m_positionMs = 0;
    QTimer m_ticks;
    QElapsedTimer m_sinceTick;
};

}  // namespace zandle::scores
