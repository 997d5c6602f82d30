#pragma once

#include "multiplayer/RoundController.h"

#include <QAction>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace zandle::lobby {
struct ConnectionState;
struct HostedSession;
struct JoinedSession;
class PublicGameList;
}  // namespace zandle::lobby

namespace zandle::multiplayer {
class SessionModel;
class RoundController;
class SessionWindows;
}

namespace zandle::platform {
class Dialogs;
class SoundBoard;
}  // namespace zandle::platform
namespace zandle::words {
class Definitions;
}  // namespace zandle::words

namespace zandle::round {
class RoundClock;
class RoundEnd;
class RoundModel;
class SinglePlayerController;
class SpellModule;
struct SessionFlags;
}  // namespace zandle::round

namespace zandle::settings {
struct Settings;
class PortDialog;
}  // namespace zandle::settings

namespace zandle::app {

class MainWindow;
class SessionMainView;

// The "Multi-Player" menu: its items (the port dialog, hosting, joining and
// leaving), and what the main window becomes while a session is open.
class MultiPlayerMenu : public QObject {
    Q_OBJECT
public:
    struct Context {
        MainWindow& main;
        lobby::ConnectionState& lobbyConnection;
        round::SessionFlags& flags;
        round::RoundModel& round;
        round::RoundClock& clock;
        round::RoundEnd& roundEnd;
        round::SinglePlayerController& single;  // the rounds alone, before and after a session
        settings::Settings& settings;
        platform::Dialogs& dialogs;
        platform::SoundBoard& sound;
        settings::PortDialog* portDialog;
        round::SpellModule& spell;   // received words are checked with it
        words::Definitions* definitions = nullptr;  // what the score card's words mean
    };

    // Fills the main window's Multi-Player menu with its items.
    explicit MultiPlayerMenu(Context context, QObject* parent = nullptr);
    ~MultiPlayerMenu() override;

    // The open session and its windows, or null outside a session.
    multiplayer::SessionModel* session() const { return m_session.get(); }
    multiplayer::SessionWindows* windows() const { return m_windows.get(); }

    // The round's time-outs and pauses for every session from now on (tests shorten them).
    void setRoundTimings(const multiplayer::RoundTimings& timings);

    // Shutdown: nothing from the session reaches this copy any more.
    void shutDown();

signals:
    // The score card's "All Words" button was pressed.
    void allWordsRequested();
    // A session was entered; its round controller lives until it is left.
    void sessionEntered(zandle::multiplayer::RoundController* round);

public:
    // The windows shown while choosing (tests drive them).
    QObject* hostWindow() const { return m_hostWindow; }
    QObject* joinWindow() const { return m_joinWindow; }

private:
    void showPortDialog();
    void host();
    void join();
    void leave();
    void sessionHosted(const lobby::HostedSession& hosted);
    void sessionJoined(const lobby::JoinedSession& joined);
    void enterSession(const QString& playerName, bool host);
    void discardSession();
    // In a session only "Leave" is offered; out of one, everything but "Leave".
    void offerItems(bool inSession);
    void placeForSession();

    Context m_c;
    std::unique_ptr<multiplayer::SessionModel> m_session;
    std::unique_ptr<multiplayer::SessionWindows> m_windows;
    std::unique_ptr<SessionMainView> m_view;
    std::optional<multiplayer::RoundTimings> m_timings;
    std::unique_ptr<lobby::PublicGameList> m_hostList;
    std::unique_ptr<lobby::PublicGameList> m_joinList;
    QPointer<QObject> m_hostWindow;
    QPointer<QObject> m_joinWindow;
    QPointer<QAction> m_portAction;
    QPointer<QAction> m_hostAction;
    QPointer<QAction> m_joinAction;
    QPointer<QAction> m_leaveAction;
};

}  // namespace zandle::app
