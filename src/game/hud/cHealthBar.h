#pragma once
// The small bars over the map: the health of a damaged enemy unit (and,
// over towers, their health and experience). Reads all four sections of
// "game/healthbar.xml".

#include "cRect.h"
#include "cVector2.h"

#include <memory>

class cEnemyBase;
class cTowerBase;
class gfxSprite;

class cHealthBar {
public:
    static constexpr const char* kFileName = "game/healthbar.xml";

    struct sSection {
        std::unique_ptr<gfxSprite> back;
        std::unique_ptr<gfxSprite> fore;
        Engine::cRect foreRect;   // the fore sprite's full rectangle
        bool present() const { return back && fore; }
    };

    cHealthBar();
    virtual ~cHealthBar();
    cHealthBar(const cHealthBar&) = delete;
    cHealthBar& operator=(const cHealthBar&) = delete;

    // Nothing for a null, dead or unhurt unit; else the back centred over the
    // unit's health offset and the fore cut to the health left.
    void drawEnemy(const cEnemyBase* unit);
    // Over a tower: its rank icon; with showHealth (not while collecting hero
    // towers) the upgrade sign when it is ready and the health bar of a
    // damaged tower that costs to repair; with showExperience (or while
    // collecting, for a tower of a real kind) the experience bar, the
    // "experience_max" one on the last level without branches.
    void drawTower(const cTowerBase* tower, bool showExperience, bool showHealth);
    // Where the towers manager places its effect on a full last-level bar.
    Engine::cVector2 getExperienceMaxAnchor() const;

    const sSection& enemySection() const { return m_enemy; }
    const sSection& towerSection() const { return m_tower; }
    const sSection& experienceSection() const { return m_experience; }
    const sSection& experienceMaxSection() const { return m_experienceMax; }
    const gfxSprite* upgradeIcon() const { return m_upgradeIcon.get(); }
    const Engine::cVector2& iconRankDelta() const { return m_iconRankDelta; }
    const Engine::cVector2& healthDelta() const { return m_healthDelta; }
    const Engine::cVector2& experienceDelta() const { return m_experienceDelta; }
    const Engine::cVector2& experienceMaxDelta() const { return m_experienceMaxDelta; }

private:
    // The back centred on p + offset, the fore cut to the fraction.
    static void drawBar(const sSection& section, const Engine::cVector2& p, const Engine::cVector2& offset,
                        float fraction);

    sSection m_enemy;
    sSection m_tower;
    sSection m_experience;
    sSection m_experienceMax;
    std::unique_ptr<gfxSprite> m_upgradeIcon;
    Engine::cVector2 m_iconRankDelta{0, 0};
    Engine::cVector2 m_healthDelta{0, 0};
    Engine::cVector2 m_experienceDelta{0, 0};
    Engine::cVector2 m_experienceMaxDelta{0, 0};
};
