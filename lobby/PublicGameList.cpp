#include "lobby/PublicGameList.h"

#include "platform/core/EventPump.h"
#include "platform/ui/Dialogs.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace zandle::lobby {

using gamelist::Request;
using gamelist::Window;

namespace {
// The answer is read in pieces of this many bytes until nothing is left.
constexpr qint64 kReadChunk = 1024;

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

PublicGameList::PublicGameList(Window window, platform::Dialogs& dialogs, Endpoint endpoint,
                               PublicGameListOptions options, QObject* parent)
    : QObject(parent),
      m_window(window),
      m_dialogs(dialogs),
      m_endpoint(std::move(endpoint)),
      m_options(std::move(options)),
      m_network(new QNetworkAccessManager(this))
{
}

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

void PublicGameList::setBoxOwner(QWidget* owner)
{
    m_boxOwner = owner;
}

bool PublicGameList::send(Request kind, const QString& body, std::function<void(bool, const QString&)> done)
{
    const QUrl url(m_endpoint ? m_endpoint() : QString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty())
        return false;

    QNetworkRequest request(url);
    // The content type the HTTP client would pick for a form anyway; set here
    // so that it does not warn about choosing it.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = m_network->post(request, body.toUtf8());
    if (!reply)
        return false;

    m_pending.push_back(Pending{kind, reply, false, m_boxOwner, !m_boxOwner.isNull(), false, std::move(done)});
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, reply] { onTimeout(reply); });
    timer->start(std::max(m_options.timeoutMs, 1));
    return true;
}

void PublicGameList::onTimeout(QNetworkReply* reply)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [reply](const Pending& p) { return p.reply == reply; });
    if (it == m_pending.end())
        return;
    it->timedOut = true;
    reply->abort();  // finishes the reply, which reports the time-out
}

void PublicGameList::onFinished(QNetworkReply* reply)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [reply](const Pending& p) { return p.reply == reply; });
    if (it == m_pending.end())
        return;
    const Pending request = std::move(*it);
    m_pending.erase(it);
    reply->deleteLater();

    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!request.timedOut && reply->error() == QNetworkReply::NoError) {
        handleAnswer(request, readWholeBody(reply));
        return;
    }
    const int code = gamelist::responseCode(reply->error(), httpStatus >= 400 ? httpStatus : 0, request.timedOut);
    QString info = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (info.isEmpty() || httpStatus < 400)
        info = reply->errorString();
    handleFailure(request, code, info);
}

void PublicGameList::handleAnswer(const Pending& request, const QString& body)
{
    QPointer<PublicGameList> self(this);
    if (m_window != Window::Main) {
        platform::yieldToEvents();
        if (!self)
            return;
        m_lastAnswer.clear();
        m_lastAnswer = body;
        emit responseStored(m_lastAnswer);
        if (!self)
            return;
        if (m_window == Window::Join && request.kind == Request::List) {
            m_hosts = gamelist::parseGameList(m_lastAnswer);
            QString lines;
            for (const QString& entry : m_hosts)
                lines += QStringLiteral("CGI returned: ") + entry + QStringLiteral("\r\n");
            if (!lines.isEmpty())
                appendLog(lines);
            if (!self)
                return;
        }
    }
    if (request.kind == Request::List) {
        if (m_window != Window::Join)
            m_hosts = gamelist::parseGameList(body);
        m_gameListReady = true;
        emit gameListFinished(true);
        if (!self)
            return;
    }
    if (request.kind == Request::Start) {
        emit announcementAnswered(gamelist::announcementFromAnswer(body));
        if (!self)
            return;
    }
    if (request.done)
        request.done(true, body);
}

void PublicGameList::handleFailure(const Pending& request, int code, const QString& info)
{
    QPointer<PublicGameList> self(this);
    m_lastErrorCode = code;
    const bool askerGone = request.silent || (request.hadOwner && (!request.owner || !request.owner->isVisible()));
    if (m_window != Window::Main && !askerGone) {
        platform::yieldToEvents();
        if (!self)
            return;
        if (code != gamelist::kTimeoutCode && m_beforeErrorBox)
            m_beforeErrorBox();
        const QString text = gamelist::failureText(m_window, code, info, m_options.supportAddress);
        m_dialogs.messageBox(m_boxOwner.data(),
                             platform::MessageRequest{text, QString::fromLatin1(platform::kProgramTitle),
                                                      platform::MsgIcon::None, platform::MsgButtons::Ok});
        if (!self)
            return;
    }
    if (request.kind == Request::List) {
        // A failed list ends the wait with no hosts rather than the old ones.
        m_hosts.clear();
        m_gameListReady = true;
        emit gameListFinished(false);
        if (!self)
            return;
    }
    emit requestFailed(request.kind, code);
    if (!self)
        return;
    if (request.done)
        request.done(false, QString());
}

void PublicGameList::appendLog(const QString& text)
{
    m_log += text;
    emit logAppended(text);
}

void PublicGameList::announce(const QString& sessionName, const QString& portText)
{
    send(Request::Start, gamelist::startBody(sessionName, portText));
}

void PublicGameList::announceWhileListed(const QString& sessionName, const QString& portText,
                                         std::function<bool()> stillListed)
{
    m_announcedName = sessionName;
    m_announcedPort = portText;
    m_stillListed = std::move(stillListed);
    announce(sessionName, portText);
    if (!m_reannounce) {
        m_reannounce = new QTimer(this);
        connect(m_reannounce, &QTimer::timeout, this, [this] {
            if (!m_stillListed || !m_stillListed()) {
                m_reannounce->stop();
                return;
            }
            // Nobody waits for a repeat: its failure shows nothing, the next one tries again.
            if (send(Request::Start, gamelist::startBody(m_announcedName, m_announcedPort)))
                m_pending.back().silent = true;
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
    send(Request::Stop, gamelist::stopBody());
}

void PublicGameList::requestGameList()
{
    appendLog(gamelist::requestingListLogLine());
    m_gameListReady = false;
    if (!send(Request::List, gamelist::listBody())) {
        // Nothing will answer: the wait must not hang.
        m_hosts.clear();
        m_gameListReady = true;
    }
}

void PublicGameList::dropHost(const QString& hostAddress)
{
    send(Request::KillServer, gamelist::killServerBody(hostAddress));
}

QString PublicGameList::fetchInternetAddress(const std::function<bool()>& abandon)
{
    struct Outcome {
        bool finished = false;
        QString answer;
    };
    auto outcome = std::make_shared<Outcome>();
    if (m_window != Window::Main)
        m_lastAnswer.clear();
    const bool started = send(Request::MyIP, gamelist::myIpBody(), [outcome](bool ok, const QString& body) {
        outcome->finished = true;
        if (ok)
            outcome->answer = body;
    });
    if (!started)
        return {};
    QNetworkReply* const reply = m_pending.back().reply;
    QPointer<PublicGameList> self(this);
    platform::waitUntil([&] { return outcome->finished || !self; }, [&] { return !self || (abandon && abandon()); });
    if (!self)
        return {};
    if (!outcome->finished) {
        // Nobody waits for the answer any more: drop the request quietly.
        const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                     [reply](const Pending& p) { return p.reply == reply; });
        if (it != m_pending.end()) {
            it->silent = true;
            reply->abort();
        }
        return {};
    }
    return gamelist::internetIPFromAnswer(outcome->answer);
}

std::function<void()> PublicGameList::withdrawListingHook()
{
    return [self = QPointer<PublicGameList>(this)] {
        if (self)
            self->withdrawListing();
    };
}

bool PublicGameList::waitForGameList()
{
    QPointer<PublicGameList> self(this);
    const bool ended = platform::waitUntil([&] { return !self || self->m_gameListReady; }, [&] { return !self; });
    return ended && self;
}

bool PublicGameList::waitForPending(int maxMs)
{
    QPointer<PublicGameList> self(this);
    const QDeadlineTimer deadline(std::max(maxMs, 0));
    platform::waitUntil([&] { return !self || self->m_pending.empty(); },
                        [&] { return !self || deadline.hasExpired(); });
    return self && self->m_pending.empty();
}

}  // namespace zandle::lobby
