#pragma once
// A turret on an enemy unit: turns toward the nearest tower in reach and
// fires bullets at it through the level's bullets manager.

#include "system/cCountDown.h"

#include "cString.h"
#include "cVector2.h"

#include <array>
#include <memory>

class cMatrix;
class cTowerBase;
class gfxSprite;
namespace Engine { class iXML; }

class cCannon {
public:
    // "position", "bullet_name", "attack_speed", "attack_radius",
    // "rotation_speed" and the sprite of the element itself.
    explicit cCannon(const Engine::iXML* element);
    virtual ~cCannon();
    cCannon(const cCannon&) = delete;
    cCannon& operator=(const cCannon&) = delete;

    void setColor(uint32_t color);
    // targetAngle = heading; the turret sits at unitPosition + M x offset.
    void place(const Engine::cVector2& unitPosition, float heading, const cMatrix& unitMatrix);
    // Only while enabled: a new, non-null tower restarts the first-shot delay.
    void setTarget(cTowerBase* tower);
    // True when it fired this frame.
    bool update(float dt);
    // speed_move, speed_attack, hit_power, health, perk, money.
    void applyWaveFactors(const float factors[6]);
    void setDelay(float seconds) { m_delay.setDuration(seconds); }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    void draw();

    float getAngle() const { return m_angle; }
    float getTargetAngle() const { return m_targetAngle; }
    float getPeriod() const { return m_period; }
    float getAttackRadius() const { return m_attackRadius; }
    const Engine::cVector2& getWorldPosition() const { return m_worldPosition; }
    cTowerBase* getTarget() const { return m_target; }
    bool isEnabled() const { return m_enabled; }
    bool isReady() const { return m_ready; }
    const Engine::cString& getBulletName() const { return m_bulletName; }

private:
    float m_angle = 0.0f;
    float m_targetAngle = 0.0f;
    float m_attackRadius = 1.0f;
    float m_period = 1.0f;
    float m_rotationSpeed = 10.0f;   // degrees
    std::array<float, 6> m_factors{{1, 1, 1, 1, 1, 1}};
    Engine::cVector2 m_offset{0, 0};
    Engine::cVector2 m_worldPosition{0, 0};
    cTowerBase* m_target = nullptr;
    bool m_enabled = true;
    bool m_ready = true;
    std::unique_ptr<gfxSprite> m_sprite;
    Engine::cString m_bulletName;
    cCountDown m_reload;
    cCountDown m_delay;
};
