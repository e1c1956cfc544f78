// Arbitrary bytes as a received TCP stream: cut into units by the frame
// assembler in chunks of varying size, then every frame body through the
// peer's message dispatch, plain and with a payload key in place.

#include "BeamListener.h"
#include "Internal/FrameAssembler.h"
#include "Internal/TPeer.h"
#include "Logger.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Relay;
using namespace Relay::Beam;

namespace {

class Quiet : public BeamListener {
public:
    void onDebugOutput(int, const Common::JString&) override {}
    void onOperationResponse(const ResponseMessage&) override {}
    void onStatusChanged(int) override {}
    void onEvent(const EventMessage&) override {}
};

// Reaches the key exchange so that encrypted bodies are decrypted too.
class FuzzPeer : public Internal::TPeer {
public:
    using TPeer::TPeer;
    void useKey(const unsigned char* key)
    {
        mPayloadKey.assign(key, Internal::Encryption::KEY_SIZE);
        mEncryptionAvailable = true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Quiet listener;
    Common::Logger logger;
    FuzzPeer peer(listener, logger);
    const bool keyed = (data[0] & 1) != 0;
    if (keyed) {
        const unsigned char key[Internal::Encryption::KEY_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8};
        peer.useKey(key);
    }
    const std::size_t step = (data[0] >> 1) + 1;
    ++data;
    --size;

    Internal::FrameAssembler frames;
    std::vector<unsigned char> unit;
    std::size_t units = 0;
    for (std::size_t at = 0; at < size; at += step) {
        const std::size_t chunk = size - at < step ? size - at : step;
        frames.feed(data + at, chunk);
        for (;;) {
            const auto result = frames.next(unit);
            if (result == Internal::FrameAssembler::BAD_LENGTH) {
                if (frames.next(unit) != Internal::FrameAssembler::BAD_LENGTH)
                    std::abort();
                return 0;
            }
            if (result == Internal::FrameAssembler::NEED_MORE)
                break;
            if (unit.size() > Internal::FrameAssembler::MAX_FRAME_SIZE)
                std::abort();
            ++units;
            peer.dispatchMessage(unit.data(), static_cast<int>(unit.size()));
        }
        if (frames.buffered() > size)
            std::abort();
    }
    (void)units;
    return 0;
}
