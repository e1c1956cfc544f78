#pragma once
// The music state: one streamed track at a time, decoded block by block into
// a streaming voice and refilled on the music thread, looping from its start
// until it is stopped. The refill touches only this state, under its lock.

#include "cString.h"
#include "iAudioDevice.h"
#include "sound/cMusicDecoder.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Engine {

class cMusicPlayer {
public:
    // Blocks kept queued on the voice.
    static constexpr int kBufferCount = 3;
    // How often the music thread looks for played blocks.
    static constexpr int kRefillIntervalMs = 20;

    cMusicPlayer() = default;
    ~cMusicPlayer();
    cMusicPlayer(const cMusicPlayer&) = delete;
    cMusicPlayer& operator=(const cMusicPlayer&) = delete;

    // Volume 1, not paused (the track, if any, is stopped first).
    void reset();
    // Stops the current track, then opens the file at path, then path +
    // ".aac", then path + ".m4a"; when one opens its voice is primed and
    // started (unless paused). False, with the warning line, when none opens.
    bool start(iAudioDevice& device, const cString& path);
    // Stops the voice at once; the music thread has ended when this returns.
    void stop();

    // Limited to 0..1; applied to the voice when there is one.
    void setVolume(float volume);
    float getVolume() const;
    // No change does nothing; otherwise pauses or restarts the voice.
    void setPaused(bool paused);
    bool isPaused() const;

    bool isOpen() const;
    // The file that opened (empty when nothing plays).
    cString getPath() const;
    sMusicBufferPlan getPlan() const;
    // Blocks queued since the track started (the three of the priming too).
    uint32_t getRefillCount() const;
    // Times the track went back to its start.
    uint32_t getLoopCount() const;

    // One pass of the music thread: every played block is refilled and a
    // starved voice restarted.
    void service();

private:
    bool openTrack(iAudioDevice& device, const cString& path);
    void serviceLocked();
    void refillLocked();
    void threadMain();
    void closeLocked();

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_quit = false;

    std::unique_ptr<iAudioStream> m_stream;
    cMusicDecoder m_decoder;
    cString m_path;
    sMusicBufferPlan m_plan;
    std::vector<int16_t> m_pcm;
    float m_volume = 1.0f;
    bool m_paused = false;
    uint32_t m_refills = 0;
    uint32_t m_loops = 0;
};

// Limits a volume to 0..1 (a value that is not a number becomes 0).
float clampVolume(float volume);

} // namespace Engine
