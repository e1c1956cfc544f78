#pragma once
// A streaming OpenAL source with its own buffers, reused once played.
// The caller serialises the calls (the music state's lock).

#include "iAudioStream.h"

#include <AL/al.h>

#include <vector>

namespace Engine {

class cAudioStreamAL : public iAudioStream {
public:
    // Takes over a generated source name.
    explicit cAudioStreamAL(ALuint source) : m_source(source) {}
    ~cAudioStreamAL() override;
    cAudioStreamAL(const cAudioStreamAL&) = delete;
    cAudioStreamAL& operator=(const cAudioStreamAL&) = delete;

    bool queue(const void* pcm, size_t size, int frequency, int channels) override;
    int unqueueProcessed() override;
    int getQueuedCount() const override;
    void play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override;
    void setGain(float gain) override;
    float getGain() const override;

private:
    ALuint m_source;
    std::vector<ALuint> m_buffers;   // every buffer made
    std::vector<ALuint> m_free;      // those not queued
};

} // namespace Engine
