/*
 * Speaks NAT-PMP to the gateway through libnatpmp. find() opens a session, asks for the public
 * address and keeps the session only on success; map() and unmap() then send mapping requests over
 * it. Each request is followed by Session::await, which lets libnatpmp resend while polling the
 * socket and the stop signal's descriptor within a time budget.
 */
#include "platform/portmap/NatPmpRouter.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <natpmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>

namespace zandle::platform::portmap {

namespace {

// Turns libnatpmp's error codes into short messages for MapResult.error.
QString errorText(int code)
{
    switch (code) {
    case NATPMP_ERR_NOTAUTHORIZED: return QStringLiteral("not authorized");
    case NATPMP_ERR_NETWORKFAILURE: return QStringLiteral("network failure");
    case NATPMP_ERR_OUTOFRESOURCES: return QStringLiteral("out of resources");
    case NATPMP_ERR_UNSUPPORTEDOPCODE: return QStringLiteral("unsupported request");
    case NATPMP_ERR_UNSUPPORTEDVERSION: return QStringLiteral("unsupported version");
    case NATPMP_ERR_RECVFROM: return QStringLiteral("no NAT-PMP service on the gateway");
    default: return QStringLiteral("NAT-PMP error %1").arg(code);
    }
}

}  // namespace

struct NatPmpRouter::Session {
    natpmp_t handle{};
    bool open = false;
    // closenatpmp runs only after initnatpmp succeeded, so a failed find() releases nothing it did
    // not open.
    ~Session()
    {
        if (open)
            closenatpmp(&handle);
    }

    // Waits for the answer to the request just sent, at most `budgetMs`;
    // libnatpmp resends on its own schedule meanwhile. 0 on an answer,
    // otherwise a libnatpmp error (or NATPMP_TRYAGAIN when time ran out).
    int await(natpmpresp_t& response, int budgetMs, const StopSignal* stop)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const int result = readnatpmpresponseorretry(&handle, &response);
            if (result != NATPMP_TRYAGAIN)
                return result;
            // The budget counts from the first read, so resends inside the loop do not extend it.
            const qint64 left = budgetMs - clock.elapsed();
            if (left <= 0)
                return NATPMP_TRYAGAIN;
            timeval wait{};
            getnatpmprequesttimeout(&handle, &wait);
            const qint64 retryMs = qint64(wait.tv_sec) * 1000 + wait.tv_usec / 1000;
            // Sleeps until libnatpmp's next resend time, at least 1 ms and never past the budget;
            // a 250 ms retry with 100 ms left waits 100 ms.
            const qint64 ms = std::clamp<qint64>(retryMs, 1, left);
            if (stop && stop->raised())
                return NATPMP_TRYAGAIN;
            // Input on the stop descriptor ends the wait early; poll ignores the second entry when
            // it is -1, as it is with no stop signal.
            pollfd fds[2] = {{handle.s, POLLIN, 0}, {stop ? stop->descriptor() : -1, POLLIN, 0}};
            ::poll(fds, 2, int(ms));
        }
    }
};

NatPmpRouter::NatPmpRouter() = default;
NatPmpRouter::~NatPmpRouter() = default;

bool NatPmpRouter::find(int budgetMs)
{
    // The old session is dropped first, so a failed search leaves no router to map with.
    m_session.reset();
    auto session = std::make_unique<Session>();
    if (initnatpmp(&session->handle, 0, 0) < 0)
        return false;
    session->open = true;
    if (sendpublicaddressrequest(&session->handle) < 0)
        return false;
    natpmpresp_t response{};
    if (session->await(response, std::max(budgetMs, 1), stopSignal()) < 0 || response.type != NATPMP_RESPTYPE_PUBLICADDRESS)
        return false;
    // inet_ntoa returns a shared static buffer, so its text is copied at once.
    m_external = QString::fromLatin1(inet_ntoa(response.pnu.publicaddress.addr));
    // The socket is connected to the gateway: its own address is this
    // computer's address on the router's side.
    sockaddr_in own{};
    socklen_t length = sizeof own;
    if (getsockname(session->handle.s, reinterpret_cast<sockaddr*>(&own), &length) == 0)
        m_local = QString::fromLatin1(inet_ntoa(own.sin_addr));
    m_session = std::move(session);
    return true;
}

MapResult NatPmpRouter::map(const PortRequest& request, int leaseSeconds, const QString&)
{
    if (!m_session)
        return {false, 0, QStringLiteral("no router")};
    const int protocol = request.transport == Transport::Tcp ? NATPMP_PROTOCOL_TCP : NATPMP_PROTOCOL_UDP;
    // The same port is asked for inside and out; the lease is kept at 1 second or more because a
    // lifetime of 0 asks NAT-PMP to remove the mapping.
    if (sendnewportmappingrequest(&m_session->handle, protocol, request.port, request.port,
                                  uint32_t(std::max(leaseSeconds, 1)))
        < 0)
        return {false, 0, QStringLiteral("request not sent")};
    natpmpresp_t response{};
    const int result = m_session->await(response, kAnswerWaitMs, stopSignal());
    if (result == NATPMP_TRYAGAIN)
        return {false, 0, QStringLiteral("no answer")};
    if (result < 0)
        return {false, 0, errorText(result)};
    // On a different public port, a lifetime-0 request removes the mapping the router just made;
    // its answer is awaited but ignored.
    if (response.pnu.newportmapping.mappedpublicport != request.port) {
        // Another port outside is no use: players are told this one.
        sendnewportmappingrequest(&m_session->handle, protocol, request.port,
                                  response.pnu.newportmapping.mappedpublicport, 0);
        natpmpresp_t ignored{};
        m_session->await(ignored, kAnswerWaitMs, stopSignal());
        return {false, 0, QStringLiteral("the router offered port %1 instead")
                              .arg(response.pnu.newportmapping.mappedpublicport)};
    }
    return {true, int(response.pnu.newportmapping.lifetime), {}};
}

bool NatPmpRouter::unmap(const PortRequest& request)
{
    if (!m_session)
        return false;
    const int protocol = request.transport == Transport::Tcp ? NATPMP_PROTOCOL_TCP : NATPMP_PROTOCOL_UDP;
    // Public port 0 with lifetime 0 asks the router to remove the mapping for this private port.
    if (sendnewportmappingrequest(&m_session->handle, protocol, request.port, 0, 0) < 0)
        return false;
    natpmpresp_t response{};
    // Any answer, as opposed to an error or a timeout, counts as removed.
    return m_session->await(response, kAnswerWaitMs, stopSignal()) >= 0;
}

}  // namespace zandle::platform::portmap
