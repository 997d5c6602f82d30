#include "platform/portmap/UpnpRouter.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnperrors.h>
#include <miniupnpc/upnpreplyparse.h>

#include <cstring>

namespace zandle::platform::portmap {

// miniupnpc reads the router's description and SOAP answers for us once they
// are here; fetching them is left to RouterExchange, since miniupnpc's own
// network calls (discovery, miniwget, its SOAP commands) read without a size
// or time limit, and a router on the local network could stall or bloat the
// game through them.

namespace {

// The device type searched for; routers of a later version answer it too.
constexpr char kGatewayDeviceType[] = "urn:schemas-upnp-org:device:InternetGatewayDevice:1";
constexpr char kIpConnection[] = "urn:schemas-upnp-org:service:WANIPConnection:";
// UPnP error: the router keeps only mappings without an end ("0" lease).
constexpr int kOnlyPermanentLeases = 725;

struct Service {
    RouterUrl control;
    QByteArray type;
};

// The host of an address miniupnpc read or built; empty when it is no
// http:// address with an IPv4 host.
QString hostOf(const char* url)
{
    return RouterUrl::parse(QByteArray(url)).host;
}

// The WAN connection service of a device description (an IP connection
// preferred to a PPP one), its control address taken relative to the
// description's own, and kept only when it is on the router that answered.
std::optional<Service> wanService(const QByteArray& xml, const RouterUrl& location)
{
    IGDdatas data{};
    parserootdesc(xml.constData(), int(xml.size()), &data);
    // miniupnpc keeps the first two WAN connections in `first` and `second`,
    // and builds its addresses from `first`.
    if (data.second.servicetype[0] != '\0'
        && std::strncmp(data.first.servicetype, kIpConnection, sizeof kIpConnection - 1) != 0
        && std::strncmp(data.second.servicetype, kIpConnection, sizeof kIpConnection - 1) == 0)
        std::swap(data.first, data.second);
    if (data.first.servicetype[0] == '\0' || data.first.controlurl[0] == '\0')
        return std::nullopt;
    // A base address elsewhere is not followed: addresses stay relative to
    // the description.
    if (data.urlbase[0] != '\0' && hostOf(data.urlbase) != location.host)
        data.urlbase[0] = '\0';
    const QByteArray descriptionUrl = "http://" + location.host.toLatin1() + ':' + QByteArray::number(location.port)
                                      + location.path;
    UPNPUrls urls{};
    GetUPNPUrls(&urls, &data, descriptionUrl.constData(), 0);
    const RouterUrl control = urls.controlURL ? RouterUrl::parse(QByteArray(urls.controlURL)) : RouterUrl{};
    FreeUPNPUrls(&urls);
    if (!control.valid() || control.host != location.host)
        return std::nullopt;
    return Service{control, QByteArray(data.first.servicetype)};
}

QByteArray xmlEscaped(const QByteArray& text)
{
    return QString::fromUtf8(text).toHtmlEscaped().toUtf8();
}

// A SOAP answer's values by element name (miniupnpc's reading of it).
class SoapValues {
public:
    explicit SoapValues(const QByteArray& xml) { ParseNameValue(xml.constData(), int(xml.size()), &m_data); }
    ~SoapValues() { ClearNameValueList(&m_data); }
    SoapValues(const SoapValues&) = delete;
    SoapValues& operator=(const SoapValues&) = delete;

    // The text of the first element called `name`; empty when there is none.
    QString value(const char* name)
    {
        const char* text = GetValueFromNameValueList(&m_data, name);
        return text ? QString::fromUtf8(text).trimmed() : QString();
    }

private:
    NameValueParserData m_data{};
};

QString errorText(int code)
{
    const char* text = strupnperror(code);
    return text ? QString::fromUtf8(text) : QStringLiteral("UPnP error %1").arg(code);
}

// A dotted IPv4 address and nothing else.
bool isDottedAddress(const QString& text)
{
    const RouterUrl check = RouterUrl::parse("http://" + text.toLatin1() + "/");
    return check.valid() && check.host == text;
}

}  // namespace

struct UpnpRouter::Call {
    bool ok = false;
    int errorCode = 0;   // the router's UPnP error, when it gave one
    QString error;
    QString value;       // the wanted element of the answer
};

UpnpRouter::UpnpRouter(QString ssdpAddress, quint16 ssdpPort)
    : m_ssdpAddress(std::move(ssdpAddress)), m_ssdpPort(ssdpPort)
{
}

UpnpRouter::~UpnpRouter() = default;

bool UpnpRouter::find(int budgetMs)
{
    m_control = {};
    m_service.clear();
    m_local.clear();
    // The search and the description share the budget.
    const Deadline deadline(std::max(budgetMs, 1));
    const std::optional<SsdpAnswer> found =
        ssdpSearch(kGatewayDeviceType, m_ssdpAddress, m_ssdpPort, deadline, stopSignal());
    if (!found)
        return false;
    const HttpAnswer description = httpExchange(found->location, {}, {}, deadline, stopSignal());
    if (description.status != 200)
        return false;
    const std::optional<Service> service = wanService(description.body, found->location);
    if (!service)
        return false;
    m_control = service->control;
    m_service = service->type;
    m_local = description.localAddress;
    return true;
}

UpnpRouter::Call UpnpRouter::soap(const QByteArray& action,
                                  const QList<std::pair<QByteArray, QByteArray>>& arguments, const QByteArray& wanted)
{
    Call call;
    if (!m_control.valid()) {
        call.error = QStringLiteral("no router");
        return call;
    }
    QByteArray body = "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                      "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:"
                      + action + " xmlns:u=\"" + m_service + "\">";
    for (const auto& [name, value] : arguments)
        body += '<' + name + '>' + xmlEscaped(value) + "</" + name + '>';
    body += "</u:" + action + "></s:Body></s:Envelope>\r\n";
    const HttpAnswer answer =
        httpExchange(m_control, m_service + '#' + action, body, Deadline(kAnswerWaitMs), stopSignal());
    if (answer.status == 0) {
        call.error = answer.error;
        return call;
    }
    if (answer.status != 200) {
        bool ok = false;
        call.errorCode = SoapValues(answer.body).value("errorCode").toInt(&ok);
        call.error = ok ? errorText(call.errorCode) : QStringLiteral("HTTP %1").arg(answer.status);
        return call;
    }
    call.ok = true;
    if (!wanted.isEmpty())
        call.value = SoapValues(answer.body).value(wanted.constData());
    return call;
}

QString UpnpRouter::externalAddress()
{
    const Call call = soap("GetExternalIPAddress", {}, "NewExternalIPAddress");
    // Only an address, whatever else the router put there.
    return call.ok && isDottedAddress(call.value) ? call.value : QString();
}

MapResult UpnpRouter::map(const PortRequest& request, int leaseSeconds, const QString& description)
{
    const QByteArray port = QByteArray::number(request.port);
    auto add = [&](int seconds) {
        return soap("AddPortMapping", {{"NewRemoteHost", {}},
                                       {"NewExternalPort", port},
                                       {"NewProtocol", transportName(request.transport).toLatin1()},
                                       {"NewInternalPort", port},
                                       {"NewInternalClient", m_local.toLatin1()},
                                       {"NewEnabled", "1"},
                                       {"NewPortMappingDescription", description.toUtf8()},
                                       {"NewLeaseDuration", QByteArray::number(seconds)}});
    };
    Call call = add(leaseSeconds);
    int granted = leaseSeconds;
    if (!call.ok && call.errorCode == kOnlyPermanentLeases) {
        call = add(0);
        granted = 0;
    }
    if (!call.ok)
        return {false, 0, call.error};
    return {true, granted, {}};
}

bool UpnpRouter::unmap(const PortRequest& request)
{
    return soap("DeletePortMapping", {{"NewRemoteHost", {}},
                                      {"NewExternalPort", QByteArray::number(request.port)},
                                      {"NewProtocol", transportName(request.transport).toLatin1()}})
        .ok;
}

}  // namespace zandle::platform::portmap
