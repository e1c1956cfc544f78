/*
 * Declares the owner of one OpenAL source name, driven through the iAudioSource interface. The
 * name is fixed at construction and deleted in the destructor.
 */
#pragma once
// An OpenAL source.

#include "iAudioSource.h"

#include <AL/al.h>

namespace Engine {

class cAudioSourceAL : public iAudioSource {
public:
    // Takes over a generated source name.
    explicit cAudioSourceAL(ALuint name) : m_name(name) {}
    ~cAudioSourceAL() override;
    // Copies are barred because two objects with the same name would both delete it.
    cAudioSourceAL(const cAudioSourceAL&) = delete;
    cAudioSourceAL& operator=(const cAudioSourceAL&) = delete;

    void attach(iAudioBuffer* buffer) override;
    void detach() override;
    bool isAttached() const override;
    void play() override;
    void pause() override;
    void stop() override;
    void setLooped(bool looped) override;
    bool isLooped() const override;
    void setGain(float gain) override;
    float getGain() const override;
    void setPitch(float pitch) override;
    float getPitch() const override;
    bool isPlaying() const override;
    bool isPaused() const override;

    ALuint getName() const { return m_name; }

private:
    // Raw AL_SOURCE_STATE value that isPlaying and isPaused compare against.
    ALint state() const;

    ALuint m_name;
};

} // namespace Engine
