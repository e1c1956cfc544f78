#pragma once
// A voice of the audio system: plays the buffer attached to it.

namespace Engine {

class iAudioBuffer;

class iAudioSource {
public:
    virtual ~iAudioSource() = default;

    virtual void attach(iAudioBuffer* buffer) = 0;
    virtual void detach() = 0;
    virtual bool isAttached() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setLooped(bool looped) = 0;
    virtual bool isLooped() const = 0;
    virtual void setGain(float gain) = 0;
    virtual float getGain() const = 0;
    virtual void setPitch(float pitch) = 0;
    virtual float getPitch() const = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isPaused() const = 0;
};

} // namespace Engine
