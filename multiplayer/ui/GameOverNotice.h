#pragma once

// The small "Game Over!" notice shown, without blocking, from the end of a
// multi-player round on this copy until the score card is built. Closing it
// by its close box only hides it: the card still comes.

#include <QDialog>

class QLabel;

namespace zandle::multiplayer {

inline constexpr const char* kGameOverCaption = "Game Over!";
inline constexpr const char* kGameOverText = "Waiting for all players to finish......";

class GameOverNotice : public QDialog {
    Q_OBJECT
public:
    explicit GameOverNotice(QWidget* owner = nullptr);

    // Shows the notice centred (first time) and raised, without blocking.
    void showNotice();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_label = nullptr;
    bool m_placed = false;
};

}  // namespace zandle::multiplayer
