#pragma once
// Decoding whole sounds into PCM: WAV (PCM, 8 or 16 bits) and Ogg Vorbis
// (always 16-bit little-endian), 1 or 2 channels.

#include "sound/cMemoryFile.h"

#include <cstdint>
#include <vector>

namespace Engine {

struct PcmWave {
    std::vector<uint8_t> data;   // interleaved samples, whole frames only
    int bits = 0;
    int sampleRate = 0;
    int channels = 0;

    size_t size() const { return data.size(); }
    void clear() { *this = PcmWave(); }
};

// Decoded sounds larger than this are refused.
constexpr size_t kMaxPcmBytes = 64u * 1024u * 1024u;

// Both read from the memory file's position and answer true on success; on
// failure the wave is empty.
bool constructFromWav(cMemoryFile& file, PcmWave& wave);
bool constructFromOgg(cMemoryFile& file, PcmWave& wave);

} // namespace Engine
