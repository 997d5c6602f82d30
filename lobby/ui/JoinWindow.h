#pragma once

// The join window ("Join a Zandle Session"): the player looks for
// sessions on the local network, at a typed address or through the public game
// list, clicks one, gives a name (and the password when the session needs one)
// and joins. The window renders a JoinController and turns clicks into its
// operations; once the own player is in the session the window hands over to
// the program through sessionJoined and closes. Closing the window (Cancel,
// the close box, the program's exit) ends the step under way at once.

#include "lobby/JoinController.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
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

struct JoinWindowContext {
    ConnectionState& connection;
    // joinPlayerName is read at load and written by "OK".
    settings::Settings& settings;
    platform::Dialogs& dialogs;
    platform::SoundBoard& sound;
    // This window's public-list client ("List" and "KillServer"). May be null:
    // the public list then finds nothing.
    PublicGameList* gameList = nullptr;
    // Called once when the session is joined and the own player created, with
    // the window already hidden; the window closes right after it returns.
    std::function<void(const JoinedSession&)> sessionJoined;
    // A random number in [0, 1) for the formal name; unset = the system generator.
    std::function<double()> random;
    // How long a local-network search listens: time for the hosts to answer.
    int lanPauseMs = 1000;
};

class JoinWindow : public QDialog {
    Q_OBJECT
public:
    // The window's sizes: narrow, and wide with the diagnostics beside it.
    static constexpr int kNarrowWidth = 255;
    static constexpr int kWideWidth = 544;
    static constexpr int kHeight = 412;
    // The public list's search ("Find games"), shown while the Internet and
    // the public list are chosen, pushes the controls below it down by this much.
    static constexpr int kSearchHeight = 92;

    explicit JoinWindow(JoinWindowContext context, QWidget* parent = nullptr);
    ~JoinWindow() override;

    JoinController& controller() { return m_controller; }
    const JoinController& controller() const { return m_controller; }

    // ---- Clicks (also driven directly by tests) ------------------------------------
    void chooseNetwork(int index);
    void chooseSource(int index);
    // "Refresh Sessions List".
    void refreshSessions();
    // "More games": the public list's next page.
    void showMoreGames();
    // The search's choices changed: the controller and the settings follow.
    void searchChanged();
    // A click on row `row` of the session list.
    void chooseSessionRow(int row);
    // "OK".
    void joinChosenSession();
    // "Watch".
    void watchChosenSession();
    // "Cancel".
    void cancel();

    bool diagnosticsShown() const;
    // The busy pointer is on (set by this window).
    bool isBusy() const { return m_busy; }

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildSearch();
    void showSearch(bool shown);
    void render();
    void appendLogText(const QString& text);
    void playerNameLeft();
    void setBusy(bool busy);
    void playClick();
    void box(const QString& text);

    // Controls; tests reach them by their object names.
    QLabel* m_networkLabel = nullptr;
    QRadioButton* m_lanButton = nullptr;
    QRadioButton* m_internetButton = nullptr;
    QLabel* m_sourceLabel = nullptr;
    QFrame* m_sourceFrame = nullptr;
    QRadioButton* m_publicListButton = nullptr;
    QRadioButton* m_typedAddressButton = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLineEdit* m_addressEdit = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QLabel* m_sessionsLabel = nullptr;
    QListView* m_sessionList = nullptr;
    QLabel* m_playerNameLabel = nullptr;
    QLineEdit* m_playerNameEdit = nullptr;
    QLabel* m_realNameLabel = nullptr;
    QLineEdit* m_realNameEdit = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_watchButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QGroupBox* m_waitPanel = nullptr;
    QLabel* m_waitCaption = nullptr;
    // Diagnostics panel, right of the normal width.
    QLabel* m_diagnosticsHeading = nullptr;
    QPlainTextEdit* m_eventLogView = nullptr;
    QListView* m_publicHostList = nullptr;
    QListView* m_searchingList = nullptr;
    QLineEdit* m_lastAnswerEdit = nullptr;
    QListView* m_rowAddressList = nullptr;
    QListView* m_rowSessionIdList = nullptr;
    // The public list's search.
    QGroupBox* m_searchPanel = nullptr;
    QComboBox* m_languageChoice = nullptr;
    QComboBox* m_boardChoice = nullptr;
    QCheckBox* m_freeSeatCheck = nullptr;
    QCheckBox* m_noPasswordCheck = nullptr;
    QLineEdit* m_nameFilterEdit = nullptr;
    QPushButton* m_moreButton = nullptr;
    // The controls below the search, and where they stand without it.
    QList<QPair<QWidget*, int>> m_belowSearch;
    int m_height = kHeight;

    JoinWindowContext m_ctx;
    JoinController m_controller;
    bool m_busy = false;
    bool m_activated = false;
};

}  // namespace zandle::lobby
