// Animation files are outside input (packs in the writable folder): the
// reader either throws one of its errors or answers tracks whose keys all
// came from the file, with one matrix and one flag per track.

#include "resource/cAnimation.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<Engine::cAnimation> animation;
    try {
        animation = std::make_unique<Engine::cAnimation>("fuzz.anim", data, size);
    } catch (const char*) {
        return 0;
    }
    const auto& tracks = animation->getTracks();
    if (animation->getTrackMatrices().size() != tracks.size() || animation->getTrackFlags().size() != tracks.size())
        std::abort();
    // 12 header bytes, 12 per track and 68 per key.
    uint64_t bytes = 12 + 12 * static_cast<uint64_t>(tracks.size());
    for (const auto& track : tracks)
        bytes += 68 * static_cast<uint64_t>(track.keys.size());
    if (bytes > size)
        std::abort();
    return 0;
}
