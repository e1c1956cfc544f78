// The music part of the sound manager: the music thread and its state.

#include "sound/cMusicPlayer.h"

#include "Platform.h"

#include <chrono>

namespace Engine {

// The test is negated so that NaN, which fails every comparison, becomes 0 instead of passing
// through.
float clampVolume(float volume)
{
    if (!(volume >= 0.0f))
        return 0.0f;
    return volume > 1.0f ? 1.0f : volume;
}

cMusicPlayer::~cMusicPlayer()
{
    stop();
}

void cMusicPlayer::reset()
{
    // Called before the lock is taken, because stop locks the same mutex and waits for a thread
    // that needs it too.
    stop();
    std::lock_guard<std::mutex> lock(m_lock);
    m_volume = 1.0f;
    m_paused = false;
}

bool cMusicPlayer::start(iAudioDevice& device, const cString& path)
{
    stop();
    // The path is tried as given first: "theme" leads to "theme", "theme.aac" and "theme.m4a", and
    // the first that opens wins.
    for (const char* suffix : {"", ".aac", ".m4a"}) {
        if (openTrack(device, path + suffix))
            return true;
    }
    Platform::log("(WW) Can't load music %s.{aac,m4a}", path.c_str());
    return false;
}

// Needs the previous thread to be joined already, as start does through stop: assigning to a
// running std::thread ends the program. The lock is held to the end, so the new thread waits in
// threadMain until the track is completely set up.
bool cMusicPlayer::openTrack(iAudioDevice& device, const cString& path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_decoder.open(path))
        return false;
    m_stream = device.createStream();
    if (!m_stream) {
        Platform::log("(WW) SOUND: no voice for the music '%s'", path.c_str());
        closeLocked();
        return false;
    }
    m_stream->setGain(m_volume);
    m_plan = planMusicBuffers(m_decoder.getMaxPacketSize(), m_decoder.getSampleRate(),
                              m_decoder.getFramesPerPacket());
    m_refills = 0;
    m_loops = 0;
    // Filled before playback begins. A track shorter than all the buffers together wraps around
    // here, so m_loops can be above 0 from the start.
    for (int i = 0; i < kBufferCount; ++i)
        refillLocked();
    if (m_stream->getQueuedCount() == 0) {
        Platform::log("(WW) SOUND: the music '%s' gave no samples", path.c_str());
        closeLocked();
        return false;
    }
    m_path = path;
    // The pause outlives a change of track: a track started while paused is queued but stays
    // silent until setPaused(false).
    if (!m_paused)
        m_stream->play();
    m_quit = false;
    m_thread = std::thread(&cMusicPlayer::threadMain, this);
    return true;
}

// The quit flag is set under the lock so that the waiting thread cannot miss it, and the lock is
// released before the join because the thread needs it to leave its wait. The stream and decoder
// are closed only once the thread is gone. With nothing open it does no harm.
void cMusicPlayer::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_lock);
    closeLocked();
}

// The caller must hold m_lock. It copes with a missing stream, so openTrack can use it to back out
// halfway.
void cMusicPlayer::closeLocked()
{
    if (m_stream)
        m_stream->stop();
    m_stream.reset();
    m_decoder.close();
    m_path.clear();
    m_pcm.clear();
    m_pcm.shrink_to_fit();
}

void cMusicPlayer::setVolume(float volume)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_volume = clampVolume(volume);
    if (m_stream)
        m_stream->setGain(m_volume);
}

float cMusicPlayer::getVolume() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_volume;
}

void cMusicPlayer::setPaused(bool paused)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (!m_stream)
        return;
    if (paused)
        m_stream->pause();
    else
        m_stream->play();
}

bool cMusicPlayer::isPaused() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_paused;
}

bool cMusicPlayer::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stream != nullptr;
}

cString cMusicPlayer::getPath() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_path;
}

sMusicBufferPlan cMusicPlayer::getPlan() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_plan;
}

uint32_t cMusicPlayer::getRefillCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_refills;
}

uint32_t cMusicPlayer::getLoopCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_loops;
}

void cMusicPlayer::service()
{
    std::lock_guard<std::mutex> lock(m_lock);
    serviceLocked();
}

// The caller must hold m_lock. Each buffer the stream has finished is replaced by one refill, so
// the queue does not grow beyond its first filling.
void cMusicPlayer::serviceLocked()
{
    if (!m_stream || m_paused)
        return;
    const int played = m_stream->unqueueProcessed();
    for (int i = 0; i < played; ++i)
        refillLocked();
    if (m_stream->getQueuedCount() > 0 && !m_stream->isPlaying())
        m_stream->play();   // it ran dry before the refill came
}

void cMusicPlayer::refillLocked()
{
    m_pcm.clear();
    uint32_t packets = m_decoder.readPackets(m_plan.packetsPerBuffer, m_pcm);
    if (packets == 0) {
        // The end of the track: again from its first packet.
        if (!m_decoder.rewind())
            return;
        ++m_loops;
        packets = m_decoder.readPackets(m_plan.packetsPerBuffer, m_pcm);
    }
    // Nothing even after the rewind means the track has no samples to give; returning here avoids
    // rewinding forever.
    if (packets == 0 || m_pcm.empty())
        return;
    if (m_stream->queue(m_pcm.data(), m_pcm.size() * sizeof(int16_t), m_decoder.getSampleRate(),
                        m_decoder.getChannels()))
        ++m_refills;
}

void cMusicPlayer::threadMain()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_quit) {
        serviceLocked();
        // The wait releases the lock while it sleeps, which lets the setters and getters in; a
        // notify from stop ends it early instead of after the full interval.
        m_wake.wait_for(lock, std::chrono::milliseconds(kRefillIntervalMs), [this] { return m_quit; });
    }
}

} // namespace Engine
