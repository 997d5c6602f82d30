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

// ---- Reachability checks ---------------------------------------------------
// A host is listed only once the list server itself has reached its game port
// (a TCP connection accepted). "Start" checks the announcing host while the
// request waits, "KillServer" asks for a check and is answered at once; the
// checks it asks for run in one background checker process per list.

// How long a check waits for the host to accept the connection.
inline constexpr int kDefaultCheckTimeoutMs = 1500;
// A finished check's answer is reused for this long: a host reported by many
// players is checked once a minute at most.
inline constexpr std::int64_t kCheckCacheSeconds = 60;
// A check started longer ago than this and never finished no longer counts
// as running (its process died).
inline constexpr std::int64_t kCheckStaleSeconds = 15;
// Connections the checker has under way at once.
inline constexpr int kMaxChecksAtOnce = 32;
// The checker ends after this long without work; the next request that asks
// for a check starts it again.
inline constexpr int kCheckerIdleExitMs = 10000;

// ---- Answers ------------------------------------------------------------------
// "Start": the game is listed; the list server could not reach it, so it is
// not listed; or its check is still under way (it is listed once it answers).
inline constexpr std::string_view kAnswerListed = "OK";
inline constexpr std::string_view kAnswerUnreachable = "Unreachable";
inline constexpr std::string_view kAnswerChecking = "Checking";
// "KillServer": a check of the host is under way or asked for; the last
// check (less than a minute old) reached it; it did not, and the entry is
// gone; the host has no live entry.
inline constexpr std::string_view kAnswerKept = "Kept";
inline constexpr std::string_view kAnswerRemoved = "Removed";
inline constexpr std::string_view kAnswerNotListed = "Not listed";

// "List" holds at most this many entries, newest announcement first: the
// answer's size and cost stop growing with the list, and a joining player
// sees the games most likely still open.
inline constexpr int kMaxListAnswerEntries = 1000;

// ---- FastCGI ----------------------------------------------------------------
// Requests one process of the pool serves at once, and how many of them may
// be waiting on the check of an announcing host (the others stay free for
// "List" and the rest).
inline constexpr int kWorkerThreads = 8;
inline constexpr int kMaxAnnounceChecksPerProcess = 4;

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
