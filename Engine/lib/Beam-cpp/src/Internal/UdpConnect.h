#pragma once
// The UDP socket owner: an IPv4 datagram socket connected to the server (so
// only its datagrams arrive), default port 5055, ready at once, one datagram
// of at most 1200 bytes per unit.

#include "Internal/BeamConnect.h"

namespace Relay {
namespace Beam {
namespace Internal {

class UdpConnect : public BeamConnect {
public:
    static constexpr std::uint16_t DEFAULT_PORT = 5055;
    static constexpr int MAX_DATAGRAM = 1200;

    explicit UdpConnect(BeamConnectListener& listener);
    ~UdpConnect() override;

protected:
    int createSocket() override;
    std::uint16_t getDefaultPort() const override { return DEFAULT_PORT; }
    int isConnectionReady() override { return 1; }
    int receiveUnit(std::vector<unsigned char>& unit) override;
    bool sendsDatagrams() const override { return true; }
};

} // namespace Internal
} // namespace Beam
} // namespace Relay
