// A scripted UPnP router as a process of its own, for the router namespace of
// the router test: it answers SSDP searches on the multicast group and serves
// its description and answers from `address` until it is told to stop.
//
// usage: zandle_scripted_router honest|huge|chunked|slow|slow-answers <outside address> <address>
// Prints READY once it listens.

#include "ScriptedRouter.h"

#include <csignal>
#include <cstdio>
#include <cstring>

using zandle::routertest::ScriptedRouter;

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const QByteArray name(argv[1]);
    ScriptedRouter::Behaviour behaviour = ScriptedRouter::Behaviour::Honest;
    if (name == "huge")
        behaviour = ScriptedRouter::Behaviour::HugeDescription;
    else if (name == "chunked")
        behaviour = ScriptedRouter::Behaviour::HugeChunkedDescription;
    else if (name == "slow")
        behaviour = ScriptedRouter::Behaviour::SlowDescription;
    else if (name == "slow-answers")
        behaviour = ScriptedRouter::Behaviour::SlowAnswers;
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);   // the router's threads too
    ScriptedRouter router(behaviour, argv[2], argv[3], true);
    std::puts("READY");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
