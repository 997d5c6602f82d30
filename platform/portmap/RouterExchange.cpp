#include "platform/portmap/RouterExchange.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zandle::platform::portmap {

namespace {

// Headers of one answer are at most this long (the rest of the cap is body).
constexpr int kMaxHeaderBytes = 8 * 1024;

// Closes its descriptor when it goes out of scope, so every early return in the exchanges frees
// the socket; a negative descriptor from a failed socket() is held but never closed, and copying
// is deleted so nothing is closed twice.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Stopped is kept apart from TimedOut only so waitError can report the exchange as abandoned
// rather than slow.
enum class Wait { Ready, TimedOut, Stopped };

// Waits until `fd` is ready for `events`, the deadline passes or `stop` is raised.
Wait waitFor(int fd, short events, const Deadline& deadline, const StopSignal* stop)
{
    for (;;) {
        // The flag is checked before every poll so a stop still ends the wait when eventfd could
        // not be made, since poll ignores the entry whose descriptor is -1.
        if (stop && stop->raised())
            return Wait::Stopped;
        // Recomputed on each pass, so retries after EINTR never stretch the deadline.
        const int left = deadline.remainingMs();
        if (left <= 0)
            return Wait::TimedOut;
        pollfd fds[2] = {{fd, events, 0}, {stop ? stop->descriptor() : -1, POLLIN, 0}};
        const int n = ::poll(fds, 2, left);
        if (n < 0 && errno == EINTR)
            continue;
        // Any poll failure other than an interruption is reported as the router taking too long.
        if (n < 0)
            return Wait::TimedOut;
        // Checked before the socket, so a raised stop wins even when the socket became ready at
        // the same moment.
        if (fds[1].revents & POLLIN)
            return Wait::Stopped;
        // Any event, including an error or hang-up, counts as ready; the following send, recv or
        // SO_ERROR reveals the failure.
        if (fds[0].revents)
            return Wait::Ready;
    }
}

QString waitError(Wait w)
{
    return w == Wait::Stopped ? QStringLiteral("abandoned") : QStringLiteral("the router took too long to answer");
}

bool parseIPv4(const QString& text, in_addr& out)
{
    const QByteArray latin = text.toLatin1();
    return ::inet_pton(AF_INET, latin.constData(), &out) == 1;
}

QString addressText(const in_addr& address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    // Printing the parsed address back gives each address one spelling, which the host comparisons
    // in ssdpSearch and the UPnP code depend on.
    return QString::fromLatin1(text);
}

// The value of header `name` (lower case, with its colon) in `head`, trimmed.
QByteArray headerValue(const QByteArray& head, const QByteArray& name)
{
    // Splits on '\n' and trims, so the '\r' of each line goes; the name is compared
    // case-insensitively and the first matching line wins. Example: "Content-Length: 42\r" with
    // "content-length:" gives "42".
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.size() > name.size() && trimmed.left(name.size()).toLower() == name)
            return trimmed.mid(name.size()).trimmed();
    }
    return {};
}

// The body of a chunked answer; nothing when it is cut short or malformed.
std::optional<QByteArray> unchunk(const QByteArray& raw)
{
    // Also called on a partial body while reading, where nullopt means more must arrive. Example:
    // "5\r\nhello\r\n0\r\n\r\n" gives "hello"; trailers after the zero chunk are not looked at.
    QByteArray body;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype eol = raw.indexOf("\r\n", pos);
        if (eol < 0)
            return std::nullopt;
        bool ok = false;
        // Chunk extensions after ';' are dropped before the hex size is read.
        const qsizetype size = raw.mid(pos, eol - pos).split(';').first().trimmed().toLongLong(&ok, 16);
        // A size larger than the whole input is refused at once, which also keeps size + 2 below
        // from overflowing.
        if (!ok || size < 0 || size > raw.size())
            return std::nullopt;
        pos = eol + 2;
        if (size == 0)
            return body;
        // Needs the chunk's data and its closing CRLF; the CRLF bytes themselves are skipped, not
        // checked.
        if (raw.size() - pos < size + 2)
            return std::nullopt;
        body.append(raw.mid(pos, size));
        pos += size + 2;
    }
}

}  // namespace

// Non-blocking eventfd; when it cannot be made m_fd stays -1 and only the flag, checked between
// polls, stops waits.
StopSignal::StopSignal() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void StopSignal::raise()
{
    // Set before the write so a waiter woken by the descriptor, or one checking between polls,
    // already sees it; the counter is never read back here, so the descriptor stays readable and
    // every later wait ends at once.
    m_raised = true;
    if (m_fd >= 0) {
        const quint64 one = 1;
        // A failed write is ignored; the flag still ends waits at their next check.
        [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof one);
    }
}

RouterUrl RouterUrl::parse(const QByteArray& text, const RouterUrl* base)
{
    RouterUrl url;
    const QByteArray t = text.trimmed();
    if (t.startsWith('/')) {
        if (!base || !base->valid())
            return {};
        url = *base;
        url.path = t;
        return url;
    }
    if (t.left(7).toLower() != "http://")
        return {};
    const QByteArray rest = t.mid(7);
    const qsizetype slash = rest.indexOf('/');
    const QByteArray authority = slash < 0 ? rest : rest.left(slash);
    url.path = slash < 0 ? QByteArray("/") : rest.mid(slash);
    const qsizetype colon = authority.indexOf(':');
    const QString host = QString::fromLatin1(colon < 0 ? authority : authority.left(colon));
    if (colon >= 0) {
        bool ok = false;
        const uint port = authority.mid(colon + 1).toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            return {};
        url.port = quint16(port);
    }
    in_addr check{};
    if (!parseIPv4(host, check))
        return {};
    url.host = addressText(check);
    for (const char c : url.path)
        if (uchar(c) <= 0x20 || uchar(c) >= 0x7f)
            return {};   // nothing that could break the request line
    return url;
}

HttpAnswer httpExchange(const RouterUrl& url, const QByteArray& soapAction, const QByteArray& body,
                        const Deadline& deadline, const StopSignal* stop)
{
    HttpAnswer answer;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(url.port);
    if (!url.valid() || !parseIPv4(url.host, to.sin_addr)) {
        answer.error = QStringLiteral("unusable router address");
        return answer;
    }
    // Non-blocking, so connect can return EINPROGRESS and its completion is awaited with poll
    // under the same deadline as every later step.
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0) {
        answer.error = QStringLiteral("no socket");
        return answer;
    }
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
        answer.error = QStringLiteral("the router refused the connection");
        return answer;
    }
    if (const Wait w = waitFor(socket.fd(), POLLOUT, deadline, stop); w != Wait::Ready) {
        answer.error = waitError(w);
        return answer;
    }
    // Writability only means the connect finished; SO_ERROR says whether it succeeded.
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size);
    if (error != 0) {
        answer.error = QStringLiteral("the router refused the connection");
        return answer;
    }
    sockaddr_in own{};
    socklen_t ownSize = sizeof own;
    // The local end of this connection is this computer's address on the route to the router;
    // UpnpRouter sends it as NewInternalClient.
    if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&own), &ownSize) == 0)
        answer.localAddress = addressText(own.sin_addr);

    // Every request asks for Connection: close, so the router's close can mark the end of an
    // answer that gives neither length nor chunks.
    const QByteArray host = url.host.toLatin1() + ':' + QByteArray::number(url.port);
    QByteArray request;
    if (soapAction.isEmpty()) {
        request = "GET " + url.path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
    } else {
        request = "POST " + url.path + " HTTP/1.1\r\nHost: " + host
                  + "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: \"" + soapAction
                  + "\"\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
                  + body;
    }
    // send may take only part of the request; each pass waits for writability again, and
    // MSG_NOSIGNAL keeps a closed connection from raising SIGPIPE.
    for (qsizetype sent = 0; sent < request.size();) {
        if (const Wait w = waitFor(socket.fd(), POLLOUT, deadline, stop); w != Wait::Ready) {
            answer.error = waitError(w);
            return answer;
        }
        const ssize_t n = ::send(socket.fd(), request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            answer.error = QStringLiteral("the router closed the connection");
            return answer;
        }
        if (n > 0)
            sent += n;
    }

    // Read up to the cap; the answer ends where its length says, at the end
    // of its last chunk, or when the router closes the connection.
    QByteArray raw;
    qsizetype headEnd = -1;
    QByteArray head;
    qint64 contentLength = -1;
    bool chunked = false;
    bool closed = false;
    for (;;) {
        // Headers are read once, when the blank line arrives, so a Content-Length over the cap is
        // refused before any body is read.
        if (headEnd < 0) {
            headEnd = raw.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                head = raw.left(headEnd);
                const QByteArray length = headerValue(head, "content-length:");
                bool ok = false;
                contentLength = length.isEmpty() ? -1 : length.toLongLong(&ok);
                if (!length.isEmpty() && (!ok || contentLength < 0)) {
                    answer.error = QStringLiteral("the router's answer is malformed");
                    return answer;
                }
                chunked = headerValue(head, "transfer-encoding:").toLower().contains("chunked");
                if (contentLength > kMaxRouterAnswerBytes) {
                    answer.error = QStringLiteral("the router's answer is too long");
                    return answer;
                }
            } else if (raw.size() > kMaxHeaderBytes) {
                answer.error = QStringLiteral("the router's answer is too long");
                return answer;
            }
        }
        if (headEnd >= 0) {
            const qsizetype have = raw.size() - headEnd - 4;
            // A chunked body is parsed again from its start after each read until its zero chunk
            // is there; a body with neither length nor chunks is read until the close.
            if (!chunked && contentLength >= 0 && have >= contentLength)
                break;
            if (chunked && unchunk(raw.mid(headEnd + 4)))
                break;
        }
        if (closed)
            break;
        if (const Wait w = waitFor(socket.fd(), POLLIN, deadline, stop); w != Wait::Ready) {
            answer.error = waitError(w);
            return answer;
        }
        char buffer[8192];
        const ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        // Zero is an orderly close; any other recv error is treated as a close too, and what was
        // read is judged below.
        if (n <= 0) {
            closed = true;
            continue;
        }
        // The whole read is capped at 8 KiB plus 64 KiB, 73,728 bytes.
        if (raw.size() + n > kMaxHeaderBytes + kMaxRouterAnswerBytes) {
            answer.error = QStringLiteral("the router's answer is too long");
            return answer;
        }
        raw.append(buffer, n);
    }
    if (headEnd < 0) {
        answer.error = QStringLiteral("the router's answer is cut short");
        return answer;
    }
    const QList<QByteArray> statusLine = head.left(head.indexOf("\r\n")).split(' ');
    bool ok = false;
    // Example: "HTTP/1.1 200 OK" splits into "HTTP/1.1", "200", "OK", giving status 200.
    const int status = statusLine.size() >= 2 && statusLine.first().startsWith("HTTP/") ? statusLine.at(1).toInt(&ok) : 0;
    if (!ok || status < 100 || status > 599) {
        answer.error = QStringLiteral("the router's answer is malformed");
        return answer;
    }
    QByteArray content = raw.mid(headEnd + 4);
    // When both are present, chunked encoding wins over Content-Length.
    if (chunked) {
        const std::optional<QByteArray> joined = unchunk(content);
        if (!joined) {
            answer.error = QStringLiteral("the router's answer is cut short");
            return answer;
        }
        content = *joined;
    } else if (contentLength >= 0) {
        if (content.size() < contentLength) {
            answer.error = QStringLiteral("the router's answer is cut short");
            return answer;
        }
        // Bytes past the stated length are dropped.
        content.truncate(contentLength);
    }
    // Also caps close-delimited and unchunked bodies, which no earlier check measured as body
    // alone.
    if (content.size() > kMaxRouterAnswerBytes) {
        answer.error = QStringLiteral("the router's answer is too long");
        return answer;
    }
    answer.status = status;
    answer.body = content;
    return answer;
}

std::optional<SsdpAnswer> ssdpSearch(const QByteArray& searchTarget, const QString& ssdpAddress, quint16 ssdpPort,
                                     const Deadline& deadline, const StopSignal* stop)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(ssdpPort);
    if (!parseIPv4(ssdpAddress, to.sin_addr))
        return std::nullopt;
    Socket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0)
        return std::nullopt;
    // A multicast TTL of 2 limits how far the search travels.
    const unsigned char ttl = 2;
    ::setsockopt(socket.fd(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    const QByteArray query = "M-SEARCH * HTTP/1.1\r\nHOST: " + ssdpAddress.toLatin1() + ':'
                             + QByteArray::number(ssdpPort) + "\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\nST: "
                             + searchTarget + "\r\n\r\n";
    // Asked twice (a datagram may be lost): now, and halfway through.
    const int resendAt = deadline.remainingMs() / 2;
    // Example: with 1800 ms left, resendAt is 900; the first wait lasts 900 ms, then the query
    // goes again and the rest of the time is waited.
    bool resent = false;
    ::sendto(socket.fd(), query.constData(), size_t(query.size()), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
    for (;;) {
        const int left = deadline.remainingMs();
        if (left <= 0)
            return std::nullopt;
        int wait = left;
        if (!resent) {
            if (left <= resendAt) {
                resent = true;
                ::sendto(socket.fd(), query.constData(), size_t(query.size()), 0,
                         reinterpret_cast<const sockaddr*>(&to), sizeof to);
            } else {
                wait = left - resendAt;
            }
        }
        const Wait w = waitFor(socket.fd(), POLLIN, Deadline(wait), stop);
        if (w == Wait::Stopped)
            return std::nullopt;
        // The short wait ending only means the resend point or the deadline has come; the loop's
        // top handles both.
        if (w == Wait::TimedOut)
            continue;
        char datagram[2048];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t n = ::recvfrom(socket.fd(), datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from),
                                     &fromSize);
        // A failed or empty read is skipped, as is any reply other than a 200.
        if (n <= 0)
            continue;
        const QByteArray reply(datagram, n);
        if (!reply.startsWith("HTTP/1.1 200") && !reply.startsWith("HTTP/1.0 200"))
            continue;
        SsdpAnswer answer;
        answer.from = addressText(from.sin_addr);
        // Parsed without a base, so a relative LOCATION is invalid and its reply skipped.
        answer.location = RouterUrl::parse(headerValue(reply, "location:"));
        // A device may only point to a description of its own.
        if (answer.location.valid() && answer.location.host == answer.from)
            return answer;
    }
}

}  // namespace zandle::platform::portmap
