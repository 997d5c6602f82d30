#include "platform/session/SessionDiscovery.h"

#include "platform/session/Connection.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

namespace zandle::platform::session {

using namespace wire;

namespace {

// A search drops answers beyond this many sessions (a flood of forged replies).
constexpr int kMaxFoundSessions = 256;
// A background search that nobody asked for results this long stops by itself.
constexpr int kAsyncSearchIdleMs = 10000;

QHostAddress plainIPv4(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

// Whether `found` is worth listing; cleans its name.
bool usable(SessionData& found)
{
    if (found.guidInstance.isNull() || found.hostPort == 0)
        return false;
    found.sessionName = cleanName(found.sessionName);
    return true;
}

}  // namespace

// ---- Resolving ------------------------------------------------------------------

HResult SessionSearch::resolve(const NetAddress& address, const SessionOptions& options,
                               QHash<QString, QHostAddress>& cache, const std::weak_ptr<bool>& alive,
                               Target& target)
{
    if (address.isNone())
        return kOk;
    if (address.port < 0 || address.port > 65535)
        return kErrInvalidParams;
    target.directed = true;
    target.port = address.port ? quint16(address.port) : options.discoveryPort;
    const QString host = address.host.trimmed();
    QHostAddress literal;
    switch (classifyHostText(host, &literal)) {
    case HostTextKind::Malformed:
        return kErrInvalidParams;
    case HostTextKind::ReservedInvalid:
        return kErrUnexpected;
    case HostTextKind::Literal:
        target.address = literal;
        return kOk;
    case HostTextKind::Name:
        break;
    }
    const QString key = host.toLower();
    if (cache.contains(key)) {
        target.address = cache.value(key);
        return kOk;
    }
    bool answered = false;
    QHostAddress found;
    auto context = std::make_unique<QObject>();
    const int lookupId = QHostInfo::lookupHost(host, context.get(), [&](const QHostInfo& info) {
        answered = true;
        const QList<QHostAddress> addresses = info.addresses();
        for (const QHostAddress& a : addresses)
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                found = a;
                return;
            }
        if (!addresses.isEmpty())
            found = addresses.first();
    });
    const WaitResult waited = waitUntil(alive, [&] { return answered; }, options.resolveTimeoutMs);
    if (waited == WaitResult::Destroyed)
        return kErrFail;
    if (!answered)
        QHostInfo::abortHostLookup(lookupId);
    if (found.isNull())
        return kErrUnexpected;
    cache.insert(key, found);
    target.address = found;
    return kOk;
}

// ---- Searching ------------------------------------------------------------------

SessionSearch::SessionSearch(const SessionOptions& options, const Target& target, const QUuid& application,
                             bool async, quint32 queryId, QObject* parent)
    : QObject(parent), m_options(options), m_target(target), m_application(application), m_async(async),
      m_queryId(queryId)
{
    m_clock.start();
    m_udp = new QUdpSocket(this);
    m_udp->bind(QHostAddress::AnyIPv4, 0);
    connect(m_udp, &QUdpSocket::readyRead, this, &SessionSearch::onDatagrams);
    if (m_target.directed)
        askOverTcp();
    sendQueries();
    if (m_async) {
        m_resend = new QTimer(this);
        connect(m_resend, &QTimer::timeout, this, [this] {
            if (m_clock.elapsed() - m_lastPoll > kAsyncSearchIdleMs) {
                m_resend->stop();
                emit idle();
                return;
            }
            sendQueries();
        });
        m_resend->start(std::max(m_options.enumResendMs, 10));
    }
}

SessionSearch::~SessionSearch()
{
    if (m_tcp)
        m_tcp->abort();
}

bool SessionSearch::asks(const Target& target, const QUuid& application) const
{
    return m_application == application && m_target.directed == target.directed
           && m_target.address == target.address && m_target.port == target.port;
}

QList<QHostAddress> SessionSearch::broadcastTargets() const
{
    if (!m_options.broadcastAddresses.isEmpty())
        return m_options.broadcastAddresses;
    QList<QHostAddress> out;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& nic : interfaces) {
        const auto flags = nic.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            QHostAddress broadcast = entry.broadcast();
            if (broadcast.isNull() && flags.testFlag(QNetworkInterface::IsLoopBack))
                broadcast = QHostAddress(QStringLiteral("127.255.255.255"));
            if (!broadcast.isNull() && !out.contains(broadcast))
                out.append(broadcast);
        }
    }
    return out;
}

void SessionSearch::sendQueries()
{
    const QByteArray query = queryDatagram(m_queryId, m_application);
    if (m_target.directed) {
        m_udp->writeDatagram(query, m_target.address, m_target.port);
        return;
    }
    for (const QHostAddress& broadcast : broadcastTargets())
        m_udp->writeDatagram(query, broadcast, m_options.discoveryPort);
}

void SessionSearch::addFound(SessionData found)
{
    if (!usable(found))
        return;
    for (SessionData& known : m_found) {
        if (known.guidInstance == found.guidInstance) {
            // Keep the first address it answered from, take the fresher counts.
            known.currentPlayers = found.currentPlayers;
            known.maxPlayers = found.maxPlayers;
            known.flags = found.flags;
            known.sessionName = found.sessionName;
            return;
        }
    }
    if (m_found.size() < kMaxFoundSessions)
        m_found.append(std::move(found));
}

void SessionSearch::onDatagrams()
{
    while (m_udp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_udp->receiveDatagram(kQueryDatagramBytes + 1);
        const auto reply = parseReply(datagram.data());
        if (!reply || reply->queryId != m_queryId)
            continue;
        SessionData found = reply->session;
        found.hostAddress = plainIPv4(datagram.senderAddress());
        addFound(std::move(found));
    }
}

void SessionSearch::onDescription(quint8 type, const QByteArray& payload)
{
    if (FrameType(type) == FrameType::Description) {
        Reader r(payload);
        SessionData found = readSession(r);
        if (r.finished()) {
            found.hostAddress = plainIPv4(m_target.address);
            // Answers over TCP come first: they name the host at this very port.
            if (usable(found)) {
                m_found.erase(std::remove_if(m_found.begin(), m_found.end(),
                                             [&](const SessionData& d) {
                                                 return d.guidInstance == found.guidInstance;
                                             }),
                              m_found.end());
                m_found.prepend(found);
            }
        }
    }
    m_tcpAnswered = true;
    m_tcp->abort();
    m_tcp->deleteLater();
}

void SessionSearch::askOverTcp()
{
    m_tcp = new Connection(kMaxUnsentBytesPerPeer, this);
    Connection* tcp = m_tcp;
    connect(tcp, &Connection::connected, this, [this, tcp] {
        tcp->send(FrameType::Hello, helloPayload(HelloPurpose::Describe, m_application, QUuid()));
    });
    connect(tcp, &Connection::frameReceived, this, &SessionSearch::onDescription);
    connect(tcp, &Connection::closed, this, [this, tcp] {
        m_tcpAnswered = true;
        tcp->deleteLater();
    });
    QTimer::singleShot(m_options.connectTimeoutMs, tcp, [this, tcp] {
        m_tcpAnswered = true;
        tcp->abort();
        tcp->deleteLater();
    });
    tcp->connectTo(m_target.address, m_target.port);
}

// ---- Answering ------------------------------------------------------------------

std::unique_ptr<DiscoveryResponder> DiscoveryResponder::listen(quint16 port, std::function<SessionData()> describe)
{
    auto* udp = new QUdpSocket;
    if (!udp->bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        delete udp;
        return nullptr;
    }
    return std::unique_ptr<DiscoveryResponder>(new DiscoveryResponder(udp, std::move(describe)));
}

DiscoveryResponder::DiscoveryResponder(QUdpSocket* socket, std::function<SessionData()> describe)
    : m_udp(socket), m_describe(std::move(describe))
{
    m_udp->setParent(this);
    connect(m_udp, &QUdpSocket::readyRead, this, &DiscoveryResponder::onQueries);
}

void DiscoveryResponder::onQueries()
{
    while (m_udp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_udp->receiveDatagram(kQueryDatagramBytes + 1);
        if (!datagram.isValid())
            continue;
        const auto query = parseQuery(datagram.data());
        if (!query)
            continue;
        const SessionData session = m_describe();
        if (!query->application.isNull() && query->application != session.guidApplication)
            continue;
        m_udp->writeDatagram(replyDatagram(query->queryId, session), datagram.senderAddress(),
                             quint16(datagram.senderPort()));
    }
}

}  // namespace zandle::platform::session
