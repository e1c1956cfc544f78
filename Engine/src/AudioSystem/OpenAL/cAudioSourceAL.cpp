/*
 * Plays a buffer through one OpenAL source by passing requests straight to the library under
 * m_name. Gain, pitch, looping, play state and the attached buffer are kept by OpenAL, so the
 * getters query it afresh and no copy here can go stale. The source does not own the buffer it is
 * given.
 */
#include "AudioSystem/OpenAL/cAudioSourceAL.h"

#include "AudioSystem/OpenAL/cAudioBufferAL.h"

namespace Engine {

// The source lets go of its buffer before it is deleted; OpenAL refuses to delete a buffer that a
// source still uses.
cAudioSourceAL::~cAudioSourceAL()
{
    alSourceStop(m_name);
    alSourcei(m_name, AL_BUFFER, 0);
    alDeleteSources(1, &m_name);
}

void cAudioSourceAL::attach(iAudioBuffer* buffer)
{
    // Every buffer of an OpenAL device is an OpenAL buffer.
    const auto* al = static_cast<const cAudioBufferAL*>(buffer);
    // A null buffer becomes name 0, which OpenAL takes as no buffer, the same result as detach.
    alSourcei(m_name, AL_BUFFER, al ? static_cast<ALint>(al->getName()) : 0);
}

void cAudioSourceAL::detach()
{
    alSourcei(m_name, AL_BUFFER, 0);
}

bool cAudioSourceAL::isAttached() const
{
    ALint buffer = 0;
    alGetSourcei(m_name, AL_BUFFER, &buffer);
    return buffer != 0;
}

void cAudioSourceAL::play()
{
    alSourcePlay(m_name);
}

void cAudioSourceAL::pause()
{
    alSourcePause(m_name);
}

void cAudioSourceAL::stop()
{
    alSourceStop(m_name);
}

void cAudioSourceAL::setLooped(bool looped)
{
    alSourcei(m_name, AL_LOOPING, looped ? AL_TRUE : AL_FALSE);
}

bool cAudioSourceAL::isLooped() const
{
    ALint looped = 0;
    alGetSourcei(m_name, AL_LOOPING, &looped);
    return looped == 1;
}

void cAudioSourceAL::setGain(float gain)
{
    alSourcef(m_name, AL_GAIN, gain);
}

float cAudioSourceAL::getGain() const
{
    ALfloat gain = 0;
    alGetSourcef(m_name, AL_GAIN, &gain);
    return gain;
}

void cAudioSourceAL::setPitch(float pitch)
{
    alSourcef(m_name, AL_PITCH, pitch);
}

float cAudioSourceAL::getPitch() const
{
    ALfloat pitch = 0;
    alGetSourcef(m_name, AL_PITCH, &pitch);
    return pitch;
}

ALint cAudioSourceAL::state() const
{
    // AL_INITIAL stands if the query fails, so isPlaying and isPaused then both answer false.
    ALint value = AL_INITIAL;
    alGetSourcei(m_name, AL_SOURCE_STATE, &value);
    return value;
}

bool cAudioSourceAL::isPlaying() const
{
    return state() == AL_PLAYING;
}

bool cAudioSourceAL::isPaused() const
{
    return state() == AL_PAUSED;
}

} // namespace Engine
