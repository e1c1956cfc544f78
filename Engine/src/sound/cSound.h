#pragma once
// One playable instance of a sound resource, made by the sound manager and
// owned by whoever asked for it (or by the manager, for fire-and-forget
// sounds). It plays only while it holds a source of the manager's pool.
// It holds one use of its resource while it lives.

namespace Engine {

class cSoundResource;
class cSoundManager;

class cSound {
public:
    // Stops it through the manager and gives its resource use back.
    ~cSound();
    cSound(const cSound&) = delete;
    cSound& operator=(const cSound&) = delete;

    // Through the manager: true when it plays.
    bool play();
    bool isPlaying() const;

    // Null once the resource was deleted.
    cSoundResource* getResource() const { return m_resource; }
    bool isLooped() const { return m_looped; }
    void setLooped(bool looped) { m_looped = looped; }
    float getGain() const { return m_gain; }
    void setGain(float gain) { m_gain = gain; }
    float getPitch() const { return m_pitch; }
    void setPitch(float pitch) { m_pitch = pitch; }

private:
    friend class cSoundManager;
    friend class cSoundResource;

    // Takes over one use of the resource.
    cSound(cSoundResource* resource, bool looped);
    // The resource goes: every sound of it is stopped and forgets it.
    static void forgetResource(cSoundResource* resource);

    cSoundResource* m_resource;
    bool m_looped;
    float m_gain = 1.0f;
    float m_pitch = 1.0f;
};

} // namespace Engine
