/*
 * Wraps one POSIX socket descriptor and IPv4 addresses in thin calls that copy errno into m_error,
 * so that a caller can still read the cause after later system calls have changed errno. A
 * non-blocking connection goes through create, ioctl, connect, isWritable and takePendingError,
 * then send and receive. create must succeed first, since the other calls pass m_fd on as it
 * stands.
 */
#include "net/cSocket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Engine {

cNetAddrIn::cNetAddrIn(const cString& dotted, uint16_t port)
{
    if (dotted.empty() || dotted.find_first_not_of("0123456789.") != cString::npos)
        throw "0 == EDefaultAddress for cNetAddrIn";
    in_addr parsed{};
    if (inet_pton(AF_INET, dotted.c_str(), &parsed) != 1)
        throw "0 == EDefaultAddress for cNetAddrIn";
    m_address.sin_family = AF_INET;
    m_address.sin_port = htons(port);
    m_address.sin_addr = parsed;
}

bool cSocket::create(int family, int type, int protocol)
{
    // An object used again would otherwise leak its old descriptor.
    close();
    m_fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    m_error = m_fd < 0 ? errno : 0;
    return m_fd >= 0;
}

void cSocket::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool cSocket::connect(const cNetAddr& address)
{
    if (::connect(m_fd, address.get(), address.getLength()) == 0) {
        m_error = 0;
        return true;
    }
    m_error = errno;
    // A non-blocking connect is still under way here: the result is true while m_error stays
    // EINPROGRESS, and takePendingError gives the outcome later.
    return m_error == EINPROGRESS;
}

bool cSocket::ioctl(unsigned long request, int* argument)
{
    const bool ok = ::ioctl(m_fd, request, argument) == 0;
    m_error = ok ? 0 : errno;
    return ok;
}

ssize_t cSocket::receive(void* buffer, size_t length, int flags)
{
    const ssize_t n = ::recv(m_fd, buffer, length, flags);
    m_error = n < 0 ? errno : 0;
    return n;
}

ssize_t cSocket::send(const void* buffer, size_t length, int flags)
{
    const ssize_t n = ::send(m_fd, buffer, length, flags | MSG_NOSIGNAL);
    m_error = n < 0 ? errno : 0;
    return n;
}

bool cSocket::setOption(int level, int name, const void* value, socklen_t length)
{
    const bool ok = ::setsockopt(m_fd, level, name, value, length) == 0;
    m_error = ok ? 0 : errno;
    return ok;
}

bool cSocket::isReadable()
{
    pollfd p{m_fd, POLLIN, 0};
    const int n = ::poll(&p, 1, 0);
    m_error = n < 0 ? errno : 0;
    // A hang-up or an error counts as readable, so that the next receive runs and reports it.
    return n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

bool cSocket::isWritable(int seconds, int microseconds)
{
    pollfd p{m_fd, POLLOUT, 0};
    // Whole milliseconds only: 1 second and 500,000 microseconds wait 1,500 ms, while 999
    // microseconds alone become 0 and do not wait.
    const int n = ::poll(&p, 1, seconds * 1000 + microseconds / 1000);
    m_error = n < 0 ? errno : 0;
    return n > 0 && (p.revents & (POLLOUT | POLLHUP | POLLERR));
}

int cSocket::takePendingError()
{
    int error = 0;
    socklen_t length = sizeof(error);
    // Reading SO_ERROR clears it in the kernel, so a second call does not see the same error
    // again.
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    m_error = error;
    return error;
}

} // namespace Engine
