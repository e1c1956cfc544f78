#pragma once
// The sound manager: short sounds on a fixed pool of sources, the one
// streamed music track, the sound and music volumes kept in the settings,
// and the audio session with its interruptions. Main thread only (the music
// refill runs on the music thread, inside the music state).
//
// The engine creates it after the resource manager and the settings and
// calls update once per frame before the game's update.

#include "cSingleton.h"
#include "cString.h"
#include "iAudioDevice.h"
#include "sound/cAudioSession.h"
#include "sound/cSound.h"
#include "sound/cSoundResource.h"

#include <memory>
#include <vector>

namespace Engine {

class cMusicPlayer;

// The sound resource of a name through the resource manager, or null (a name
// registered as another kind of resource is logged and refused).
cSoundResource* requestSound(const cString& name);

class cSoundManager : public cSingleton<cSoundManager> {
public:
    static constexpr size_t kMaxSources = 24;

    struct SourceLink {
        std::unique_ptr<iAudioSource> source;
        cSound* sound = nullptr;   // the sound playing on it, or none
    };

    // The OpenAL default device and the platform audio session.
    cSoundManager();
    // A given device and session (a null session is the platform's).
    cSoundManager(std::unique_ptr<iAudioDevice> device, std::unique_ptr<cAudioSession> session);
    // Writes the volumes back to the settings, stops the music and closes
    // the device.
    ~cSoundManager() override;

    // Run by the constructor; false leaves the manager uninitialised, and
    // then every operation does nothing.
    bool initialize();
    bool isInitialized() const { return m_initialized; }

    // ---- sounds ----
    // None when uninitialised, without a resource or when it has no buffer.
    std::unique_ptr<cSound> createSound(cSoundResource* resource, bool looped);
    std::unique_ptr<cSound> createSound(cSoundResource* resource, bool looped, bool playNow);
    std::unique_ptr<cSound> createSound(const cString& name, bool looped);
    // true when the sound plays; false without a buffer or a free source.
    bool play(cSound* sound);
    void stop(cSound* sound);
    // The sound holds a source of the pool.
    bool isPlaying(const cSound* sound) const;
    // A sound the manager owns until it ends.
    void playOnce(cSoundResource* resource);
    void playOnce(const cString& name);

    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    // Every frame: frees the sources of finished sounds and deletes the
    // fire-and-forget sounds that ended.
    void update(float dt);

    // 0..1; a value outside fails the assertion and is limited.
    void setSoundVolume(float volume);
    float getSoundVolume() const { return m_soundVolume; }

    // ---- music ----
    void playMusic(const cString& name);
    void stopMusic();
    void setMusicEnabled(bool enabled);
    bool isMusicEnabled() const { return m_musicEnabled; }
    void setMusicVolume(float volume);
    float getMusicVolume() const;
    void setMusicPaused(bool paused);
    bool isMusicPaused() const;
    const cString& getMusicName() const { return m_musicName; }

    // ---- the platform side ----
    // The device while initialised, else null.
    iAudioDevice* getDevice() const { return m_initialized ? m_device.get() : nullptr; }
    cAudioSession& getAudioSession() { return *m_session; }
    cMusicPlayer& getMusic() { return *m_music; }
    size_t getSourceCount() const { return m_links.size(); }
    size_t getFireAndForgetCount() const { return m_fireAndForget.size(); }

    // Stops every sound of that resource (its buffer is about to go).
    void stopSoundsOf(const cSoundResource* resource);

private:
    std::unique_ptr<cSound> makeSound(cSoundResource* resource, bool looped, bool takeUse);
    bool setUpSession();
    void startMusic();
    void onInterruption(bool begins);
    void freeLink(SourceLink& link);

    std::unique_ptr<iAudioDevice> m_device;
    std::unique_ptr<cAudioSession> m_session;
    std::unique_ptr<cMusicPlayer> m_music;
    bool m_paused = false;
    bool m_initialized = false;
    bool m_interrupted = false;
    cString m_musicName;
    bool m_musicEnabled = true;
    std::vector<SourceLink> m_links;
    std::vector<std::unique_ptr<cSound>> m_fireAndForget;
    float m_soundVolume = 1.0f;
};

} // namespace Engine
