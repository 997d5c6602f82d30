#pragma once

// Finding and joining a session, without any window: where to look, the
// refresh (the local network, a typed address, or every host of the public
// game list), the second look at a chosen row, the form checks and the join
// itself. The join window renders this object and turns clicks into its
// operations; every box it shows comes from notice().
//
// One step runs at a time: fetching the public list, searching, looking at a
// chosen session, or joining. A refresh or a click on a row ends the step
// under way (a join excepted); cancel() ends any step at once. Every step
// ends in a signal from the event loop; nothing here waits.

#include "lobby/Connection.h"
#include "lobby/GameListProtocol.h"
#include "lobby/SessionListModel.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringListModel>

#include <functional>
#include <memory>

namespace zandle::platform::session {
class HostProbe;
}

namespace zandle::settings {
struct Settings;
}

namespace zandle::lobby {

class PublicGameList;

// What the program needs to switch the main window to a joined session.
struct JoinedSession {
    // The player name as joined (first letter upper-cased): the new localPlayerName.
    QString playerName;
    // Joined to watch: a spectator, not a player.
    bool watching = false;
};

struct JoinOptions {
    // The public list's client ("List", "KillServer"); null: the public list
    // then finds nothing.
    PublicGameList* gameList = nullptr;
    // How long a local-network search listens for the hosts' answers.
    int lanPauseMs = 1000;
    // A random number in [0, 1) for the formal name; unset = the system generator.
    std::function<double()> random;
};

class JoinController : public QObject {
    Q_OBJECT
public:
    enum class Location { LocalNetwork, Internet };
    enum class Source { PublicList, TypedAddress };
    enum class Step { None, FetchingList, Searching, LookingAtSession, Joining, Joined };

    // `settings`: joinPlayerName is written by a join.
    JoinController(ConnectionState& connection, settings::Settings& settings, JoinOptions options,
                   QObject* parent = nullptr);
    ~JoinController() override;

    // ---- Operations ------------------------------------------------------------
    // Where to look. A change clears the rows and forgets the chosen session.
    void setLocation(Location location);
    void setSource(Source source);
    // "Refresh Sessions List"; `typedAddress` is searched when the Internet and
    // "Specify IP" are chosen.
    void refresh(const QString& typedAddress);
    // What the public list is searched for (the window's filters): a refresh
    // of the public list asks for the first page of the games that match,
    // and the sessions its hosts answer with are kept only when they match
    // what a session itself tells (a free seat, no password, the name), so
    // that a list server of an older version, which does not search, is
    // searched all the same as far as the sessions tell.
    void setSearch(const gamelist::GameSearch& search);
    const gamelist::GameSearch& search() const { return m_search; }
    // The public list has more games that match than its last page held.
    bool moreGamesListed() const { return !m_nextPage.isEmpty(); }
    // "More games": the next page's hosts are searched, their sessions added.
    void moreGames();
    // A click on row `row`: the second look at its session.
    void chooseRow(int row);
    // "OK": joins the chosen session as `playerName` with `password`.
    void join(const QString& playerName, const QString& password);
    // "Watch": the same, as a spectator (no player's place; the password applies).
    void watch(const QString& playerName, const QString& password);
    // Ends the step under way at once; nothing more is reported for it.
    void cancel();

    // The form's faults as one box text, or empty text when there are none.
    static QString formFaults(const QString& playerName, bool passwordNeeded, const QString& password);

    // ---- State ---------------------------------------------------------------------
    Location location() const { return m_location; }
    Source source() const { return m_source; }
    Step step() const { return m_step; }
    // The busy pointer is due: a step is under way.
    bool isBusy() const { return m_step != Step::None && m_step != Step::Joined; }
    // The "Please wait..." panel's line, or empty text when the panel is hidden.
    QString waitCaption() const;
    bool sessionChosen() const { return m_sessionChosen; }
    int chosenRow() const { return m_chosenRow; }
    // The chosen session needs a password (the password box is enabled).
    bool passwordNeeded() const { return m_passwordNeeded; }
    bool noGamesNoticeShown() const { return m_noGamesNoticeShown; }
    // The hosts of the last public-list refresh have all been searched.
    bool publicListSearched() const { return m_publicListSearched; }

    SessionListModel& sessions() { return m_sessions; }
    const SessionListModel& sessions() const { return m_sessions; }
    // The diagnostics panel's lists: the public list's hosts, the rows found by
    // the search under way.
    QStringListModel& publicHosts() { return m_publicHosts; }
    QStringListModel& searchRows() { return m_searchRows; }
    // The event log exactly as written: every line followed by CR LF.
    const QString& eventLog() const { return m_log; }
    // The body of the public list's last answer.
    QString lastAnswer() const;
    // Listed hosts that did not answer the last public-list refresh.
    int unreachableHosts() const { return int(m_unreachable.size()); }

    static QString procedureName(Step step, Source source, Location location);

signals:
    // step(), isBusy() or waitCaption() changed.
    void stepChanged(zandle::lobby::JoinController::Step step);
    // Text appended to the event log (one or more lines, each with CR LF).
    void logAppended(const QString& text);
    void passwordNeededChanged(bool needed);
    // The name and formal name as the join settled them (first letter upper-cased).
    void playerNameSettled(const QString& playerName, const QString& formalName);
    void lastAnswerChanged(const QString& text);
    // A message box to show (OK only, the program's title).
    void notice(const QString& text);
    // A refresh has ended (the session list is complete).
    void refreshed();
    void moreGamesListedChanged(bool listed);
    // The own player is in the session: the window hands over and closes.
    void joined(const zandle::lobby::JoinedSession& session);

private:
    void setStep(Step step);
    void appendLog(const QString& line);
    void appendLogBlock(const QString& lines);
    void endStep();
    void clearRows();
    QString currentProcedure() const;
    void logSearchStart(const QString& procedure, const QString& shownAddress);
    void startSearch(const QString& typedAddress);
    void startPublicList(const QString& cursor = {});
    bool matchesSearch(const platform::session::SessionData& session) const;
    void setNextPage(const QString& cursor);
    void onGameList(bool succeeded);
    void probeListedHosts(const QStringList& hosts);
    void onSessionFound(const QString& address, const platform::session::SessionData& session);
    void onListedHostDone(int host, platform::session::HResult outcome);
    void finishRefresh();
    void searchFailed(platform::session::HResult code);
    void lookAtRow(int row);
    void takeChosenSession(const platform::session::SessionData& session);
    void chosenSessionGone();
    void chosenRowFailed(platform::session::HResult code);
    void enterChosenSession(const QString& playerName, const QString& password, bool watch);
    void onOpened(const platform::session::SessionData& session);
    void onPlayerCreated(platform::session::PlayerId id);
    void joinFailed(platform::session::HResult code);
    void reportUnreachable();

    ConnectionState& m_connection;
    settings::Settings& m_settings;
    JoinOptions m_options;
    Location m_location = Location::LocalNetwork;
    Source m_source = Source::PublicList;
    Step m_step = Step::None;
    // "OK" came before a row was clicked: the wait panel stays over the
    // buttons, with "Joining session...", until a row is clicked or the list refreshed.
    bool m_askedForClick = false;
    bool m_sessionChosen = false;
    int m_chosenRow = -1;
    bool m_passwordNeeded = false;
    bool m_noGamesNoticeShown = false;
    bool m_publicListSearched = false;
    gamelist::GameSearch m_search;
    // The cursor of the public list's next page; empty: no more.
    QString m_nextPage;
    // The refresh under way adds a page to the rows already shown.
    bool m_addingPage = false;
    // The box of a failed "List" request, shown when the refresh ends.
    QString m_listFailureText;
    // Rows the search under way added.
    int m_foundThisSearch = 0;
    // The listed hosts being searched, and which of them did not answer.
    QStringList m_listed;
    std::unique_ptr<platform::session::HostProbe> m_probe;
    QStringList m_unreachable;
    QSet<QString> m_reported;
    // The row whose session the second look is after.
    QUuid m_wantedInstance;
    // The join under way: the name and formal name it goes in with.
    QString m_joiningName;
    QString m_joiningFormalName;
    bool m_joiningToWatch = false;

    SessionListModel m_sessions;
    QStringListModel m_publicHosts;
    QStringListModel m_searchRows;
    QString m_log;
};

}  // namespace zandle::lobby
