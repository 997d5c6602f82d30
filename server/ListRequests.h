#pragma once

// The list's requests: the game posts an unencoded form whose "game_status"
// field says what it wants.
//   List       -> the listed entries as "|address|", in turns from every source
//                 network (at most kMaxListAnswerEntries); a search (fields of
//                 this version: GameListRules.h) gets a page of the matching
//                 ones and "\nnext=<cursor>" when more match
//   MyIP       -> "IP=" + the caller's address
//   Start      -> the caller (its address as the web server saw it, the session
//                 name and the port text, and what a host of this version
//                 tells about its game) replaces its earlier entry; listed
//                 once this server has reached its game port: "OK" (listed),
//                 "Unreachable" (not listed) or "Checking" (listed when the
//                 check, still under way, reaches it). 429 when the caller's
//                 network has announced too often, 503 when it has too many
//                 games listed or the whole list is full
//   Stop       -> removes the caller's own entry: "OK"
//   KillServer -> IP_Num names a listed host the caller could not reach:
//                 answered at once with "Checking" (a check is asked for or
//                 under way), "Kept" or "Removed" (the answer of a check of
//                 the last minute), or "Not listed"; the entry goes only when
//                 this server cannot reach the host either
// Anything else is answered with 400. A GET of the web page's path (WebPage.h)
// is answered with the page of open games.

#include "Checker.h"
#include "ListAnswer.h"
#include "ListDatabase.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zandle::server {

struct Reply {
    Reply(int status = 200, std::string body = {}) : status(status), body(std::move(body)) {}

    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    // Further header lines ("Name: value"), each without its line end.
    std::vector<std::string> headers;
    // The answer to HEAD: the head alone.
    bool headOnly = false;
};

const char* reasonPhrase(int status);

// One request's input and output.
class RequestIo {
public:
    virtual ~RequestIo() = default;
    // A request value, else the process environment's; empty when neither has it.
    virtual std::string value(const char* name) const = 0;
    // Up to `size` bytes of the body; 0 at its end.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    virtual void write(const char* data, std::size_t size) = 0;
};

void writeReply(RequestIo& io, const Reply& reply);

// What the requests served by one process share: the kept "List" answer, the
// number of announcement checks running in it, and how to reach the checker.
class ServerProcess {
public:
    // `announceCheckLimit`: announcement checks that may run in this process
    // at once (the rest go to the checker); negative for no limit.
    ServerProcess(std::string programPath, int announceCheckLimit);

    ListAnswerCache& listAnswers() { return m_listAnswers; }
    // Taken around every write transaction of this process's threads.
    std::mutex* writeLock() { return &m_writeLock; }
    bool takeAnnounceCheck();
    void giveAnnounceCheck();
    void wakeChecker(const CheckerSettings& settings) const;
    // Whether expired entries are due to be cleared out at `now` (at most
    // once a second in each process); true once for each such second.
    bool purgeDue(std::int64_t now);

private:
    std::string m_programPath;
    int m_announceCheckLimit;
    std::atomic<int> m_announceChecks{0};
    std::atomic<std::int64_t> m_lastPurge{0};
    ListAnswerCache m_listAnswers;
    std::mutex m_writeLock;
};

// Reads, checks and answers one request. Request values: REQUEST_METHOD,
// CONTENT_LENGTH, REMOTE_ADDR, SCRIPT_NAME, PATH_INFO and QUERY_STRING from
// the web server; from its set-up ZANDLE_LIST_DB (the database: an SQLite
// file, or a PostgreSQL connection URI; required), ZANDLE_LIST_TTL (seconds),
// ZANDLE_LIST_CAPACITY (entries), ZANDLE_PROBE_TIMEOUT_MS (the reachability
// check's time-out), ZANDLE_LIST_NODE (this node's name among several on one
// machine) and ZANDLE_PAGE_PATH (the web page's path, "/games").
Reply handleRequest(RequestIo& io, DatabaseHolder& databases, ServerProcess& process);

}  // namespace zandle::server
