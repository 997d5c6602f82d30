#include "lobby/LocalAddress.h"

#include <QHostInfo>

namespace zandle::lobby {

bool StartSockets() { return true; }

void StopSockets() {}

QString LastIPv4Text(const QList<QHostAddress>& addresses)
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

QString GetLocalIP()
{
    const QString name = QHostInfo::localHostName();
    if (name.isEmpty())
        return {};
    const QHostInfo info = QHostInfo::fromName(name);
    if (info.error() != QHostInfo::NoError)
        return {};
    return LastIPv4Text(info.addresses());
}

}  // namespace zandle::lobby
