// The room server reads what any client sends: arbitrary bytes as the TCP
// stream of one connection (pings, frames, messages, the key exchange,
// requests and room operations), to the master port or, when the first
// byte is odd, the game port; the connection then closes and leaves its room.

#include "RoomServer.h"

#include <cstdint>
#include <memory>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    server().feedStream(std::vector<uint8_t>(data + 1, data + size), (data[0] & 1) != 0);
    return 0;
}
