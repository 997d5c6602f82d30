#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

namespace zandle::lobby {

// One IPv4 address of a network interface, as the chooser sees it.
struct InterfaceAddress {
    QString interfaceName;
    QHostAddress address;
    bool up = false;
    bool loopback = false;
};

// The address other machines on the network reach this one at, in dotted
// decimal: the IPv4 address of the interface that holds the default route;
// else the first up interface's IPv4 address that is neither loopback nor
// link-local; else the resolver's answer for the host name (the last IPv4
// address it lists); only a machine with nothing else gets its loopback
// address. Empty when there is not even that.
QString chooseLocalAddress(const QList<InterfaceAddress>& interfaces, const QString& defaultRouteInterface,
                      const QList<QHostAddress>& resolved);

// The interface of the IPv4 default route in the text of /proc/net/route (the
// one with the lowest metric); empty when there is none.
QString defaultRouteInterface(const QString& procNetRoute);

// chooseLocalAddress over this machine's interfaces, routes and resolver (asked only
// when the interfaces give nothing).
QString localAddress();

// The dotted text of the last IPv4 address in `addresses` (empty when none).
QString lastIPv4Text(const QList<QHostAddress>& addresses);

// High and low byte of a 16-bit value.
constexpr quint8 highByte(quint16 value) { return quint8((value / 256) & 0xFF); }
constexpr quint8 lowByte(quint16 value) { return quint8(value & 0xFF); }

}  // namespace zandle::lobby
