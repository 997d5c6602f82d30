#pragma once

// The "List" answer: the live listed entries, newest announcement first, at
// most kMaxListAnswerEntries of them, each as "|address|". Built from the
// index on (listed, started), so its cost grows with the answer, never with
// the whole list; and kept by each server process until the listed entries
// change (their version, raised in the writer's transaction) or the oldest
// entry in it expires, so that most "List" requests read one number.

#include "ListDatabase.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zandle::server {

struct ListAnswer {
    std::string body;
    std::int64_t version = 0;    // of the listed entries it was built from
    std::int64_t lifetime = 0;   // the entry lifetime it was built with
    std::int64_t validUntil = 0; // the first second at which an entry in it has expired
    int entries = 0;
};

// Builds the answer for `now` (inside the caller's read transaction).
std::optional<ListAnswer> buildListAnswer(Database& db, std::int64_t now, std::int64_t lifetime, int most);

// The last answer of one process, shared by its request threads.
class ListAnswerCache {
public:
    // The answer for `now`: the kept one while it is still right, otherwise a
    // new one (kept for the next request). Nothing on a database error.
    std::shared_ptr<const ListAnswer> answer(Database& db, std::int64_t now, std::int64_t lifetime);

    // How many answers were built rather than reused (for tests).
    long builds() const;

private:
    mutable std::mutex m_lock;
    std::shared_ptr<const ListAnswer> m_kept;
    long m_builds = 0;
};

}  // namespace zandle::server
