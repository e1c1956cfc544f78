#pragma once
// The game's named sounds, read from "game/soundmanager.xml": each name has
// one or more sound files (chosen at random or in turn), a cooldown during
// which it does not play again and a limit of instances playing at once.
//
// Instances returned by play stay owned by the named sound, which deletes
// them once they have finished; the caller gets a weak reference that
// expires then, and may stop the instance early with kill.

#include "cString.h"
#include "sound/cSound.h"

#include <map>
#include <memory>
#include <vector>

namespace Engine {
class iXML;
class cSoundResource;
} // namespace Engine

class cGameSound {
public:
    // From a sound element: "random", "timeout", "max_count", and the
    // "filename" of the element and of each child element, in that order.
    explicit cGameSound(const Engine::iXML& element);
    // Deletes the live instances (stopping them) and gives back the use of
    // every variant resource.
    ~cGameSound();
    cGameSound(const cGameSound&) = delete;
    cGameSound& operator=(const cGameSound&) = delete;

    std::weak_ptr<Engine::cSound> play(bool looped);
    void update(float dt);
    // Stops and deletes that instance; false when it is not one of these.
    bool kill(const std::shared_ptr<Engine::cSound>& instance);

    float getTimeout() const { return m_timeout; }
    float getCooldown() const { return m_cooldown; }
    unsigned int getMaxCount() const { return m_maxCount; }
    bool isRandom() const { return m_random; }
    size_t getVariantCount() const { return m_variants.size(); }
    Engine::cSoundResource* getVariant(size_t index) const { return m_variants.at(index); }
    size_t getInstanceCount() const { return m_instances.size(); }

private:
    float m_timeout = 0.0f;
    float m_cooldown = 0.0f;
    unsigned int m_maxCount = 0;
    bool m_random = false;
    size_t m_nextVariant = 0;
    std::vector<Engine::cSoundResource*> m_variants;   // one use of each held
    std::vector<std::shared_ptr<Engine::cSound>> m_instances;   // may hold empty entries
};

class cGameSoundManager {
public:
    using Instance = std::weak_ptr<Engine::cSound>;

    static const char* const kFileName;   // "game/soundmanager.xml"

    // Reads the file; without it (or its "sounds" element) no name is known.
    cGameSoundManager();
    ~cGameSoundManager();
    cGameSoundManager(const cGameSoundManager&) = delete;
    cGameSoundManager& operator=(const cGameSoundManager&) = delete;

    // The instance when one was started with a limit; an empty reference
    // otherwise (fire-and-forget sounds, cooldown, limit, unknown name).
    Instance play(const Engine::cString& name, bool looped = false);
    // Stops and deletes a live instance.
    void kill(const Instance& instance);
    bool hasSound(const Engine::cString& name) const;
    // Every frame: counts the cooldowns down and forgets finished instances.
    void update(float dt);

    const cGameSound* find(const Engine::cString& name) const;

private:
    std::map<Engine::cString, std::unique_ptr<cGameSound>> m_sounds;
};
