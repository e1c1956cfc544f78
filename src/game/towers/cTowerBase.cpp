#include "game/towers/cTowerBase.h"

#include <algorithm>
#include <cmath>

cTowerBase::cTowerBase(const Engine::cVector2& position, float radius, float health)
    : m_position(position), m_radius(radius), m_health(health), m_maxHealth(health)
{
}

int cTowerBase::getHealthPercent() const
{
    if (!(m_maxHealth > 0.0f))
        return 0;
    return static_cast<int>(std::ceil(m_health * 100.0f / m_maxHealth));
}

void cTowerBase::hit(float damage)
{
    m_health = std::max(0.0f, m_health - damage);
}
