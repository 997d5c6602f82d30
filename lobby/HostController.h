#pragma once

// Hosting a session, without any window: the address shown for the chosen
// network (the local one, or the Internet address the public list reports,
// with the router's port forwarding), the form checks, opening the session
// with the host's player, and announcing it on the public list. The hosting
// window renders this object and turns clicks into its operations; every box
// it shows comes from notice(). Nothing here waits: each step ends in a
// signal from the event loop, and cancel() ends any step at once.

#include "lobby/Connection.h"
#include "lobby/GameListProtocol.h"
#include "lobby/RouterPorts.h"
#include "round/GameRules.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace zandle::settings {
struct Settings;
}

namespace zandle::lobby {

class PublicGameList;

// What the program needs to switch the main window to hosting.
struct HostedSession {
    // The host's player name as hosted (first letter upper-cased): the new
    // localPlayerName and hostName.
    QString playerName;
    // The address shown in the window, for the main window's caption.
    QString ipText;
    // "LAN" was chosen: the caption ends with " (LAN)".
    bool lan = true;
};

// The form as the player filled it in.
struct HostForm {
    QString sessionName;
    QString playerName;
    QString password;
    QString maxPlayers;
    bool internet = false;
    // "Yes, add to Server List" (counts only with the Internet).
    bool announce = true;
};

struct HostOptions {
    // The hosting window's public-list client ("MyIP" and "Start"). May be
    // null: the Internet address then stays empty and nothing is announced.
    PublicGameList* gameList = nullptr;
    // The live text of the port dialog's port box. Unset: the port setting as last saved.
    std::function<QString()> portText;
    // The local address; unset = localAddress().
    std::function<QString()> localIP;
    // A random number in [0, 1) for the formal name; unset = the system generator.
    std::function<double()> random;
    // The rules the hosted game plays, told to the public list with each
    // announcement; unset = the board, shortest word and language the
    // settings name, timed.
    std::function<round::GameRules()> rules;
};

// What an announcement of the hosted game tells the public list now: the
// rules (`rules`, or those the settings name), the players in the session,
// its seats and whether it asks for a password.
gamelist::GameAnnouncement announcedGame(const std::function<round::GameRules()>& rules,
                                         const settings::Settings& settings, const ConnectionState& connection);

class HostController : public QObject {
    Q_OBJECT
public:
    enum class Step { None, Opening, CreatingPlayer, Hosted };

    // `settings`: hostSessionName and hostPlayerName are read here and written by host().
    HostController(ConnectionState& connection, settings::Settings& settings, HostOptions options,
                   QObject* parent = nullptr);
    ~HostController() override;

    // ---- Operations -----------------------------------------------------------------
    // "LAN" or "INTERNET": the address shown, and (Internet) the router's ports.
    void chooseNetwork(bool internet);
    // "OK".
    void host(const HostForm& form);
    // Ends the step under way at once: a session half set up is closed.
    void cancel();

    // The box text for the form's faults, or empty text when there are none.
    static QString formFaults(const HostForm& form);
    // The box text for a failed attempt to create the session.
    static QString createErrorText(platform::session::HResult code);

    // ---- State --------------------------------------------------------------------------
    Step step() const { return m_step; }
    bool isBusy() const { return m_step == Step::Opening || m_step == Step::CreatingPlayer; }
    bool internet() const { return m_internet; }
    // The address shown, and its label ("Local IP:" or "Internet IP:").
    const QString& address() const { return m_address; }
    QString addressLabel() const;
    // The Internet address is being asked for: "OK" waits for it.
    bool fetchingAddress() const { return m_fetchingAddress; }
    // The router line: shown while "INTERNET" is chosen and the program may ask the router.
    bool routerLineShown() const { return m_router != nullptr; }
    QString routerLine() const;
    QString routerDetails() const;

signals:
    void stepChanged(zandle::lobby::HostController::Step step);
    void addressChanged(const QString& address);
    void fetchingAddressChanged(bool fetching);
    void routerStatusChanged();
    // The name and formal name as "OK" settled them.
    void playerNameSettled(const QString& playerName, const QString& formalName);
    // A message box to show (OK only, the program's title).
    void notice(const QString& text);
    // The session is open with the host's player in it.
    void hosted(const zandle::lobby::HostedSession& session);

private:
    void setStep(Step step);
    void setAddress(const QString& address);
    QString currentPortText() const;
    void startRouterPorts();
    void stopRouterPorts();
    void onOpened(const platform::session::SessionData& session);
    void onPlayerCreated(platform::session::PlayerId id);
    void failed(platform::session::HResult code);

    ConnectionState& m_connection;
    settings::Settings& m_settings;
    HostOptions m_options;
    Step m_step = Step::None;
    bool m_internet = false;
    QString m_address;
    bool m_fetchingAddress = false;
    // The router's ports while "INTERNET" is chosen; handed to the session
    // objects when the game is hosted, given back otherwise.
    std::unique_ptr<RouterPorts> m_router;
    // The attempt under way.
    HostForm m_form;
};

}  // namespace zandle::lobby
