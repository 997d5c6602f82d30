#pragma once

// The join window ("Join a Zandle Session"): the player looks for
// sessions on the local network, at a typed address or through the public game
// list, clicks one, gives a name (and the password when the session needs one)
// and joins. Everything the window needs from the rest of the program comes in
// through JoinWindowContext; once the own player is in the session the window
// hands over to the program through sessionJoined and closes.
//
// Open it with exec(). Every wait of the window (the game list, the pause
// between the two local-network searches) keeps events running and ends when
// the window closes or the program shuts down.

#include "lobby/Connection.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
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

// What the program needs to switch the main window to a joined session.
struct JoinedSession {
    // The player name as joined (first letter upper-cased): the new localPlayerName.
    QString playerName;
};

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
    // Pause between the two local-network searches: time for the hosts to answer.
    int lanPauseMs = 1000;
};

class JoinWindow : public QDialog {
    Q_OBJECT
public:
    // 3825 and 8160 twips at 15 twips a pixel.
    static constexpr int kNarrowWidth = 255;
    static constexpr int kWideWidth = 544;
    static constexpr int kHeight = 412;

    explicit JoinWindow(JoinWindowContext context, QWidget* parent = nullptr);
    ~JoinWindow() override;

    // ---- Event handlers (also driven directly by tests) ----------------------
    void chooseNetwork(int index);
    void chooseSource(int index);
    // "Refresh Sessions List".
    void refreshSessions();
    // A click on row `row` of the session list: the second look at that session.
    void chooseSessionRow(int row);
    // "OK".
    void joinChosenSession();
    // "Cancel".
    void cancel();

    // True when the form may be used; otherwise shows one box listing every
    // fault and returns false.
    bool validateForm();
    // The box text for the form's faults, or empty text when there are none.
    QString joinFormFaults() const;

    // ---- The search ---------------------------------------------------------
    // Where a search looks; each writes its log lines under its own name.
    enum class SearchSource {
        LocalNetwork,   // "EnumSessions": the local network
        TypedAddress,   // "EnumSessions": the typed address, on its typed port
        PublicList,     // "EnumSessionsMulti": every host of the public list
        ChosenRow,      // "EnumSessionsSilent": the second look at a clicked row
    };
    // Searches every address at the same time and lists every session found
    // that is not listed yet (a session heard twice keeps one row). A listed
    // host that does not answer within the search's wait is reported to the
    // list with "KillServer". The second look (ChosenRow) instead fills
    // chosenSession with the session whose instance id row `row` lists, and
    // sets the password box.
    void searchSessions(SearchSource source, const QStringList& addresses, int row = -1);
    static QString procedureName(SearchSource source);

    // ---- State -------------------------------------------------------------------
    bool sessionChosen() const { return m_sessionChosen; }
    bool noGamesNoticeShown() const { return m_noGamesNoticeShown; }
    // Every host of the public list has been searched.
    bool publicListSearched() const { return m_publicListSearched; }
    // The event log exactly as written: every line followed by CR LF.
    const QString& eventLog() const { return m_log; }
    // The busy pointer is on (set by this window).
    bool isBusy() const { return m_busy; }
    bool diagnosticsShown() const;
    bool isClosing() const { return m_closing; }

    // Appends `line` and CR LF to the event log.
    void appendLog(const QString& line);

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void playerNameLeft();
    void setBusy(bool busy);
    void showWait(const QString& caption);
    void hideWait();
    void playClick();
    void box(const QString& text);
    bool internetSelected() const;
    bool publicListSelected() const;
    bool specifyIpSelected() const;
    bool lanSelected() const { return !internetSelected(); }
    // Refresh through the public list; false when the window went away.
    bool refreshFromPublicList();
    // Error boxes of one search.
    void searchFailed(const QString& procedure, platform::session::HResult code);
    // A place whose search could not start, by the search's own rules.
    void placeFailed(SearchSource source, const QString& host, platform::session::HResult code);
    void reportDeadHost(const QString& host);
    bool rowListsSession(const QString& guid) const;
    void takeChosenSession(const QList<platform::session::SessionData>& found, int row);
    void joinFailed(platform::session::HResult code);
    platform::session::HResult createJoinPlayer();
    std::function<bool()> abandonTest() const;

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
    QListWidget* m_sessionList = nullptr;
    QLabel* m_playerNameLabel = nullptr;
    QLineEdit* m_playerNameEdit = nullptr;
    QLabel* m_realNameLabel = nullptr;
    QLineEdit* m_realNameEdit = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QGroupBox* m_waitPanel = nullptr;
    QLabel* m_waitCaption = nullptr;
    // Diagnostics panel, right of the normal width.
    QLabel* m_diagnosticsHeading = nullptr;
    QPlainTextEdit* m_eventLogView = nullptr;
    QListWidget* m_publicHostList = nullptr;
    QListWidget* m_searchingList = nullptr;
    QLineEdit* m_lastAnswerEdit = nullptr;
    QListWidget* m_rowAddressList = nullptr;
    QListWidget* m_rowSessionIdList = nullptr;

    JoinWindowContext m_ctx;
    QString m_log;
    bool m_sessionChosen = false;
    bool m_noGamesNoticeShown = false;
    bool m_publicListSearched = false;
    bool m_busy = false;
    bool m_closing = false;
    // A refresh or a second look is under way: further clicks wait for it.
    bool m_searching = false;
    // "OK" is being handled: the searches must not replace the service under it.
    bool m_joining = false;
    // The last "List" request failed (its own box has been shown).
    bool m_listFailed = false;
    bool m_activated = false;
    QPointer<PublicGameList> m_gameList;
};

}  // namespace zandle::lobby
