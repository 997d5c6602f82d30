#pragma once

#include "lobby/GameListProtocol.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QWidget;

namespace zandle::platform {
class Dialogs;
}

namespace zandle::lobby {

// How often a listed host announces its game again. The list forgets an
// entry that has not been announced for a while (15 minutes on the list
// server), so a host that vanishes without "Stop" leaves the list by itself.
inline constexpr int kReannounceIntervalMs = 5 * 60 * 1000;

struct PublicGameListOptions {
    // A request without a complete answer after this long fails with the
    // time-out code (12002).
    int timeoutMs = 60000;
    // Between two announcements of a listed game.
    int reannounceIntervalMs = kReannounceIntervalMs;
    // Named in the hosting window's error box.
    QString supportAddress = QStringLiteral("support@tolvanesoftware.com");
};

// The HTTP client of one window for the public game list, with the window's
// last answer and, on the join window, the listed hosts, its log lines and
// whether the list has arrived.
//
// The main window's client (Window::Main) only sends "Stop" and shows nothing;
// the hosting window's sends "Start" and "MyIP"; the join window's sends
// "List" and "KillServer". Requests are asynchronous and never throw; a
// request that cannot be started (no usable address) is dropped silently, and
// a "List" or "MyIP" that cannot start ends its wait at once. Several requests
// may be under way at the same time.
class PublicGameList : public QObject {
    Q_OBJECT
public:
    // The list script's address, read at each request (gameListAddress of the
    // copy's settings; see GameListEndpoint.h).
    using Endpoint = std::function<QString()>;

    PublicGameList(gamelist::Window window, platform::Dialogs& dialogs, Endpoint endpoint,
                   PublicGameListOptions options = {}, QObject* parent = nullptr);
    ~PublicGameList() override;

    gamelist::Window window() const { return m_window; }

    // The window over which the error boxes appear (may stay null). A request
    // made while an owner is set shows its box only while that window is
    // still open: no box outlives the window that asked.
    void setBoxOwner(QWidget* owner);
    // Runs just before an error box other than the time-out box: the join
    // window puts the normal mouse pointer back and hides its wait panel.
    void setBeforeErrorBox(std::function<void()> hook) { m_beforeErrorBox = std::move(hook); }

    // ---- Requests --------------------------------------------------------
    // Announces the hosted game (hosting window).
    void announce(const QString& sessionName, const QString& portText);
    // Announces the hosted game now ("Start", as announce) and again every
    // reannounceIntervalMs while `stillListed` answers true; the repeats show
    // no box. A later call replaces the earlier announcement.
    void announceWhileListed(const QString& sessionName, const QString& portText,
                             std::function<bool()> stillListed);
    bool announcing() const;
    // Withdraws this machine's announcement; the answer is not read.
    void withdrawListing();
    // Logs "Requesting games list from CGI script", clears gameListReady() and
    // asks for the list. gameListReady() comes back on when the answer has been
    // parsed, and also when the request failed (after its box), with an empty
    // host list.
    void requestGameList();
    // Asks the list to drop a host that could not be reached.
    void dropHost(const QString& hostAddress);
    // Asks for this machine's Internet address and waits for it, letting
    // window events run. Empty after a failure, a time-out or an empty answer.
    // When `abandon` answers true (the asking window closed) the wait ends, and
    // the request is dropped without a box.
    QString fetchInternetAddress(const std::function<bool()>& abandon = {});

    // withdrawListing as a plain function for ConnectionState::withdrawListing; does
    // nothing once this client is gone.
    std::function<void()> withdrawListingHook();

    // ---- Waiting ------------------------------------------------------------
    // Lets window events run until gameListReady() is on. False when the wait
    // was abandoned (this client destroyed, or the program closing down).
    bool waitForGameList();
    // Lets window events run until no request is under way or `maxMs` have
    // passed (used at exit so that a "Stop" gets out). True when none is left.
    bool waitForPending(int maxMs);
    int pendingCount() const { return int(m_pending.size()); }

    // ---- State ---------------------------------------------------------------
    // The body of the last completed answer (hosting and join windows).
    const QString& lastAnswer() const { return m_lastAnswer; }
    // The hosts of the last "List" answer, in the order received.
    const QStringList& hosts() const { return m_hosts; }
    bool gameListReady() const { return m_gameListReady; }
    void setGameListReady(bool ready) { m_gameListReady = ready; }
    // Everything this client has logged (CR LF after each line).
    const QString& log() const { return m_log; }
    // The response code of the last failed request; 0 when none failed yet.
    int lastErrorCode() const { return m_lastErrorCode; }

signals:
    // A line (with its CR LF) was added to log().
    void logAppended(const QString& text);
    // lastAnswer() now holds the body of a completed answer.
    void responseStored(const QString& text);
    // gameListReady() went on (after a parsed list or a failed "List").
    void gameListFinished(bool succeeded);
    // A request failed with the given response code (after its box, if any).
    void requestFailed(zandle::lobby::gamelist::Request request, int code);
    // The list server answered an announcement (the first or a repeat).
    void announcementAnswered(zandle::lobby::gamelist::Announcement announcement);

private:
    struct Pending {
        gamelist::Request kind;
        QNetworkReply* reply = nullptr;
        bool timedOut = false;
        // The window that asked, when one was set: its box needs it still open.
        QPointer<QWidget> owner;
        bool hadOwner = false;
        // Dropped by the asker: ends without a box.
        bool silent = false;
        // Called once when the request ends: succeeded, and the answer body.
        std::function<void(bool, const QString&)> done;
    };

    bool send(gamelist::Request kind, const QString& body, std::function<void(bool, const QString&)> done = {});
    void onFinished(QNetworkReply* reply);
    void onTimeout(QNetworkReply* reply);
    void handleAnswer(const Pending& request, const QString& body);
    void handleFailure(const Pending& request, int code, const QString& info);
    void appendLog(const QString& text);

    gamelist::Window m_window;
    platform::Dialogs& m_dialogs;
    Endpoint m_endpoint;
    PublicGameListOptions m_options;
    QNetworkAccessManager* m_network = nullptr;
    std::vector<Pending> m_pending;
    QPointer<QWidget> m_boxOwner;
    std::function<void()> m_beforeErrorBox;

    QTimer* m_reannounce = nullptr;
    std::function<bool()> m_stillListed;
    QString m_announcedName;
    QString m_announcedPort;

    QString m_lastAnswer;
    QStringList m_hosts;
    bool m_gameListReady = false;
    QString m_log;
    int m_lastErrorCode = 0;
};

}  // namespace zandle::lobby
