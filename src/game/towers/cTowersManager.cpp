#include "game/towers/cTowersManager.h"

#include "game/towers/cTowerBase.h"

#include <cmath>

cTowersManager::cTowersManager() = default;
cTowersManager::~cTowersManager() = default;

cTowerBase* cTowersManager::addTower(std::unique_ptr<cTowerBase> tower)
{
    if (!tower)
        return nullptr;
    m_towers.push_back(std::move(tower));
    return m_towers.back().get();
}

cTowerBase* cTowersManager::findTower(const Engine::cVector2& position, float margin) const
{
    cTowerBase* found = nullptr;
    float limit = margin;
    for (const auto& tower : m_towers) {
        const float dx = tower->getPosition().x - position.x;
        const float dy = tower->getPosition().y - position.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (distance < limit + tower->getRadius()) {
            found = tower.get();
            limit = distance;
        }
    }
    return found;
}

void cTowersManager::draw() const
{
    for (const auto& tower : m_towers)
        tower->draw(1.0f);
    for (const auto& tower : m_towers)
        tower->drawLayer(5, 1.0f);
}
