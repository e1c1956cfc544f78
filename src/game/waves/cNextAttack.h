#pragma once
// The heads-up indicator of the wave counter and of the unit classes of the
// next wave, one icon per class, centred on its position.

#include "cVector2.h"

#include <memory>

class cWaveInfo;
class cWorld;
class gfxSprite;

class cNextAttack {
public:
    static constexpr const char* kFileName = "game/next_attack.xml";

    // Reads "icon_delta", "position", "anchor", the icons "icon_trooper",
    // "icon_tank", "icon_aircraft" and the text "wave"; tournament and co-op
    // games move both by "delta_for_tournament".
    explicit cNextAttack(cWorld* world);
    virtual ~cNextAttack();
    cNextAttack(const cNextAttack&) = delete;
    cNextAttack& operator=(const cNextAttack&) = delete;

    void draw();
    void setWave(unsigned current, unsigned total);

    // Where the icons of the next wave go, in drawing order; n <= 3.
    int iconPositions(Engine::cVector2 out[3], int kinds[3]) const;
    cWaveInfo* getWaveInfo() const { return m_waveInfo.get(); }
    float getIconDelta() const { return m_iconDelta; }
    const Engine::cVector2& getPosition() const { return m_position; }

private:
    cWorld* m_world = nullptr;
    float m_iconDelta = 0;
    Engine::cVector2 m_position{0, 0};
    std::unique_ptr<gfxSprite> m_icons[3];
    std::unique_ptr<cWaveInfo> m_waveInfo;
};
