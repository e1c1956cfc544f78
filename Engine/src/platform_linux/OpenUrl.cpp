/*
 * Hands a web address to the desktop's xdg-open. openURL logs the address in printable form,
 * refuses what acceptableUrl rejects, stops there in headless mode, and otherwise starts the
 * program and leaves a detached thread to wait for it.
 */
#include "Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// The URL as it may appear in a log line: control characters as \xNN.
std::string printable(const std::string& url)
{
    std::string out;
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters; a newline
    // comes out as \x0A.
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Only the text is lowered, so the prefix must already be in lower case.
bool startsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Only web addresses leave the program: http or https with something after
// the scheme, no control characters.
bool acceptableUrl(const std::string& url)
{
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F)
            return false;
    for (const char* scheme : {"http://", "https://"})
        if (startsWithNoCase(url, scheme) && url.size() > std::strlen(scheme))
            return true;
    return false;
}

} // namespace

namespace Platform {

bool openURL(const cString& url)
{
    const std::string shown = printable(url);
    log("(II) openURL: %s", shown.c_str());
    if (!acceptableUrl(url)) {
        log("(WW) openURL: refused %s", shown.c_str());
        return false;
    }
    if (isHeadless()) {
        log("(II) openURL: headless, not opened");
        return false;
    }

    std::string program = "xdg-open";
    std::string argument = url;
    // No shell is involved, so characters such as & and ; stay part of the one argument.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        // posix_spawnp returns the error number itself, so rc is used here and not errno.
        log("(EE) openURL: cannot start xdg-open: %s", std::strerror(rc));
        return false;
    }
    // Reap the child without blocking the caller.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt waitpid, hence the retry; an unreaped child would stay as a
        // zombie.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // True means that the process was started, not that a page was shown.
    return true;
}

} // namespace Platform
