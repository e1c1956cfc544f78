#include "Internal/UdpConnect.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>

namespace Relay {
namespace Beam {
namespace Internal {

UdpConnect::UdpConnect(BeamConnectListener& listener)
    : BeamConnect(listener)
{
}

UdpConnect::~UdpConnect() = default;

int UdpConnect::createSocket()
{
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
}

int UdpConnect::receiveUnit(std::vector<unsigned char>& unit)
{
    unsigned char datagram[MAX_DATAGRAM];
    for (;;) {
        // MSG_TRUNC gives the datagram's real size: a longer one arrives cut
        // short and is dropped rather than read as a whole packet.
        const ssize_t got = ::recv(mSocket, datagram, sizeof(datagram), MSG_TRUNC);
        if (got >= 0) {
            countReceived(static_cast<std::size_t>(got));
            if (got > MAX_DATAGRAM || got == 0)
                continue;
            unit.assign(datagram, datagram + got);
            return ERROR_NONE;
        }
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
