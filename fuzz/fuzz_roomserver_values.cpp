// The room server's value reader: the bytes after the first are the body of
// an operation request (operation code, parameter count, typed values) in a
// well-formed frame, sent after the init message, to the master port or,
// when the first byte is odd, the game port; the next bytes of the first
// byte pick how many times the request is repeated (so that joined rooms
// see their own operations again).

#include "RoomServer.h"

#include <cstdint>
#include <vector>

namespace {

RoomServer& server()
{
    static RoomServer* instance = [] {
        RoomServer::Options options;
        options.rooms = true;
        return new RoomServer(options);
    }();
    return *instance;
}

void putFrame(std::vector<uint8_t>& out, uint8_t type, const uint8_t* body, size_t size)
{
    const uint32_t length = static_cast<uint32_t>(7 + 2 + size);
    out.push_back(0xFB);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(length >> shift));
    out.push_back(0);
    out.push_back(1);
    out.push_back(0xF3);
    out.push_back(type);
    out.insert(out.end(), body, body + size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    std::vector<uint8_t> stream;
    uint8_t init[39] = {0x01, 0x06, 0x01, 0x03, 0x02, 0x05, 0x07, 'f', 'u', 'z', 'z'};
    putFrame(stream, 0, init, sizeof init);
    const int repeats = 1 + ((data[0] >> 1) & 3);
    for (int i = 0; i < repeats; ++i)
        putFrame(stream, 2, data + 1, size - 1);
    server().feedStream(stream, (data[0] & 1) != 0);
    return 0;
}
