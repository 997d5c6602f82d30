/*
 * Finds hosted sessions and answers others' searches for them. A SessionSearch checks its address,
 * looks a host name up through NameLookup (keeping the result in the shared ResolvedNames), then
 * opens a UDP socket that repeats a query on a timer, either to one address or to every local
 * broadcast address; for one address it also asks over TCP. Answers are cleaned, merged by
 * instance GUID and reported, each new session once, until the deadline or, for one address, until
 * both the TCP answer and a session are in. DiscoveryResponder replies on a bound port with
 * whatever its describe callback returns.
 */
#include "platform/session/SessionDiscovery.h"

#include "platform/session/Connection.h"

#include <utility>

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

namespace zandle::platform::session {

using namespace wire;

namespace {

// A search drops answers beyond this many sessions (a flood of forged replies).
constexpr int kMaxFoundSessions = 256;

}  // namespace

// An IPv4-mapped IPv6 address becomes its plain IPv4 form, so one host compares equal whichever
// way it was reported; other addresses pass unchanged.
QHostAddress plainIPv4Address(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

bool usableSession(SessionData& found)
{
    // Without an instance GUID there is nothing to merge answers by, and without a port nothing to
    // connect to; only answers that pass get their name cleaned.
    if (found.guidInstance.isNull() || found.hostPort == 0)
        return false;
    found.sessionName = cleanName(found.sessionName);
    return true;
}

QList<QHostAddress> localBroadcastAddresses(const SessionOptions& options)
{
    // Addresses given in the options replace the interface scan entirely.
    if (!options.broadcastAddresses.isEmpty())
        return options.broadcastAddresses;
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
            // Several interfaces on one subnet share a broadcast address; each address is queried
            // once.
            if (!broadcast.isNull() && !out.contains(broadcast))
                out.append(broadcast);
        }
    }
    return out;
}

// ---- Addresses ------------------------------------------------------------------

HResult classifyAddress(const NetAddress& address, quint16 defaultPort, SearchTarget& target, QString* needsLookup)
{
    // Reset first, so every early return leaves an undirected target rather than one from an
    // earlier call.
    target = SearchTarget{};
    if (needsLookup)
        needsLookup->clear();
    // No address means a broadcast search: kOk with the target undirected.
    if (address.isNone())
        return kOk;
    if (address.port < 0 || address.port > 65535)
        return kErrInvalidParams;
    target.directed = true;
    // Port 0 means the default port: a typed "host:0" asks at defaultPort.
    target.port = address.port ? quint16(address.port) : defaultPort;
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
    // For a name, target.address stays null until the caller has looked it up.
    if (needsLookup)
        *needsLookup = host;
    return kOk;
}

NameLookup::NameLookup(const QString& name, int timeoutMs, std::function<void(const QHostAddress&)> done,
                       QObject* parent)
    : QObject(parent), m_done(std::move(done))
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { answer({}); });
    // A zero or negative time-out still waits 1 ms; expiry answers with a null address, as an
    // unresolved name does.
    m_timeout.start(std::max(timeoutMs, 1));
    // The resolver answers to a context object of its own that lives until the
    // answer has come, whether or not this lookup is still wanted: Qt 6.4 never
    // frees a lookup's slot when its context object is destroyed first (nor
    // when the lookup is aborted), so a lookup is never tied to this object's life.
    auto* context = new QObject;
    QHostInfo::lookupHost(name, context, [context, self = QPointer<NameLookup>(this)](const QHostInfo& info) {
        context->deleteLater();
        if (!self)
            return;
        const QList<QHostAddress> addresses = info.addresses();
        // The first IPv4 address wins, since the searching socket binds IPv4 only; otherwise the
        // first of any kind, or null when there is none.
        for (const QHostAddress& a : addresses)
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                self->answer(a);
                return;
            }
        self->answer(addresses.isEmpty() ? QHostAddress() : addresses.first());
    });
}

NameLookup::~NameLookup() { cancel(); }

void NameLookup::cancel()
{
    // The resolver's answer may still come; it finds nobody to call.
    m_done = {};
    m_timeout.stop();
}

void NameLookup::answer(const QHostAddress& address)
{
    // The time-out and the resolver may both answer; the first one empties m_done, so any later
    // one returns here.
    if (!m_done)
        return;
    m_timeout.stop();
    // The callee may delete this object: nothing is touched after the call.
    const auto done = std::exchange(m_done, {});
    done(address);
}

// ---- Searching ------------------------------------------------------------------

SessionSearch::SessionSearch(SessionOptions options, NetAddress address, QUuid application, int waitMs,
                             quint32 queryId, std::shared_ptr<ResolvedNames> resolved, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_address(std::move(address)),
      m_application(application),
      m_waitMs(std::max(waitMs, 1)),
      m_queryId(queryId),
      m_resolved(std::move(resolved))
{
    // Resends come no more often than every 10 ms, whatever the options say.
    m_resend.setInterval(std::max(m_options.enumResendMs, 10));
    connect(&m_resend, &QTimer::timeout, this, &SessionSearch::sendQueries);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &SessionSearch::finish);
}

SessionSearch::~SessionSearch() { stop(); }

void SessionSearch::stop()
{
    // Set first: fail(), finish() and the datagram loop all check it, so nothing is emitted once
    // stopping has begun.
    m_done = true;
    if (m_lookup) {
        // It may be the object whose answer is being handled right now.
        m_lookup->cancel();
        m_lookup.release()->deleteLater();
    }
    m_resend.stop();
    m_deadline.stop();
    // Disconnected before abort, so the connection's closed signal cannot run tcpDone() and
    // finish() inside stop().
    if (m_tcp) {
        disconnect(m_tcp, nullptr, this, nullptr);
        m_tcp->abort();
        m_tcp->deleteLater();
        m_tcp = nullptr;
    }
    if (m_udp) {
        disconnect(m_udp, nullptr, this, nullptr);
        m_udp->close();
    }
}

void SessionSearch::start()
{
    // Every outcome, even an address refused at once, comes from the event loop.
    QTimer::singleShot(0, this, [this] {
        if (m_done)
            return;
        QString name;
        const HResult checked = classifyAddress(m_address, m_options.discoveryPort, m_target, &name);
        if (checked != kOk) {
            fail(checked);
            return;
        }
        if (name.isEmpty()) {
            begin();
            return;
        }
        // Host names ignore case, so "Host.LAN" and "host.lan" share one cache entry.
        const QString key = name.toLower();
        if (m_resolved && m_resolved->contains(key)) {
            m_target.address = m_resolved->value(key);
            begin();
            return;
        }
        m_lookup = std::make_unique<NameLookup>(name, m_options.resolveTimeoutMs, [this, key](const QHostAddress& a) {
            // This callback runs inside the lookup's own answer(), so the object is only scheduled
            // for deletion.
            m_lookup.release()->deleteLater();
            // Timed out or not resolvable: the same kErrUnexpected that classifyAddress gives a
            // name that can never resolve.
            if (a.isNull()) {
                fail(kErrUnexpected);
                return;
            }
            if (m_resolved)
                m_resolved->insert(key, a);
            m_target.address = a;
            begin();
        });
    });
}

void SessionSearch::begin()
{
    m_udp = new QUdpSocket(this);
    // Any free port: replies come back to this socket's own port, not to the discovery port.
    m_udp->bind(QHostAddress::AnyIPv4, 0);
    connect(m_udp, &QUdpSocket::readyRead, this, &SessionSearch::onDatagrams);
    if (m_target.directed)
        askOverTcp();
    // The first query goes at once, then one every resend interval until the deadline.
    sendQueries();
    m_resend.start();
    m_deadline.start(m_waitMs);
}

void SessionSearch::fail(HResult error)
{
    if (m_done)
        return;
    stop();
    emit failed(error);
}

void SessionSearch::finish()
{
    if (m_done)
        return;
    stop();
    emit finished();
}

void SessionSearch::sendQueries()
{
    if (!m_udp)
        return;
    // Each query carries this search's id; onDatagrams drops replies bearing any other.
    const QByteArray query = queryDatagram(m_queryId, m_application);
    if (m_target.directed) {
        m_udp->writeDatagram(query, m_target.address, m_target.port);
        return;
    }
    for (const QHostAddress& broadcast : localBroadcastAddresses(m_options))
        m_udp->writeDatagram(query, broadcast, m_options.discoveryPort);
}

void SessionSearch::addFound(SessionData found, bool authoritative)
{
    if (!usableSession(found))
        return;
    // Matched by instance GUID in a list of at most kMaxFoundSessions.
    for (qsizetype i = 0; i < m_found.size(); ++i) {
        SessionData& known = m_found[i];
        if (known.guidInstance != found.guidInstance)
            continue;
        if (authoritative) {
            // Answers over TCP come first: they name the host at this very port.
            m_found.removeAt(i);
            m_found.prepend(found);
            return;
        }
        // Keep the first address it answered from, take the fresher counts.
        known.currentPlayers = found.currentPlayers;
        known.maxPlayers = found.maxPlayers;
        known.flags = found.flags;
        known.sessionName = found.sessionName;
        return;
    }
    // The cap applies only to sessions not yet known; updates to known ones still go through.
    if (m_found.size() >= kMaxFoundSessions)
        return;
    if (authoritative)
        m_found.prepend(found);
    else
        m_found.append(found);
    // Emitted only for a new session; later updates and TCP replacements stay silent.
    emit sessionFound(found);
}

void SessionSearch::onDatagrams()
{
    while (m_udp && m_udp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_udp->receiveDatagram(kQueryDatagramBytes + 1);
        const auto reply = parseReply(datagram.data());
        // A reply to another search, or a malformed one, is skipped.
        if (!reply || reply->queryId != m_queryId)
            continue;
        SessionData found = reply->session;
        // The address comes from the datagram's sender, not from anything the reply says.
        found.hostAddress = plainIPv4Address(datagram.senderAddress());
        addFound(std::move(found), false);
        // A sessionFound handler may have stopped the search.
        if (m_done)
            return;
    }
}

void SessionSearch::onDescription(quint8 type, const QByteArray& payload)
{
    // Another frame type, or a description with bytes left over, still ends the TCP side through
    // tcpDone().
    if (FrameType(type) == FrameType::Description) {
        Reader r(payload);
        SessionData found = readSession(r);
        if (r.finished()) {
            // The address asked, since the host answered there.
            found.hostAddress = plainIPv4Address(m_target.address);
            addFound(found, true);
            if (m_done)
                return;
        }
    }
    tcpDone();
}

void SessionSearch::tcpDone()
{
    // directedAnswered() needs this and at least one session: a TCP failure with no UDP reply
    // waits for the deadline.
    m_tcpAnswered = true;
    if (m_tcp) {
        disconnect(m_tcp, nullptr, this, nullptr);
        m_tcp->abort();
        m_tcp->deleteLater();
        m_tcp = nullptr;
    }
    if (directedAnswered())
        finish();
}

void SessionSearch::askOverTcp()
{
    m_tcp = new Connection(kMaxUnsentBytesPerPeer, this);
    Connection* tcp = m_tcp;
    connect(tcp, &Connection::connected, this, [this, tcp] {
        // The hello goes only once connected; Describe needs no instance GUID, so a null one is
        // sent.
        tcp->send(FrameType::Hello, helloPayload(HelloPurpose::Describe, m_application, QUuid()));
    });
    connect(tcp, &Connection::frameReceived, this, &SessionSearch::onDescription);
    connect(tcp, &Connection::closed, this, &SessionSearch::tcpDone);
    // The timer's context is the connection: if the connection is deleted first, the timer is
    // dropped with it.
    QTimer::singleShot(m_options.connectTimeoutMs, tcp, [this] { tcpDone(); });
    tcp->connectTo(m_target.address, m_target.port);
}

// ---- Answering ------------------------------------------------------------------

std::unique_ptr<DiscoveryResponder> DiscoveryResponder::listen(quint16 port, std::function<SessionData()> describe)
{
    auto* udp = new QUdpSocket;
    // Shared binding lets other sockets on this machine bind the same discovery port as well.
    if (!udp->bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        delete udp;
        return nullptr;
    }
    return std::unique_ptr<DiscoveryResponder>(new DiscoveryResponder(udp, std::move(describe)));
}

DiscoveryResponder::DiscoveryResponder(QUdpSocket* socket, std::function<SessionData()> describe)
    : m_udp(socket), m_describe(std::move(describe))
{
    // Owned by the responder from here on, and freed with it.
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
        // Asked anew for every query, so each reply carries the current player count.
        const SessionData session = m_describe();
        // A query with a null application GUID asks for sessions of any application.
        if (!query->application.isNull() && query->application != session.guidApplication)
            continue;
        // Sent back to the sender's own address and port, where the searching socket listens.
        m_udp->writeDatagram(replyDatagram(query->queryId, session), datagram.senderAddress(),
                             quint16(datagram.senderPort()));
    }
}

}  // namespace zandle::platform::session
