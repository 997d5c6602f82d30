#pragma once

// The main window as it shows a session's round: the status lines, the
// round buttons, the Timer menu, "View Score Card", whether the board is
// live and the notices, all worked out from the round controller after every
// change (see SessionScreen); the window's Start/ Restart and End This Round
// go to it. The board itself follows the round model. The window keeps no
// session state of its own.

#include <QObject>
#include <QPointer>

namespace zandle::platform {
class Dialogs;
}

namespace zandle::multiplayer {
class RoundController;
enum class RoundPhase;
}  // namespace zandle::multiplayer

namespace zandle::app {

class MainWindow;

class SessionMainView : public QObject {
    Q_OBJECT
public:
    SessionMainView(MainWindow& window, multiplayer::RoundController& round, platform::Dialogs& dialogs,
                    QObject* parent = nullptr);

    // Shows the round as it is now.
    void render();

private:
    void phaseEntered(multiplayer::RoundPhase phase);
    void showHostLeftBox(const QString& hostName);
    void showLanguageRefusedBox(const QString& code);

    QPointer<MainWindow> m_window;
    multiplayer::RoundController& m_round;
    platform::Dialogs& m_dialogs;
    bool m_boardLive = false;
};

}  // namespace zandle::app
