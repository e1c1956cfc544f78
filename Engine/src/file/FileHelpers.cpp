/*
 * Names files and errors, and replaces a file so that its path holds either the old content or the
 * complete new one. writeFileAtomically fills a temporary beside the target, syncs it, renames it
 * over the target and then syncs the folder. Failures travel back as errno values, with 0 for
 * success, and errnoName turns them into text. Before creating, writing and renaming, it calls
 * beforeFileChange, which can log the step or kill the process there.
 */
#include "FileHelpers.h"

#include "Platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace Engine {

cString getFileExtension(const cString& name)
{
    const size_t dot = name.rfind('.');
    if (dot == cString::npos)
        return cString();
    // Only the part after the last dot is kept, without the dot: "a.tar.GZ" gives "gz", and a name
    // ending in a dot gives an empty string.
    cString extension = name.substr(dot + 1);
    extension.toLower();
    return extension;
}

cString errnoName(int error)
{
    if (error == 0)
        return "0";
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    if (const char* name = ::strerrorname_np(error))
        return name;
#else
    struct sName {
        int value;
        const char* name;
    };
    static const sName kNames[] = {
        {EPERM, "EPERM"},   {ENOENT, "ENOENT"}, {EIO, "EIO"},         {EBADF, "EBADF"},   {ENOMEM, "ENOMEM"},
        {EACCES, "EACCES"}, {EEXIST, "EEXIST"}, {EXDEV, "EXDEV"},     {ENOTDIR, "ENOTDIR"}, {EISDIR, "EISDIR"},
        {EINVAL, "EINVAL"}, {EMFILE, "EMFILE"}, {EFBIG, "EFBIG"},     {ENOSPC, "ENOSPC"}, {EROFS, "EROFS"},
        {EDQUOT, "EDQUOT"}, {ENAMETOOLONG, "ENAMETOOLONG"}, {ELOOP, "ELOOP"}, {ENOTEMPTY, "ENOTEMPTY"},
        {EINTR, "EINTR"}, {EAGAIN, "EAGAIN"}, {EINPROGRESS, "EINPROGRESS"}, {EPIPE, "EPIPE"},
        {ENOTCONN, "ENOTCONN"}, {ENETDOWN, "ENETDOWN"}, {ENETUNREACH, "ENETUNREACH"}, {ENETRESET, "ENETRESET"},
        {ECONNABORTED, "ECONNABORTED"}, {ECONNRESET, "ECONNRESET"}, {ECONNREFUSED, "ECONNREFUSED"},
        {ESHUTDOWN, "ESHUTDOWN"}, {ETIMEDOUT, "ETIMEDOUT"}, {EHOSTUNREACH, "EHOSTUNREACH"}, {ENOBUFS, "ENOBUFS"},
    };
    for (const sName& entry : kNames)
        if (entry.value == error)
            return entry.name;
#endif
    // Values without a known name come out as their decimal number.
    return std::to_string(error);
}

// Keeping the temporary in the target's folder lets rename work within one file system. The name
// is the same on each call, so a later write finds and removes a leftover.
cString temporaryNameFor(const cString& path)
{
    return path + ".tmp";
}

void beforeFileChange(const char* what, const cString& path)
{
    // Both variables are read once, on the first call; later changes to the environment have no
    // effect. Unset or non-numeric text gives 0, which turns the kill off.
    static const long killAt = [] {
        const char* text = std::getenv("BRICKGUARD_KILL_AT_FILE_CHANGE");
        return text ? std::strtol(text, nullptr, 10) : 0L;
    }();
    static const bool trace = std::getenv("BRICKGUARD_TRACE_FILE_CHANGES") != nullptr;
    if (killAt <= 0 && !trace)
        return;
    static long count = 0;
    ++count;
    if (trace)
        Platform::log("(II) file change %ld: %s %s", count, what, path.c_str());
    // SIGKILL cannot be caught, so no cleanup runs and the counted change is not made. With a
    // value of 3 and content that goes out in one write, create is 1, write is 2, and the process
    // dies before the rename: the temporary is complete and the target still old.
    if (count == killAt)
        ::kill(::getpid(), SIGKILL);
}

namespace {

// The folder part of a path: "." for a bare name, "/" for a name at the root.
std::string parentFolder(const cString& path)
{
    const size_t slash = path.rfind('/');
    if (slash == cString::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Returns 0 or the errno of the failed step. The fsync error is saved before close, which could
// overwrite errno.
int syncDescriptorOf(const char* path, int flags)
{
    int fd = -1;
    do {
        fd = ::open(path, flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    int error = 0;
    if (::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    return error;
}

} // namespace

int syncParentFolder(const cString& path)
{
    return syncDescriptorOf(parentFolder(path).c_str(), O_RDONLY | O_DIRECTORY);
}

int syncFile(const cString& path)
{
    return syncDescriptorOf(path.c_str(), O_RDONLY);
}

// When an error is returned, replaced tells the two cases apart: false means the target was not
// replaced, true means the new content is in place but syncing its folder failed. A size of 0
// skips the loop and produces an empty file.
int writeFileAtomically(const cString& path, const void* data, size_t size, mode_t mode, bool* replaced)
{
    if (replaced)
        *replaced = false;
    const cString temp = temporaryNameFor(path);
    // A temporary left by an interrupted writer goes first, so the new one
    // gets the mode, and a link planted at the name is never followed.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT)
        return errno;
    int fd = -1;
    beforeFileChange("create", temp);
    do {
        // O_EXCL makes the open fail if something has reappeared at the name since the unlink.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;

    int error = 0;
    const auto* bytes = static_cast<const char*>(data);
    size_t written = 0;
    while (written < size) {
        beforeFileChange("write", temp);
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        // Counting a write of zero bytes as an error keeps the loop from spinning without
        // progress.
        if (n == 0) {
            error = EIO;
            break;
        }
        // A short write is continued: if 4 of 10 bytes went out, the next round starts at byte 4
        // with 6 left.
        written += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (!error && ::fsync(fd) != 0)
        error = errno;
    // A failing close can report a lost write (NFS, quotas): it counts.
    if (::close(fd) != 0 && !error && errno != EINTR)
        error = errno;
    if (!error) {
        beforeFileChange("rename", path);
        if (::rename(temp.c_str(), path.c_str()) != 0)
            error = errno;
    }
    if (error) {
        ::unlink(temp.c_str());
        return error;
    }
    if (replaced)
        *replaced = true;
    // The rename is on the disk only once its folder is.
    return syncParentFolder(path);
}

} // namespace Engine
