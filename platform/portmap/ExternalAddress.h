#pragma once

// Whether the outside address a router reports may be shown as the game's
// address. A router on the local network can claim anything (another
// network's address, 8.8.8.8): its answer counts only when it is a public
// address and, when the public game list saw this computer's address, only
// when the two agree.

#include <QString>

namespace zandle::platform::portmap {

enum class ExternalAddressCheck {
    Missing,       // the router reported no address
    NotPublic,     // not an address others on the Internet can reach
    Contradicted,  // the public list sees this computer at another address
    Unconfirmed,   // public, and there is no other answer to hold it against
    Confirmed,     // the public list sees the same address
};

// True for a dotted IPv4 address outside every private, shared, loopback,
// link-local, documentation, benchmarking, multicast and reserved range.
bool isPublicIPv4(const QString& address);

// `claimed`: the router's answer; `seen`: the public list's "MyIP" answer,
// empty when it gave none.
ExternalAddressCheck checkExternalAddress(const QString& claimed, const QString& seen);

// The address may be shown as the game's address.
inline bool mayShow(ExternalAddressCheck check)
{
    return check == ExternalAddressCheck::Unconfirmed || check == ExternalAddressCheck::Confirmed;
}

}  // namespace zandle::platform::portmap
