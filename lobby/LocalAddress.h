#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

namespace zandle::lobby {

// Start and end the use of the network around the hosting window. Qt's sockets
// need no start-up, so these only keep the program's order of calls; StartSockets
// always succeeds.
bool StartSockets();
void StopSockets();

// The machine's address in dotted decimal: of the resolver's addresses for the
// host name, the last IPv4 one; empty text when there is none.
QString GetLocalIP();

// The dotted text of the last IPv4 address in `addresses` (empty when none).
QString LastIPv4Text(const QList<QHostAddress>& addresses);

// High and low byte of a 16-bit value.
constexpr quint8 HiByte(quint16 value) { return quint8((value / 256) & 0xFF); }
constexpr quint8 LoByte(quint16 value) { return quint8(value & 0xFF); }

}  // namespace zandle::lobby
