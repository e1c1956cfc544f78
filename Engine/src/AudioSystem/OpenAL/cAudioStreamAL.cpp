/*
 * Streams 16-bit PCM through one OpenAL source, using a pool of buffers that grows on demand.
 * queue fills a free buffer and appends it to the source; unqueueProcessed takes finished buffers
 * back into m_free for later queue calls. Whoever feeds the stream has to call unqueueProcessed
 * regularly, or the pool keeps growing.
 */
#include "AudioSystem/OpenAL/cAudioStreamAL.h"

#include <limits>

namespace Engine {

cAudioStreamAL::~cAudioStreamAL()
{
    // Stopping and unqueuing come before alDeleteBuffers because OpenAL will not delete buffers
    // still attached to a source.
    alSourceStop(m_source);
    alSourcei(m_source, AL_BUFFER, 0);   // unqueues everything
    alDeleteSources(1, &m_source);
    if (!m_buffers.empty())
        alDeleteBuffers(static_cast<ALsizei>(m_buffers.size()), m_buffers.data());
}

bool cAudioStreamAL::queue(const void* pcm, size_t size, int frequency, int channels)
{
    if (size == 0 || frequency <= 0 || size > static_cast<size_t>(std::numeric_limits<ALsizei>::max()))
        return false;
    // Clears any older error, so that the checks below report only the calls made here.
    alGetError();
    ALuint buffer = 0;
    if (m_free.empty()) {
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR)
            return false;
        m_buffers.push_back(buffer);
    } else {
        buffer = m_free.back();
        m_free.pop_back();
    }
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm, static_cast<ALsizei>(size),
                 frequency);
    if (alGetError() == AL_NO_ERROR) {
        alSourceQueueBuffers(m_source, 1, &buffer);
        if (alGetError() == AL_NO_ERROR)
            return true;
    }
    // After a failed fill or queue the buffer is not on the source, so it goes back to the free
    // list for the next call.
    m_free.push_back(buffer);
    return false;
}

int cAudioStreamAL::unqueueProcessed()
{
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    int count = 0;
    // The count was read once; buffers that finish during the loop wait for the next call.
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alGetError();
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        if (alGetError() != AL_NO_ERROR)
            break;
        m_free.push_back(buffer);
        ++count;
    }
    return count;
}

int cAudioStreamAL::getQueuedCount() const
{
    ALint queued = 0;
    alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
    return queued;
}

void cAudioStreamAL::play()
{
    alSourcePlay(m_source);
}

void cAudioStreamAL::pause()
{
    alSourcePause(m_source);
}

void cAudioStreamAL::stop()
{
    alSourceStop(m_source);
}

bool cAudioStreamAL::isPlaying() const
{
    ALint state = AL_INITIAL;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void cAudioStreamAL::setGain(float gain)
{
    alSourcef(m_source, AL_GAIN, gain);
}

float cAudioStreamAL::getGain() const
{
    ALfloat gain = 0;
    alGetSourcef(m_source, AL_GAIN, &gain);
    return gain;
}

} // namespace Engine
