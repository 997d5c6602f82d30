#pragma once

// The web page of open games: GET of its own path (kDefaultPagePath; the game
// list's address keeps refusing GET) answers an HTML page made here, with the
// list's search as query parameters (the same names as a "List" search:
// language, board, min_length, mode, free_seat, no_password, name, cursor).
// Every text from the list is escaped; the page has no script at all, and
// its Content-Security-Policy allows none, nor anything from elsewhere: its
// one stylesheet comes from the same program (<path>/style.css).

#include "ListAnswer.h"
#include "ListDatabase.h"
#include "ListRequests.h"

#include <cstdint>
#include <string>

namespace zandle::server {

inline constexpr char kDefaultPagePath[] = "/games";
// Games on one page; a "More games" link shows the next ones.
inline constexpr int kPageGames = 50;
// The page's policy: nothing but its own stylesheet, and forms sent to itself.
inline constexpr char kPagePolicy[] =
    "default-src 'none'; style-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

struct PageRequest {
    std::string method;
    std::string path;      // PATH_INFO: "" or "/" for the page, "/style.css"
    std::string query;     // QUERY_STRING
    std::string pagePath;  // where the page is (its links and form point there)
    std::int64_t now = 0;
    std::int64_t lifetime = 0;
};

// The answer to a request for the page or its stylesheet. `db` may be null
// (the database cannot be opened): the page says the list is unavailable.
Reply servePage(const PageRequest& request, Database* db);

// Text as HTML shows it: & < > " ' written as references.
std::string escapeHtml(std::string_view text);

// Where a game's entry on the page leads: for now the address and port a
// player types into the join window (no link); the one place to change when
// the game opens links of its own.
struct JoinLink {
    std::string href;  // empty: no link, only the text
    std::string text;
};
JoinLink joinLink(const ListedGame& game);

}  // namespace zandle::server
