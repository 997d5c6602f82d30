/*
 * Picks the dotted-decimal IPv4 address that other machines should use to reach this one.
 * localAddress() gathers every interface's IPv4 entries and reads the kernel routing table for the
 * default route's interface. chooseLocalAddress() then tries, in order, that interface, any usable
 * interface, the resolver's answers and finally loopback. The resolver is asked only when the
 * first pass yields nothing or only loopback, and chooseLocalAddress() then runs again with its
 * answers.
 */
#include "lobby/LocalAddress.h"

#include <QFile>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QRegularExpression>

#include <limits>

namespace zandle::lobby {

QString lastIPv4Text(const QList<QHostAddress>& addresses)
{
    QString last;
    for (const QHostAddress& address : addresses) {
        bool isV4 = false;
        const quint32 v4 = address.toIPv4Address(&isV4);
        if (isV4)
            last = QHostAddress(v4).toString();
    }
    return last;
}

namespace {

bool reachableFromOthers(const InterfaceAddress& entry)
{
    bool isV4 = false;
    const quint32 v4 = entry.address.toIPv4Address(&isV4);
    return isV4 && entry.up && !entry.loopback && !entry.address.isLoopback() && !entry.address.isLinkLocal()
           && v4 != 0;
}

QString dotted(const QHostAddress& address)
{
    return QHostAddress(address.toIPv4Address()).toString();
}

}  // namespace

QString chooseLocalAddress(const QList<InterfaceAddress>& interfaces, const QString& defaultRouteInterface,
                      const QList<QHostAddress>& resolved)
{
    // The default route's interface wins even when other usable interfaces are listed before it;
    // an empty name skips this pass.
    if (!defaultRouteInterface.isEmpty())
        for (const InterfaceAddress& entry : interfaces)
            if (entry.interfaceName == defaultRouteInterface && reachableFromOthers(entry))
                return dotted(entry.address);
    for (const InterfaceAddress& entry : interfaces)
        if (reachableFromOthers(entry))
            return dotted(entry.address);

    // The resolver may know an address no interface shows (or only loopback).
    QString fromResolver;
    for (const QHostAddress& address : resolved) {
        bool isV4 = false;
        const quint32 v4 = address.toIPv4Address(&isV4);
        if (isV4 && !QHostAddress(v4).isLoopback())
            fromResolver = QHostAddress(v4).toString();
    }
    if (!fromResolver.isEmpty())
        return fromResolver;
    // Loopback is taken from an IPv4 entry whatever its up state; failing that, the resolver's
    // last IPv4 address, which at this point can only be loopback or nothing.
    for (const InterfaceAddress& entry : interfaces)
        if (entry.address.protocol() == QAbstractSocket::IPv4Protocol && entry.address.isLoopback())
            return dotted(entry.address);
    return lastIPv4Text(resolved);
}

QString defaultRouteInterface(const QString& procNetRoute)
{
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    // (hexadecimal addresses; flag 0x1 = route is up).
    QString best;
    // The first qualifying route always beats this start value, and a later one replaces it only
    // with a strictly lower metric, so ties keep the earlier line.
    qint64 bestMetric = std::numeric_limits<qint64>::max();
    const QStringList lines = procNetRoute.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (fields.size() < 8)
            continue;
        bool ok = false;
        const uint destination = fields[1].toUInt(&ok, 16);
        // Only default routes count, with destination 0 and mask 0; a field that does not parse as
        // hex skips the line.
        if (!ok || destination != 0)
            continue;
        const uint mask = fields[7].toUInt(&ok, 16);
        if (!ok || mask != 0)
            continue;
        const uint flags = fields[3].toUInt(&ok, 16);
        if (!ok || !(flags & 0x1))
            continue;
        // The metric is decimal, unlike the address fields; eth0 with metric 100 and wlan0 with
        // 600 give eth0.
        const qint64 metric = fields[6].toLongLong(&ok);
        if (!ok)
            continue;
        if (metric < bestMetric) {
            bestMetric = metric;
            best = fields[0];
        }
    }
    return best;
}

QString localAddress()
{
    QList<InterfaceAddress> interfaces;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& nic : all) {
        const bool up = nic.flags().testFlag(QNetworkInterface::IsUp)
                        && nic.flags().testFlag(QNetworkInterface::IsRunning);
        const bool loopback = nic.flags().testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& entry : nic.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                interfaces.append({nic.name(), entry.ip(), up, loopback});
    }
    QString routes;
    QFile routeFile(QStringLiteral("/proc/net/route"));
    // Where the file is missing or unreadable, routes stay empty and no interface is preferred.
    if (routeFile.open(QIODevice::ReadOnly | QIODevice::Text))
        routes = QString::fromLatin1(routeFile.readAll());
    const QString chosen = chooseLocalAddress(interfaces, defaultRouteInterface(routes), {});
    // A loopback pick means no interface was usable, so the resolver gets a chance first.
    if (!chosen.isEmpty() && !QHostAddress(chosen).isLoopback())
        return chosen;

    // Nothing but loopback on the interfaces: ask the resolver after all.
    const QString name = QHostInfo::localHostName();
    QList<QHostAddress> resolved;
    if (!name.isEmpty()) {
        const QHostInfo info = QHostInfo::fromName(name);
        if (info.error() == QHostInfo::NoError)
            resolved = info.addresses();
    }
    // No route name is needed here: the interfaces gave nothing usable, so the choice falls to the
    // resolver's answers, then loopback.
    return chooseLocalAddress(interfaces, {}, resolved);
}

}  // namespace zandle::lobby
