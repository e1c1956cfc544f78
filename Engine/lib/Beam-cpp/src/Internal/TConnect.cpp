/*
 * Supplies the TCP side of the connection: a non-blocking IPv4 stream socket, a check without
 * waiting whether its connect has finished, and a read loop. Bytes pass from recv through mScratch
 * into mFrames, which cuts the stream into units, and receiveUnit hands out one unit per call.
 */
#include "Internal/TConnect.h"

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace Relay {
namespace Beam {
namespace Internal {

TConnect::TConnect(BeamConnectListener& listener)
    : BeamConnect(listener)
    , mScratch(64 * 1024)
{
}

TConnect::~TConnect() = default;

int TConnect::createSocket()
{
    return ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
}

int TConnect::isConnectionReady()
{
    pollfd entry{mSocket, POLLOUT, 0};
    const int result = ::poll(&entry, 1, 0);
    if (result < 0)
        return errno == EINTR ? 0 : -1;
    if (result == 0)
        return 0;
    // A failed connect can make the socket writable too, so SO_ERROR has to be clear before
    // POLLOUT counts as success.
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(mSocket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return -1;
    if (entry.revents & (POLLERR | POLLHUP | POLLNVAL))
        return -1;
    return (entry.revents & POLLOUT) ? 1 : 0;
}

int TConnect::receiveUnit(std::vector<unsigned char>& unit)
{
    // Buffered units go out before the socket is read again: if one recv brings three whole
    // frames, the next two calls return without touching it.
    for (;;) {
        switch (mFrames.next(unit)) {
        case FrameAssembler::UNIT:
            return ERROR_NONE;
        case FrameAssembler::BAD_LENGTH:
            return ERROR_BAD_FRAME;
        case FrameAssembler::NEED_MORE:
            break;
        }
        const ssize_t got = ::recv(mSocket, mScratch.data(), mScratch.size(), 0);
        if (got > 0) {
            countReceived(static_cast<std::size_t>(got));
            mFrames.feed(mScratch.data(), static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0)
            return ERROR_CLOSED;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return ERROR_WOULD_BLOCK;
        return receiveError(errno);
    }
}

} // namespace Internal
} // namespace Beam
} // namespace Relay
