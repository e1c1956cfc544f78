#pragma once
// Flames lit while the owner's health stays at or above their thresholds,
// plus damage levels as cBurn's. A flame that goes out stops emitting and
// its particles run out.

#include "cBurn.h"
#include "iBurn.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine { class iXML; }

class cOlympicFlames : public iBurn {
public:
    struct sFlame {
        float threshold = 0;
        std::string effect;
        std::shared_ptr<cEmitter> emitter;
        bool lit = false;
    };
    using sLevel = cBurn::sLevel;

    // "pos" (the flames point), the children of "flames" and of "burn";
    // null: no flames and no levels.
    explicit cOlympicFlames(const Engine::iXML* element);
    ~cOlympicFlames() override;

    void draw() override;
    void update(float) override {}
    // Nothing without a particle manager.
    void setHealth(float ratio) override;
    // Moves the damage effect; the flames stay at their point.
    void setPosition(const Engine::cVector2& point) override;

    const Engine::cVector2& getFlamesPoint() const { return m_point; }
    const std::vector<sFlame>& getFlames() const { return m_flames; }
    const cBurn& getBurn() const { return *m_burn; }

private:
    Engine::cVector2 m_point{0, 0};
    std::vector<sFlame> m_flames;
    std::unique_ptr<cBurn> m_burn;
};
