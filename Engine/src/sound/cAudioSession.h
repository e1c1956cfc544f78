#pragma once
// The platform audio session, as a local stand-in: whether other audio
// (the user's own music) is playing, the category chosen from it, the active
// flag and interruptions (a phone call on the phone), which tests and the
// platform shell start and end by hand. The interruption listener runs on
// the calling (main) thread.
//
// The bundle's "config" property list may give the starting state:
//   AudioSession / OtherAudioPlaying (bool, default false).

#include <functional>

namespace Engine {

class cAudioSession {
public:
    enum eCategory {
        eNone,
        eAmbientSound,       // mixes with other audio
        eSoloAmbientSound,   // silences other audio
    };

    // true: an interruption begins; false: it ends.
    using InterruptionListener = std::function<void(bool begins)>;

    // Reads the starting state from the bundle configuration.
    cAudioSession();
    explicit cAudioSession(bool otherAudioPlaying) : m_otherAudioPlaying(otherAudioPlaying) {}
    virtual ~cAudioSession() = default;

    virtual bool initialize(InterruptionListener listener);
    virtual bool isOtherAudioPlaying() const { return m_otherAudioPlaying; }
    virtual void setCategory(eCategory category) { m_category = category; }
    virtual bool setActive(bool active);

    eCategory getCategory() const { return m_category; }
    bool isActive() const { return m_active; }
    bool isInterrupted() const { return m_interrupted; }

    // ---- driven by tests and the shell ----
    void setOtherAudioPlaying(bool playing) { m_otherAudioPlaying = playing; }
    // Calls the listener once per change; a second begin (or an end without
    // a begin) does nothing.
    void beginInterruption();
    void endInterruption();

private:
    InterruptionListener m_listener;
    bool m_otherAudioPlaying = false;
    bool m_active = false;
    bool m_interrupted = false;
    eCategory m_category = eNone;
};

} // namespace Engine
