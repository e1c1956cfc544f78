// The room server's UDP reader: the input is a run of datagrams, each behind
// a two-byte big-endian length, from one loopback address to the master's
// UDP port or, when the first byte is odd, the game's; the server handles
// them (sessions, commands, fragments, acknowledgements, the messages they
// carry) and runs one service pass.

#include "RoomServer.h"

#include <algorithm>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<std::vector<uint8_t>> datagrams;
    size_t at = 1;
    while (at + 2 <= size && datagrams.size() < 64) {
        const size_t length = std::min<size_t>((size_t(data[at]) << 8 | data[at + 1]), size - at - 2);
        at += 2;
        datagrams.emplace_back(data + at, data + at + length);
        at += length;
    }
    server().feedDatagrams(datagrams, (data[0] & 1) != 0);
    return 0;
}
