#pragma once
// A thin owner of a POSIX socket descriptor and IPv4 addresses. Every
// operation keeps the error number it met (0 on success).

#include "cString.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace Engine {

class cNetAddr {
public:
    virtual ~cNetAddr() = default;
    virtual const sockaddr* get() const = 0;
    virtual socklen_t getLength() const = 0;
};

// An IPv4 address from a dotted-decimal text and a port. A text that is
// empty, holds anything but digits and dots or is not an address throws
// "0 == EDefaultAddress for cNetAddrIn".
class cNetAddrIn : public cNetAddr {
public:
    cNetAddrIn(const cString& dotted, uint16_t port);

    const sockaddr* get() const override { return reinterpret_cast<const sockaddr*>(&m_address); }
    socklen_t getLength() const override { return sizeof(m_address); }
    const sockaddr_in& address() const { return m_address; }

private:
    sockaddr_in m_address{};
};

class cSocket {
public:
    cSocket() = default;
    ~cSocket() { close(); }
    cSocket(const cSocket&) = delete;
    cSocket& operator=(const cSocket&) = delete;

    bool create(int family, int type, int protocol);
    // The descriptor becomes -1.
    void close();
    // true when connected or, for a non-blocking socket, when the connection is under way.
    bool connect(const cNetAddr& address);
    bool ioctl(unsigned long request, int* argument);
    // The count moved, 0 when the peer closed (receive), -1 on error.
    ssize_t receive(void* buffer, size_t length, int flags = 0);
    // Never raises SIGPIPE.
    ssize_t send(const void* buffer, size_t length, int flags = 0);
    bool setOption(int level, int name, const void* value, socklen_t length);
    // Readable right now (poll without waiting).
    bool isReadable();
    // Writable within the given time.
    bool isWritable(int seconds, int microseconds);
    // The outcome of a non-blocking connect (SO_ERROR), stored as the error.
    int takePendingError();

    int getDescriptor() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    int getLastError() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

} // namespace Engine
