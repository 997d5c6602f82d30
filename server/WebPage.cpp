/*
 * Builds the public HTML page of open games and its stylesheet. servePage routes on method and
 * path. It reads the filters from the query string and fetches games and language choices inside
 * one read transaction. It then writes the filter form with the current choices marked, a card per
 * game, and a "More games" link that repeats the search from a cursor. Text from requests or the
 * list goes through escapeHtml, and link values through percentEncode. Every reply passes through
 * pageReply, which adds the content type and security headers.
 */
#include "WebPage.h"

#include "GameListRules.h"
#include "ListLanguages.h"

#include <algorithm>
#include <cstdio>

namespace zandle::server {

namespace {

// The stylesheet is served at /style.css under the page's path. Custom properties swap the palette
// for dark mode, and narrow screens get a two-column form.
const char kStyle[] = R"css(:root {
  color-scheme: light dark;
  --ink: #1d2330; --paper: #f6f4ef; --card: #ffffff; --line: #d8d3c8; --quiet: #5d6472; --accent: #1f6f5c;
  --on-accent: #ffffff;
}
@media (prefers-color-scheme: dark) {
  :root { --ink: #e8e6e1; --paper: #16181d; --card: #20232a; --line: #3a3e47; --quiet: #a3a9b5; --accent: #5cc7a8;
    --on-accent: #0e1c18; }
}
* { box-sizing: border-box; }
body { margin: 0; background: var(--paper); color: var(--ink);
  font: 16px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif; }
header, main, footer { max-width: 72rem; margin: 0 auto; padding: 0 1rem; }
header { padding-top: 1.25rem; }
h1 { font-size: 1.6rem; margin: 0 0 .25rem; }
.lead { margin: 0 0 1rem; color: var(--quiet); }
form.filters { display: grid; grid-template-columns: repeat(auto-fit, minmax(10.5rem, 1fr)); gap: .6rem 1rem;
  align-items: end; background: var(--card); border: 1px solid var(--line); border-radius: .6rem; padding: .9rem; }
form.filters label { display: flex; flex-direction: column; gap: .2rem; font-size: .9rem; color: var(--quiet); }
form.filters label.check { flex-direction: row; align-items: center; gap: .45rem; color: var(--ink); font-size: 1rem;
  min-height: 2.5rem; }
select, input[type=search], button { font: inherit; min-height: 2.5rem; padding: .3rem .5rem; border-radius: .4rem;
  border: 1px solid var(--line); background: var(--paper); color: var(--ink); width: 100%; }
input[type=checkbox] { width: 1.2rem; height: 1.2rem; }
button { background: var(--accent); border-color: var(--accent); color: var(--on-accent); font-weight: 600; cursor: pointer; }
.count { margin: 1rem 0 .5rem; color: var(--quiet); }
ol.games { list-style: none; margin: 0; padding: 0; display: grid; gap: .8rem;
  grid-template-columns: repeat(auto-fill, minmax(17rem, 1fr)); }
li.game { background: var(--card); border: 1px solid var(--line); border-radius: .6rem; padding: .8rem .9rem;
  display: flex; flex-direction: column; gap: .45rem; min-width: 0; }
li.game h2 { font-size: 1.1rem; margin: 0; overflow-wrap: anywhere; }
dl { display: grid; grid-template-columns: auto 1fr; gap: .1rem .8rem; margin: 0; font-size: .95rem; }
dt { color: var(--quiet); }
dd { margin: 0; overflow-wrap: anywhere; }
.join { margin-top: auto; padding-top: .4rem; border-top: 1px solid var(--line); font-size: .95rem; }
.join code { font-size: 1rem; user-select: all; overflow-wrap: anywhere; }
.join a { color: var(--accent); font-weight: 600; }
.none { padding: 2rem 0; text-align: center; color: var(--quiet); }
nav.more { margin: 1rem 0; text-align: center; }
nav.more a { display: inline-block; padding: .6rem 1.2rem; border-radius: .4rem; border: 1px solid var(--accent);
  color: var(--accent); text-decoration: none; font-weight: 600; }
footer { margin-top: 1.5rem; padding-bottom: 2rem; color: var(--quiet); font-size: .9rem; }
@media (max-width: 30rem) {
  h1 { font-size: 1.35rem; }
  form.filters { grid-template-columns: 1fr 1fr; }
  form.filters label.name, form.filters button { grid-column: 1 / -1; }
}
)css";

std::string percentEncode(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Only unreserved characters are kept; every other byte, including each byte of multi-byte
        // UTF-8, becomes %XX with uppercase hex. For example, "a&b c" becomes "a%26b%20c".
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || c == '-'
            || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            // High nibble first, then low.
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

std::string sinceText(std::int64_t seconds)
{
    // Whole minutes, rounded down: 59 gives "just now", 119 gives "1 minute ago" and 120 gives "2
    // minutes ago". Negative ages also fall under 60 and read "just now".
    if (seconds < 60)
        return "just now";
    const std::int64_t minutes = seconds / 60;
    return minutes == 1 ? "1 minute ago" : std::to_string(minutes) + " minutes ago";
}

// A language's own name ("Deutsch"), or its tag for one the table lacks.
std::string languageName(const std::string& tag)
{
    for (const ListLanguage& language : kListLanguages)
        if (tag == language.tag)
            return language.name;
    return tag;
}

std::string modeText(const std::optional<std::string>& mode)
{
    if (!mode)
        return "?";
    // An absent mode shows "?". Any mode other than FindThemAll is shown as stored; callers escape
    // it.
    return *mode == "FindThemAll" ? "Find Them All" : *mode;
}

// Every language the game knows, then those of listed games it does not
// (each of those found with one index step).
std::vector<std::string> listedLanguages(Database& db)
{
    std::vector<std::string> languages;
    for (const ListLanguage& language : kListLanguages)
        languages.push_back(language.tag);
    // Each recursion row holds the smallest listed language above the one before. When none is
    // left, the subquery yields NULL, recursion stops and the final filter drops that NULL. LIMIT
    // 100 bounds how many are walked.
    Statement find(db.handle(),
                   "WITH RECURSIVE found(language) AS ("
                   " SELECT MIN(language) FROM servers WHERE listed = 1 AND language IS NOT NULL"
                   " UNION ALL"
                   " SELECT (SELECT MIN(language) FROM servers WHERE listed = 1 AND language > found.language)"
                   " FROM found WHERE found.language IS NOT NULL)"
                   " SELECT language FROM found WHERE language IS NOT NULL LIMIT 100");
    while (find.step() == Step::Row)
        if (std::find(languages.begin(), languages.end(), find.text(0)) == languages.end())
            languages.push_back(find.text(0));
    return languages;
}

std::string option(const std::string& value, const std::string& label, bool selected)
{
    // Both value and label are escaped because they may come from the list or the request.
    return "<option value=\"" + escapeHtml(value) + "\"" + (selected ? " selected" : "") + ">" + escapeHtml(label)
           + "</option>";
}

// The query string of the same search from `after` on.
std::string searchLink(const std::string& pagePath, const ListQuery& query, const std::string& nameTyped,
                       const ListCursor& after)
{
    // The result goes straight into an href attribute, so the path is HTML-escaped and fields are
    // separated by "&amp;". Only the filters that are set are carried over. For example, language
    // "de" with board 5 gives "?language=de&amp;board=5&amp;cursor=...". The cursor comes last, so
    // every earlier field can end with a separator.
    std::string link = escapeHtml(pagePath) + "?";
    const auto add = [&link](const char* name, const std::string& value) {
        link += name;
        link += '=';
        link += percentEncode(value);
        link += "&amp;";
    };
    if (query.language)
        add("language", *query.language);
    if (query.board)
        add("board", std::to_string(*query.board));
    if (query.minLength)
        add("min_length", std::to_string(*query.minLength));
    if (query.mode)
        add("mode", *query.mode);
    if (query.freeSeat)
        add("free_seat", "1");
    if (query.noPassword)
        add("no_password", "1");
    if (!nameTyped.empty())
        add("name", nameTyped);
    link += "cursor=" + percentEncode(after.text());
    return link;
}

std::string gameItem(const ListedGame& listed, std::int64_t now)
{
    const AnnouncedGame& game = listed.game;
    std::string item = "<li class=\"game\"><h2 class=\"name\">" + escapeHtml(listed.servername) + "</h2><dl>";
    const auto row = [&item](const char* label, const std::string& value) {
        item += "<dt>";
        item += label;
        item += "</dt><dd>" + escapeHtml(value) + "</dd>";
    };
    // A field the game did not announce shows "?".
    row("Language", game.language ? languageName(*game.language) : "?");
    row("Board", game.board ? std::to_string(*game.board) + "\xc3\x97" + std::to_string(*game.board) : "?");
    row("Shortest word", game.minLength ? std::to_string(*game.minLength) + " letters" : "?");
    row("Mode", modeText(game.mode));
    row("Players", game.players && game.maxPlayers
                       ? std::to_string(*game.players) + " of " + std::to_string(*game.maxPlayers)
                       : "?");
    // password is an optional flag: unknown gives "?", otherwise "yes" or "no".
    row("Password", game.password ? (*game.password ? "yes" : "no") : "?");
    row("Announced", sinceText(now - listed.started));
    item += "</dl><p class=\"join\">";
    // An empty href renders the address as selectable code text; otherwise it becomes a link.
    const JoinLink link = joinLink(listed);
    if (link.href.empty())
        item += "Join at <code>" + escapeHtml(link.text) + "</code>";
    else
        item += "<a href=\"" + escapeHtml(link.href) + "\">" + escapeHtml(link.text) + "</a>";
    item += "</p></li>";
    return item;
}

Reply pageReply(int status, std::string body)
{
    Reply reply{status, std::move(body)};
    reply.contentType = "text/html; charset=utf-8";
    // Callers that change contentType afterwards keep these headers.
    reply.headers = {std::string("Content-Security-Policy: ") + kPagePolicy, "X-Content-Type-Options: nosniff",
                     "Referrer-Policy: no-referrer"};
    return reply;
}

}  // namespace

std::string escapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // These five characters cover both element text and quoted attribute values. For example,
        // a<b & "c" becomes a&lt;b &amp; &quot;c&quot;.
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}

JoinLink joinLink(const ListedGame& game)
{
    // The href is empty, and the text is the game's address, a ':' and its port.
    return {std::string(), game.address + ':' + std::to_string(game.port)};
}

Reply servePage(const PageRequest& request, Database* db)
{
    // HEAD is answered like GET, with headOnly set, so the status and headers match.
    const bool head = request.method == "HEAD";
    if (request.method != "GET" && !head) {
        Reply refused = pageReply(405, "GET only");
        refused.contentType = "text/plain; charset=utf-8";
        refused.headers.push_back("Allow: GET, HEAD");
        return refused;
    }
    if (request.path == "/style.css") {
        Reply style = pageReply(200, kStyle);
        style.contentType = "text/css; charset=utf-8";
        style.headOnly = head;
        return style;
    }
    // Only the exact paths "/style.css", "" and "/" are served; anything else gets 404.
    if (!request.path.empty() && request.path != "/") {
        Reply missing = pageReply(404, "No such page");
        missing.contentType = "text/plain; charset=utf-8";
        missing.headOnly = head;
        return missing;
    }

    const auto fields = parseQueryString(request.query);
    ListQuery query = listQueryFromFields(fields);
    query.searching = true;
    const auto typed = fields.find("name");
    // The typed name is cleaned once here, so the form field and the "More games" link both repeat
    // the same text.
    const std::string nameTyped = typed == fields.end() ? std::string() : cleanListText(typed->second, kMaxServerNameBytes);

    std::optional<FoundGames> found;
    std::vector<std::string> languages;
    // The table's languages come first, so the form still offers them when there is no database or
    // reading fails.
    for (const ListLanguage& language : kListLanguages)
        languages.push_back(language.tag);
    if (db) {
        ReadTransaction reading(*db);
        // Games and languages are both read while `reading` is open. If it fails to open, `found`
        // stays empty.
        if (reading.open()) {
            found = findGames(*db, query, request.now, request.lifetime, kPageGames);
            languages = listedLanguages(*db);
        }
    }
    // A requested language missing from the choices is added, so the select shows it chosen rather
    // than falling back to Any.
    if (query.language && std::find(languages.begin(), languages.end(), *query.language) == languages.end())
        languages.push_back(*query.language);

    const std::string action = escapeHtml(request.pagePath);
    std::string page;
    // A starting capacity only; the string still grows past it.
    page.reserve(16384);
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>Open Zandle games</title>\n<link rel=\"stylesheet\" href=\""
            + action + "/style.css\">\n</head>\n<body>\n<header>\n<h1>Open Zandle games</h1>\n"
            "<p class=\"lead\">Games hosted on the Internet right now, newest first from every network.</p>\n"
            "</header>\n<main>\n";

    page += "<form class=\"filters\" method=\"get\" action=\"" + action + "\">\n";
    page += "<label>Language<select name=\"language\">" + option("", "Any", !query.language);
    for (const std::string& language : languages)
        page += option(language, languageName(language), query.language == language);
    page += "</select></label>\n";
    page += "<label>Board<select name=\"board\">" + option("", "Any", !query.board);
    // The board sizes (4 to 6) and shortest-word lengths (3 to 5) offered are fixed here, not read
    // from the list.
    for (int side = 4; side <= 6; ++side)
        page += option(std::to_string(side), std::to_string(side) + "\xc3\x97" + std::to_string(side),
                       query.board == side);
    page += "</select></label>\n";
    page += "<label>Shortest word<select name=\"min_length\">" + option("", "Any", !query.minLength);
    for (int letters = 3; letters <= 5; ++letters)
        page += option(std::to_string(letters), std::to_string(letters) + " letters", query.minLength == letters);
    page += "</select></label>\n";
    page += "<label>Mode<select name=\"mode\">" + option("", "Any", !query.mode)
            + option("Timed", "Timed", query.mode == std::string("Timed"))
            + option("FindThemAll", "Find Them All", query.mode == std::string("FindThemAll")) + "</select></label>\n";
    page += std::string("<label class=\"check\"><input type=\"checkbox\" name=\"free_seat\" value=\"1\"")
            + (query.freeSeat ? " checked" : "") + ">Free seat</label>\n";
    page += std::string("<label class=\"check\"><input type=\"checkbox\" name=\"no_password\" value=\"1\"")
            + (query.noPassword ? " checked" : "") + ">No password</label>\n";
    page += "<label class=\"name\">Name contains<input type=\"search\" name=\"name\" maxlength=\"64\" value=\""
            + escapeHtml(nameTyped) + "\"></label>\n";
    page += "<button type=\"submit\">Show games</button>\n</form>\n";

    int status = 200;
    if (!found) {
        // An unavailable list still returns the whole form, with status 503.
        status = 503;
        page += "<p class=\"none\">The game list is unavailable just now. Please try again in a moment.</p>\n";
    } else if (found->games.empty()) {
        page += "<p class=\"none\">No open games match.</p>\n";
    } else {
        const std::size_t shown = found->games.size();
        // "on this page" is added only when more results follow. For example, one game with no
        // next cursor reads "1 game".
        page += "<p class=\"count\">" + std::to_string(shown) + (shown == 1 ? " game" : " games")
                + (found->next ? " on this page" : "") + "</p>\n<ol class=\"games\">\n";
        for (const ListedGame& game : found->games)
            page += gameItem(game, request.now) + "\n";
        page += "</ol>\n";
        // findGames sets next only when more games follow, so the link is left out on the last
        // page.
        if (found->next)
            page += "<nav class=\"more\"><a href=\"" + searchLink(request.pagePath, query, nameTyped, *found->next)
                    + "\">More games</a></nav>\n";
    }
    page += "</main>\n<footer>To join a game: in Zandle, choose Multi-Player, Join a Session, Internet, then "
            "Specify IP, and type the address shown with the game.</footer>\n</body>\n</html>\n";

    Reply reply = pageReply(status, std::move(page));
    reply.headOnly = head;
    return reply;
}

}  // namespace zandle::server
