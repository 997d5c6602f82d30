/*
 * Sends form-encoded HTTP POSTs to the game list server and turns each reply into stored state and
 * signals. send() records every reply in m_pending with its kind and flags. It wires the reply's
 * finished and download-progress signals and a per-reply single-shot timer to onFinished,
 * onProgress and onTimeout. The progress and timer handlers only mark the entry and abort, so
 * every outcome passes through onFinished, which removes the entry and routes to handleAnswer or
 * handleFailure. Host reports are throttled through m_queuedReports and m_reportsInFlight, and two
 * timers repeat announcements while a callback says the game is still listed.
 */
#include "lobby/PublicGameList.h"

#include "lobby/SessionSearch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace zandle::lobby {

using gamelist::Request;
using gamelist::Window;

namespace {
// The answer is read in pieces of this many bytes until nothing is left.
constexpr qint64 kReadChunk = 1024;

// Reads until read() returns nothing, taking the whole buffered body, then decodes it as UTF-8.
QString readWholeBody(QNetworkReply* reply)
{
    QByteArray bytes;
    for (;;) {
        const QByteArray chunk = reply->read(kReadChunk);
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    return QString::fromUtf8(bytes);
}
}  // namespace

PublicGameList::PublicGameList(Window window, Endpoint endpoint, PublicGameListOptions options, QObject* parent)
    : QObject(parent),
      m_window(window),
      m_endpoint(std::move(endpoint)),
      m_options(std::move(options)),
      m_network(new QNetworkAccessManager(this))
{
}

// The list is swapped out first so no handler finds these replies in m_pending; each is
// disconnected before abort(), whose finished signal would otherwise reach onFinished.
PublicGameList::~PublicGameList()
{
    // Nothing may call back into this object while it goes away.
    std::vector<Pending> pending;
    pending.swap(m_pending);
    for (Pending& request : pending) {
        disconnect(request.reply, nullptr, this, nullptr);
        request.reply->abort();
        request.reply->deleteLater();
    }
}

bool PublicGameList::send(Request kind, const QString& body, bool quiet, int timeoutMs)
{
    // The endpoint is asked at every request, so a changed address applies to the next one; with
    // no endpoint the URL is empty and the request does not start.
    const QUrl url(m_endpoint ? m_endpoint() : QString(), QUrl::StrictMode);
    // Only http URLs with a host are accepted; on false, sendList and requestInternetAddress
    // report through failLater.
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty())
        return false;

    QNetworkRequest request(url);
    // The content type the HTTP client would pick for a form anyway; set here
    // so that it does not warn about choosing it.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = m_network->post(request, body.toUtf8());
    if (!reply)
        return false;

    m_pending.push_back(Pending{kind, reply, false, quiet});
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 received, qint64) { onProgress(reply, received); });
    // The timer is a child of the reply, so it dies with it; a timeout of zero or less becomes 1
    // ms.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, reply] { onTimeout(reply); });
    timer->start(std::max(timeoutMs, 1));
    return true;
}

// The zero-delay shot delivers the outcome only after the caller returns; no requestFailed is
// emitted, checkIdle is not called, and other kinds end silently.
void PublicGameList::failLater(Request kind)
{
    // A request that could not start ends like any other: from the event loop.
    QTimer::singleShot(0, this, [this, kind] {
        switch (kind) {
        case Request::List:
            // No list to read: an empty one.
            m_hosts.clear();
            m_nextCursor.clear();
            emit gameListFinished(true);
            break;
        case Request::MyIP:
            emit internetAddressFetched(QString());
            break;
        default:
            break;
        }
    });
}

// Only marks the entry and aborts; onFinished then reports the ended reply as timed out. A reply
// no longer pending is ignored.
void PublicGameList::onTimeout(QNetworkReply* reply)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [reply](const Pending& p) { return p.reply == reply; });
    if (it == m_pending.end())
        return;
    it->timedOut = true;
    reply->abort();  // finishes the reply, which reports the time-out
}

// A 5 MiB answer passes kMaxAnswerBytes and is aborted here once; tooLarge stops later progress
// signals from aborting again, and onFinished reports it.
void PublicGameList::onProgress(QNetworkReply* reply, qint64 received)
{
    if (received <= kMaxAnswerBytes)
        return;
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [reply](const Pending& p) { return p.reply == reply; });
    if (it == m_pending.end() || it->tooLarge)
        return;
    it->tooLarge = true;
    reply->abort();  // finishes the reply, which reports the failure
}

// The entry is copied because erase invalidates it; disconnecting before abort keeps the finished
// signal from reaching onFinished, so the request ends with no signal.
void PublicGameList::drop(std::vector<Pending>::iterator it)
{
    const Pending request = *it;
    m_pending.erase(it);
    disconnect(request.reply, nullptr, this, nullptr);
    request.reply->abort();
    request.reply->deleteLater();
}

void PublicGameList::onFinished(QNetworkReply* reply)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [reply](const Pending& p) { return p.reply == reply; });
    if (it == m_pending.end())
        return;
    // deleteLater frees the reply only back in the event loop, so it can still be read below.
    const Pending request = *it;
    m_pending.erase(it);
    reply->deleteLater();
    // A finished report frees its slot first, whatever its outcome, so a queued report starts at
    // once.
    if (request.kind == Request::KillServer) {
        --m_reportsInFlight;
        sendQueuedReports();
    }

    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Checked first because the abort it caused also leaves the reply in error.
    if (request.tooLarge) {
        handleFailure(request, gamelist::kConnectionAbortedCode,
                      QStringLiteral("The game list's answer was larger than %1 MiB").arg(kMaxAnswerBytes / (1024 * 1024)));
    } else if (!request.timedOut && reply->error() == QNetworkReply::NoError) {
        handleAnswer(request, readWholeBody(reply));
    } else {
        // An HTTP status counts only from 400 up, and only then is the reason phrase used as text;
        // otherwise the client's error string.
        const int code = gamelist::responseCode(reply->error(), httpStatus >= 400 ? httpStatus : 0, request.timedOut);
        QString info = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        if (info.isEmpty() || httpStatus < 400)
            info = reply->errorString();
        handleFailure(request, code, info);
    }
    checkIdle();
}

void PublicGameList::handleAnswer(const Pending& request, const QString& body)
{
    if (m_window == Window::Main)
        return;
    if (request.kind == Request::Start) {
        // Repeats too: the status line follows the list server's latest word.
        emit announcementAnswered(gamelist::announcementFromAnswer(body));
    }
    if (request.quiet)
        return;
    m_lastAnswer = body;
    emit responseStored(m_lastAnswer);
    switch (request.kind) {
    case Request::List: {
        QString lines;
        m_hosts = gamelist::parseGameList(m_lastAnswer, &lines);
        m_nextCursor = gamelist::nextPageCursor(m_lastAnswer);
        if (!lines.isEmpty())
            appendLog(lines);
        emit gameListFinished(true);
        return;
    }
    case Request::MyIP:
        emit internetAddressFetched(gamelist::internetIPFromAnswer(body));
        return;
    default:
        return;
    }
}

void PublicGameList::handleFailure(const Pending& request, int code, const QString& info)
{
    if (request.quiet)
        return;
    m_lastErrorCode = code;
    // Still signalled for the main window and for reports, but marked as not to be shown.
    const bool shown = m_window != Window::Main && request.kind != Request::KillServer;
    emit requestFailed(request.kind, code, info, shown);
    switch (request.kind) {
    case Request::List:
        // A failed list ends with no hosts rather than the old ones.
        m_hosts.clear();
        m_nextCursor.clear();
        emit gameListFinished(false);
        return;
    case Request::MyIP:
        emit internetAddressFetched(QString());
        return;
    default:
        return;
    }
}

void PublicGameList::appendLog(const QString& text)
{
    search::appendToLog(m_log, text);
    emit logAppended(text);
}

void PublicGameList::checkIdle()
{
    if (m_pending.empty() && m_queuedReports.empty())
        emit idle();
}

QString PublicGameList::startBodyNow(const QString& sessionName, const QString& portText,
                                     const Describe& describe) const
{
    return describe ? gamelist::startBody(sessionName, portText, describe())
                    : gamelist::startBody(sessionName, portText);
}

void PublicGameList::announce(const QString& sessionName, const QString& portText, const Describe& describe)
{
    send(Request::Start, startBodyNow(sessionName, portText, describe), false, m_options.timeoutMs);
}

// Acts only while the repeat timer runs; a running delay is not restarted, so all changes within
// one delay give a single announcement when it ends.
void PublicGameList::gameChanged()
{
    if (!announcing())
        return;
    if (!m_changed) {
        m_changed = new QTimer(this);
        m_changed->setSingleShot(true);
        connect(m_changed, &QTimer::timeout, this, [this] {
            if (!announcing() || !m_stillListed || !m_stillListed())
                return;
            // As a repeat: nobody waits for it.
            send(Request::Start, startBodyNow(m_announcedName, m_announcedPort, m_describe), true,
                 m_options.timeoutMs);
        });
    }
    if (!m_changed->isActive())
        m_changed->start(std::max(m_options.changedGameAnnounceDelayMs, 1));
}

// Stores what every repeat uses, announces once at once (not quietly), and restarts the interval
// from now.
void PublicGameList::announceWhileListed(const QString& sessionName, const QString& portText,
                                         std::function<bool()> stillListed, Describe describe)
{
    m_announcedName = sessionName;
    m_announcedPort = portText;
    m_stillListed = std::move(stillListed);
    m_describe = std::move(describe);
    announce(sessionName, portText, m_describe);
    if (!m_reannounce) {
        m_reannounce = new QTimer(this);
        connect(m_reannounce, &QTimer::timeout, this, [this] {
            // A false answer or a missing callback stops the timer, which also makes announcing()
            // false and silences gameChanged.
            if (!m_stillListed || !m_stillListed()) {
                m_reannounce->stop();
                return;
            }
            // Nobody waits for a repeat: its failure shows nothing, the next one tries again.
            send(Request::Start, startBodyNow(m_announcedName, m_announcedPort, m_describe), true,
                 m_options.timeoutMs);
        });
    }
    m_reannounce->start(std::max(m_options.reannounceIntervalMs, 1));
}

bool PublicGameList::announcing() const
{
    return m_reannounce && m_reannounce->isActive();
}

void PublicGameList::withdrawListing()
{
    send(Request::Stop, gamelist::stopBody(), false, m_options.timeoutMs);
}

void PublicGameList::requestGameList()
{
    sendList(gamelist::listBody());
}

void PublicGameList::requestGameList(const gamelist::GameSearch& search)
{
    sendList(gamelist::listBody(search));
}

void PublicGameList::sendList(const QString& body)
{
    appendLog(gamelist::requestingListLogLine());
    // Only the newest list counts.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->kind == Request::List) {
            drop(it);
            it = m_pending.begin();
            continue;
        }
        ++it;
    }
    // The old list was already dropped, so a request that cannot start ends with no hosts and
    // gameListFinished(true).
    if (!send(Request::List, body, false, m_options.timeoutMs))
        failLater(Request::List);
}

void PublicGameList::dropHost(const QString& hostAddress)
{
    // With 256 reports waiting, a further host is ignored without a word.
    if (int(m_queuedReports.size()) >= kMaxQueuedReports)
        return;
    m_queuedReports.push_back(hostAddress);
    sendQueuedReports();
}

void PublicGameList::sendQueuedReports()
{
    // Fills free slots up to kMaxReportsAtOnce; a report that cannot start takes no slot and is
    // not retried.
    while (m_reportsInFlight < kMaxReportsAtOnce && !m_queuedReports.empty()) {
        const QString host = m_queuedReports.front();
        m_queuedReports.pop_front();
        if (send(Request::KillServer, gamelist::killServerBody(host), false, kReportTimeoutMs)) {
            ++m_reportsInFlight;
            ++m_reportsSent;
        }
    }
}

void PublicGameList::requestInternetAddress()
{
    abandonInternetAddress();
    // Only the hosting and join windows clear their last answer before asking.
    if (m_window != Window::Main)
        m_lastAnswer.clear();
    if (!send(Request::MyIP, gamelist::myIpBody(), false, m_options.timeoutMs))
        failLater(Request::MyIP);
}

void PublicGameList::abandonInternetAddress()
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->kind == Request::MyIP) {
            drop(it);
            it = m_pending.begin();
            continue;
        }
        ++it;
    }
}

// Queued reports are discarded and in-flight ones release their slots; Stop requests are left to
// finish.
void PublicGameList::abandonAll()
{
    m_queuedReports.clear();
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->kind != Request::Stop) {
            if (it->kind == Request::KillServer)
                --m_reportsInFlight;
            drop(it);
            it = m_pending.begin();
            continue;
        }
        ++it;
    }
}

std::function<void()> PublicGameList::withdrawListingHook()
{
    // The QPointer turns null once this object is destroyed, so a later call does nothing.
    return [self = QPointer<PublicGameList>(this)] {
        if (self)
            self->withdrawListing();
    };
}

}  // namespace zandle::lobby
