#pragma once

// A UPnP router on loopback that behaves as a test tells it: it answers SSDP
// searches at its own UDP port and serves its description and SOAP answers
// over HTTP, honestly or not (a description hundreds of megabytes long, plain
// or chunked; one byte every few seconds; an outside address it does not
// have, a control address on another host, a refusal of leases with an end).
// Runs on a thread of its own with plain sockets.

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace zandle::routertest {

class ScriptedRouter {
public:
    enum class Behaviour {
        Honest,
        HugeDescription,         // announces 200 MB and sends as fast as it is read
        HugeChunkedDescription,  // chunks without end
        SlowDescription,         // one byte every 3 s
        SlowAnswers,             // an honest description, then one byte of each answer every 3 s
        ForeignControl,          // its control address on another host (127.0.0.2), where it listens too
        PermanentLeasesOnly,     // refuses a mapping with an end (UPnP error 725)
    };

    // On loopback with ports of its own by default; as a router on a network,
    // `address` is its address there and searches are taken from the SSDP
    // multicast group at port 1900.
    ScriptedRouter(Behaviour behaviour, QByteArray externalAddress = "1.2.3.4", QByteArray address = "127.0.0.1",
                   bool multicast = false)
        : m_behaviour(behaviour), m_external(std::move(externalAddress)), m_address(std::move(address))
    {
        m_udp = ::socket(AF_INET, SOCK_DGRAM, 0);
        m_tcp = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_tcp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(m_udp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in own{};
        own.sin_family = AF_INET;
        ::inet_pton(AF_INET, m_address.constData(), &own.sin_addr);
        sockaddr_in everywhere{};
        everywhere.sin_family = AF_INET;
        // Listening on every address, so that a request sent to the other
        // host would arrive here and be counted.
        ::bind(m_tcp, reinterpret_cast<const sockaddr*>(m_behaviour == Behaviour::ForeignControl ? &everywhere : &own),
               sizeof own);
        if (multicast) {
            sockaddr_in group{};
            group.sin_family = AF_INET;
            group.sin_port = htons(1900);
            group.sin_addr.s_addr = htonl(INADDR_ANY);
            ::bind(m_udp, reinterpret_cast<const sockaddr*>(&group), sizeof group);
            ip_mreq membership{};
            ::inet_pton(AF_INET, "239.255.255.250", &membership.imr_multiaddr);
            membership.imr_interface = own.sin_addr;
            ::setsockopt(m_udp, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
        } else {
            ::bind(m_udp, reinterpret_cast<const sockaddr*>(&own), sizeof own);
        }
        ::listen(m_tcp, 16);
        m_ssdpPort = portOf(m_udp);
        m_httpPort = portOf(m_tcp);
        m_thread = std::thread([this] { run(); });
    }

    ~ScriptedRouter()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_udp);
        ::close(m_tcp);
    }

    quint16 ssdpPort() const { return m_ssdpPort; }
    // Bytes of descriptions and answers it got out before the other side stopped reading.
    qint64 bytesSent() const { return m_sent; }
    int mappings() const { return m_mappings; }
    // Requests that arrived at another address than its own.
    int requestsElsewhere() const { return m_elsewhere; }

private:
    static quint16 portOf(int fd)
    {
        sockaddr_in own{};
        socklen_t size = sizeof own;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &size);
        return ntohs(own.sin_port);
    }

    QByteArray description() const
    {
        return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
               "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType><deviceList><device>"
               "<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType><deviceList><device>"
               "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType><serviceList><service>"
               "<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
               "<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId><controlURL>"
               + (m_behaviour == Behaviour::ForeignControl
                      ? "http://127.0.0.2:" + QByteArray::number(m_httpPort) + "/ctl/IPConn"
                      : QByteArray("/ctl/IPConn"))
               + "</controlURL>"
               "<eventSubURL>/evt/IPConn</eventSubURL><SCPDURL>/WANIPCn.xml</SCPDURL></service></serviceList>"
               "</device></deviceList></device></deviceList></device></root>";
    }

    QByteArray soapAnswer(const QByteArray& request)
    {
        QByteArray inner;
        if (request.contains("#GetExternalIPAddress")) {
            inner = "<u:GetExternalIPAddressResponse xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">"
                    "<NewExternalIPAddress>" + m_external + "</NewExternalIPAddress></u:GetExternalIPAddressResponse>";
        } else if (request.contains("#AddPortMapping") && m_behaviour == Behaviour::PermanentLeasesOnly
                   && !request.contains("<NewLeaseDuration>0</NewLeaseDuration>")) {
            return {};   // answered as a fault by serve()
        } else if (request.contains("#AddPortMapping")) {
            ++m_mappings;
            inner = "<u:AddPortMappingResponse xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\"/>";
        } else {
            inner = "<u:DeletePortMappingResponse xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\"/>";
        }
        return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
               + inner + "</s:Body></s:Envelope>";
    }

    // Sends until done or until the other side stops reading; false then.
    bool sendAll(int fd, const QByteArray& bytes)
    {
        for (qsizetype at = 0; at < bytes.size();) {
            if (m_stop)
                return false;
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += n;
            m_sent += n;
        }
        return true;
    }

    // Sends `bytes` one at a time, `gapMs` apart.
    bool trickle(int fd, const QByteArray& bytes, int gapMs)
    {
        for (const char c : bytes) {
            if (!sendAll(fd, QByteArray(1, c)))
                return false;
            for (int waited = 0; waited < gapMs && !m_stop; waited += 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    void serve(int fd)
    {
        // The request: headers, then the body its length announces.
        QByteArray request;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (m_stop || ::poll(&p, 1, 2000) <= 0)
                return;
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.append(buffer, n);
            const qsizetype end = request.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            const qsizetype lengthAt = request.toLower().indexOf("content-length:");
            const int length = lengthAt < 0 ? 0 : request.mid(lengthAt + 15, request.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toInt();
            if (request.size() >= end + 4 + length)
                break;
        }
        const bool isDescription = request.startsWith("GET ");
        if (isDescription && m_behaviour == Behaviour::HugeDescription) {
            const qint64 announced = 200ll * 1024 * 1024;
            if (!sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(announced) + "\r\n\r\n"))
                return;
            const QByteArray block(64 * 1024, ' ');
            for (qint64 sent = 0; sent < announced && sendAll(fd, block); sent += block.size()) {
            }
            return;
        }
        if (isDescription && m_behaviour == Behaviour::HugeChunkedDescription) {
            if (!sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n"))
                return;
            const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, ' ') + "\r\n";
            while (sendAll(fd, chunk)) {
            }
            return;
        }
        sockaddr_in at{};
        socklen_t atSize = sizeof at;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &atSize);
        char atText[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &at.sin_addr, atText, sizeof atText);
        if (m_address != atText)
            ++m_elsewhere;
        QByteArray body = isDescription ? description() : soapAnswer(request);
        QByteArray status = "200 OK";
        if (body.isEmpty()) {
            status = "500 Internal Server Error";
            body = "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                   "<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
                   "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>725</errorCode>"
                   "<errorDescription>OnlyPermanentLeasesSupported</errorDescription></UPnPError></detail>"
                   "</s:Fault></s:Body></s:Envelope>";
        }
        const QByteArray answer = "HTTP/1.1 " + status + "\r\nContent-Type: text/xml\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        const bool slow = (isDescription && m_behaviour == Behaviour::SlowDescription)
                          || (!isDescription && m_behaviour == Behaviour::SlowAnswers);
        if (slow)
            trickle(fd, answer, 3000);
        else
            sendAll(fd, answer);
    }

    void run()
    {
        std::vector<std::thread> exchanges;
        while (!m_stop) {
            pollfd fds[2] = {{m_udp, POLLIN, 0}, {m_tcp, POLLIN, 0}};
            if (::poll(fds, 2, 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                char datagram[2048];
                sockaddr_in from{};
                socklen_t size = sizeof from;
                const ssize_t n = ::recvfrom(m_udp, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &size);
                if (n > 0 && QByteArray(datagram, n).startsWith("M-SEARCH")) {
                    const QByteArray reply = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: "
                                             "urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\nUSN: uuid:test\r\n"
                                             "LOCATION: http://" + m_address + ':' + QByteArray::number(m_httpPort) + "/rootDesc.xml\r\n\r\n";
                    ::sendto(m_udp, reply.constData(), size_t(reply.size()), 0, reinterpret_cast<const sockaddr*>(&from), size);
                }
            }
            if (fds[1].revents & POLLIN) {
                const int fd = ::accept(m_tcp, nullptr, nullptr);
                if (fd >= 0)
                    exchanges.emplace_back([this, fd] {
                        serve(fd);
                        ::close(fd);
                    });
            }
        }
        for (std::thread& t : exchanges)
            t.join();
    }

    const Behaviour m_behaviour;
    const QByteArray m_external;
    const QByteArray m_address;
    int m_udp = -1;
    int m_tcp = -1;
    quint16 m_ssdpPort = 0;
    quint16 m_httpPort = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_sent{0};
    std::atomic<int> m_mappings{0};
    std::atomic<int> m_elsewhere{0};
    std::thread m_thread;
};

}  // namespace zandle::routertest
