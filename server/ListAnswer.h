#pragma once

// The "List" answer: the live listed entries in turns (kMaxListAnswerEntries
// in GameListRules.h), each as "|address|"; a search (ListQuery) gets a page
// of the matching ones and a cursor for the next page. Read in the order of an
// index on (turn, id) (by language and board too), so its cost grows with the
// answer, never with the whole list; and kept by each server process until
// the listed entries change (their version, raised in the writer's
// transaction) or the oldest entry in it expires, so that most "List"
// requests read one number.

#include "GameListRules.h"
#include "ListDatabase.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zandle::server {

// A listed game as the answers and the web page show it.
struct ListedGame {
    std::int64_t id = 0;
    std::int64_t turn = 0;
    std::string address;
    std::string servername;
    std::int64_t port = 0;
    std::int64_t started = 0;
    AnnouncedGame game;
};

struct FoundGames {
    std::vector<ListedGame> games;
    // Where the next page starts, when more match.
    std::optional<ListCursor> next;
};

// The listed games that match `query`, in the answer's order, at most `most`,
// alive at `now` (inside the caller's read transaction).
std::optional<FoundGames> findGames(Database& db, const ListQuery& query, std::int64_t now, std::int64_t lifetime,
                                    int most);

struct ListAnswer {
    std::string body;
    std::int64_t version = 0;    // of the listed entries it was built from
    std::int64_t lifetime = 0;   // the entry lifetime it was built with
    std::int64_t validUntil = 0; // the first second at which an entry in it has expired
    int entries = 0;
};

// The answer to `query` for `now`: "|address|" for each game, and for a search
// "\nnext=" + the cursor when more match. Inside the caller's read transaction.
std::optional<ListAnswer> buildListAnswer(Database& db, const ListQuery& query, std::int64_t now,
                                          std::int64_t lifetime);
// The answer an older copy's "List" gets, at most `most` entries.
std::optional<ListAnswer> buildListAnswer(Database& db, std::int64_t now, std::int64_t lifetime, int most);

// The last answers of one process, shared by its request threads: the
// plain list's, and those of the latest searches.
class ListAnswerCache {
public:
    // Searches whose answers are kept at once (the least recently asked goes).
    static constexpr std::size_t kKeptSearches = 64;

    // The answer for `now`: the kept one while it is still right, otherwise a
    // new one (kept for the next request). Nothing on a database error.
    std::shared_ptr<const ListAnswer> answer(Database& db, std::int64_t now, std::int64_t lifetime,
                                             const ListQuery& query = {});

    // How many answers were built rather than reused (for tests).
    long builds() const;

private:
    struct Kept {
        std::string key;
        std::shared_ptr<const ListAnswer> answer;
    };
    mutable std::mutex m_lock;
    std::list<Kept> m_kept;  // most recently asked first
    long m_builds = 0;
};

}  // namespace zandle::server
