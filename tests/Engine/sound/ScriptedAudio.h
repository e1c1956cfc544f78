/*
 * Stands in for the sound hardware by noting calls in plain fields instead of making noise. The
 * device, its sources, its buffers and its stream share one State through a shared_ptr, and a test
 * keeps a further reference to it. Sources, buffers and the stream enter themselves in the State
 * when constructed and leave it when destroyed, so its raw pointers show what is alive at that
 * moment. The device has to be opened before it hands out objects; until then the create calls
 * return null. No time passes here: a sound ends when a test calls finish(), and stream blocks
 * count as heard after markPlayed().
 */
#pragma once
// An audio device whose sources, buffers and stream only record what is done
// to them, so a test can read their state and finish a sound by hand. The
// state outlives the device (the sound manager owns the device), and every
// object removes itself from it when deleted.

#include "iAudioDevice.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace scripted {

class Source;
class Buffer;
class Stream;

struct State {
    bool openFails = false;
    // Counts living sources, not sources ever made. It has to be lowered before the device's user
    // creates its sources.
    size_t sourceLimit = 1000;
    bool open = false;
    bool suspended = false;
    int suspends = 0;
    int resumes = 0;
    std::vector<Source*> sources;   // alive, in the order made
    std::vector<Buffer*> buffers;
    // The stream made last, or null. It is not owned here.
    Stream* stream = nullptr;

    // Defined at the end of the header, because it looks into Source, which is only declared at
    // this point.
    size_t playingCount() const;
};

class Buffer : public Engine::iAudioBuffer {
public:
    explicit Buffer(std::shared_ptr<State> state) : m_state(std::move(state)) { m_state->buffers.push_back(this); }
    ~Buffer() override
    {
        auto& all = m_state->buffers;
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
    bool create(int f, int b, int c) override
    {
        frequency = f;
        bits = b;
        channels = c;
        return true;
    }
    bool fill(const void* pcm, size_t size) override
    {
        // Takes a copy, so the caller may free its samples after the call and a test can still
        // compare them.
        bytes.assign(static_cast<const uint8_t*>(pcm), static_cast<const uint8_t*>(pcm) + size);
        return true;
    }
    int getFrequency() const override { return frequency; }
    int getBits() const override { return bits; }
    int getChannels() const override { return channels; }

    int frequency = 0;
    int bits = 0;
    int channels = 0;
    std::vector<uint8_t> bytes;

private:
    std::shared_ptr<State> m_state;
};

class Source : public Engine::iAudioSource {
public:
    explicit Source(std::shared_ptr<State> state) : m_state(std::move(state)) { m_state->sources.push_back(this); }
    ~Source() override
    {
        auto& all = m_state->sources;
        // Keeps the order of the remaining sources but moves them up: once index 0 is gone, the
        // former index 1 answers to index 0.
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
    void attach(Engine::iAudioBuffer* b) override { buffer = b; }
    void detach() override { buffer = nullptr; }
    bool isAttached() const override { return buffer != nullptr; }
    void play() override
    {
        // Starting, restarting and resuming look the same here; the counter is what tells a
        // restart from a sound that simply went on.
        playing = true;
        paused = false;
        ++plays;
    }
    void pause() override
    {
        // A source that has already ended does not become paused, so code that resumes paused
        // sources will not start it again. The call itself is counted either way.
        if (playing) {
            playing = false;
            paused = true;
        }
        ++pauses;
    }
    void stop() override { playing = paused = false; }
    void setLooped(bool l) override { looped = l; }
    bool isLooped() const override { return looped; }
    void setGain(float g) override { gain = g; }
    float getGain() const override { return gain; }
    void setPitch(float p) override { pitch = p; }
    float getPitch() const override { return pitch; }
    bool isPlaying() const override { return playing; }
    bool isPaused() const override { return paused; }

    // The end of the samples: the source stops by itself.
    void finish() { playing = paused = false; }

    // Not owned. Ending or stopping leaves it set, so a null here proves that detach() was called.
    Engine::iAudioBuffer* buffer = nullptr;
    bool playing = false;
    bool paused = false;
    bool looped = false;
    float gain = 1.0f;
    float pitch = 1.0f;
    int plays = 0;
    int pauses = 0;

private:
    std::shared_ptr<State> m_state;
};

// Called from the music thread as well: every member is behind the lock.
class Stream : public Engine::iAudioStream {
public:
    explicit Stream(std::shared_ptr<State> state) : m_state(std::move(state)) { m_state->stream = this; }
    ~Stream() override
    {
        // A newer stream may have taken the place in the State already; deleting the older one
        // must not wipe out that entry.
        if (m_state->stream == this)
            m_state->stream = nullptr;
    }
    bool queue(const void* pcm, size_t size, int frequency, int channels) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto* samples = static_cast<const int16_t*>(pcm);
        // The size is in bytes, the block in 16-bit samples: 8 bytes give 4 samples, and an odd
        // last byte is dropped.
        m_blocks.emplace_back(samples, samples + size / sizeof(int16_t));
        m_frequency = frequency;
        m_channels = channels;
        ++m_queued;
        return true;
    }
    int unqueueProcessed() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Reports heard blocks once and then forgets them. With 4 queued and 2 heard it returns 2
        // and leaves 2 queued; a second call returns 0.
        const int done = m_played;
        m_played = 0;
        m_queued -= done;
        return done;
    }
    int getQueuedCount() const override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_queued;
    }
    void play() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_playing = true;
        ++m_plays;
    }
    void pause() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_playing = false;
        ++m_pauses;
    }
    void stop() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_playing = false;
    }
    bool isPlaying() const override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_playing;
    }
    void setGain(float gain) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_gain = gain;
    }
    float getGain() const override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_gain;
    }

    // The oldest queued blocks have been heard.
    void markPlayed(int count)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Limited to what is queued, so unqueueProcessed() cannot drive the queued count below
        // zero. With 3 queued and 2 heard, a count of 5 gives 3, not 7.
        m_played = std::min(m_queued, m_played + count);
    }
    // Returns a copy, so a test can go through the blocks while the music thread queues more.
    std::vector<std::vector<int16_t>> blocks() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_blocks;
    }
    size_t blockCount() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_blocks.size();
    }
    int plays() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_plays;
    }
    int pauses() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_pauses;
    }
    int frequency() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_frequency;
    }
    int channels() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_channels;
    }

private:
    std::shared_ptr<State> m_state;
    // Mutable because the const getters have to lock it too.
    mutable std::mutex m_lock;
    std::vector<std::vector<int16_t>> m_blocks;   // every block ever queued
    int m_queued = 0;
    int m_played = 0;
    bool m_playing = false;
    int m_plays = 0;
    int m_pauses = 0;
    float m_gain = 1.0f;
    int m_frequency = 0;
    int m_channels = 0;
};

class Device : public Engine::iAudioDevice {
public:
    explicit Device(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    bool open() override
    {
        // A failed open also leaves the flag false, which keeps the create calls returning null.
        m_state->open = !m_state->openFails;
        return m_state->open;
    }
    // Objects made earlier stay in the State, so a test can see whether their owners deleted them.
    void close() override { m_state->open = false; }
    std::unique_ptr<Engine::iAudioSource> createSource() override
    {
        // With a limit of 5 the sixth call returns null, and deleting a source makes room again.
        if (!m_state->open || m_state->sources.size() >= m_state->sourceLimit)
            return nullptr;
        return std::make_unique<Source>(m_state);
    }
    std::unique_ptr<Engine::iAudioBuffer> createBuffer() override
    {
        if (!m_state->open)
            return nullptr;
        return std::make_unique<Buffer>(m_state);
    }
    void suspend() override
    {
        m_state->suspended = true;
        ++m_state->suspends;
    }
    void resume() override
    {
        m_state->suspended = false;
        ++m_state->resumes;
    }
    std::unique_ptr<Engine::iAudioStream> createStream() override
    {
        if (!m_state->open)
            return nullptr;
        return std::make_unique<Stream>(m_state);
    }

private:
    std::shared_ptr<State> m_state;
};

inline size_t State::playingCount() const
{
    // Paused sources are left out, since pause() clears their playing flag.
    return static_cast<size_t>(std::count_if(sources.begin(), sources.end(), [](const Source* s) { return s->playing; }));
}

} // namespace scripted
