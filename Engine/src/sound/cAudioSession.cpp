/*
 * Holds the audio session's state as plain flags and reports interruptions to one listener; the
 * flag changes before the listener runs, so isInterrupted already gives the new state inside it.
 */
#include "sound/cAudioSession.h"

#include "Platform.h"

#include <utility>

namespace Engine {

cAudioSession::cAudioSession()
    : m_otherAudioPlaying(Platform::getBundlePropertyList("config")["AudioSession"]["OtherAudioPlaying"].asBool(false))
{
}

bool cAudioSession::initialize(InterruptionListener listener)
{
    m_listener = std::move(listener);
    return true;
}

bool cAudioSession::setActive(bool active)
{
    m_active = active;
    return true;
}

void cAudioSession::beginInterruption()
{
    if (m_interrupted)
        return;
    m_interrupted = true;
    Platform::log("SOUND: audio session interrupted");
    // Calling an empty std::function throws, so a session without a listener skips it.
    if (m_listener)
        m_listener(true);
}

void cAudioSession::endInterruption()
{
    if (!m_interrupted)
        return;
    m_interrupted = false;
    Platform::log("SOUND: audio session interruption ended");
    if (m_listener)
        m_listener(false);
}

} // namespace Engine
