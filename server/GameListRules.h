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
// An entry disappears this long after its last "Start". A listed host
// announces its game again every 5 minutes, so an entry that has missed two
// announcements belongs to a host that has gone (crashed, lost its line)
// without "Stop"; junk entries empty themselves out just as fast. The web
// server's set-up says the same (ZANDLE_LIST_TTL).
inline constexpr std::int64_t kDefaultEntryLifetimeSeconds = 15 * 60;
// The game's own port when a host's port text gives none (the session
// service's default port).
inline constexpr std::uint16_t kDefaultGamePort = 47624;
// Most entries the list keeps; further "Start"s from new addresses are
// refused. Far above any real number of games at once.
inline constexpr int kMaxEntries = 20000;
// Most entries from one source network (the caller's /24): a few machines
// cannot fill the list. Each address holds at most one entry anyway.
inline constexpr int kMaxEntriesPerNetwork = 32;

// "KillServer" checks whether the reported host still answers, but bounded:
// one check per address at a time, its result remembered for a minute, and
// only a few checks at once; reports beyond that are answered "Kept" at once.
inline constexpr std::int64_t kProbeCacheSeconds = 60;
inline constexpr int kMaxConcurrentProbes = 4;
// A check started longer ago than this no longer counts as running (its
// process died).
inline constexpr std::int64_t kProbeStaleSeconds = 15;

// How long a writer waits for the database lock before giving up (500).
inline constexpr int kBusyTimeoutMs = 10000;

// The source network of an IPv4 address: its first three numbers ("192.0.2").
std::string sourceNetwork(const std::string& address);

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
