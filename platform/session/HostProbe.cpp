/*
 * Probes a list of hosts for sessions over one UDP socket, driven by start(), a periodic tick and
 * incoming datagrams. admit() moves hosts into flight in list order and hands dotted addresses
 * straight to ask(), while names wait for a lookup slot and are cached by their lowercase form.
 * ask() gives each host a query id that onDatagrams() maps back to it, and onTick() resends or
 * times out. finishHost() reports each host once; after the last one, stop() runs and finished()
 * is emitted. Every caller that ends an admitted host lowers m_inFlight itself before calling
 * finishHost().
 */
#include "platform/session/HostProbe.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QUdpSocket>

#include <algorithm>

namespace zandle::platform::session {

using namespace wire;

HostProbe::HostProbe(SessionOptions options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    // Often enough that a host's deadline and its next query are kept to within a few tens of milliseconds.
    m_tick.setInterval(std::clamp(m_options.enumResendMs / 5, 10, 100));
    connect(&m_tick, &QTimer::timeout, this, &HostProbe::onTick);
}

HostProbe::~HostProbe() { stop(); }

void HostProbe::start(const QList<NetAddress>& hosts, const QUuid& application)
{
    // A second call is ignored, even after stop().
    if (m_started)
        return;
    m_started = true;
    m_running = true;
    m_application = application;
    m_hosts.resize(std::size_t(hosts.size()));
    for (qsizetype i = 0; i < hosts.size(); ++i)
        m_hosts[std::size_t(i)].address = hosts[i];
    m_clock.start();
    m_udp = new QUdpSocket(this);
    m_udp->bind(QHostAddress::AnyIPv4, 0);
    connect(m_udp, &QUdpSocket::readyRead, this, &HostProbe::onDatagrams);
    // Deferred to the event loop so no signal comes from inside start(); stop() may run before
    // this does, hence the check. An empty list finishes at once.
    QTimer::singleShot(0, this, [this] {
        if (!m_running)
            return;
        if (m_hosts.empty()) {
            reportFinished();
            return;
        }
        m_tick.start();
        admit();
    });
}

void HostProbe::stop()
{
    m_running = false;
    m_tick.stop();
    for (NameLookup* lookup : std::as_const(m_lookups)) {
        lookup->cancel();
        lookup->deleteLater();
    }
    m_lookups.clear();
    m_waitingNames.clear();
    m_byQuery.clear();
    if (m_udp) {
        disconnect(m_udp, nullptr, this, nullptr);
        m_udp->close();
    }
}

void HostProbe::admit()
{
    while (m_running && m_inFlight < kMaxProbesAtOnce && m_next < m_hosts.size()) {
        const int index = int(m_next++);
        Host& host = m_hosts[std::size_t(index)];
        const HResult checked = classifyAddress(host.address, m_options.discoveryPort, host.target, &host.name);
        // A rejected address finishes without taking a slot, so the loop goes on to fill that slot
        // with the next host.
        if (checked != kOk) {
            finishHost(index, checked);
            continue;
        }
        ++m_inFlight;
        m_mostInFlight = std::max(m_mostInFlight, m_inFlight);
        // An empty name means classifyAddress already filled in the target address.
        if (host.name.isEmpty()) {
            ask(index);
            continue;
        }
        const QString key = host.name.toLower();
        if (m_resolved.contains(key)) {
            host.target.address = m_resolved.value(key);
            ask(index);
            continue;
        }
        host.stage = Stage::WaitingForLookup;
        m_waitingNames.push_back(index);
    }
    // Lookup slots are filled from the name queue in admission order, both here and each time a
    // lookup ends.
    while (m_running && m_lookupsRunning < kMaxLookupsAtOnce && !m_waitingNames.empty()) {
        const int index = m_waitingNames.front();
        m_waitingNames.pop_front();
        startLookup(index);
    }
}

void HostProbe::startLookup(int index)
{
    Host& host = m_hosts[std::size_t(index)];
    const QString key = host.name.toLower();
    if (m_resolved.contains(key)) {
        // Another entry with the same name was looked up meanwhile.
        host.target.address = m_resolved.value(key);
        ask(index);
        return;
    }
    host.stage = Stage::LookingUp;
    ++m_lookupsRunning;
    // The callback frees the lookup slot and caches only successes. A failed lookup ends the host
    // with kErrUnexpected, and admit() then refills both kinds of slot.
    auto* lookup = new NameLookup(host.name, m_options.resolveTimeoutMs, [this, index, key](const QHostAddress& a) {
        --m_lookupsRunning;
        if (NameLookup* done = m_lookups.take(index))
            done->deleteLater();
        if (!a.isNull())
            m_resolved.insert(key, a);
        Host& h = m_hosts[std::size_t(index)];
        if (a.isNull()) {
            --m_inFlight;
            finishHost(index, kErrUnexpected);
        } else {
            h.target.address = a;
            ask(index);
        }
        admit();
    }, this);
    m_lookups.insert(index, lookup);
}

void HostProbe::ask(int index)
{
    Host& host = m_hosts[std::size_t(index)];
    do {
        // Forcing the low bit makes the id odd, so it never equals the default 0; it is drawn
        // again while another host in flight holds it.
        host.queryId = QRandomGenerator::global()->generate() | 1u;
    } while (m_byQuery.contains(host.queryId));
    m_byQuery.insert(host.queryId, index);
    host.stage = Stage::Asking;
    host.askedAt = m_clock.elapsed();
    send(host);
}

void HostProbe::send(Host& host)
{
    host.lastSent = m_clock.elapsed();
    if (m_udp)
        m_udp->writeDatagram(queryDatagram(host.queryId, m_application), host.target.address, host.target.port);
}

void HostProbe::finishHost(int index, HResult outcome)
{
    Host& host = m_hosts[std::size_t(index)];
    if (host.stage == Stage::Done)
        return;
    // Only an asking host has an id in m_byQuery; dropping it makes late replies to that id be
    // ignored.
    if (host.stage == Stage::Asking)
        m_byQuery.remove(host.queryId);
    host.stage = Stage::Done;
    ++m_done;
    emit hostDone(index, outcome);
    // A stopped probe never reports finished().
    if (m_running && m_done == int(m_hosts.size()))
        reportFinished();
}

void HostProbe::reportFinished()
{
    stop();
    emit finished();
}

void HostProbe::onTick()
{
    const qint64 now = m_clock.elapsed();
    // Timed-out hosts are collected first because finishHost() removes them from m_byQuery, which
    // is being iterated. Sorting makes their hostDone signals come in list order.
    QList<int> silent;
    for (auto it = m_byQuery.cbegin(); it != m_byQuery.cend(); ++it) {
        Host& host = m_hosts[std::size_t(it.value())];
        if (now - host.askedAt >= m_options.enumWaitMs)
            silent.append(it.value());
        else if (now - host.lastSent >= m_options.enumResendMs)
            send(host);
    }
    std::sort(silent.begin(), silent.end());
    for (const int index : silent) {
        // A hostDone handler may have called stop().
        if (!m_running)
            return;
        --m_inFlight;
        finishHost(index, kErrNoSessions);
    }
    if (m_running && !silent.isEmpty())
        admit();
}

void HostProbe::onDatagrams()
{
    bool freed = false;
    while (m_running && m_udp && m_udp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_udp->receiveDatagram(kQueryDatagramBytes + 1);
        const auto reply = parseReply(datagram.data());
        if (!reply)
            continue;
        const auto it = m_byQuery.constFind(reply->queryId);
        if (it == m_byQuery.cend())
            continue;
        const int index = it.value();
        const Host& host = m_hosts[std::size_t(index)];
        // Only the host asked may answer for itself.
        if (plainIPv4Address(datagram.senderAddress()) != plainIPv4Address(host.target.address))
            continue;
        SessionData found = reply->session;
        // The reported address is the one the datagram came from, not anything the reply claims.
        found.hostAddress = plainIPv4Address(datagram.senderAddress());
        if (!usableSession(found))
            continue;
        if (!m_application.isNull() && found.guidApplication != m_application)
            continue;
        emit sessionFound(index, found);
        // A sessionFound handler may have called stop(); in that case nothing more is touched.
        if (!m_running)
            return;
        --m_inFlight;
        freed = true;
        finishHost(index, kOk);
    }
    // Slots freed by answers are refilled once all pending datagrams are handled.
    if (m_running && freed)
        admit();
}

}  // namespace zandle::platform::session
