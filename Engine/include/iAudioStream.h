#pragma once
// A voice fed with a queue of PCM blocks, for streamed music: blocks are
// queued at the back, played in order and handed back once played.
// Its operations may be called from the music thread.

#include <cstddef>

namespace Engine {

class iAudioStream {
public:
    virtual ~iAudioStream() = default;

    // Queues 16-bit interleaved samples (1 or 2 channels); false when the
    // block could not be queued.
    virtual bool queue(const void* pcm, size_t size, int frequency, int channels) = 0;
    // Takes the played blocks off the queue; answers how many there were.
    virtual int unqueueProcessed() = 0;
    // Blocks queued and not yet taken off.
    virtual int getQueuedCount() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual void setGain(float gain) = 0;
    virtual float getGain() const = 0;
};

} // namespace Engine
