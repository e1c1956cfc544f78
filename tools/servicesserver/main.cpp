// servicesserver: the loopback online services for trying the game by hand.
// Listens on 127.0.0.1 only, serves the "Services" document naming itself,
// checks every request's signature, keeps users by device and their saved
// profiles in memory (backups need a session) and the tournaments too;
// prints one line per request until Ctrl-C.

#include "ServicesServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: servicesserver [--port N]\n"
                 "  --port N   port on 127.0.0.1 (default 4540, 0 picks a free one)\n"
                 "The app secret is read from BRICKGUARD_SERVICES_SECRET (default: the test secret).\n");
}

bool parsePort(const char* text, int& port)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < 0 || value > 65535)
        return false;
    port = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int port = 4540;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--port" && i + 1 < argc && parsePort(argv[i + 1], port)) {
            ++i;
        } else {
            usage();
            return 2;
        }
    }
    const char* fromEnvironment = std::getenv("BRICKGUARD_SERVICES_SECRET");
    const std::string secret = fromEnvironment && *fromEnvironment ? fromEnvironment : ServicesServer::kTestSecret;

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<ServicesServer> server;
    try {
        server = std::make_unique<ServicesServer>(secret, LocalHttpServer::Mode::Http, static_cast<uint16_t>(port));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "servicesserver: %s\n", error.what());
        return 1;
    }
    std::mutex outputMutex;
    server->setLog([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(outputMutex);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
    server->enableMemoryBackup();
    server->enableMemoryAccounts();
    server->enableMemoryTournament();
    {
        std::lock_guard<std::mutex> lock(outputMutex);
        std::printf("servicesserver: configuration at %s\n", server->configUrl().c_str());
        std::fflush(stdout);
    }
    int received = 0;
    sigwait(&stopSignals, &received);
    server.reset();
    std::printf("servicesserver: stopped\n");
    return 0;
}
