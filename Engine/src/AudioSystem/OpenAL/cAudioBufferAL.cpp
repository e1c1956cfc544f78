/*
 * Holds PCM samples in one OpenAL buffer: the constructor generates its name, create() records the
 * sample layout and fill() uploads with that layout, so create() has to come before fill().
 */
#include "AudioSystem/OpenAL/cAudioBufferAL.h"

#include <limits>

namespace Engine {

cAudioBufferAL::cAudioBufferAL()
{
    // OpenAL keeps an error until it is read, so an old one is cleared lest it be blamed on this
    // call.
    alGetError();
    alGenBuffers(1, &m_name);
    if (alGetError() != AL_NO_ERROR)
        m_name = 0;
}

cAudioBufferAL::~cAudioBufferAL()
{
    if (m_name != 0)
        alDeleteBuffers(1, &m_name);
}

ALenum cAudioBufferAL::formatOf(int bits, int channels)
{
    if (channels == 1)
        return bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

bool cAudioBufferAL::create(int frequency, int bits, int channels)
{
    m_frequency = frequency;
    m_bits = bits == 8 ? 8 : 16;
    m_channels = channels == 1 ? 1 : 2;
    return m_name != 0 && frequency > 0;
}

bool cAudioBufferAL::fill(const void* pcm, size_t size)
{
    // The size is passed on as a signed ALsizei, so a larger one is refused before the cast.
    if (m_name == 0 || m_frequency <= 0 || size > static_cast<size_t>(std::numeric_limits<ALsizei>::max()))
        return false;
    alGetError();
    alBufferData(m_name, formatOf(m_bits, m_channels), pcm, static_cast<ALsizei>(size), m_frequency);
    return alGetError() == AL_NO_ERROR;
}

} // namespace Engine
