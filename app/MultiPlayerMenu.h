#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace zandle::lobby {
struct ConnectionState;
struct HostedSession;
struct JoinedSession;
class PublicGameList;
}  // namespace zandle::lobby

namespace zandle::multiplayer {
class SessionController;
}

namespace zandle::platform {
class Definitions;
class Dialogs;
class SoundBoard;
}  // namespace zandle::platform

namespace zandle::round {
class RoundModel;
class SpellModule;
struct SessionFlags;
}  // namespace zandle::round

namespace zandle::settings {
struct Settings;
class PortDialog;
}  // namespace zandle::settings

namespace zandle::app {

class MainWindow;
class RoundDisplayAdapter;

// The "Multi-Player" menu: the port dialog, hosting, joining and leaving, and
// what the main window becomes while a session is open.
class MultiPlayerMenu : public QObject {
    Q_OBJECT
public:
    struct Context {
        MainWindow& main;
        lobby::ConnectionState& dp;
        round::SessionFlags& flags;
        round::RoundModel& round;
        settings::Settings& settings;
        platform::Dialogs& dialogs;
        platform::SoundBoard& sound;
        settings::PortDialog* portDialog;
        round::SpellModule& spell;   // received words are checked with it
        platform::Definitions* definitions = nullptr;  // what the score card's words mean
    };

    explicit MultiPlayerMenu(Context context, QObject* parent = nullptr);
    ~MultiPlayerMenu() override;

    // Menu item 0..3.
    void choose(int item);

    // The open session's controller, or null outside a session.
    multiplayer::SessionController* session() const { return m_session.get(); }

    // Shutdown: nothing from the session reaches this copy any more.
    void shutDown();

signals:
    // The score card's "All Words" button was pressed.
    void allWordsRequested();

public:
    // The windows shown while choosing (tests drive them).
    QObject* hostWindow() const { return m_hostWindow; }
    QObject* joinWindow() const { return m_joinWindow; }

private:
    void host();
    void join();
    void leave();
    void sessionHosted(const lobby::HostedSession& hosted);
    void sessionJoined(const lobby::JoinedSession& joined);
    multiplayer::SessionController& ensureSession();
    void enterSessionMenus();
    void placeForSession();

    Context m_c;
    std::unique_ptr<RoundDisplayAdapter> m_display;
    std::unique_ptr<multiplayer::SessionController> m_session;
    std::unique_ptr<lobby::PublicGameList> m_hostList;
    std::unique_ptr<lobby::PublicGameList> m_joinList;
    QPointer<QObject> m_hostWindow;
    QPointer<QObject> m_joinWindow;
};

}  // namespace zandle::app
