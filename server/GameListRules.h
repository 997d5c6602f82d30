#pragma once

// The rules of the public game list script, kept apart from the CGI plumbing
// so that they can be read (and reasoned about) on their own.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// Most entries the list keeps unless its set-up says otherwise
// (ZANDLE_LIST_CAPACITY). At that size an announcement from a network that
// holds fewer entries than the largest network takes the place of that
// network's oldest entry; only when no network holds more than the caller's
// would after it, is the list full ("Game list full"). So networks that fill
// the list never keep out a network with fewer games.
inline constexpr std::int64_t kDefaultCapacity = 20000;
// Most entries from one source network (sourceNetwork(): a /24 of IPv4, a
// /64 of IPv6): a few machines cannot fill the list. Each address holds at
// most one entry anyway.
inline constexpr int kMaxEntriesPerNetwork = 32;
// How fast one source network may announce: a bucket of kAnnouncementBurst
// announcements, refilled at kAnnouncementsPerHour. A network whose
// kMaxEntriesPerNetwork hosts all announce every 5 minutes uses half of it.
// Beyond it "Start" is answered 429 and nothing changes.
inline constexpr int kAnnouncementBurst = 2 * kMaxEntriesPerNetwork;
inline constexpr int kAnnouncementsPerHour = 2 * kMaxEntriesPerNetwork * 12;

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

// "List" holds at most this many entries: the answer's size and cost stop
// growing with the list. When more games are listed, the answer takes them
// in turns from every source network, newest first within a network: every
// network's newest game, then every network's second newest, and so on
// (newest first within a turn). So no burst of announcements from some
// networks pushes another network's game out of the answer.
inline constexpr int kMaxListAnswerEntries = 1000;
// A List that searches (any of the fields below, or a cursor) is answered
// with a page of at most this many entries, in the same order, and
// "\nnext=" + a cursor after them when more match.
inline constexpr int kListPageEntries = 100;

// ---- Searching and the rules a host announces --------------------------------
// Fields this version adds to "Start" and "List" after the older ones, their
// values percent-encoded (the older fields stay as they were: unencoded).
//   Start: language (a language tag, "en" for English), board (the side),
//          min_length (the shortest word), mode ("Timed", "FindThemAll"),
//          players, max_players, password ("1": one is asked for, "0": none)
//   List:  the same names pick games with that language, board, shortest
//          word or mode; free_seat=1 games with a free seat; no_password=1
//          games without a password; name=<text> games whose name holds the
//          text (letter case aside); cursor=<from a "next=" line> the next page.
// A host that does not tell (an older copy) is listed with those unknown; a
// search finds its game whatever it asks about the game (nothing tells it
// from a match: the join window shows what the session itself says), and
// still by its name.
inline constexpr std::size_t kMaxLanguageBytes = 16;
inline constexpr std::size_t kMaxModeBytes = 16;
inline constexpr int kLargestBoardSide = 12;
inline constexpr int kLongestWord = 16;
inline constexpr int kMostPlayers = 64;

// ---- FastCGI ----------------------------------------------------------------
// Requests one process of the pool serves at once, and how many of them may
// be waiting on the check of an announcing host (the others stay free for
// "List" and the rest).
inline constexpr int kWorkerThreads = 8;
inline constexpr int kMaxAnnounceChecksPerProcess = 4;

// The source network of an address, for the per-network rules: an IPv4
// address's first three numbers ("192.0.2", its /24), an IPv6 address's
// first four groups ("2001:db8:0:1::/64"); the text itself for anything else.
std::string sourceNetwork(const std::string& address);

// A value of a field this version adds, percent-decoded ("+" is a space).
std::string percentDecode(std::string_view text);
// The fields of a URL's query string ("a=1&b=x%20y"), each percent-decoded;
// the first field of a name wins.
std::map<std::string, std::string> parseQueryString(std::string_view query);
// Text as names are compared in searches: letters in lower case (ASCII, and
// the Latin letters of two-byte UTF-8), everything else as it is.
std::string foldForSearch(std::string_view text);

// What a host of this version announces about its game; empty = not told.
struct AnnouncedGame {
    std::optional<std::string> language;
    std::optional<std::int64_t> board;
    std::optional<std::int64_t> minLength;
    std::optional<std::string> mode;
    std::optional<std::int64_t> players;
    std::optional<std::int64_t> maxPlayers;
    std::optional<std::int64_t> password;
};
// From a "Start" form (values out of range count as not told).
AnnouncedGame announcedGameFromForm(const std::map<std::string, std::string>& form);

// A place in the answer's order: after the entry of this turn and id.
struct ListCursor {
    std::int64_t turn = 0;
    std::int64_t id = 0;
    std::string text() const;
    static std::optional<ListCursor> parse(std::string_view text);
};

// What a List asks for: nothing (as older copies ask), or a search.
struct ListQuery {
    std::optional<std::string> language;
    std::optional<std::int64_t> board;
    std::optional<std::int64_t> minLength;
    std::optional<std::string> mode;
    bool freeSeat = false;
    bool noPassword = false;
    std::string nameContains;  // folded (foldForSearch); empty: any name
    std::optional<ListCursor> after;
    // Any field of this version was given: the answer is a page.
    bool searching = false;

    // The same text for the same question (for keeping answers).
    std::string key() const;
};
// From a List form's fields, or the web page's query string. A field with a
// value it cannot take is left out (a filter nobody could match is no filter).
ListQuery listQueryFromFields(const std::map<std::string, std::string>& fields);
// A language tag as this list keeps it ("de", "pt-BR"), or nothing.
std::optional<std::string> languageTag(std::string_view text);
// "Timed" or "FindThemAll", or nothing.
std::optional<std::string> modeName(std::string_view text);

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
