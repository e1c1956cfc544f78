// Arbitrary bytes as a WAV sound (sounds may come from packs of the writable
// folder). A decoded wave must be PCM of a layout the buffers take, in whole
// frames, and never longer than the file.

#include "sound/PcmWave.h"
#include "sound/cMemoryFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Engine::cMemoryFile file(data, size);
    Engine::PcmWave wave;
    if (!Engine::constructFromWav(file, wave)) {
        if (!wave.data.empty())
            std::abort();
        return 0;
    }
    const size_t frame = static_cast<size_t>(wave.channels) * static_cast<size_t>(wave.bits / 8);
    if ((wave.bits != 8 && wave.bits != 16) || (wave.channels != 1 && wave.channels != 2) || wave.sampleRate <= 0 ||
        wave.data.empty() || wave.size() % frame != 0 || wave.size() > size)
        std::abort();
    return 0;
}
