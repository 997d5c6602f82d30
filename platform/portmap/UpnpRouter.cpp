#include "platform/portmap/UpnpRouter.h"

#include <QXmlStreamReader>

namespace zandle::platform::portmap {

namespace {

// The device type searched for; routers of a later version answer it too.
constexpr char kGatewayDeviceType[] = "urn:schemas-upnp-org:device:InternetGatewayDevice:1";
constexpr char kIpConnection[] = "urn:schemas-upnp-org:service:WANIPConnection:";
constexpr char kPppConnection[] = "urn:schemas-upnp-org:service:WANPPPConnection:";
// UPnP error: the router keeps only mappings without an end ("0" lease).
constexpr int kOnlyPermanentLeases = 725;

struct Service {
    RouterUrl control;
    QByteArray type;
};

// The WAN connection service of a device description (an IP connection
// preferred to a PPP one), its control address taken relative to the
// description's own and kept only on the same router.
std::optional<Service> wanService(const QByteArray& xml, const RouterUrl& location)
{
    QXmlStreamReader reader(xml);
    RouterUrl base = location;
    std::optional<Service> ip;
    std::optional<Service> ppp;
    QByteArray type;
    QByteArray control;
    int serviceDepth = -1;
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView name = reader.name();
            if (name == u"URLBase") {
                const RouterUrl given = RouterUrl::parse(reader.readElementText().toLatin1());
                --depth;
                if (given.valid() && given.host == location.host)
                    base = given;
            } else if (name == u"service") {
                serviceDepth = depth;
                type.clear();
                control.clear();
            } else if (serviceDepth >= 0 && name == u"serviceType") {
                type = reader.readElementText().trimmed().toLatin1();
                --depth;
            } else if (serviceDepth >= 0 && name == u"controlURL") {
                control = reader.readElementText().trimmed().toLatin1();
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == serviceDepth && reader.name() == u"service") {
                serviceDepth = -1;
                const RouterUrl url = RouterUrl::parse(control, &base);
                if (url.valid() && url.host == location.host) {
                    if (type.startsWith(kIpConnection) && !ip)
                        ip = Service{url, type};
                    else if (type.startsWith(kPppConnection) && !ppp)
                        ppp = Service{url, type};
                }
            }
            --depth;
        }
    }
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return std::nullopt;
    return ip ? ip : ppp;
}

QByteArray xmlEscaped(const QByteArray& text)
{
    return QString::fromUtf8(text).toHtmlEscaped().toUtf8();
}

// The text of the first element called `name` in a SOAP answer.
QString elementText(const QByteArray& xml, QStringView name)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            return reader.readElementText().trimmed();
    }
    return {};
}

QString errorText(int code)
{
    switch (code) {
    case 402: return QStringLiteral("Invalid Args");
    case 501: return QStringLiteral("Action Failed");
    case 606: return QStringLiteral("Action not authorized");
    case 714: return QStringLiteral("NoSuchEntryInArray");
    case 715: return QStringLiteral("WildCardNotPermittedInSrcIP");
    case 716: return QStringLiteral("WildCardNotPermittedInExtPort");
    case 718: return QStringLiteral("ConflictInMappingEntry");
    case 724: return QStringLiteral("SamePortValuesRequired");
    case 725: return QStringLiteral("OnlyPermanentLeasesSupported");
    default: return QStringLiteral("UPnP error %1").arg(code);
    }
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
        call.errorCode = elementText(answer.body, u"errorCode").toInt(&ok);
        call.error = ok ? errorText(call.errorCode) : QStringLiteral("HTTP %1").arg(answer.status);
        return call;
    }
    call.ok = true;
    if (!wanted.isEmpty())
        call.value = elementText(answer.body, QString::fromLatin1(wanted));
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
