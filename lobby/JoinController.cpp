/*
 * Runs the join window's flow as a state machine over Step. A refresh either enumerates the local
 * network or a typed address through the session service, or fetches the public game list and
 * probes the listed hosts with a HostProbe. Each new session that passes the search becomes a row.
 * Choosing a row runs a silent second enumeration at that row's address to get fresh settings for
 * the same instance GUID. Join or watch then opens that session and creates the player. Each step
 * connects service or probe signals to this object, and endStep or disconnect(this) cuts them off
 * before the next step. Results leave through signals such as stepChanged, notice, logAppended,
 * refreshed and joined.
 */
#include "lobby/JoinController.h"

#include "lobby/PublicGameList.h"
#include "lobby/SessionSearch.h"
#include "platform/session/HostProbe.h"
#include "platform/session/Names.h"
#include "platform/session/Wire.h"
#include "settings/Settings.h"

#include <QRandomGenerator>

#include <cmath>
#include <utility>

namespace zandle::lobby {

using namespace platform::session;

namespace {

// CRLF separates log lines and notice lines; a lone CR separates the lines of the form-fault and
// error boxes.
const QString kCrLf = QStringLiteral("\r\n");
const QString kCr = QStringLiteral("\r");

// Every session the service reports is listed: full and closed sessions and
// those with a password too.
constexpr qint32 kSearchFlags = kEnumAll | kEnumPasswordRequired;
// How many unreachable hosts the summary line names (the rest are counted).
constexpr int kUnreachableNamed = 20;

// Shown after a public-list refresh that yields no hosts when the search narrows nothing.
QString noGamesText()
{
    return QStringLiteral("There are no games listed on the Zandle Public Game List.") + kCrLf
           + QStringLiteral("In order for games to appear here, someone must have recently created a 'public' "
                            "internet game.")
           + kCrLf
           + QStringLiteral("If you were expecting a game to be found here, please try refreshing every 15 seconds "
                            "or so.")
           + kCrLf + kCrLf
           + QStringLiteral("Alternatively, you could also try specifying their IP address if you know what it is.");
}

// The same notice when the player's search asked for something (a language,
// a board...): games may be listed that it leaves out.
QString noGamesFoundText()
{
    return QStringLiteral("No game on the Zandle Public Game List matches your search.") + kCrLf
           + QStringLiteral("Choose 'Any language' and 'Any board', and clear the other choices, to see every "
                            "listed game.")
           + kCrLf
           + QStringLiteral("If you were expecting a game to be found here, please try refreshing every 15 seconds "
                            "or so.");
}

// True when any search field differs from its empty or zero value; the page cursor is not
// considered. onGameList then picks noGamesFoundText, because the list may hold games this search
// leaves out.
bool narrows(const gamelist::GameSearch& search)
{
    return !search.language.isEmpty() || search.board != 0 || search.minLength != 0 || !search.mode.isEmpty()
           || search.freeSeat || search.noPassword || !search.nameContains.isEmpty();
}

// "Error in frmJoin:<where>", the description, then the number and the description again.
QString errorBoxText(const QString& where, HResult code)
{
    // The description is looked up once and used twice; for a code c the box reads where, CR,
    // description, two CRs, then "Error #c : description".
    const QString description = errorDescription(code);
    return QStringLiteral("Error in frmJoin:") + where + kCr + description + kCr + kCr + QStringLiteral("Error #")
           + QString::number(code) + QStringLiteral(" : ") + description;
}

// The log line of a service reset after E_FAIL.
QString resetLogLine()
{
    return QStringLiteral("Automation Error ") + QString::number(kErrFail)
           + QStringLiteral(" (Resetting the session service)");
}

// Shown when the second look no longer finds the row's instance, and when joining fails with
// kErrNoSessions.
const QString kGone = QStringLiteral("This session appears to be gone now.  Please refresh your search!");
// Used both when the stored session data says it is not watchable and when the service refuses a
// watch with kErrNotWatchable.
constexpr char kNotWatchable[] =
    "This game's host has an older version of Zandle, whose games cannot be watched. You can still join it "
    "as a player.";

// A fresh session-data record with only the application GUID set. It serves as the enumeration
// filter, and as the placeholder chosenSession while the second look is under way.
SessionData searchFilter()
{
    SessionData filter = SessionService::createSessionData();
    filter.guidApplication = kZandleApplicationGuid;
    return filter;
}

}  // namespace

// Forwards the list client's log and stored-answer signals, and routes finished lists to
// onGameList; with no client none of these are connected.
JoinController::JoinController(ConnectionState& connection, settings::Settings& settings, JoinOptions options,
                               QObject* parent)
    : QObject(parent), m_connection(connection), m_settings(settings), m_options(std::move(options))
{
    // What a window's load sets.
    m_connection.onPublicList = false;
    if (PublicGameList* list = m_options.gameList) {
        connect(list, &PublicGameList::logAppended, this, &JoinController::appendLogBlock);
        connect(list, &PublicGameList::responseStored, this, &JoinController::lastAnswerChanged);
        connect(list, &PublicGameList::gameListFinished, this, &JoinController::onGameList);
        connect(list, &PublicGameList::requestFailed, this,
                [this](gamelist::Request request, int code, const QString& info, bool shown) {
                    // Keeps only a List failure that the client marks as shown and that arrives
                    // while this controller is still fetching the list; every other failure is
                    // ignored here.
                    if (request != gamelist::Request::List || !shown || m_step != Step::FetchingList)
                        return;
                    // Shown when the refresh ends, in place of the no-games notice.
                    m_listFailureText = gamelist::failureText(gamelist::Window::Join, code, info,
                                                              m_options.gameList->options().supportAddress);
                });
    }
}

JoinController::~JoinController()
{
    // Stops any probe, search or half-open join and disconnects its signals before the controller
    // goes away.
    cancel();
}

// ---- Small helpers -------------------------------------------------------------------

void JoinController::setStep(Step step)
{
    // Going back to None keeps the "asked for a click" flag, so the wait caption survives a
    // finished or refused step. Any other step clears it.
    if (step != Step::None)
        m_askedForClick = false;
    m_step = step;
    emit stepChanged(step);
}

QString JoinController::waitCaption() const
{
    // The wait panel's text for the current step; empty text means no panel, as in Joined or None
    // without a pending click.
    switch (m_step) {
    case Step::FetchingList:
    case Step::Searching:
        return QStringLiteral("Looking for Zandle Session(s)...");
    case Step::LookingAtSession:
        return QStringLiteral("Requesting session settings...");
    case Step::Joining:
        return QStringLiteral("Joining session...");
    case Step::None:
        return m_askedForClick ? QStringLiteral("Joining session...") : QString();
    case Step::Joined:
        break;
    }
    return {};
}

void JoinController::appendLog(const QString& line)
{
    appendLogBlock(line + kCrLf);
}

// Also the slot for the list client's log; the text is kept in m_log and then re-emitted.
void JoinController::appendLogBlock(const QString& lines)
{
    search::appendToLog(m_log, lines);
    emit logAppended(lines);
}

QString JoinController::lastAnswer() const
{
    return m_options.gameList ? m_options.gameList->lastAnswer() : QString();
}

// The log prefix for a step. Searching on Internet with PublicList gives "EnumSessionsMulti", with
// TypedAddress "EnumSessions", and LookingAtSession gives "EnumSessionsSilent" whatever the place.
QString JoinController::procedureName(Step step, Source source, Location location)
{
    if (step == Step::LookingAtSession)
        return QStringLiteral("EnumSessionsSilent");
    if (location == Location::Internet && source == Source::PublicList)
        return QStringLiteral("EnumSessionsMulti");
    return QStringLiteral("EnumSessions");
}

QString JoinController::currentProcedure() const
{
    return procedureName(m_step, m_source, m_location);
}

// Drops the found sessions, the chosen row and the next-page cursor. The visible m_searchRows
// model is left for refresh and moreGames to clear.
void JoinController::clearRows()
{
    m_sessions.clear();
    m_sessionChosen = false;
    m_chosenRow = -1;
    setNextPage({});
}

// Stops the current step without any further notice. A probe is stopped, released and handed to
// deleteLater, and the unreachable hosts seen so far are still logged. A join in progress also
// closes the service, so no half-opened session remains.
void JoinController::endStep()
{
    // Whatever is under way stops here and says nothing more.
    if (m_probe) {
        m_probe->disconnect(this);
        m_probe->stop();
        m_probe.release()->deleteLater();
        reportUnreachable();
    }
    if (m_connection.service) {
        m_connection.service->disconnect(this);
        m_connection.service->stopSearch();
        if (m_step == Step::Joining)
            m_connection.service->close();
    }
    // Only a list fetch has requests at the client to abandon.
    if (m_step == Step::FetchingList && m_options.gameList)
        m_options.gameList->abandonAll();
}

void JoinController::cancel()
{
    // Idle or joined: nothing to stop, and a joined session must stay open.
    if (m_step == Step::None || m_step == Step::Joined)
        return;
    endStep();
    setStep(Step::None);
}

// ---- Where to look -------------------------------------------------------------------

void JoinController::setLocation(Location location)
{
    // A change of place is ignored while joining; otherwise the current step is cancelled and the
    // rows found for the old place are dropped.
    if (m_step == Step::Joining)
        return;
    cancel();
    m_location = location;
    clearRows();
}

void JoinController::setSource(Source source)
{
    // Same rule as setLocation: refused while joining, otherwise cancel and drop the rows.
    if (m_step == Step::Joining)
        return;
    cancel();
    m_source = source;
    clearRows();
}

// ---- Refresh -------------------------------------------------------------------------

void JoinController::refresh(const QString& typedAddress)
{
    // Once the join has started or completed, refresh is ignored.
    if (m_step == Step::Joining || m_step == Step::Joined)
        return;
    const bool internet = m_location == Location::Internet;
    const bool typed = internet && m_source == Source::TypedAddress;
    // With an empty typed address only the notice is shown; the current step and the rows are left
    // as they are.
    if (typed && typedAddress.isEmpty()) {
        emit notice(QStringLiteral("Please enter an IP number if specifying an IP to connect to."));
        return;
    }
    // A refresh replaces whatever step was under way.
    endStep();
    if (!internet)
        appendLog(QStringLiteral("Refresh Sessions (LAN)"));
    else if (!typed)
        appendLog(QStringLiteral("Refresh Sessions (Public List)"));
    else
        appendLog(QStringLiteral("Refresh Sessions (") + typedAddress + QLatin1Char(')'));

    // A refresh starts from the first page, so m_addingPage is false and every row goes.
    clearRows();
    m_searchRows.setStringList({});
    m_foundThisSearch = 0;
    m_addingPage = false;
    // The public list is fetched first and probed afterwards; the local network and a typed
    // address go straight to one service enumeration.
    if (internet && !typed) {
        startPublicList();
        return;
    }
    startSearch(typedAddress);
}

// Writes the five set-up lines of an enumeration under the procedure prefix.
void JoinController::logSearchStart(const QString& procedure, const QString& shownAddress)
{
    appendLogBlock(procedure + QStringLiteral(": IP=") + shownAddress + kCrLf + procedure
                   + QStringLiteral(": InitAddress") + kCrLf + procedure + QStringLiteral(": Creating Session Data...")
                   + kCrLf + procedure + QStringLiteral(": Setting GUID...") + kCrLf + procedure
                   + QStringLiteral(": Enumerate...") + kCrLf);
}

void JoinController::startSearch(const QString& typedAddress)
{
    setStep(Step::Searching);
    const QString P = currentProcedure();
    const bool typed = m_location == Location::Internet && m_source == Source::TypedAddress;
    const QString fullAddress = typed ? typedAddress : QString();
    // For the local network the address is empty, so the host is empty and NetAddress{} stands for
    // the local network. A typed "host:port" is split, and its port text is turned into a number.
    const search::SplitAddress split = search::splitAddress(fullAddress);
    createService(m_connection);
    // Only a typed address is searched on its own port (none: the local network).
    const HResult initialized = setUpConnection(
        m_connection, split.host.isEmpty() ? NetAddress{} : NetAddress{split.host, search::leadingNumber(split.portText)});
    logSearchStart(P, fullAddress);

    SessionService* service = m_connection.service.get();
    connect(service, &SessionService::sessionFound, this,
            [this, fullAddress](const SessionData& found) { onSessionFound(fullAddress, found); });
    // P is captured by value, so the "No session found." line carries this search's procedure
    // name.
    connect(service, &SessionService::searchFinished, this, [this, P] {
        // m_foundThisSearch counts only rows actually added, so sessions filtered out or refused
        // by m_sessions still end in "No session found.".
        if (m_foundThisSearch == 0)
            appendLog(P + QStringLiteral(": No session found."));
        finishRefresh();
    });
    connect(service, &SessionService::searchFailed, this, &JoinController::searchFailed);
    // The LAN pause is passed only for the local network; a typed address gets 0.
    service->enumSessions(searchFilter(), m_location == Location::LocalNetwork ? m_options.lanPauseMs : 0,
                          kSearchFlags);
    // A set-up failure is only announced; the enumeration has already been started and keeps
    // running.
    if (initialized != kOk)
        emit notice(QString::fromLatin1(kConnectionSetUpFailedText));
}

void JoinController::setSearch(const gamelist::GameSearch& search)
{
    m_search = search;
    // The cursor is cleared on every stored search; a page cursor is only ever supplied by
    // startPublicList.
    m_search.cursor.clear();
}

void JoinController::setNextPage(const QString& cursor)
{
    // The signal is sent only on a real change, true when a further page exists.
    if (cursor == m_nextPage)
        return;
    m_nextPage = cursor;
    emit moreGamesListedChanged(!m_nextPage.isEmpty());
}

void JoinController::moreGames()
{
    // Works only when idle on the public list with a cursor waiting.
    if (m_step != Step::None || m_nextPage.isEmpty() || m_location != Location::Internet
        || m_source != Source::PublicList)
        return;
    appendLog(QStringLiteral("More games (Public List)"));
    // Only the visible rows are cleared; m_sessions keeps earlier pages, and m_addingPage marks
    // this as a later page.
    m_searchRows.setStringList({});
    m_foundThisSearch = 0;
    m_addingPage = true;
    // The cursor is copied before setNextPage clears it.
    const QString cursor = m_nextPage;
    setNextPage({});
    startPublicList(cursor);
}

bool JoinController::matchesSearch(const SessionData& session) const
{
    // Local filtering applies only to public-list results; the other search fields travel with the
    // list request itself.
    if (m_location != Location::Internet || m_source != Source::PublicList)
        return true;
    // "Free seat" rejects both full sessions and those with joining disabled.
    if (m_search.freeSeat && (session.isFull() || session.joinDisabled()))
        return false;
    if (m_search.noPassword && session.requiresPassword())
        return false;
    // Case-insensitive substring match; an empty text matches every name.
    return m_search.nameContains.isEmpty() || session.sessionName.contains(m_search.nameContains, Qt::CaseInsensitive);
}

void JoinController::onSessionFound(const QString& address, const SessionData& session)
{
    if (!matchesSearch(session)) {
        appendLog(currentProcedure() + QStringLiteral(": Found Session '") + session.sessionName
                  + QStringLiteral("' (not what the search asks for)"));
        return;
    }
    // When m_sessions.add refuses the session, there is no row, no count and no log line.
    if (!m_sessions.add(address, session))
        return;
    ++m_foundThisSearch;
    const QString row = search::sessionRowText(session.sessionName, session.currentPlayers, session.maxPlayers);
    // Appends the row text at the end of the visible model, keeping it in step with m_sessions'
    // order.
    const int at = m_searchRows.rowCount();
    m_searchRows.insertRows(at, 1);
    m_searchRows.setData(m_searchRows.index(at), row);
    appendLog(currentProcedure() + QStringLiteral(": Found Session '") + session.sessionName + QLatin1Char('\''));
}

void JoinController::searchFailed(HResult code)
{
    const QString P = currentProcedure();
    // The refresh is finished first, so the step is None before any notice appears.
    finishRefresh();
    // E_FAIL ends the refresh silently.
    if (code == kErrFail)
        return;
    if (code == kErrUnexpected) {
        appendLog(QStringLiteral("EnumSessions: ERROR - Could not locate IP"));
        emit notice(QStringLiteral("Unable to locate IP address.  Please be sure it is correct."));
    } else if (code == kErrInvalidParams) {
        appendLog(QStringLiteral("EnumSessions: ERROR - Invalid IP"));
        emit notice(QStringLiteral("The IP address entered is not valid.  Please be sure it is correct."));
    } else {
        appendLog(P + QStringLiteral(": ERROR - ") + QString::number(code));
        emit notice(errorBoxText(P, code));
    }
}

void JoinController::finishRefresh()
{
    // Unhooks only this controller's handlers; the service itself stays.
    if (m_connection.service)
        m_connection.service->disconnect(this);
    setStep(Step::None);
    emit refreshed();
}

// ---- The public list ---------------------------------------------------------------------

void JoinController::startPublicList(const QString& cursor)
{
    setStep(Step::FetchingList);
    m_listFailureText.clear();
    // With no list client the fetch counts as succeeded, but no hosts can be read, so the no-games
    // path runs.
    if (!m_options.gameList) {
        onGameList(true);
        return;
    }
    gamelist::GameSearch search = m_search;
    search.cursor = cursor;
    m_options.gameList->requestGameList(search);
}

void JoinController::onGameList(bool succeeded)
{
    // Late results after a cancel or another step are ignored.
    if (m_step != Step::FetchingList)
        return;
    // A failed fetch, or one with no client, yields no hosts and clears the next-page cursor.
    const QStringList hosts = succeeded && m_options.gameList ? m_options.gameList->hosts() : QStringList();
    m_publicHosts.setStringList(hosts);
    setNextPage(succeeded && m_options.gameList ? m_options.gameList->nextPageCursor() : QString());
    if (!hosts.isEmpty()) {
        probeListedHosts(hosts);
        return;
    }
    // std::exchange also resets m_addingPage. An empty later page with no failure ends quietly and
    // keeps the earlier pages' sessions.
    if (std::exchange(m_addingPage, false) && m_listFailureText.isEmpty()) {
        // A later page that came back empty (the games went meanwhile): the rows stay.
        finishRefresh();
        return;
    }
    // A first page that is empty or failed: its rows were already cleared by refresh.
    setStep(Step::None);
    appendLog(QStringLiteral("No sessions found."));
    emit refreshed();
    // A failed request shows its own box; otherwise the notice, once per opening of the window.
    if (!m_listFailureText.isEmpty()) {
        emit notice(std::exchange(m_listFailureText, QString()));
        return;
    }
    // m_noGamesNoticeShown is never reset here, so the plain notice appears at most once per
    // controller.
    if (m_noGamesNoticeShown)
        return;
    m_noGamesNoticeShown = true;
    emit notice(narrows(m_search) ? noGamesFoundText() : noGamesText());
}

void JoinController::probeListedHosts(const QStringList& hosts)
{
    setStep(Step::Searching);
    m_publicListSearched = false;
    // At most kMostHostsSearched hosts are probed; if the list holds 5 more than that, one log
    // line says that 5 were not searched.
    m_listed = hosts.mid(0, gamelist::kMostHostsSearched);
    m_unreachable.clear();
    m_reported.clear();
    const QString P = currentProcedure();
    // Every listed host on the game's port; the address before any colon.
    QList<NetAddress> places;
    QString lines;
    places.reserve(m_listed.size());
    for (const QString& entry : std::as_const(m_listed)) {
        const search::SplitAddress split = search::splitAddress(entry);
        // Only the host part is used, with port 0; any port in the listed entry is dropped.
        places << SessionService::createINetAddress(split.host, 0);
        lines += P + QStringLiteral(": IP=") + split.host + kCrLf + P + QStringLiteral(": InitAddress") + kCrLf + P
                 + QStringLiteral(": Creating Session Data...") + kCrLf + P
                 + QStringLiteral(": Setting GUID...") + kCrLf + P + QStringLiteral(": Enumerate...") + kCrLf;
    }
    if (hosts.size() > m_listed.size())
        lines += P + QStringLiteral(": %1 more listed host(s) not searched (at most %2 a refresh)")
                         .arg(hosts.size() - m_listed.size())
                         .arg(gamelist::kMostHostsSearched)
                 + kCrLf;
    appendLogBlock(lines);
    // The probe reports hosts by their index in m_listed, so m_listed must not change while it
    // runs; value() turns an out-of-range index into empty text.
    m_probe = std::make_unique<HostProbe>(m_connection.serviceOptions);
    connect(m_probe.get(), &HostProbe::sessionFound, this,
            [this](int host, const SessionData& session) { onSessionFound(m_listed.value(host), session); });
    connect(m_probe.get(), &HostProbe::hostDone, this, &JoinController::onListedHostDone);
    // The probe's end releases it, marks the list as searched, logs the unreachable hosts once and
    // ends the refresh.
    connect(m_probe.get(), &HostProbe::finished, this, [this] {
        m_probe->disconnect(this);
        m_probe.release()->deleteLater();
        m_publicListSearched = true;
        reportUnreachable();
        finishRefresh();
    });
    m_probe->start(places, kZandleApplicationGuid);
}

void JoinController::onListedHostDone(int host, HResult outcome)
{
    // A listed host that cannot be located, or does not answer, is gone: the
    // list is told once per refresh, without anybody waiting for the answer.
    if (outcome != kErrNoSessions && outcome != kErrUnexpected)
        return;
    const QString address = search::splitAddress(m_listed.value(host)).host;
    m_unreachable << address;
    // m_reported, cleared per refresh, ensures each address is passed to dropHost at most once,
    // even when listed twice.
    if (m_options.gameList && !m_reported.contains(address)) {
        m_reported.insert(address);
        m_options.gameList->dropHost(address);
    }
}

// With 23 unreachable hosts, the first 20 are named followed by " and 3 more". The list is cleared
// afterwards so that endStep and the probe's end never report it twice.
void JoinController::reportUnreachable()
{
    if (m_unreachable.isEmpty())
        return;
    QStringList named = m_unreachable.mid(0, kUnreachableNamed);
    QString line = QStringLiteral("EnumSessionsMulti: %1 listed host(s) did not answer, reported to the list: ")
                       .arg(m_unreachable.size())
                   + named.join(QStringLiteral(", "));
    if (m_unreachable.size() > kUnreachableNamed)
        line += QStringLiteral(" and %1 more").arg(m_unreachable.size() - kUnreachableNamed);
    qInfo("%s", qPrintable(line));
    appendLog(line);
    m_unreachable.clear();
}

// ---- The second look at a row ----------------------------------------------------------

void JoinController::chooseRow(int row)
{
    // Rows outside the sessions found, or any click once the join has started or completed, are
    // ignored.
    if (m_step == Step::Joining || m_step == Step::Joined || row < 0 || row >= m_sessions.count())
        return;
    endStep();
    lookAtRow(row);
}

void JoinController::lookAtRow(int row)
{
    setStep(Step::LookingAtSession);
    m_sessionChosen = false;
    m_chosenRow = row;
    appendLog(QStringLiteral("Session Chosen..."));
    const FoundSession& found = m_sessions.at(row);
    // The instance GUID identifies the row's session in the second look's answers.
    m_wantedInstance = found.session.guidInstance;
    // The address the row was found at; a typed address loses its port here.
    const bool lan = m_location == Location::LocalNetwork;
    // On the LAN the host stays empty; on the Internet only the host of the row's address is kept,
    // used with port 0.
    const QString host = lan ? QString() : search::splitAddress(found.address).host;
    const QString P = currentProcedure();
    createService(m_connection);
    const HResult initialized = setUpConnection(m_connection, NetAddress{host, 0});
    logSearchStart(P, host);
    // Until an answer arrives, chosenSession holds only the filter, not the stale data from the
    // row.
    m_connection.chosenSession = searchFilter();

    SessionService* service = m_connection.service.get();
    connect(service, &SessionService::sessionFound, this, [this](const SessionData& s) {
        // Several sessions may answer at one address (or on the local network):
        // the one the row lists, never just the first answer.
        if (s.guidInstance == m_wantedInstance)
            takeChosenSession(s);
    });
    // Fallback for when no matching instance was taken through sessionFound, since that would
    // already have disconnected this handler. If the final list also lacks it, the session is
    // gone.
    connect(service, &SessionService::searchFinished, this, [this](const SessionList& all) {
        for (const SessionData& s : all.all())
            if (s.guidInstance == m_wantedInstance) {
                takeChosenSession(s);
                return;
            }
        chosenSessionGone();
    });
    connect(service, &SessionService::searchFailed, this, &JoinController::chosenRowFailed);
    service->enumSessions(searchFilter(), lan ? m_options.lanPauseMs : 0, kSearchFlags);
    if (initialized != kOk)
        emit notice(QString::fromLatin1(kConnectionSetUpFailedText));
}

void JoinController::takeChosenSession(const SessionData& session)
{
    // Disconnecting first keeps searchFinished from also declaring the session gone.
    m_connection.service->disconnect(this);
    m_connection.service->stopSearch();
    appendLog(QStringLiteral("Session Chosen: Retrieving Session Info..."));
    m_connection.chosenSession = session;
    appendLog(QStringLiteral("Session OK: ") + session.sessionName);
    appendLog(QStringLiteral("Session OK: ") + search::guidText(session.guidInstance));
    const bool password = session.requiresPassword();
    if (password)
        appendLog(QStringLiteral("Session Chosen: *Password Required*"));
    m_sessionChosen = true;
    // passwordNeededChanged is emitted only when the requirement differs from the last chosen
    // session.
    if (password != m_passwordNeeded) {
        m_passwordNeeded = password;
        emit passwordNeededChanged(password);
    }
    setStep(Step::None);
}

void JoinController::chosenSessionGone()
{
    m_connection.service->disconnect(this);
    appendLog(QStringLiteral("EnumSessionsSilent: No session found."));
    // Chosen data is reset, so a later join finds no session chosen and asks for a click.
    m_connection.chosenSession = SessionData{};
    m_sessionChosen = false;
    setStep(Step::None);
    emit notice(kGone);
}

void JoinController::chosenRowFailed(HResult code)
{
    m_connection.service->disconnect(this);
    // m_sessionChosen was already cleared by lookAtRow, so only the stored data needs resetting.
    m_connection.chosenSession = SessionData{};
    setStep(Step::None);
    if (code == kErrUnexpected) {
        appendLog(QStringLiteral("EnumSessionsSilent: Could not locate IP Address"));
        emit notice(QStringLiteral("Could not locate IP Address."));
    } else if (code != kErrInvalidParams && code != kErrFail) {
        appendLog(QStringLiteral("EnumSessionsSilent: ERROR - ") + QString::number(code));
        emit notice(errorBoxText(QStringLiteral("EnumSessionsSilent"), code));
    }
}

// ---- Joining ---------------------------------------------------------------------------------

QString JoinController::formFaults(const QString& playerName, bool passwordNeeded, const QString& password)
{
    QString lines;
    if (playerName.isEmpty())
        lines += QStringLiteral("Please enter a Player Name.") + kCr;
    // Typing the word "name" in any case gets the same fault as leaving it empty.
    if (playerName.toLower() == QLatin1String("name"))
        lines += QStringLiteral("Please enter a Player Name.") + kCr;
    if (platform::session::wire::nameIsInvisible(playerName))
        lines += QString::fromLatin1(platform::session::wire::kInvisibleNameFault) + kCr;
    if (passwordNeeded && password.isEmpty())
        lines += QStringLiteral("The Session selected requires a password.") + kCr;
    if (lines.isEmpty())
        return {};
    // For example, a missing password alone gives the heading, two CRs, then "The Session selected
    // requires a password." and a CR.
    return QStringLiteral("Please correct the following areas:") + kCr + kCr + lines;
}

void JoinController::join(const QString& playerName, const QString& password)
{
    enterChosenSession(playerName, password, false);
}

void JoinController::watch(const QString& playerName, const QString& password)
{
    enterChosenSession(playerName, password, true);
}

void JoinController::enterChosenSession(const QString& playerName, const QString& password, bool watch)
{
    // A click while a step is under way (the busy pointer) is ignored.
    if (isBusy() || m_step == Step::Joined)
        return;
    // Without a chosen row the step stays unchanged; the flag alone makes waitCaption show
    // "Joining session..." under None.
    if (!m_sessionChosen) {
        // The wait panel stays over the buttons until a row is clicked or the list refreshed.
        m_askedForClick = true;
        // Re-emitting the unchanged step makes the view read the caption again.
        emit stepChanged(m_step);
        emit notice(watch ? QStringLiteral("Please click on the session you want to watch.")
                          : QStringLiteral("Please click on the session you want to join."));
        return;
    }
    setStep(Step::Joining);
    appendLog((watch ? QStringLiteral("Attempting to watch: '") : QStringLiteral("Attempting to join: '"))
              + (m_chosenRow >= 0 && m_chosenRow < m_sessions.count() ? m_sessions.rowTexts().at(m_chosenRow)
                                                                      : QString())
              + QLatin1Char('\''));

    QString name = playerName;
    // Only the first letter is upper-cased, so "bob" becomes "Bob".
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    const double r = m_options.random ? m_options.random() : QRandomGenerator::global()->generateDouble();
    // The formal name is the name plus a number from 1 to 99: r = 0 gives 1, and r = 0.999 gives
    // floor(99.901) = 99.
    const QString formal = name + QString::number(int(std::floor(r * 99 + 1)));
    // Saved before any check, so a refused attempt still keeps the name.
    m_settings.joinPlayerName = name;
    emit playerNameSettled(name, formal);

    SessionData chosen = m_connection.chosenSession;
    QString refused;
    // A watch checks watchability and then the form; a join checks full and joining disabled
    // before the form, so in those cases form faults are not reported.
    if (watch) {
        // A spectator takes no player's place: a full session can be watched.
        if (!chosen.watchable())
            refused = QString::fromLatin1(kNotWatchable);
        else
            refused = formFaults(name, m_passwordNeeded, password);
    } else if (chosen.isFull())
        refused = QStringLiteral("The session is full.");
    else if (chosen.joinDisabled())
        refused = QStringLiteral("The session is not accepting any more players.");
    else
        refused = formFaults(name, m_passwordNeeded, password);
    // With no service, the attempt takes the E_FAIL path, which resets the connection.
    if (!refused.isEmpty() || !m_connection.service) {
        setStep(Step::None);
        if (!refused.isEmpty())
            emit notice(refused);
        else
            joinFailed(kErrFail);
        return;
    }

    m_joiningName = name;
    m_joiningFormalName = formal;
    m_joiningToWatch = watch;
    // The password goes both into the copy passed to open and into the stored chosen session.
    chosen.password = password;
    m_connection.chosenSession.password = password;
    SessionService* service = m_connection.service.get();
    // The chain of calls is: opened, then onOpened creates the player, then playerCreated, then
    // onPlayerCreated; either failure ends in joinFailed.
    connect(service, &SessionService::opened, this, &JoinController::onOpened);
    connect(service, &SessionService::openFailed, this, [this](HResult code) {
        m_connection.service->disconnect(this);
        joinFailed(code);
    });
    connect(service, &SessionService::playerCreated, this, &JoinController::onPlayerCreated);
    connect(service, &SessionService::playerCreationFailed, this, [this](HResult code) {
        // Without a player the session is of no use; leave it so that another
        // attempt starts clean.
        m_connection.service->disconnect(this);
        m_connection.service->close();
        joinFailed(code);
    });
    // The open mode comes from the watch flag.
    service->open(chosen, watch ? kOpenWatch : kOpenJoin);
}

void JoinController::onOpened(const SessionData& session)
{
    // Keeps the session data the service reports on opening, and records the names before the
    // player is created.
    m_connection.chosenSession = session;
    m_connection.playerName = m_joiningName;
    m_connection.formalName = m_joiningFormalName;
    m_connection.service->createPlayer(m_joiningName, m_joiningFormalName);
}

void JoinController::onPlayerCreated(PlayerId id)
{
    // Further service signals are no longer this controller's concern; Joined also makes cancel do
    // nothing, so the session is not closed.
    m_connection.service->disconnect(this);
    m_connection.myPlayerId = id;
    setStep(Step::Joined);
    emit joined(JoinedSession{m_joiningName, m_joiningToWatch});
}

void JoinController::joinFailed(HResult code)
{
    // The step goes back to None before any notice, so another attempt can start.
    setStep(Step::None);
    switch (code) {
    case kErrFail: {
        appendLog(resetLogLine());
        // The connection is set up again with an empty address; a failure here is only logged.
        if (setUpConnection(m_connection, NetAddress{}) != kOk)
            appendLog(QString::fromLatin1(kConnectionSetUpFailedText));
        emit notice(QStringLiteral(
            "An error has occured while trying to join the session. Please refresh the list and try again."));
        return;
    }
    case kErrNoSessions:
        emit notice(kGone);
        return;
    case kErrInvalidPassword:
        // Which text appears depends on whether the second look said a password was needed.
        if (m_passwordNeeded) {
            appendLog(QStringLiteral("Join failed... password incorrect"));
            emit notice(QStringLiteral("The password entered is incorrect."));
        } else {
            appendLog(QStringLiteral("Join failed... password required?"));
            emit notice(QStringLiteral("Join Session Failed."));
        }
        return;
    case kErrInvalidParams:
        appendLog(QStringLiteral("Could not locate IP"));
        emit notice(QStringLiteral("There was a problem locating the IP entered.  Please correct the IP address."));
        return;
    case kErrSessionFull:
        // Filled up between the second look and the join.
        emit notice(QStringLiteral("The session is full."));
        return;
    case kErrJoinDisabled:
        emit notice(QStringLiteral("The session is not accepting any more players."));
        return;
    case kErrSpectatorsFull:
        // The count shown is wire::kMaxSpectators.
        emit notice(QStringLiteral("This game already has %1 spectators, as many as can watch it. "
                                   "Please try again later.")
                        .arg(wire::kMaxSpectators));
        return;
    case kErrNotWatchable:
        emit notice(QString::fromLatin1(kNotWatchable));
        return;
    default:
        // Any other code is logged and shown in the generic error box under "Join Session".
        appendLog(QStringLiteral("Error encountered: ") + QString::number(code));
        emit notice(errorBoxText(QStringLiteral("Join Session"), code));
        return;
    }
}

}  // namespace zandle::lobby
