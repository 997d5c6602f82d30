/*
 * Asks the router, through the given PortMapper, to open the hosting TCP port and the session UDP
 * port, and holds the lease that answers. It folds the lease's state, the public list's
 * announcement verdict and the address the list sees into one status line, a tooltip text and a
 * manual-forwarding flag. Each setter stores its input only when it changes, then emits
 * statusChanged with a fresh line; lease changes are relayed through the connection made in ask(),
 * which drops any old lease before asking again, so at most one request is held.
 */
#include "lobby/RouterPorts.h"

#include "platform/portmap/ExternalAddress.h"
#include "platform/session/Wire.h"

namespace zandle::lobby {

using platform::portmap::ExternalAddressCheck;
using platform::portmap::PortLease;
using platform::portmap::PortRequest;
using platform::portmap::Transport;

namespace {
// What the router lists beside the ports.
const char kMappingDescription[] = "Zandle game";
}  // namespace

RouterPorts::RouterPorts(platform::portmap::PortMapper* mapper, quint16 tcpPort, QObject* parent)
    : QObject(parent), m_mapper(mapper), m_tcpPort(tcpPort)
{
    // The first request is made without emitting statusChanged; the opening line comes from
    // calling statusLine().
    ask();
}

RouterPorts::~RouterPorts() = default;

void RouterPorts::setTcpPort(quint16 tcpPort)
{
    // An unchanged port keeps the current lease instead of asking the router again.
    if (tcpPort == m_tcpPort)
        return;
    m_tcpPort = tcpPort;
    // ask() emits nothing itself, so the line for the new port is sent here.
    ask();
    emit statusChanged(statusLine());
}

void RouterPorts::setAnnouncement(gamelist::Announcement announcement)
{
    // Still checking, or an answer this program does not know: the last word stands.
    if (announcement != gamelist::Announcement::Listed && announcement != gamelist::Announcement::Unreachable)
        return;
    // Only Listed clears the flag and only Unreachable sets it, so a verdict stands until the
    // other one arrives.
    const bool unreachable = announcement == gamelist::Announcement::Unreachable;
    if (unreachable == m_unreachableFromList)
        return;
    m_unreachableFromList = unreachable;
    emit statusChanged(statusLine());
}

void RouterPorts::ask()
{
    m_lease.reset();  // gives back what an earlier request got
    // With no mapper the lease stays empty, which statusLine() reports as automatic set-up being
    // off.
    if (!m_mapper)
        return;
    // The game's own port, and the port on which sessions are looked for.
    const QList<PortRequest> ports = {{Transport::Tcp, m_tcpPort},
                                      {Transport::Udp, platform::session::wire::kDefaultPort}};
    m_lease = m_mapper->open(ports, QString::fromLatin1(kMappingDescription));
    // Every later state change of this lease re-sends the whole line, not just the new state.
    connect(m_lease.get(), &PortLease::stateChanged, this, [this] { emit statusChanged(statusLine()); });
}

void RouterPorts::setSeenAddress(const QString& address)
{
    if (address == m_seen)
        return;
    m_seen = address;
    emit statusChanged(statusLine());
}

QString RouterPorts::confirmedExternalAddress() const
{
    // Only an Open or Lost lease offers an address; while Asking or after Refused the result is
    // empty.
    if (!m_lease || (m_lease->state() != PortLease::State::Open && m_lease->state() != PortLease::State::Lost))
        return {};
    const QString claimed = m_lease->externalAddress();
    // The router's claim is returned only when its check against the address the list sees passes
    // mayShow.
    return platform::portmap::mayShow(platform::portmap::checkExternalAddress(claimed, m_seen)) ? claimed : QString();
}

QString RouterPorts::forwardAdvice(quint16 tcpPort)
{
    return QStringLiteral("forward TCP port %1 and UDP port %2 to this computer")
        .arg(tcpPort)
        .arg(platform::session::wire::kDefaultPort);
}

QString RouterPorts::statusLine() const
{
    // A failed reachability check outranks the router: even with the lease Open, the line asks for
    // manual forwarding.
    if (m_unreachableFromList)
        return QStringLiteral("Announced but not reachable, so not listed: ") + forwardAdvice(m_tcpPort);
    if (!m_lease)
        return QStringLiteral("Automatic router set-up is off: ") + forwardAdvice(m_tcpPort);
    switch (m_lease->state()) {
    case PortLease::State::Asking:
        return QStringLiteral("Router: asking it to open TCP port %1 and UDP port %2...")
            .arg(m_tcpPort)
            .arg(platform::session::wire::kDefaultPort);
    case PortLease::State::Open:
        switch (platform::portmap::checkExternalAddress(m_lease->externalAddress(), m_seen)) {
        case ExternalAddressCheck::Missing:
            return QStringLiteral("Router: ports opened");
        case ExternalAddressCheck::NotPublic:
        case ExternalAddressCheck::Contradicted:
            return QStringLiteral("Router: ports opened (the external address it reported could not be confirmed)");
        case ExternalAddressCheck::Unconfirmed:
            // No public list has said where it sees this computer: the
            // address is the router's word alone.
            return QStringLiteral("Router: ports opened (external address %1, reported by the router, not confirmed)")
                .arg(m_lease->externalAddress());
        case ExternalAddressCheck::Confirmed:
            // Confirmed leaves the switch for the plain line below, which names the address.
            break;
        }
        return QStringLiteral("Router: ports opened (external address %1)").arg(m_lease->externalAddress());
    case PortLease::State::Refused:
        return QStringLiteral("Router did not allow automatic set-up: ") + forwardAdvice(m_tcpPort);
    case PortLease::State::Lost:
        return QStringLiteral("Router stopped keeping the ports open: ") + forwardAdvice(m_tcpPort);
    }
    return {};
}

bool RouterPorts::needsForwardingByHand() const
{
    // True exactly for the branches of statusLine() that end in forwardAdvice().
    return m_unreachableFromList || !m_lease || m_lease->state() == PortLease::State::Refused || m_lease->state() == PortLease::State::Lost;
}

QString RouterPorts::details() const
{
    // Without a lease only this advice is given, even when the list found the game unreachable.
    if (!m_lease)
        return QStringLiteral("Turn on automatic router set-up in Multi-Player > Port Setting, or set up the "
                              "forwarding in your router (see Help: Port setting, firewalls and routers).");
    QStringList lines;
    if (m_unreachableFromList)
        lines << QStringLiteral("The public game list's server could not connect to TCP port %1 of this computer, "
                                "so the game is not on the list.")
                     .arg(m_tcpPort);
    if (!m_lease->localAddress().isEmpty())
        lines << QStringLiteral("This computer: %1").arg(m_lease->localAddress());
    if (!m_lease->externalAddress().isEmpty()) {
        lines << QStringLiteral("Router's external address: %1 (through %2)")
                     .arg(m_lease->externalAddress(), m_lease->method());
        switch (platform::portmap::checkExternalAddress(m_lease->externalAddress(), m_seen)) {
        case ExternalAddressCheck::NotPublic:
            lines << QStringLiteral("That is not a public address, so players on the Internet cannot use it.");
            break;
        case ExternalAddressCheck::Contradicted:
            lines << QStringLiteral("The public game list sees this computer at %1 instead.").arg(m_seen);
            break;
        case ExternalAddressCheck::Unconfirmed:
            lines << QStringLiteral("The public game list has not said where it sees this computer, so nothing "
                                    "confirms that address.");
            break;
        // Missing and Confirmed add no line of their own.
        default:
            break;
        }
    }
    if (!m_lease->error().isEmpty())
        lines << QStringLiteral("Router's answer: %1").arg(m_lease->error());
    if (m_lease->state() == PortLease::State::Refused || m_lease->state() == PortLease::State::Lost)
        lines << QStringLiteral("See Help: Port setting, firewalls and routers.");
    // With nothing to report the joined result is an empty string.
    return lines.join(QLatin1Char('\n'));
}

}  // namespace zandle::lobby
