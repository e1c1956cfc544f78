// Arbitrary bytes as an Ogg Vorbis sound (sounds may come from packs of the
// writable folder), decoded from memory as the sound resource does after the
// WAV reader refused them. A decoded wave is 16-bit mono or stereo in whole
// frames, and its buffer holds only what was decoded.

#include "sound/PcmWave.h"
#include "sound/cMemoryFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Engine::cMemoryFile file(data, size);
    Engine::PcmWave wave;
    if (Engine::constructFromWav(file, wave))
        return 0;
    file.seek(0, 0);
    if (!Engine::constructFromOgg(file, wave)) {
        if (!wave.data.empty())
            std::abort();
        return 0;
    }
    if (wave.bits != 16 || (wave.channels != 1 && wave.channels != 2) || wave.sampleRate <= 0 || wave.data.empty() ||
        wave.size() % (static_cast<size_t>(wave.channels) * 2) != 0 || wave.size() > Engine::kMaxPcmBytes)
        std::abort();
    return 0;
}
