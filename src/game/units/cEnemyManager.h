#pragma once
// The enemy side of a running level: the unit types of the world's units
// file, the living units in spawn order with their update and drawing, the
// target rule of tower guns, the engine sounds of the unit classes on the
// map, the god hand and the career count of destroyed soldiers.

#include "cEnemyBase.h"
#include "system/cXmlHolder.h"

#include "cString.h"
#include "cVector2.h"
#include "sound/cSound.h"

#include <array>
#include <list>
#include <map>
#include <memory>
#include <vector>

class cHealthBar;
class cNode;
class cPanZoom;
class cWorld;

class cEnemyManager {
public:
    static constexpr int kGodHandRadiusSq = 900;
    static constexpr int kCareerSoldiersNotice = 1000;

    // Unit element name to type, rebuilt by every construction.
    static const std::map<Engine::cString, eEnemyType>& unitTypes() { return s_unitTypes; }
    // The first name of that type (name order); empty when there is none.
    static Engine::cString getUnitName(eEnemyType type);
    // Set when a prize box is destroyed; the level's save step reads it.
    static bool s_prizeFlag;

    // Reads the units file of the game state's world; with a null world it
    // stays empty.
    cEnemyManager(cWorld* world, cPanZoom* camera);
    virtual ~cEnemyManager();
    cEnemyManager(const cEnemyManager&) = delete;
    cEnemyManager& operator=(const cEnemyManager&) = delete;

    // Stops the loop sounds, deletes every unit, clears the shoot counters.
    void clear();
    void stopSounds();
    void update(float dt);
    void drawGround();
    void drawAir();
    // The health bar of every unit.
    void drawHealthBars();
    // The new unit at the end of the list, or null for a type without element.
    cEnemyBase* spawn(eEnemyType type, uint32_t color, int pathId, float startPos);
    // The living unit in reach (below range + its radius) with the smallest
    // remaining way, the earlier one on a tie; node null counts every type.
    cEnemyBase* findTarget(const Engine::cVector2& point, float range, const cNode* node,
                           const std::vector<cEnemyBase*>& excluded) const;
    // While a scope lives, findTarget looks only at the grid cells within
    // reach of the point (the towers' loop asks once per gun). The units are
    // indexed by where they stand when the scope opens; a spawn, a clear or
    // an update of the manager drops the index.
    class cTargetScope {
    public:
        explicit cTargetScope(cEnemyManager* manager);
        ~cTargetScope();
        cTargetScope(const cTargetScope&) = delete;
        cTargetScope& operator=(const cTargetScope&) = delete;

    private:
        cEnemyManager* m_manager;
    };
    unsigned getKind(eEnemyType type) const;
    void setColor(uint32_t color);
    // The slow factor of the first type-11 unit (1 when not slowed); ownFactor
    // without one.
    float getEscortSlowFactor(float ownFactor) const;

    const std::list<std::unique_ptr<cEnemyBase>>& getUnits() const { return m_units; }
    int getSoldiersDied() const { return m_soldiersDied; }
    bool hasUnitsSection() const { return m_unitsSection != nullptr; }
    // Whether the loop sound of that slot plays.
    bool isLoopPlaying(int slot) const;
    cHealthBar* getHealthBar() const { return m_healthBar.get(); }

    bool m_godHandActive = false;

private:
    void readUnitTypes();
    void buildTargetGrid();
    void dropTargetGrid() { m_grid.clear(); m_gridActive = false; }

    struct sIndexed {
        cEnemyBase* unit;
        size_t order;   // place in the list: the earlier wins a tie
    };
    static constexpr float kGridCell = 64.0f;
    bool m_gridActive = false;
    float m_gridMinX = 0.0f, m_gridMinY = 0.0f;
    int m_gridColumns = 0, m_gridRows = 0;
    float m_gridReach = 0.0f;   // the largest unit radius
    std::vector<std::vector<sIndexed>> m_grid;
    const Engine::iXML* elementOf(eEnemyType type) const;

    static std::map<Engine::cString, eEnemyType> s_unitTypes;

    cWorld* m_world = nullptr;
    cPanZoom* m_camera = nullptr;
    cXmlHolder m_document;
    const Engine::iXML* m_unitsSection = nullptr;
    int m_soldiersDied = 0;
    bool m_soldiersRead = false;
    // A std::list: troops spawned during the update join the walk.
    std::list<std::unique_ptr<cEnemyBase>> m_units;
    std::unique_ptr<cEnemyBase> m_prototype;
    std::array<unsigned, cEnemyBase::kTypeCount> m_kinds{};
    std::array<std::weak_ptr<Engine::cSound>, cEnemyBase::kTypeCount> m_loopSounds;
    std::unique_ptr<cHealthBar> m_healthBar;
};
