/*
 * Spawns an Xvfb process, learns through a pipe which display number it took, and ends it with the
 * object; a separate function looks for the program along PATH. start() has to succeed before
 * display() names a server, and the caller passes that name on as DISPLAY.
 */
#pragma once
// Xvfb for tests that need a real X server: started on a display number of
// its own choosing and stopped with the object.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

// Xvfb on a display of its own choosing; stopped with the object.
class XvfbServer {
public:
    bool start(std::string& error)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            error = "pipe";
            return false;
        }
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                              "-nolisten", "tcp", "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops its write end, so that an Xvfb dying early gives end of file instead of
        // a full wait.
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            m_pid = -1;
            error = "cannot start Xvfb";
            return false;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        // Stops at the newline, at end of file or after 10 s without data: "99" and a newline give
        // ":99".
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            error = "Xvfb gave no display number";
            return false;
        }
        m_display = ":" + number;
        return true;
    }
    ~XvfbServer()
    {
        // The guard matters: kill with -1 would signal every process it may reach. waitpid then
        // reaps the child, also after a start() that got no number.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

inline bool xvfbInstalled()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/Xvfb").c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

