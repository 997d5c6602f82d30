#pragma once

#include "platform/portmap/RouterProtocol.h"

namespace zandle::platform::portmap {

// Where routers listen for SSDP searches.
inline constexpr char kSsdpMulticastAddress[] = "239.255.255.250";
inline constexpr quint16 kSsdpPort = 1900;

// UPnP Internet Gateway Device: an SSDP search on the local network, the
// device description from the router that answered, then SOAP calls to its
// WAN connection service. miniupnpc reads the description and the answers;
// the exchanges themselves are ours, each capped in size and time
// (RouterExchange.h), because miniupnpc's network calls read without a size
// or time limit. The router is only ever asked at the address it answered
// the search from.
class UpnpRouter final : public RouterProtocol {
public:
    // Searches at `ssdpAddress`:`ssdpPort` (the multicast group, or a test's router).
    explicit UpnpRouter(QString ssdpAddress = QString::fromLatin1(kSsdpMulticastAddress), quint16 ssdpPort = kSsdpPort);
    ~UpnpRouter() override;

    QString name() const override { return QStringLiteral("UPnP"); }
    bool find(int budgetMs) override;
    QString externalAddress() override;
    QString localAddress() override { return m_local; }
    MapResult map(const PortRequest& request, int leaseSeconds, const QString& description) override;
    bool unmap(const PortRequest& request) override;

private:
    struct Call;
    Call soap(const QByteArray& action, const QList<std::pair<QByteArray, QByteArray>>& arguments,
              const QByteArray& wanted = {});

    QString m_ssdpAddress;
    quint16 m_ssdpPort;
    RouterUrl m_control;      // the WAN connection service's control address
    QByteArray m_service;     // its service type
    QString m_local;
};

}  // namespace zandle::platform::portmap
