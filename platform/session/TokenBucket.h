#pragma once

#include "platform/session/SessionService.h"

#include <algorithm>
#include <cmath>

namespace zandle::platform::session {

// A member's allowance of messages and bytes, refilled with time: the host
// drops what goes beyond it, and a member paces its own sending with a
// slightly smaller one so that nothing it sends is dropped.
class TokenBucket {
public:
    TokenBucket(const SessionOptions::Allowance& allowance, qint64 now)
        : m_allowance(allowance), m_last(now), m_messages(allowance.messageBurst), m_bytes(allowance.byteBurst)
    {
    }

    // Whether a message of `bytes` bytes may pass now; takes its tokens if so.
    bool take(qint64 now, qsizetype bytes)
    {
        refill(now);
        if (m_messages < 1.0 || m_bytes < double(bytes))
            return false;
        m_messages -= 1.0;
        m_bytes -= double(bytes);
        return true;
    }

    // Milliseconds from `now` until a message of `bytes` bytes may pass
    // (0: it may pass now). Never less than 1 when it may not pass now; a
    // message larger than the byte burst never passes (a very long time).
    qint64 msUntil(qint64 now, qsizetype bytes)
    {
        refill(now);
        if (double(bytes) > m_allowance.byteBurst || m_allowance.messagesPerSecond <= 0
            || m_allowance.bytesPerSecond <= 0)
            return kNever;
        const double messageWait = m_messages >= 1.0 ? 0 : (1.0 - m_messages) / m_allowance.messagesPerSecond;
        const double byteWait = m_bytes >= double(bytes) ? 0 : (double(bytes) - m_bytes) / m_allowance.bytesPerSecond;
        const double seconds = std::max(messageWait, byteWait);
        return seconds <= 0 ? 0 : std::max<qint64>(1, qint64(std::ceil(seconds * 1000.0)));
    }

    static constexpr qint64 kNever = qint64(1) << 40;

private:
    void refill(qint64 now)
    {
        const double seconds = double(std::max<qint64>(0, now - m_last)) / 1000.0;
        m_last = std::max(m_last, now);
        m_messages = std::min<double>(m_allowance.messageBurst, m_messages + seconds * m_allowance.messagesPerSecond);
        m_bytes = std::min<double>(m_allowance.byteBurst, m_bytes + seconds * m_allowance.bytesPerSecond);
    }

    SessionOptions::Allowance m_allowance;
    qint64 m_last;
    double m_messages;
    double m_bytes;
};

// The allowance a member paces itself by: a tenth under the host's in every
// figure, so that jitter on the way (messages sent apart arriving together)
// never pushes them over the host's.
inline SessionOptions::Allowance pacedAllowance(const SessionOptions::Allowance& host)
{
    auto under = [](int v) { return std::max(1, v - v / 10); };
    return {under(host.messagesPerSecond), under(host.messageBurst), under(host.bytesPerSecond),
            under(host.byteBurst)};
}

}  // namespace zandle::platform::session
