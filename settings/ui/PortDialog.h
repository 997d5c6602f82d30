#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zandle::platform {
class LinkLabel;
class NoticeLabel;
class SettingsStore;
class SoundBoard;
class UrlOpener;
}  // namespace zandle::platform

namespace zandle::settings {

struct Settings;

// The game's own port: a hosted game listens on it over TCP when the port
// setting is 0, and every copy looks for games over UDP on it.
inline constexpr quint16 kGamePort = 47624;
// The TCP port a hosted game listens on for the port box text.
quint16 hostingTcpPort(const QString& portText);
// The advice on forwarding ports for the port box text: both the TCP port the
// game will listen on and the UDP port of the search.
QString hostingAdvice(const QString& portText);

// What the port dialog says when OK finds the port unusable.
QString portProblemText();

// "Zandle Port Setting" (frmMPOptions): created hidden at start-up, lives for
// the whole run, shown modally from the Multi-Player menu. Its port box
// txtPortNum holds the live port text.
class PortDialog : public QDialog {
    Q_OBJECT
public:
    PortDialog(Settings& settings, platform::SettingsStore& store, platform::SoundBoard& sound,
               platform::UrlOpener& opener, QWidget* parent = nullptr);

    // Start-up: reads the saved settings into the Settings and puts
    // portSetting into the port box.
    void loadSettings();

    // The port box's text, exactly as typed.
    QString portText() const;

protected:
    // Cancel, closing from the title bar or Escape: nothing is written and
    // the box goes back to portSetting.
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    void pressOk();
    void openWebSite();

    Settings& m_settings;
    platform::SettingsStore& m_store;
    platform::SoundBoard& m_sound;
    platform::UrlOpener& m_opener;
    platform::LinkLabel* m_webLine = nullptr;
    QLineEdit* m_port = nullptr;
    QCheckBox* m_routerSetUp = nullptr;
    platform::NoticeLabel* m_portProblem = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace zandle::settings
