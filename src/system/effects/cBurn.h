#pragma once
// Damage levels: the effect of the first level whose threshold lies above
// the owner's health burns while the health stays below some threshold.

#include "system/particles/cParticleEffect.h"
#include "iBurn.h"

#include <string>
#include <vector>

namespace Engine { class iXML; }

class cBurn : public iBurn {
public:
    struct sLevel {
        float threshold = 0;
        std::string effect;
    };

    // One level per child element ("threshold", "effect"); null: no levels.
    explicit cBurn(const Engine::iXML* element);
    ~cBurn() override;

    void draw() override;
    // The particle manager advances the emitter.
    void update(float) override {}
    // Switches the effect on (a new emitter of the level found) or off; a
    // health change that keeps it on keeps the level.
    void setHealth(float ratio) override;
    void setPosition(const Engine::cVector2& point) override;

    bool isActive() const { return m_active; }
    int getCurrent() const { return m_current; }
    cEmitter* getEmitter() const { return m_emitter.get(); }
    const std::vector<sLevel>& getLevels() const { return m_levels; }
    const Engine::cVector2& getEffectPosition() const { return m_position; }

private:
    bool m_active = false;
    int m_current = -1;
    cFreeEmitterPtr m_emitter;
    Engine::cVector2 m_position{0, 0};
    std::vector<sLevel> m_levels;
};
