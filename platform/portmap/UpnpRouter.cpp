#include "platform/portmap/UpnpRouter.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <array>

namespace zandle::platform::portmap {

namespace {

// The device type searched for; routers of a later version answer it too.
constexpr char kGatewayDeviceType[] = "urn:schemas-upnp-org:device:InternetGatewayDevice:1";
// UPnP error: the router keeps only mappings without an end ("0" lease).
constexpr int kOnlyPermanentLeases = 725;

QString errorText(int code)
{
    const char* text = strupnperror(code);
    return text ? QString::fromUtf8(text) : QStringLiteral("UPnP error %1").arg(code);
}

}  // namespace

struct UpnpRouter::Device {
    UPNPUrls urls{};
    IGDdatas data{};
    std::array<char, 64> lanAddress{};
    ~Device() { FreeUPNPUrls(&urls); }
};

UpnpRouter::UpnpRouter() = default;
UpnpRouter::~UpnpRouter() = default;

bool UpnpRouter::find(int budgetMs)
{
    m_device.reset();
    int error = 0;
    UPNPDev* devices = upnpDiscoverDevice(kGatewayDeviceType, std::max(budgetMs, 1), nullptr, nullptr,
                                          UPNP_LOCAL_PORT_ANY, 0, 2, &error);
    if (!devices)
        return false;
    auto device = std::make_unique<Device>();
    const int found = UPNP_GetValidIGD(devices, &device->urls, &device->data, device->lanAddress.data(),
                                       int(device->lanAddress.size()));
    freeUPNPDevlist(devices);
    if (found != 1)
        return false;  // the Device frees whatever was filled in
    m_device = std::move(device);
    return true;
}

QString UpnpRouter::externalAddress()
{
    if (!m_device)
        return {};
    std::array<char, 40> address{};
    if (UPNP_GetExternalIPAddress(m_device->urls.controlURL, m_device->data.first.servicetype, address.data())
        != UPNPCOMMAND_SUCCESS)
        return {};
    return QString::fromLatin1(address.data());
}

QString UpnpRouter::localAddress()
{
    return m_device ? QString::fromLatin1(m_device->lanAddress.data()) : QString();
}

MapResult UpnpRouter::map(const PortRequest& request, int leaseSeconds, const QString& description)
{
    if (!m_device)
        return {false, 0, QStringLiteral("no router")};
    const QByteArray port = QByteArray::number(request.port);
    const QByteArray protocol = transportName(request.transport).toLatin1();
    const QByteArray text = description.toUtf8();
    auto add = [&](int seconds) {
        const QByteArray lease = QByteArray::number(seconds);
        return UPNP_AddPortMapping(m_device->urls.controlURL, m_device->data.first.servicetype, port.constData(),
                                   port.constData(), m_device->lanAddress.data(), text.constData(),
                                   protocol.constData(), nullptr, lease.constData());
    };
    int result = add(leaseSeconds);
    int granted = leaseSeconds;
    if (result == kOnlyPermanentLeases) {
        result = add(0);
        granted = 0;
    }
    if (result != UPNPCOMMAND_SUCCESS)
        return {false, 0, errorText(result)};
    return {true, granted, {}};
}

bool UpnpRouter::unmap(const PortRequest& request)
{
    if (!m_device)
        return false;
    const QByteArray port = QByteArray::number(request.port);
    const QByteArray protocol = transportName(request.transport).toLatin1();
    return UPNP_DeletePortMapping(m_device->urls.controlURL, m_device->data.first.servicetype, port.constData(),
                                  protocol.constData(), nullptr)
        == UPNPCOMMAND_SUCCESS;
}

}  // namespace zandle::platform::portmap
