/*
 * Reads and writes a file straight through a descriptor, with no buffer of its own. The
 * constructor opens it or throws; after close() the descriptor is -1 and the other operations
 * return 0. The kernel holds the one file position that reads, writes and seeks share.
 * beforeFileChange() is called ahead of a truncating open and of each write attempt.
 */
#include "file/cRealFile.h"

#include "FileHelpers.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace Engine {

namespace {

bool retryable(int error)
{
    return error == EAGAIN || error == EINTR;
}

} // namespace

cRealFile::cRealFile(const cString& path, uint32_t access, int disposition) : m_path(path)
{
    // Also the result when access names neither reading nor writing.
    int flags = O_RDONLY;
    if ((access & eRead) && (access & eWrite))
        flags = O_RDWR;
    else if (access & eWrite)
        flags = O_WRONLY;
    flags |= O_CLOEXEC;
    if (disposition == eCreateAlways) {
        flags |= O_CREAT | O_TRUNC;
        // Must precede the open, since O_TRUNC empties an existing file at once.
        beforeFileChange("create", path);
    }

    do {
        m_fd = ::open(path.c_str(), flags, 0600);
    } while (m_fd < 0 && retryable(errno));

    if (m_fd < 0)
        throw std::string("Can't open file \"" + path + "\".");
}

cRealFile::~cRealFile()
{
    close();
}

uint32_t cRealFile::getSize()
{
    if (m_fd < 0)
        return 0;
    // The size is found by seeking to the end, so the position is saved and put back.
    const off_t current = ::lseek(m_fd, 0, SEEK_CUR);
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    if (current >= 0)
        ::lseek(m_fd, current, SEEK_SET);
    if (end < 0)
        return 0;
    // Larger sizes are capped: a 5 GiB file reports 4294967295.
    if (static_cast<uint64_t>(end) > std::numeric_limits<uint32_t>::max())
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(end);
}

// Returns the resulting position from the start. An origin other than 1 or 2 counts from the
// start.
int64_t cRealFile::seek(int64_t offset, int origin)
{
    if (m_fd < 0)
        return 0;
    int whence = SEEK_SET;
    if (origin == 1)
        whence = SEEK_CUR;
    else if (origin == 2)
        whence = SEEK_END;
    const off_t result = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (result < 0)   // a position before the start: the position stays
        return ::lseek(m_fd, 0, SEEK_CUR);
    return result;
}

size_t cRealFile::read(void* buffer, size_t count)
{
    if (m_fd < 0)
        return 0;
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    // A single call may bring fewer bytes than asked, so it repeats until count, end of file or an
    // error; bytes already read are still reported.
    while (done < count) {
        const ssize_t n = ::read(m_fd, out + done, count - done);
        if (n < 0 && retryable(errno))
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t cRealFile::write(const void* data, size_t count)
{
    if (m_fd < 0)
        return 0;
    const auto* in = static_cast<const char*>(data);
    size_t done = 0;
    while (done < count) {
        beforeFileChange("write", m_path);
        const ssize_t n = ::write(m_fd, in + done, count - done);
        if (n < 0 && retryable(errno))
            continue;
        // A result below count is the caller's only sign of failure.
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

void cRealFile::close()
{
    // Lets the destructor run after an explicit close().
    if (m_fd < 0)
        return;
    // Not retried on EINTR: Linux releases the descriptor even then, and a
    // second close could hit a descriptor opened meanwhile.
    ::close(m_fd);
    m_fd = -1;
}

} // namespace Engine
