#pragma once
// The TCP socket owner: default port 4530, whole frames and ping answers.

#include "Internal/BeamConnect.h"
#include "Internal/FrameAssembler.h"

namespace Relay {
namespace Beam {
namespace Internal {

class TConnect : public BeamConnect {
public:
    static constexpr std::uint16_t DEFAULT_PORT = 4530;

    explicit TConnect(BeamConnectListener& listener);
    ~TConnect() override;

    // The length announced by a frame refused with ERROR_BAD_FRAME.
    std::uint32_t getBadFrameLength() const { return mFrames.badLength(); }

protected:
    int createSocket() override;
    std::uint16_t getDefaultPort() const override { return DEFAULT_PORT; }
    int isConnectionReady() override;
    int receiveUnit(std::vector<unsigned char>& unit) override;
    void resetReceiving() override { mFrames.reset(); }

private:
    FrameAssembler mFrames;
    std::vector<unsigned char> mScratch;
};

} // namespace Internal
} // namespace Beam
} // namespace Relay
