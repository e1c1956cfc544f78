// A byte stream cut into arbitrary pieces through the socket transport's
// message framing and reads, and through the proxy answer check.

#include "net/SockPackets.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Engine;
    // The seed is read from data[0], and size - 1 would wrap to a huge length on empty input.
    if (size < 1)
        return 0;
    // The first byte seeds the piece sizes; the rest is the stream.
    uint32_t seed = data[0];
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;

    cSockRecvPacket packet;
    size_t at = 0;
    while (at < length) {
        // Unsigned arithmetic wraps, so each step is well defined. The piece comes from the upper
        // 16 bits and is 1 to 300 bytes, cut to what is left, so the outer loop moves on each
        // turn. A first byte of 1 gives 1103527590, upper half 16838, and a piece of 39.
        seed = seed * 1103515245u + 12345u;
        const size_t piece = std::min<size_t>(length - at, 1 + (seed >> 16) % 300);
        size_t offered = 0;
        while (offered < piece) {
            const size_t taken = packet.feed(stream + at + offered, piece - offered);
            // Taking less than offered is allowed only when a message has just been completed; the
            // remainder is offered again after the reset.
            if (taken > piece - offered || (!packet.hasMessage() && taken != piece - offered))
                std::abort();
            offered += taken;
            if (packet.hasMessage()) {
                // A message may span several pieces, so its start is counted back from the last
                // byte taken: at 40, offered 10 and received 25 give 25.
                const size_t start = at + offered - packet.received();
                if (packet.getSize() != packet.received() || packet.bytesWanted() != 0)
                    std::abort();
                if (packet.received() > 0 && std::memcmp(packet.data(), stream + start, packet.received()) != 0)
                    std::abort();
                // Reads past the end copy what is there and zero the rest.
                std::vector<uint8_t> out(packet.received() + 7, 0xAA);
                const size_t read = packet.serialize(out.data(), out.size());
                if (read != packet.received() || packet.getState() != cSockRecvPacket::S_READ_TO_END)
                    std::abort();
                for (size_t i = read; i < out.size(); ++i)
                    if (out[i] != 0)
                        std::abort();
                // The seed is usually far past the end; the position must still land inside a
                // non-empty message.
                packet.setPosition(seed);
                if (packet.received() > 0 && packet.getPosition() >= packet.received())
                    std::abort();
                packet.reset();
            }
            // A feed that takes nothing would repeat forever, so the rest of this piece is given
            // up.
            if (taken == 0 && !packet.hasMessage())
                break;
        }
        at += piece;
    }

    const std::string head(reinterpret_cast<const char*>(stream), length);
    const eProxyReply reply = parseProxyReply(head);
    // This holds one way only: other replies are not checked against the text.
    if (reply == PR_ESTABLISHED && (head.find("\r\n\r\n") == std::string::npos || head.compare(0, 7, "HTTP/1.") != 0))
        std::abort();
    return 0;
}
