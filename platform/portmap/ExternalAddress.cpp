/*
 * Decides whether a dotted IPv4 string is a public address, and compares a router's claimed
 * address with one seen elsewhere. Both go through parseDotted into a 32-bit value, which
 * isPublicIPv4 tests against each prefix range in kNotPublic.
 */
#include "platform/portmap/ExternalAddress.h"

#include <QStringList>

#include <array>
#include <optional>

namespace zandle::platform::portmap {

namespace {

// Returns the address as an integer with the first octet in the high byte. It returns nothing
// unless there are exactly four plain decimal parts of one to three digits, each at most 255.
std::optional<quint32> parseDotted(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint octet = part.toUInt(&ok);
        if (!ok || part.isEmpty() || part.size() > 3 || octet > 255)
            return std::nullopt;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        value = (value << 8) | octet;
    }
    return value;
}

struct Range {
    quint32 base;
    int prefix;
};

// Addresses nobody on the Internet reaches this computer at (RFC 6890 and friends).
constexpr std::array<Range, 15> kNotPublic = {{
    {0x00000000, 8},    // "this" network
    {0x0A000000, 8},    // private
    {0x64400000, 10},   // shared address space (carrier-grade NAT)
    {0x7F000000, 8},    // loopback
    {0xA9FE0000, 16},   // link-local
    {0xAC100000, 12},   // private
    {0xC0000000, 24},   // protocol assignments
    {0xC0000200, 24},   // documentation (TEST-NET-1)
    {0xC0586300, 24},   // 6to4 relay anycast
    {0xC0A80000, 16},   // private
    {0xC6120000, 15},   // benchmarking
    {0xC6336400, 24},   // documentation (TEST-NET-2)
    {0xCB007100, 24},   // documentation (TEST-NET-3)
    {0xE0000000, 4},    // multicast
    {0xF0000000, 4},    // reserved, and the broadcast address
}};

}  // namespace

bool isPublicIPv4(const QString& address)
{
    const std::optional<quint32> value = parseDotted(address);
    if (!value)
        return false;
    for (const Range& r : kNotPublic) {
        // A prefix of 12 keeps the top 12 bits, giving mask 0xFFF00000; prefix 0 is handled apart
        // because shifting a 32-bit value by 32 is undefined.
        const quint32 mask = r.prefix == 0 ? 0 : ~quint32(0) << (32 - r.prefix);
        if ((*value & mask) == r.base)
            return false;
    }
    return true;
}

ExternalAddressCheck checkExternalAddress(const QString& claimed, const QString& seen)
{
    if (claimed.trimmed().isEmpty())
        return ExternalAddressCheck::Missing;
    if (!isPublicIPv4(claimed))
        return ExternalAddressCheck::NotPublic;
    if (seen.trimmed().isEmpty())
        return ExternalAddressCheck::Unconfirmed;
    const std::optional<quint32> a = parseDotted(claimed);
    const std::optional<quint32> b = parseDotted(seen);
    // Texts that differ only in surrounding spaces or leading zeros still count as equal, since
    // they are compared as parsed integers.
    return a && b && *a == *b ? ExternalAddressCheck::Confirmed : ExternalAddressCheck::Contradicted;
}

}  // namespace zandle::platform::portmap
