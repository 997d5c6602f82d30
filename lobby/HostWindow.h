#pragma once

// The hosting window ("Host a Zandle Session"): the player names
// a session, chooses the local network or the Internet, and becomes the host of
// a new session. Everything the window needs from the rest of the program comes
// in through HostWindowContext; when the session is up the window hands over to
// the program through sessionHosted and closes.

#include "lobby/Connection.h"
#include "lobby/RouterPorts.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zandle::platform {
class Dialogs;
class SoundBoard;
}  // namespace zandle::platform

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

struct HostWindowContext {
    ConnectionState& connection;
    // hostSessionName and hostPlayerName are read at load and written by "OK".
    settings::Settings& settings;
    platform::Dialogs& dialogs;
    platform::SoundBoard& sound;
    // The live text of the port dialog's port box. Unset: the port
    // setting as last saved.
    std::function<QString()> portText = {};
    // This window's public-list client ("MyIP" and "Start"). May be null: the
    // Internet address then stays empty and nothing is announced.
    PublicGameList* gameList = nullptr;
    // Called once when the session is open with the host's player in it, with
    // the window already hidden and the busy pointer still on.
    std::function<void(const HostedSession&)> sessionHosted = {};
    // The local address; unset = localAddress().
    std::function<QString()> localIP = {};
    // A random number in [0, 1) for the formal name; unset = the system generator.
    std::function<double()> random = {};
};

class HostWindow : public QDialog {
    Q_OBJECT
public:
    explicit HostWindow(HostWindowContext context, QWidget* parent = nullptr);
    ~HostWindow() override;

    // True when the form may be used; otherwise shows one box listing every
    // fault and returns false.
    bool validateForm();
    // Creates the host's player from the player name and the formal name and records it
    // in the session objects. Returns the service's error number (0 = created).
    platform::session::HResult createHostPlayer();

    // The box text for the form's faults, or empty text when there are none.
    QString hostFormFaults() const;
    // The box text for a failed attempt to create the session.
    static QString createErrorText(platform::session::HResult code);

public slots:
    // Refused while a hosting attempt is under way.
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void networkChosen(int index);
    void hostSession();
    void cancel();
    void setAddress(const QString& text);
    void placeWaitPanel();
    QString currentPortText() const;
    // "INTERNET" chosen: asks the router for the game's ports (when the copy
    // can and the setting allows); "LAN": gives them back.
    void startRouterPorts();
    void stopRouterPorts();
    void showRouterStatus();

    // Controls; tests reach them by their object names.
    QLineEdit* m_sessionNameEdit = nullptr;
    QLineEdit* m_playerNameEdit = nullptr;
    QLabel* m_formalNameLabel = nullptr;
    QLineEdit* m_formalNameEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QLineEdit* m_maxPlayersEdit = nullptr;
    QLabel* m_networkLabel = nullptr;
    QRadioButton* m_lanButton = nullptr;
    QRadioButton* m_internetButton = nullptr;
    QLabel* m_publicListLabel = nullptr;
    QCheckBox* m_publicListCheck = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLineEdit* m_addressEdit = nullptr;
    // One line on the router's port forwarding, shown while "INTERNET" is chosen.
    QLabel* m_routerLabel = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QGroupBox* m_waitPanel = nullptr;
    QLabel* m_waitCaption = nullptr;

    HostWindowContext m_ctx;
    bool m_placed = false;
    // "OK" is being handled (its steps let events run).
    bool m_hosting = false;
    // Internet address requests under way.
    int m_fetchingAddress = 0;
    // The window has been closed: its waits end.
    bool m_closed = false;
    // The client whose boxes this window owns.
    QPointer<PublicGameList> m_boxClient;
    // The router's ports while "INTERNET" is chosen; handed to the session
    // objects when the game is hosted, given back when the window closes.
    std::unique_ptr<RouterPorts> m_router;
};

}  // namespace zandle::lobby
