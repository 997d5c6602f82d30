// zandle.cgi: the public game list behind the web server (the requests it
// answers are described in ListRequests.h).
//
// One program, three ways to run:
//   - started by the web server's FastCGI module, it serves request after
//     request from a fixed pool of processes, kWorkerThreads at once in each,
//     keeping its database open (built with libfcgi);
//   - started once per request, it is a plain CGI program;
//   - with --check-hosts, it is the list's background checker (Checker.h),
//     which the other two start when a request asks for a check.

#include "Checker.h"
#include "GameListRules.h"
#include "ListDatabase.h"
#include "ListRequests.h"

#ifdef ZANDLE_WITH_FASTCGI
#include <fcgiapp.h>
#include <csignal>
#include <mutex>
#include <sys/prctl.h>
#include <thread>
#include <vector>
#endif

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using namespace zandle::server;

std::string processEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// This program's own file, for starting the checker.
std::string ownProgram(const char* argv0)
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0)
        return std::string(path, std::size_t(length));
    return argv0 ? argv0 : "";
}

// Plain CGI: the environment, standard input and standard output.
class CgiIo final : public RequestIo {
public:
    std::string value(const char* name) const override { return processEnv(name); }
    std::size_t read(char* buffer, std::size_t size) override { return std::fread(buffer, 1, size, stdin); }
    void write(const char* data, std::size_t size) override
    {
        std::fwrite(data, 1, size, stdout);
        std::fflush(stdout);
    }
};

#ifdef ZANDLE_WITH_FASTCGI
// One FastCGI request: its parameters, its input and output streams.
class FastCgiIo final : public RequestIo {
public:
    explicit FastCgiIo(FCGX_Request& request) : m_request(request) {}
    std::string value(const char* name) const override
    {
        const char* param = FCGX_GetParam(name, m_request.envp);
        return param ? std::string(param) : processEnv(name);
    }
    std::size_t read(char* buffer, std::size_t size) override
    {
        const int n = FCGX_GetStr(buffer, int(std::min<std::size_t>(size, 1 << 20)), m_request.in);
        return n > 0 ? std::size_t(n) : 0;
    }
    void write(const char* data, std::size_t size) override { FCGX_PutStr(data, int(size), m_request.out); }

private:
    FCGX_Request& m_request;
};

// The pool member: kWorkerThreads threads take requests from the listening
// socket (standard input) in turn, each with its own database connection.
int serveFastCgi(ServerProcess& process)
{
    if (FCGX_Init() != 0)
        return 1;
    // The pool ends with the web server: on its stop signal, and also when it
    // dies without one (the process would otherwise wait forever).
    std::signal(SIGTERM, SIG_DFL);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::mutex accepting;
    const auto serve = [&process, &accepting] {
        FCGX_Request request;
        if (FCGX_InitRequest(&request, 0, 0) != 0)
            return;
        DatabaseHolder databases(process.writeLock());
        for (;;) {
            int accepted;
            {
                const std::lock_guard lock(accepting);
                accepted = FCGX_Accept_r(&request);
            }
            if (accepted < 0)
                break;
            FastCgiIo io(request);
            writeReply(io, handleRequest(io, databases, process));
            FCGX_Finish_r(&request);
        }
    };
    std::vector<std::thread> workers;
    for (int i = 1; i < kWorkerThreads; ++i)
        workers.emplace_back(serve);
    serve();
    for (std::thread& worker : workers)
        worker.join();
    return 0;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--check-hosts") == 0)
        return runChecker(checkerSettingsFromEnvironment());

    const std::string program = ownProgram(argc > 0 ? argv[0] : nullptr);
#ifdef ZANDLE_WITH_FASTCGI
    // Spawned by the web server's FastCGI module, standard input is the
    // listening socket.
    if (!FCGX_IsCGI()) {
        ServerProcess process(program, kMaxAnnounceChecksPerProcess);
        return serveFastCgi(process);
    }
#endif
    // One request per process: its announcement check holds nobody else up.
    ServerProcess process(program, -1);
    DatabaseHolder databases;
    CgiIo io;
    writeReply(io, handleRequest(io, databases, process));
    return 0;
}
