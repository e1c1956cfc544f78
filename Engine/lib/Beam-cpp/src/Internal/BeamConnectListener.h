#pragma once
// How the socket owner reports to its peer.

namespace Relay {
namespace Beam {
namespace Internal {

class BeamConnectListener {
public:
    // 0: connected; anything else: the link could not be opened.
    virtual void onConnected(int error) = 0;
    // One received unit (a frame body or a 9-byte ping answer), or an error.
    virtual void onReceived(const unsigned char* data, int size, int error) = 0;
    // The bytes handed over so far went out (0) or failed (the error).
    virtual void onSent(int error) = 0;

    virtual ~BeamConnectListener() = default;
};

} // namespace Internal
} // namespace Beam
} // namespace Relay
