#pragma once

// The join window frmJoin ("Join a Zandle Session"): the player looks for
// sessions on the local network, at a typed address or through the public game
// list, clicks one, gives a name (and the password when the session needs one)
// and joins. Everything the window needs from the rest of the program comes in
// through JoinWindowContext; once the own player is in the session the window
// hands over to the program through `sessionJoined` and closes.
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

namespace zandle::scores {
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
    ConnectionState& dp;
    // JoinPlayerName is read at load and written by "OK".
    scores::Settings& settings;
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
    void GScaleClick(int index);
    void GSourceClick(int index);
    // "Refresh Sessions List".
    void Command1Click();
    // A click on row `row` of lstSessions: the second look at that session.
    void lstSessionsClick(int row);
    // "OK".
    void cmdDoneJoinClick();
    // "Cancel".
    void cmdExitClick();

    // True when the form may be used; otherwise shows one box listing every
    // fault and returns false.
    bool ValidateJoin();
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
    bool SessionChosen() const { return m_sessionChosen; }
    bool NoGamesNoticeShown() const { return m_noGamesNoticeShown; }
    bool MultiEnumDone() const { return m_multiEnumDone; }
    // The event log exactly as written: every line followed by CR LF.
    const QString& eventLog() const { return m_log; }
    // The busy pointer is on (set by this window).
    bool isBusy() const { return m_busy; }
    bool diagnosticsShown() const;
    bool isClosing() const { return m_closing; }

    // Appends `line` and CR LF to the event log.
    void Log(const QString& line);

    // ---- Controls -------------------------------------------------------------
    QLabel* Label1_0 = nullptr;
    QRadioButton* GScale_0 = nullptr;
    QRadioButton* GScale_1 = nullptr;
    QLabel* Label1_1 = nullptr;
    QFrame* Frame1 = nullptr;
    QRadioButton* GSource_0 = nullptr;
    QRadioButton* GSource_1 = nullptr;
    QLabel* lblIP = nullptr;
    QLineEdit* txtIP = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* lblSessions = nullptr;
    QListWidget* lstSessions = nullptr;
    QLabel* lblNickName = nullptr;
    QLineEdit* txtNickName = nullptr;
    QLabel* lblRealName = nullptr;
    QLineEdit* txtRealName = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* cmdDoneJoin = nullptr;
    QPushButton* cmdExit = nullptr;
    QGroupBox* Frame_Wait = nullptr;
    QLabel* Capt = nullptr;
    // Diagnostics panel, right of the normal width.
    QLabel* Label2 = nullptr;
    QPlainTextEdit* ELog = nullptr;
    QListWidget* IP_MasterList = nullptr;
    QListWidget* SessName_TempList = nullptr;
    QLineEdit* TempText = nullptr;
    QListWidget* IP_SessionList = nullptr;
    QListWidget* SessGUID = nullptr;

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void nickNameLeft();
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
    platform::session::HResult CreateJoinPlayer();
    std::function<bool()> abandonTest() const;

    JoinWindowContext m_ctx;
    QString m_log;
    bool m_sessionChosen = false;
    bool m_noGamesNoticeShown = false;
    bool m_multiEnumDone = false;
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
