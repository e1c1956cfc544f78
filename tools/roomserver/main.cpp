// roomserver: the loopback room server for trying the realtime client by hand.
// Listens on 127.0.0.1 only and prints one line per message until Ctrl-C.

#include "RoomServer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>

namespace {

// Runs a RoomServer on loopback in the foreground until SIGINT or SIGTERM arrives. main() turns
// the options into ports, an application id and an optional log file, blocks both signals, and
// only then builds the server, because threads started later inherit the signal mask. The log
// callback and the start line share one mutex, so lines from different threads do not mix. Bad
// usage exits with 2, a log file or server that cannot start exits with 1.
void usage()
{
    std::fprintf(stderr,
                 "usage: roomserver [--port N] [--game-port N] [--udp-port N] [--app-id ID] [--log FILE]\n"
                 "  --port N       master port on 127.0.0.1 (default 4530, 0 picks a free one)\n"
                 "  --game-port N  game server port (default: the master port + 1, or a free one\n"
                 "                 with --port 0)\n"
                 "  --udp-port N   UDP master port (default 5055, 0 picks a free one); the UDP game\n"
                 "                 server is on the next port, or on a free one with --udp-port 0\n"
                 "  --app-id ID    application id\n"
                 "  --log FILE     also append the message lines to FILE\n");
}

// Accepts a whole decimal number from 0 to 65535 and leaves port untouched otherwise. Empty text
// and trailing characters such as "80x" fail, and a number too big for long is clamped by strtol
// and then fails the range check.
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
    int port = 4530;
    // -1 means the option was not given, which keeps it apart from an explicit 0.
    int gamePort = -1;
    int udpPort = 5055;
    std::string appId;
    std::string logPath;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--port" && hasValue && parsePort(argv[i + 1], port)) {
            ++i;
        } else if (option == "--game-port" && hasValue && parsePort(argv[i + 1], gamePort)) {
            // The limit below 65535 leaves room for the UDP game port, which is this port plus
            // one.
            ++i;
        } else if (option == "--udp-port" && hasValue && parsePort(argv[i + 1], udpPort) && udpPort < 65535) {
            ++i;
        } else if (option == "--app-id" && hasValue) {
            appId = argv[++i];
        } else if (option == "--log" && hasValue) {
            logPath = argv[++i];
        } else {
            usage();
            return 2;
        }
    }
    if (gamePort < 0)
        gamePort = port == 0 ? 0 : port + 1;
    // Only a derived port can get here: --port 65535 without --game-port gives 65536, which the
    // cast to 16 bits would turn into 0.
    if (gamePort > 65535) {
        std::fprintf(stderr, "roomserver: no game port above %d\n", port);
        return 2;
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> logFile(nullptr, &std::fclose);
    if (!logPath.empty()) {
        logFile.reset(std::fopen(logPath.c_str(), "a"));
        if (!logFile) {
            std::fprintf(stderr, "roomserver: cannot open %s: %s\n", logPath.c_str(), std::strerror(errno));
            return 1;
        }
    }

    // Signals are taken by sigwait below; the server thread must not see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::mutex outputMutex;
    RoomServer::Options options;
    options.masterPort = static_cast<std::uint16_t>(port);
    options.gamePort = static_cast<std::uint16_t>(gamePort);
    options.udpMasterPort = static_cast<std::uint16_t>(udpPort);
    options.udpGamePort = static_cast<std::uint16_t>(udpPort == 0 ? 0 : udpPort + 1);
    options.appId = appId;
    options.rooms = true;
    // The callback holds references to the mutex and the log file, so both are declared before the
    // server and outlive it.
    options.log = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(outputMutex);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        if (logFile) {
            std::fprintf(logFile.get(), "%s\n", line.c_str());
            std::fflush(logFile.get());
        }
    };

    std::unique_ptr<RoomServer> server;
    try {
        server = std::make_unique<RoomServer>(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "roomserver: %s\n", error.what());
        return 1;
    }
    {
        // The server may already be logging from its own thread. This line goes to stdout only,
        // not to the log file.
        std::lock_guard<std::mutex> lock(outputMutex);
        std::printf("roomserver: master 127.0.0.1:%u game 127.0.0.1:%u udp master 127.0.0.1:%u game 127.0.0.1:%u\n",
                    server->masterPort(), server->gamePort(), server->udpMasterPort(), server->udpGamePort());
        std::fflush(stdout);
    }

    int received = 0;
    sigwait(&stopSignals, &received);
    server->stop();
    options.log("roomserver: stopped");
    return 0;
}
