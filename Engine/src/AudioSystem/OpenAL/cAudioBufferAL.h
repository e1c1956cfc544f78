/*
 * Declares the owner of one OpenAL buffer name, together with the frequency, bit depth and channel
 * count its samples are uploaded with.
 */
#pragma once
// An OpenAL buffer.

#include "iAudioBuffer.h"

#include <AL/al.h>

namespace Engine {

class cAudioBufferAL : public iAudioBuffer {
public:
    cAudioBufferAL();
    ~cAudioBufferAL() override;
    // The destructor deletes the name, so a copy would delete the same buffer a second time.
    cAudioBufferAL(const cAudioBufferAL&) = delete;
    cAudioBufferAL& operator=(const cAudioBufferAL&) = delete;

    bool create(int frequency, int bits, int channels) override;
    bool fill(const void* pcm, size_t size) override;
    int getFrequency() const override { return m_frequency; }
    int getBits() const override { return m_bits; }
    int getChannels() const override { return m_channels; }

    ALuint getName() const { return m_name; }
    bool isValid() const { return m_name != 0; }

    // The OpenAL format of that sample layout.
    static ALenum formatOf(int bits, int channels);

private:
    // Stays 0 when no name could be generated; fill() then refuses.
    ALuint m_name = 0;
    int m_frequency = 0;
    int m_bits = 0;
    int m_channels = 0;
};

} // namespace Engine
