#pragma once

#include "lobby/GameListProtocol.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace zandle::lobby {

// How often a listed host announces its game again. The list forgets an
// entry that has not been announced for a while (15 minutes on the list
// server), so a host that vanishes without "Stop" leaves the list by itself.
inline constexpr int kReannounceIntervalMs = 5 * 60 * 1000;

// A hosted game whose players come or go is announced again this long after
// the first change (changes meanwhile go with it), so that searches for a
// free seat see it without an announcement for every join.
inline constexpr int kChangedGameAnnounceDelayMs = 10 * 1000;

// Reports of listed hosts that did not answer ("KillServer") are sent without
// anybody waiting for them: at most this many at a time, the rest queued ...
inline constexpr int kMaxReportsAtOnce = 2;
// ... at most this many queued (more are dropped: the list checks its hosts itself) ...
inline constexpr int kMaxQueuedReports = 256;
// ... and each given this long before it is dropped without a word.
inline constexpr int kReportTimeoutMs = 10000;

// The most an answer of the list server may hold. A full list (1,000 games,
// about 100 bytes each) is well under this; a larger answer comes from a
// broken or hostile server and ends the request as a failure, read no further.
inline constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;

struct PublicGameListOptions {
    // A request without a complete answer after this long fails with the
    // time-out code (12002).
    int timeoutMs = 60000;
    // Between two announcements of a listed game.
    int reannounceIntervalMs = kReannounceIntervalMs;
    // From a change of the game to its announcement (see gameChanged()).
    int changedGameAnnounceDelayMs = kChangedGameAnnounceDelayMs;
    // Named in the hosting window's error box.
    QString supportAddress = QStringLiteral("support@tolvanesoftware.com");
};

// The HTTP client of one window for the public game list, with the window's
// last answer and, on the join window, the listed hosts and its log lines.
//
// The main window's client (Window::Main) only sends "Stop"; the hosting
// window's sends "Start" and "MyIP"; the join window's sends "List" and
// "KillServer". Every request is asynchronous and ends in a signal; nothing
// here waits or shows anything (the windows show the boxes a failure calls
// for, with gamelist::failureText). A request that cannot be started (no
// usable address) ends at once, from the event loop, as a failure that shows
// no box.
class PublicGameList : public QObject {
    Q_OBJECT
public:
    // The list script's address, read at each request (gameListAddress of the
    // copy's settings; see GameListEndpoint.h).
    using Endpoint = std::function<QString()>;

    PublicGameList(gamelist::Window window, Endpoint endpoint, PublicGameListOptions options = {},
                   QObject* parent = nullptr);
    ~PublicGameList() override;

    gamelist::Window window() const { return m_window; }
    const PublicGameListOptions& options() const { return m_options; }

    // ---- Requests --------------------------------------------------------
    // What a host of this version tells about its game, asked at each announcement.
    using Describe = std::function<gamelist::GameAnnouncement()>;

    // Announces the hosted game (hosting window); with `describe`, with what
    // it tells about the game.
    void announce(const QString& sessionName, const QString& portText, const Describe& describe = {});
    // Announces the hosted game now ("Start", as announce) and again every
    // reannounceIntervalMs while `stillListed` answers true; the repeats
    // report no failure. A later call replaces the earlier announcement.
    void announceWhileListed(const QString& sessionName, const QString& portText,
                             std::function<bool()> stillListed, Describe describe = {});
    bool announcing() const;
    // The game changed (a player came or went): announced again after
    // changedGameAnnounceDelayMs, once for all changes meanwhile, while it
    // is announced at all.
    void gameChanged();
    // Withdraws this machine's announcement; the answer is not read.
    void withdrawListing();
    // Logs "Requesting games list from CGI script" and asks for the list;
    // gameListFinished() tells when the answer has been parsed into hosts(),
    // or that the request failed (after requestFailed()), with no hosts.
    void requestGameList();
    // The same for a search: a page of the games that match, and
    // nextPageCursor() for the page after it.
    void requestGameList(const gamelist::GameSearch& search);
    // Asks the list to drop a host that could not be reached. Nobody waits for
    // the answer and a failure is not reported (see kMaxReportsAtOnce).
    void dropHost(const QString& hostAddress);
    // Asks for this machine's Internet address: internetAddressFetched() with
    // it, or with empty text after a failure, a time-out or an empty answer.
    void requestInternetAddress();
    // Nobody waits for the Internet address any more: the request ends
    // without a signal.
    void abandonInternetAddress();
    // Ends every request under way without a signal ("Stop" excepted).
    void abandonAll();

    // withdrawListing as a plain function for ConnectionState::withdrawListing; does
    // nothing once this client is gone.
    std::function<void()> withdrawListingHook();

    // Requests under way (reports waiting in the queue included).
    int pendingCount() const { return int(m_pending.size() + m_queuedReports.size()); }
    // Reports of dead hosts sent so far.
    int reportsSent() const { return m_reportsSent; }

    // ---- State ---------------------------------------------------------------
    // The body of the last completed answer (hosting and join windows).
    const QString& lastAnswer() const { return m_lastAnswer; }
    // The hosts of the last "List" answer, in the order received.
    const QStringList& hosts() const { return m_hosts; }
    // Where the page after the last search answer starts; empty when it was
    // the last page (or no search).
    const QString& nextPageCursor() const { return m_nextCursor; }
    // Everything this client has logged (CR LF after each line).
    const QString& log() const { return m_log; }
    // The response code of the last failed request; 0 when none failed yet.
    int lastErrorCode() const { return m_lastErrorCode; }

signals:
    // A line (with its CR LF) was added to log().
    void logAppended(const QString& text);
    // lastAnswer() now holds the body of a completed answer.
    void responseStored(const QString& text);
    // A "List" request ended: hosts() holds what it gave.
    void gameListFinished(bool succeeded);
    // "MyIP" ended: the address, or empty text.
    void internetAddressFetched(const QString& address);
    // A request failed with the given response code and the client's
    // information text. `shown` is false for requests whose failure no box
    // reports (repeated announcements, reports of dead hosts, requests that
    // could not start).
    void requestFailed(zandle::lobby::gamelist::Request request, int code, const QString& info, bool shown);
    // No request is under way any more.
    void idle();
    // The list server answered an announcement (the first or a repeat).
    void announcementAnswered(zandle::lobby::gamelist::Announcement announcement);

private:
    struct Pending {
        gamelist::Request kind;
        QNetworkReply* reply = nullptr;
        bool timedOut = false;
        // A repeat nobody waits for: its failure is not reported, nor its
        // answer stored (an announcement's answer is still passed on).
        bool quiet = false;
        // Ended because the answer grew past kMaxAnswerBytes.
        bool tooLarge = false;
    };

    bool send(gamelist::Request kind, const QString& body, bool quiet, int timeoutMs);
    void sendList(const QString& body);
    void failLater(gamelist::Request kind);
    void onFinished(QNetworkReply* reply);
    void onTimeout(QNetworkReply* reply);
    void onProgress(QNetworkReply* reply, qint64 received);
    void handleAnswer(const Pending& request, const QString& body);
    void handleFailure(const Pending& request, int code, const QString& info);
    void sendQueuedReports();
    void drop(std::vector<Pending>::iterator it);
    void appendLog(const QString& text);
    void checkIdle();

    gamelist::Window m_window;
    Endpoint m_endpoint;
    PublicGameListOptions m_options;
    QNetworkAccessManager* m_network = nullptr;
    std::vector<Pending> m_pending;
    std::deque<QString> m_queuedReports;
    int m_reportsInFlight = 0;
    int m_reportsSent = 0;

    QString startBodyNow(const QString& sessionName, const QString& portText, const Describe& describe) const;

    QTimer* m_reannounce = nullptr;
    QTimer* m_changed = nullptr;
    std::function<bool()> m_stillListed;
    QString m_announcedName;
    QString m_announcedPort;
    Describe m_describe;
    QString m_nextCursor;

    QString m_lastAnswer;
    QStringList m_hosts;
    QString m_log;
    int m_lastErrorCode = 0;
};

}  // namespace zandle::lobby
