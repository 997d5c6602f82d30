#pragma once

// The small "Game Over!" notice shown, without blocking, from the
// end of a multi-player round until the score card is built. Its one-second
// timer is a GameOverWatch (see there for the steps); the notice hides itself
// just before the card is built.
//
// Use: create it owned by the main window with the watch's hooks
// (hideNotice may stay unset: the notice fills it in); the end of the round shows it;
// the begin-play step calls watch().start(); leaving the session calls
// watch().stop() and hides it. Closing it by its close box only hides it: the
// wait goes on, so the card still comes.

#include "multiplayer/GameOverWatch.h"

#include <QDialog>

class QLabel;

namespace zandle::multiplayer {

inline constexpr const char* kGameOverCaption = "Game Over!";
inline constexpr const char* kGameOverText = "Waiting for all players to finish......";

class GameOverNotice : public QDialog {
    Q_OBJECT
public:
    explicit GameOverNotice(GameOverWatch::Hooks hooks, QWidget* owner = nullptr);

    GameOverWatch& watch() { return *m_watch; }

    // Shows the notice centred (first time) and raised, without blocking.
    void showNotice();

protected:
    void showEvent(QShowEvent* event) override;

private:
    GameOverWatch* m_watch = nullptr;
    QLabel* m_label = nullptr;
    bool m_placed = false;
};

}  // namespace zandle::multiplayer
