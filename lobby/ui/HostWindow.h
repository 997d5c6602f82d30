#pragma once

// The hosting window ("Host a Zandle Session"): the player names
// a session, chooses the local network or the Internet, and becomes the host of
// a new session. Everything the window needs from the rest of the program comes
// in through HostWindowContext; when the session is up the window hands over to
// the program through sessionHosted and closes.

#include "lobby/HostController.h"

#include <QDialog>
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
    // the window already hidden; the window closes right after it returns.
    std::function<void(const HostedSession&)> sessionHosted = {};
    // The local address; unset = localAddress().
    std::function<QString()> localIP = {};
    // A random number in [0, 1) for the formal name; unset = the system generator.
    std::function<double()> random = {};
    // The rules the hosted game plays, for its announcements on the public
    // list; unset = those the settings name.
    std::function<round::GameRules()> rules = {};
};

// Renders a HostController: the form, the address for the chosen network,
// the router line, the wait panel and the busy pointer follow its state;
// "OK", "Cancel" and the network choice become its operations. Closing the
// window (Cancel, the close box, the program's exit) ends the step under way.
class HostWindow : public QDialog {
    Q_OBJECT
public:
    explicit HostWindow(HostWindowContext context, QWidget* parent = nullptr);
    ~HostWindow() override;

    HostController& controller() { return m_controller; }
    // The form as filled in now.
    HostForm form() const;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void hostSession();
    void cancel();
    void render();
    void renderAddress();
    void renderRouter();
    void setBusy(bool busy);
    void placeWaitPanel();
    void box(const QString& text);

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
    HostController m_controller;
    bool m_placed = false;
    bool m_busy = false;
};

}  // namespace zandle::lobby
