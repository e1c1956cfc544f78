#pragma once
// The tower in a player's hand while it is dragged to a building place:
// the tower, how it came into the hand, the finger and where it came from.

#include "cTowerBase.h"

#include "cVector2.h"

#include <memory>

class cPanZoom;

class cFloatedTower {
public:
    enum ePlacement { None = 0, FromBar = 1, FromHeroSlot = 2, Collected = 3, PickedUp = 4, Partner = 5 };

    cFloatedTower(cPanZoom* camera, const Engine::cVector2& delta) : m_camera(camera), m_delta(delta) {}
    virtual ~cFloatedTower() = default;
    cFloatedTower(const cFloatedTower&) = delete;
    cFloatedTower& operator=(const cFloatedTower&) = delete;

    // Takes the tower (deleting any held one).
    void take(std::unique_ptr<cTowerBase> tower, int placement, const Engine::cVector2& origin)
    {
        m_tower = std::move(tower);
        m_placement = placement;
        m_origin = origin;
    }
    std::unique_ptr<cTowerBase> release()
    {
        m_placement = None;
        return std::move(m_tower);
    }
    cTowerBase* get() const { return m_tower.get(); }
    bool empty() const { return !m_tower; }

    cPanZoom* m_camera = nullptr;
    int m_placement = None;
    bool m_shown = true;
    Engine::cVector2 m_finger{0, 0};
    Engine::cVector2 m_origin{0, 0};
    Engine::cVector2 m_delta{0, 0};

private:
    std::unique_ptr<cTowerBase> m_tower;
};
