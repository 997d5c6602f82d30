#pragma once

// A kept round played back on its board: each word lights its path the
// moment it was entered, in its player's colour, while the players' scores
// and words run up beside it; 1×, 4× or 16×, pause, stop and a slider to
// move through the round. Closing the window ends the playback (the window
// is destroyed, and its playback with it).

#include "scores/ReplayModel.h"

#include <QList>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;

namespace zandle::round {
class PathBoard;
}

namespace zandle::scores {

class ReplayWindow : public QWidget {
    Q_OBJECT
public:
    ReplayWindow(const RoundRecord& record, QWidget* owner = nullptr);
    ~ReplayWindow() override;

    ReplayModel& replay() { return m_replay; }
    const round::PathBoard* board() const { return m_board; }
    // What the window shows of each player: "23" points, words "12".
    QString scoreText(int player) const;
    int loggedWords() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void render(qint64 ms);
    void renderState(ReplayModel::State state);

    ReplayModel m_replay;
    round::PathBoard* m_board = nullptr;
    QLabel* m_clock = nullptr;
    QSlider* m_slider = nullptr;
    QPushButton* m_playButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QButtonGroup* m_speeds = nullptr;
    struct PlayerRow {
        QLabel* score = nullptr;
        QLabel* words = nullptr;
        QLabel* last = nullptr;
    };
    QList<PlayerRow> m_players;
    QListWidget* m_log = nullptr;
    int m_logged = 0;
    bool m_seeking = false;
};

}  // namespace zandle::scores
