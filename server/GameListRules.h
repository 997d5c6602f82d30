#pragma once

// The rules of the public game list script, kept apart from the CGI plumbing
// so that they can be read (and reasoned about) on their own.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zandle::server {

// Largest request body the script reads; anything longer is refused unread.
inline constexpr std::size_t kMaxBodyBytes = 4096;
// Longest stored session name and port text, in bytes (cut on a UTF-8 boundary).
inline constexpr std::size_t kMaxServerNameBytes = 64;
inline constexpr std::size_t kMaxNetPortBytes = 16;
// An entry disappears this long after its last "Start". A host announces its
// game once, so this must outlast a long evening's session; hosts that vanish
// sooner are dropped by "Stop", or by "KillServer" once joiners cannot reach them.
inline constexpr std::int64_t kDefaultEntryLifetimeSeconds = 6 * 3600;
// The game's own port when a host's port text gives none (the session
// service's default port).
inline constexpr std::uint16_t kDefaultGamePort = 47624;
// Most entries the list keeps; further "Start"s from new addresses are refused.
inline constexpr int kMaxEntries = 500;

// The form body as the game sends it: fields separated by "&", each a name,
// "=" and a value, nothing percent-encoded (a session name keeps its spaces).
// A value runs to the next "&". The first field of a name wins; a field
// without "=" has an empty value.
std::map<std::string, std::string> parseFormBody(std::string_view body);

// A session name or port text fit for the list: control characters and "|"
// (the list answer's delimiter) removed, cut to `maxBytes` without splitting a
// UTF-8 sequence.
std::string cleanListText(std::string_view text, std::size_t maxBytes);

// The dotted IPv4 address in `text` in its plain form ("203.0.113.9"), also
// when written as an IPv4-mapped IPv6 address; nothing for anything else.
std::optional<std::string> normaliseIPv4(std::string_view text);

// The TCP port a listed host plays on: the leading number of its port text
// when that is 1..65535, otherwise the game's default port.
std::uint16_t gamePortFromText(std::string_view portText);

}  // namespace zandle::server
