#pragma once
// One built tower. For now what enemy turrets need of it: where it stands,
// how large it is, and its health, which their shots lower.

#include "cVector2.h"

class cTowerBase {
public:
    cTowerBase(const Engine::cVector2& position, float radius, float health);
    virtual ~cTowerBase() = default;

    const Engine::cVector2& getPosition() const { return m_position; }
    float getRadius() const { return m_radius; }
    float getHealth() const { return m_health; }
    // ceil(health x 100 / maxHealth); 0 for a tower without full health.
    int getHealthPercent() const;
    // Lowers the health by damage, not below 0.
    void hit(float damage);
    bool isDestroyed() const { return m_health <= 0.0f; }

private:
    Engine::cVector2 m_position;
    float m_radius = 0.0f;
    float m_health = 0.0f;
    float m_maxHealth = 0.0f;
};
