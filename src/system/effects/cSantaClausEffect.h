#pragma once
// The new-year view's timed sequence: sounds and particle effect widgets,
// each starting after its own delay once the sequence was started.

#include "system/particles/cParticleEffect.h"

#include "cString.h"

#include <memory>
#include <vector>

namespace Engine { class iXML; }

class cSantaClausEffect {
public:
    static constexpr const char* kFileName = "game/new_year_2014_view.xml";

    // Reads the "santa_effect" element of the view's document.
    cSantaClausEffect();
    virtual ~cSantaClausEffect();

    cSantaClausEffect(const cSantaClausEffect&) = delete;
    cSantaClausEffect& operator=(const cSantaClausEffect&) = delete;

    // Adds the sounds of the "sounds" child and the effects of the "effects" child.
    virtual void load(const Engine::iXML* element);

    // Arms the sequence and restarts every effect's emitter.
    void start();
    // Counts the delays down (only with a sound manager, once started):
    // each sound plays once and each effect begins when its delay runs out.
    void update(float frameTime);
    // Every effect whose delay has run out.
    void draw();

    bool isStarted() const { return m_started; }

    struct sSound {
        Engine::cString name;
        float delay = 0;
        bool played = false;
    };
    struct sEffect {
        std::shared_ptr<cParticleEffect> effect;
        float delay = 0;
        bool begun = false;
    };
    const std::vector<sSound>& getSounds() const { return m_sounds; }
    const std::vector<sEffect>& getEffects() const { return m_effects; }

private:
    bool m_started = false;
    std::vector<sSound> m_sounds;
    std::vector<sEffect> m_effects;
};
