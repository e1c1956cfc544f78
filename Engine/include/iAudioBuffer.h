#pragma once
// One block of PCM samples held by the audio system, ready to be played by a
// source.

#include <cstddef>

namespace Engine {

class iAudioBuffer {
public:
    virtual ~iAudioBuffer() = default;

    // The format of the samples that fill will upload: 8 or 16 bits (any
    // other count counts as 16), 1 channel or stereo (any other count).
    virtual bool create(int frequency, int bits, int channels) = 0;
    // Uploads the PCM bytes in the format given to create.
    virtual bool fill(const void* pcm, size_t size) = 0;

    virtual int getFrequency() const = 0;
    virtual int getBits() const = 0;
    virtual int getChannels() const = 0;
};

} // namespace Engine
