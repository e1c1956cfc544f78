#pragma once
// The towers of a level. For now the list of living towers and the search
// enemy turrets aim with, and their drawing.

#include "cVector2.h"

#include <list>
#include <memory>

class cTowerBase;

class cTowersManager {
public:
    cTowersManager();
    ~cTowersManager();
    cTowersManager(const cTowersManager&) = delete;
    cTowersManager& operator=(const cTowersManager&) = delete;

    // Appends a living tower; answers it.
    cTowerBase* addTower(std::unique_ptr<cTowerBase> tower);
    // Walks the living towers: one is taken when its distance to the position
    // is below the limit plus its radius, the limit starting at margin and
    // becoming that distance after each take. The last one taken, or null.
    cTowerBase* findTower(const Engine::cVector2& position, float margin) const;
    const std::list<std::unique_ptr<cTowerBase>>& getTowers() const { return m_towers; }
    // The living towers: platforms, then guns, fire, heads and burning.
    void draw() const;

private:
    std::list<std::unique_ptr<cTowerBase>> m_towers;
};
