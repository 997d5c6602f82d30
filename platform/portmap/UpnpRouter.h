#pragma once

#include "platform/portmap/RouterProtocol.h"

#include <memory>

namespace zandle::platform::portmap {

// UPnP Internet Gateway Device through miniupnpc: an SSDP search on the local
// network, then SOAP calls to the router's WAN connection service.
class UpnpRouter final : public RouterProtocol {
public:
    UpnpRouter();
    ~UpnpRouter() override;

    QString name() const override { return QStringLiteral("UPnP"); }
    bool find(int budgetMs) override;
    QString externalAddress() override;
    QString localAddress() override;
    MapResult map(const PortRequest& request, int leaseSeconds, const QString& description) override;
    bool unmap(const PortRequest& request) override;

private:
    struct Device;
    std::unique_ptr<Device> m_device;
};

}  // namespace zandle::platform::portmap
