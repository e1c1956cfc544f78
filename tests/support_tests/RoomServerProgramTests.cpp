// The roomserver program: started with --port 0, it names its ports on the
// first line, answers a client on 127.0.0.1 and prints a line per message.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Bytes = std::vector<unsigned char>;

// Runs the server as a child process and reads its output through a pipe. The destructor
// interrupts the child and waits for it, so none outlives its test.
class Program {
public:
    // With errors, the program's standard error is read as well.
    explicit Program(std::vector<std::string> args, bool errors = false)
    {
        int out[2];
        // On failure m_pid stays -1, which running() reports as not started.
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions run in the child: its standard output becomes the write end, and the read
        // end is closed there.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (errors)
            posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv{const_cast<char*>(ROOMSERVER_PROGRAM)};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // argv points into these strings. Moving the vector hands over its storage without moving
        // the strings, so the pointers stay valid.
        m_args = std::move(args);
        if (posix_spawn(&m_pid, ROOMSERVER_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its write end, or read() would never see the end of the output
        // after the child exits.
        close(out[1]);
        m_out = out[0];
    }
    ~Program()
    {
        if (m_pid > 0) {
            // A child that has already ended keeps its pid until waitpid collects it, so the
            // signal cannot reach some other process. The wait has no time limit, so the program
            // has to stop on SIGINT.
            kill(m_pid, SIGINT);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }
    // Tells that the spawn worked, not that the child is still alive.
    bool running() const { return m_pid > 0; }

    // The next line of the program's output; empty after timeoutMs.
    std::string line(int timeoutMs = 5000)
    {
        // A fixed deadline for the whole call, so output arriving in small pieces cannot stretch
        // the wait. Bytes after the newline stay in m_buffer for the next call.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto newline = m_buffer.find('\n');
            if (newline != std::string::npos) {
                std::string text = m_buffer.substr(0, newline);
                m_buffer.erase(0, newline + 1);
                return text;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return std::string();
            pollfd entry{m_out, POLLIN, 0};
            // A timeout or an interrupted poll goes back to the deadline check, which decides
            // whether to give up.
            if (poll(&entry, 1, static_cast<int>(left)) <= 0)
                continue;
            char chunk[512];
            const ssize_t got = read(m_out, chunk, sizeof(chunk));
            // At the end of the output an unfinished last line is not returned.
            if (got <= 0)
                return std::string();
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }
    // Lines until one contains text; false when none did in time.
    bool waitFor(const std::string& text)
    {
        // Lines read on the way are gone, so calls must follow the order of the output. A blank
        // line looks like a timeout here and ends the search.
        for (std::string l = line(); !l.empty(); l = line())
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
    std::vector<std::string> m_args;
};

// Gives back fewer bytes when the peer closes or stays silent for five seconds, so a comparison
// with the expected bytes fails instead of hanging.
Bytes readExactly(int fd, std::size_t count)
{
    Bytes out;
    while (out.size() < count) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 5000) <= 0)
            break;
        unsigned char chunk[256];
        // Asks for no more than is still missing, which leaves the bytes of a following message in
        // the socket.
        const ssize_t got = recv(fd, chunk, std::min(sizeof(chunk), count - out.size()), 0);
        if (got <= 0)
            break;
        out.insert(out.end(), chunk, chunk + got);
    }
    return out;
}

TEST(RoomServerProgram, AnswersAClientAndLogsItsMessages)
{
    Program program({"--port", "0", "--udp-port", "0"});
    ASSERT_TRUE(program.running());
    const std::string first = program.line();
    unsigned int master = 0;
    unsigned int game = 0;
    // sscanf returns 2 only when the fixed text up to the second number matches as well, so this
    // also checks the wording of the line.
    ASSERT_EQ(std::sscanf(first.c_str(), "roomserver: master 127.0.0.1:%u game 127.0.0.1:%u", &master, &game), 2)
        << first;
    EXPECT_NE(master, 0u);
    EXPECT_NE(game, 0u);

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(master));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    Bytes init{0xFB, 0x00, 0x00, 0x00, 0x30, 0x00, 0x01, 0xF3, 0x00, 0x01, 0x06, 0x01, 0x03, 0x02, 0x05, 0x07, 'L', 'i', 't', 'e'};
    // Fills the message up to 48 bytes with zeros.
    init.resize(48, 0);
    const Bytes joinLobby{0xFB, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x01, 0xF3, 0x02, 0xE5, 0x00, 0x00};
    ASSERT_EQ(send(fd, init.data(), init.size(), MSG_NOSIGNAL), static_cast<ssize_t>(init.size()));
    // The first answer is read before the next request goes out, so each reply is checked against
    // its own request.
    EXPECT_EQ(readExactly(fd, 9), (Bytes{0xFB, 0x00, 0x00, 0x00, 0x09, 0x00, 0x01, 0xF3, 0x01}));
    ASSERT_EQ(send(fd, joinLobby.data(), joinLobby.size(), MSG_NOSIGNAL), static_cast<ssize_t>(joinLobby.size()));
    EXPECT_EQ(readExactly(fd, 15),
              (Bytes{0xFB, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x01, 0xF3, 0x03, 0xE5, 0x00, 0x00, 0x2A, 0x00, 0x00}));
    close(fd);

    // The init line has to be looked for first, because waitFor would throw it away while
    // searching for the request.
    EXPECT_TRUE(program.waitFor("init \"Lite\""));
    EXPECT_TRUE(program.waitFor("request 229"));
}

TEST(RoomServerProgram, AnswersAUdpConnectAndLogsTheClient)
{
    Program program({"--port", "0", "--udp-port", "0"});
    ASSERT_TRUE(program.running());
    const std::string first = program.line();
    unsigned int ports[4] = {0, 0, 0, 0};
    ASSERT_EQ(std::sscanf(first.c_str(), "roomserver: master 127.0.0.1:%u game 127.0.0.1:%u udp master 127.0.0.1:%u game 127.0.0.1:%u",
                          &ports[0], &ports[1], &ports[2], &ports[3]),
              4)
        << first;
    EXPECT_NE(ports[2], 0u);
    EXPECT_NE(ports[3], 0u);

    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(ports[2]));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Connecting a datagram socket sends nothing; it fixes the peer, so that plain send and recv
    // work and datagrams from other addresses are ignored.
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Peer id FF FF, one command, time 0, challenge 01 02 03 04; a reliable
    // connect on the system channel, number 1.
    Bytes packet{0xFF, 0xFF, 0x00, 0x01, 0, 0, 0, 0, 0x01, 0x02, 0x03, 0x04,
                 0x02, 0xFF, 0x01, 0x04, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x01};
    // Appends 32 zero bytes to the 24 above, which makes a packet of 56.
    packet.resize(packet.size() + 32, 0);
    ASSERT_EQ(send(fd, packet.data(), packet.size(), 0), static_cast<ssize_t>(packet.size()));
    pollfd entry{fd, POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 5000), 1);
    unsigned char answer[1500];
    const ssize_t got = recv(fd, answer, sizeof(answer), 0);
    close(fd);
    // At least 76 bytes, checked before the fixed offsets below are read. The first command starts
    // at 12, behind the header, and the second at 12 + 20 = 32.
    ASSERT_GE(got, 12 + 20 + 44);
    EXPECT_EQ(Bytes(answer + 8, answer + 12), (Bytes{0x01, 0x02, 0x03, 0x04})) << "the client's challenge";
    EXPECT_EQ(answer[3], 2) << "the acknowledgement and the verify connect";
    EXPECT_EQ(answer[12], 1);
    EXPECT_EQ(answer[32], 3);
    EXPECT_TRUE(program.waitFor("master udp #1: connected"));
}

TEST(RoomServerProgram, HelpSaysPortZeroPicksTheGamePortsFreely)
{
    // Standard error is read too, so the help is found on either stream.
    Program program({"--help"}, true);
    ASSERT_TRUE(program.running());
    std::string help;
    // Stops at the first blank line or at the end of the output, so the texts looked for must come
    // before a blank line. line() strips the newline, which is put back because the first text
    // spans two lines.
    for (std::string l = program.line(); !l.empty(); l = program.line())
        help += l + "\n";
    EXPECT_NE(help.find("--game-port N  game server port (default: the master port + 1, or a free one\n"
                        "                 with --port 0)"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("server is on the next port, or on a free one with --udp-port 0"), std::string::npos) << help;
}

} // namespace
