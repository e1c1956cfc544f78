/*
 * Runs the enemies of a level: it maps element names of a units document to type numbers, creates
 * units from those elements, advances and erases them, and picks targets for guns. The constructor
 * fills the name map and the kind table first, because spawn and getKind read them. Update acts on
 * the result code of each unit, then settles a god hand tap and matches the engine sounds to the
 * living types. The target grid is a temporary index of raw unit pointers, so spawn, update and
 * clear drop it before they touch the list, and findTarget then walks the list instead.
 */
#include "cEnemyManager.h"

#include "game/cGame.h"
#include "game/hud/cHealthBar.h"
#include "game/towers/cNode.h"
#include "game/world/cPanZoom.h"
#include "game/world/cPath.h"
#include "game/world/cWorld.h"
#include "system/XmlChild.h"
#include "system/particles/cExplodingManager.h"
#include "system/cGameSoundManager.h"

#include "Conversions.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "notifications/cNotification.h"
#include "cProfile.h"
#include "state/cProfileProperties.h"
#include "iResourceManager.h"
#include "iXML.h"

#include <algorithm>
#include <cmath>

std::map<Engine::cString, eEnemyType> cEnemyManager::s_unitTypes;
bool cEnemyManager::s_prizeFlag = false;

namespace {

// Ties a slot of m_loopSounds to the sound played while a living unit sets the mask bit of that
// slot. Types without a row, such as 9 and 11, set a bit that no row reads and so stay silent.
struct sLoopSound {
    int slot;
    const char* name;
};

// Mask bit = slot.
const sLoopSound kLoopSounds[] = {
    {0, "unit_soldier_step"},
    {1, "unit_machine_engine_2"},
    {2, "unit_machine_engine_1"},
    {3, "unit_tank_light_engine"},
    {4, "unit_tank_heavy_engine"},
    {5, "unit_tank_heavy_engine"},
    {6, "unit_aircraft_engine"},
    {10, "christmas_mega_boss_start"},
};

// Null while no game exists, so callers check the result before using it.
cGameSoundManager* sounds()
{
    cGame* game = cGame::get();
    return game ? game->m_sounds : nullptr;
}

void play(const char* name)
{
    if (cGameSoundManager* manager = sounds())
        manager->play(Engine::cString(name));
}

} // namespace

Engine::cString cEnemyManager::getUnitName(eEnemyType type)
{
    for (const auto& entry : s_unitTypes)
        if (entry.second == type)
            return entry.first;
    return Engine::cString();
}

cEnemyManager::cEnemyManager(cWorld* world, cPanZoom* camera)
    : m_world(world), m_camera(camera), m_healthBar(std::make_unique<cHealthBar>())
{
    if (!world)
        return;
    const int lastWorld = cApp::m_gameState ? cApp::m_gameState->m_lastWorld : 0;
    // The upper bound keeps the index inside the world list: a last world of 7 with five worlds
    // gives 4. With no worlds the inner max makes the bound 0 instead of -1.
    const int index = std::min(lastWorld, std::max(0, cWorld::getWorldCount() - 1));
    const std::string path = world->getUnitsPath(index);
    if (path.empty())
        return;
    m_document.m_xml = Engine::iResourceManager::m_this
                           ? Engine::iResourceManager::m_this->getXML(Engine::cString(path.c_str()))
                           : nullptr;
    // This pointer leads into the document held by m_document, and units are built from elements
    // below it, so the document has to stay loaded as long as the manager works.
    m_unitsSection = childOf(m_document.get(), "units");
    if (m_unitsSection)
        readUnitTypes();
    else
        Platform::log("(EE) Units section not defined!");
    // The kind is known only to a unit built from its element, so a short-lived one is made per
    // type and never loaded. Types without an element keep kind 0. This has to follow
    // readUnitTypes, which fills the names elementOf searches.
    for (int type = 0; type < cEnemyBase::kTypeCount; ++type) {
        if (const Engine::iXML* element = elementOf(type)) {
            const cEnemyBase probe(element, type);
            m_kinds[static_cast<size_t>(type)] = probe.getKind();
        }
    }
    // A missing units section still gets here; only a null world or an empty path returns earlier.
    // In those cases m_soldiersRead stays false and the destructor leaves the stored count alone
    // instead of replacing it with 0.
    m_soldiersDied = cGameState::getInt(profilePropertyName(PP_ENEMY_SOLDIERS_DIED), 0);
    m_soldiersRead = true;
}

cEnemyManager::~cEnemyManager()
{
    // The career count is written back only when it was read.
    if (m_soldiersRead && Engine::cProfile::m_this)
        cGameState::setInt(profilePropertyName(PP_ENEMY_SOLDIERS_DIED), m_soldiersDied);
    clear();
}

void cEnemyManager::readUnitTypes()
{
    // The map is static and shared by all managers, so names from an earlier units file are
    // removed before the new ones go in.
    s_unitTypes.clear();
    for (size_t i = 0; i < m_unitsSection->getChildCount(); ++i) {
        Engine::iXML* child = nullptr;
        Engine::cString tag;
        if (!m_unitsSection->getChild(i, child, &tag) || !child)
            continue;
        const Engine::cWString& text = child->getAttribute("internal_id");
        if (text.empty())
            continue;
        // An unreadable id reads -1.
        int id = -1;
        // One leading sign is allowed but needs a digit after it: "+" alone has size 1 and is not
        // numeric. "-3" passes this check and is then dropped by the range test below, as is "12".
        size_t digits = text[0] == L'-' || text[0] == L'+' ? 1 : 0;
        bool numeric = digits < text.size();
        for (size_t c = digits; c < text.size(); ++c)
            numeric = numeric && text[c] >= L'0' && text[c] <= L'9';
        if (numeric)
            id << text;
        // Only the twelve types index the per-type tables.
        if (id >= 0 && id < cEnemyBase::kTypeCount)
            s_unitTypes[tag] = id;
    }
    if (const Engine::iXML* element = elementOf(0)) {
        m_prototype = std::make_unique<cEnemyBase>(element, 0);
        m_prototype->load(0);
    }
}

const Engine::iXML* cEnemyManager::elementOf(eEnemyType type) const
{
    if (!m_unitsSection)
        return nullptr;
    // Several names may carry the same type. The first in name order that has an element in the
    // current section wins.
    for (const auto& entry : s_unitTypes)
        if (entry.second == type)
            if (const Engine::iXML* element = childOf(m_unitsSection, entry.first.c_str()))
                return element;
    return nullptr;
}

void cEnemyManager::stopSounds()
{
    cGameSoundManager* manager = sounds();
    for (auto& handle : m_loopSounds) {
        // The handles are weak, so an expired one means the sound is already gone and there is
        // nothing to kill. The handle is reset even without a sound manager.
        if (manager && !handle.expired())
            manager->kill(handle);
        handle.reset();
    }
}

void cEnemyManager::clear()
{
    // The grid holds raw pointers to the units, so it goes before they are deleted.
    dropTargetGrid();
    stopSounds();
    m_units.clear();
    cEnemyBase::s_shootCounters.fill(0);
}

bool cEnemyManager::isLoopPlaying(int slot) const
{
    // Slots without a row in kLoopSounds are never filled and read false. Aircraft of types 6 to 8
    // share slot 6, so ask for 6, not 7 or 8.
    return slot >= 0 && slot < cEnemyBase::kTypeCount && !m_loopSounds[static_cast<size_t>(slot)].expired();
}

cEnemyBase* cEnemyManager::spawn(eEnemyType type, uint32_t color, int pathId, float startPos)
{
    // An open index would not contain the new unit. Without it findTarget walks the list and sees
    // the unit at once.
    dropTargetGrid();
    const Engine::iXML* element = elementOf(type);
    if (!element)
        return nullptr;
    auto unit = std::make_unique<cEnemyBase>(element, type);
    unit->load(color);
    // The list owns the unit. The returned pointer is valid until update erases the unit or clear
    // empties the list.
    cEnemyBase* raw = unit.get();
    // Appended before the path puts it on the map, so that its first update
    // finds the level and this list as every other unit does.
    m_units.push_back(std::move(unit));
    raw->setPath(m_world ? m_world->getPath(pathId) : nullptr, pathId, startPos);
    return raw;
}

unsigned cEnemyManager::getKind(eEnemyType type) const
{
    return type >= 0 && type < cEnemyBase::kTypeCount ? m_kinds[static_cast<size_t>(type)] : 0u;
}

void cEnemyManager::setColor(uint32_t color)
{
    for (auto& unit : m_units)
        unit->setColor(color);
}

float cEnemyManager::getEscortSlowFactor(float ownFactor) const
{
    // The first type 11 unit in spawn order decides, and further ones are not looked at. An
    // unslowed one gives 1 even if ownFactor is lower.
    for (const auto& unit : m_units)
        if (unit->getType() == 11)
            return unit->isSlowed() ? unit->getSlowFactor() : 1.0f;
    return ownFactor;
}

cEnemyManager::cTargetScope::cTargetScope(cEnemyManager* manager) : m_manager(manager)
{
    if (m_manager)
        m_manager->buildTargetGrid();
}

cEnemyManager::cTargetScope::~cTargetScope()
{
    // Scopes do not nest: when an inner one ends, it also drops the index of the outer one.
    // Searches stay correct after that but walk the whole list.
    if (m_manager)
        m_manager->dropTargetGrid();
}

// Sorts the units into square cells over the rectangle they occupy. Each early return leaves
// m_gridActive false, which is how findTarget knows to walk the list.
void cEnemyManager::buildTargetGrid()
{
    dropTargetGrid();
    float minX = 0, minY = 0, maxX = 0, maxY = 0, reach = 0;
    bool any = false;
    for (const auto& entry : m_units) {
        const Engine::cVector2& p = entry->getPosition();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(entry->getSelfRadius()))
            return;   // the plain walk copes with anything
        minX = any ? std::min(minX, p.x) : p.x;
        minY = any ? std::min(minY, p.y) : p.y;
        maxX = any ? std::max(maxX, p.x) : p.x;
        maxY = any ? std::max(maxY, p.y) : p.y;
        reach = std::max(reach, entry->getSelfRadius());
        any = true;
    }
    // Units from x 10 to x 200 span 190, and 190 / 64 floors to 2, so three columns are made. The
    // counts stay floats until the size limit is checked, so that a huge spread is never converted
    // to int.
    const float columns = std::floor((maxX - minX) / kGridCell) + 1;
    const float rows = std::floor((maxY - minY) / kGridCell) + 1;
    // Units spread beyond any map: the plain walk.
    if (!any || columns * rows > 65536.0f)
        return;
    m_gridMinX = minX;
    m_gridMinY = minY;
    m_gridColumns = static_cast<int>(columns);
    m_gridRows = static_cast<int>(rows);
    m_gridReach = reach;
    m_grid.assign(static_cast<size_t>(m_gridColumns) * static_cast<size_t>(m_gridRows), {});
    size_t order = 0;
    for (const auto& entry : m_units) {
        const Engine::cVector2& p = entry->getPosition();
        // The min keeps a unit on the far edge in the last column should rounding put it one
        // further.
        const int cx = std::min(static_cast<int>((p.x - minX) / kGridCell), m_gridColumns - 1);
        const int cy = std::min(static_cast<int>((p.y - minY) / kGridCell), m_gridRows - 1);
        m_grid[static_cast<size_t>(cy) * static_cast<size_t>(m_gridColumns) + static_cast<size_t>(cx)].push_back(
            {entry.get(), order++, entry->getRemainingWay()});
    }
    // Smallest remaining way first, then list order: ways 40, 12, 12 at places 0, 1, 2 become
    // places 1, 2, 0. The search depends on this order to stop early in a cell.
    for (auto& cell : m_grid)
        std::sort(cell.begin(), cell.end(), [](const sIndexed& a, const sIndexed& b) {
            return a.way != b.way ? a.way < b.way : a.order < b.order;
        });
    m_gridActive = true;
}

cEnemyBase* cEnemyManager::findTarget(const Engine::cVector2& point, float range, const cNode* node,
                                      const std::vector<cEnemyBase*>& excluded) const
{
    // The tests read the unit itself first; whether it lives is read from
    // its troop carrier, another object, only for a unit in reach.
    const auto candidate = [&](const cEnemyBase* unit) {
        const float dx = unit->getPosition().x - point.x;
        const float dy = unit->getPosition().y - point.y;
        const float reach = range + unit->getSelfRadius();
        // Strictly below the reach: with range 100 and radius 10, a unit 66 across and 88 down is
        // exactly 110 away and is not hit. The negated form also rejects a NaN distance.
        if (!(dx * dx + dy * dy < reach * reach))
            return false;
        if (node && !(node->getHitCoefficient(unit->getType()) > 0.0f))
            return false;
        if (!unit->isAlive())
            return false;
        return std::find(excluded.begin(), excluded.end(), unit) == excluded.end();
    };
    // The grid files a unit by its centre, so the searched square is widened by the largest
    // radius. Otherwise a big unit whose centre lies in a cell beyond the range would be missed.
    const float span = range + m_gridReach;
    if (m_gridActive && std::isfinite(span) && std::isfinite(point.x) && std::isfinite(point.y)) {
        cEnemyBase* best = nullptr;
        uint32_t bestWay = 0xFFFFFFFFu;
        size_t bestOrder = 0;
        // Clamping to -1 and count before the cast keeps far points within int. Those two values
        // also mark a square wholly outside the grid: on the left x1 becomes -1 while x0 is 0, on
        // the right x0 becomes count while x1 is count - 1, so the loop does not run.
        const auto cell = [](float v, float min, int count) {
            return static_cast<int>(std::clamp(std::floor((v - min) / kGridCell), -1.0f, static_cast<float>(count)));
        };
        const int x0 = std::max(cell(point.x - span, m_gridMinX, m_gridColumns), 0);
        const int x1 = std::min(cell(point.x + span, m_gridMinX, m_gridColumns), m_gridColumns - 1);
        const int y0 = std::max(cell(point.y - span, m_gridMinY, m_gridRows), 0);
        const int y1 = std::min(cell(point.y + span, m_gridMinY, m_gridRows), m_gridRows - 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (const sIndexed& e :
                     m_grid[static_cast<size_t>(y) * static_cast<size_t>(m_gridColumns) + static_cast<size_t>(x)]) {
                    // The rest of the cell has a longer way or comes later.
                    if (e.way == 0xFFFFFFFFu || (best && (e.way > bestWay || (e.way == bestWay && e.order > bestOrder))))
                        break;
                    if (!candidate(e.unit))
                        continue;
                    // The cell is sorted, so its first accepted unit is its best one and the rest
                    // need no test. Other cells can still hold a better unit.
                    best = e.unit;
                    bestWay = e.way;
                    bestOrder = e.order;
                    break;
                }
        // The plain walk's rule: a way of 0xFFFFFFFF never wins.
        return best && bestWay < 0xFFFFFFFFu ? best : nullptr;
    }
    // Used when no index is active or the point or span is not finite. It applies the same tests
    // as the grid search. The strict comparison of ways keeps the earlier unit on a tie and never
    // picks a way of 0xFFFFFFFF.
    cEnemyBase* best = nullptr;
    uint32_t bestWay = 0xFFFFFFFFu;
    for (const auto& entry : m_units) {
        cEnemyBase* unit = entry.get();
        if (!unit->isAlive())
            continue;
        if (node && !(node->getHitCoefficient(unit->getType()) > 0.0f))
            continue;
        if (std::find(excluded.begin(), excluded.end(), unit) != excluded.end())
            continue;
        const float dx = unit->getPosition().x - point.x;
        const float dy = unit->getPosition().y - point.y;
        const float reach = range + unit->getSelfRadius();
        if (!(dx * dx + dy * dy < reach * reach))
            continue;
        const uint32_t way = unit->getRemainingWay();
        if (way < bestWay) {
            bestWay = way;
            best = unit;
        }
    }
    return best;
}

void cEnemyManager::update(float dt)
{
    // Units move and may be erased below, so stored cells, ways and pointers would go stale. This
    // comes before the early return, so the index is gone even if nothing is updated.
    dropTargetGrid();
    cGameState* state = cApp::m_gameState;
    cGame* game = cGame::get();
    cGameSoundManager* manager = sounds();
    if (!manager || !cApp::m_particles || !state || !game || !state->notifications())
        return;

    Engine::cVector2 tap(0, 0);
    // Read once before the loop: consuming the touch at the first unit must not end the search
    // among the later ones. The position is converted to map coordinates because it is compared
    // with unit positions.
    const bool tapped = cApp::isTouchDown(0, &tap) && cApp::isTouchChanged(0);
    if (tapped && m_camera)
        m_camera->screenToMap(tap);

    uint32_t mask = 0;
    cEnemyBase* pick = nullptr;
    // Starting from the squared radius, 900, makes it the limit for a pick. A unit 18 across and
    // 24 down from the tap gives 324 + 576 = 900 and is just too far.
    float best = static_cast<float>(kGodHandRadiusSq);
    for (auto it = m_units.begin(); it != m_units.end();) {
        cEnemyBase* unit = it->get();
        const int result = unit->update(dt);
        if (result == cEnemyBase::kDied) {
            switch (unit->getType()) {
            case 9: {
                s_prizeFlag = true;
                cApp::m_prizeBoxFlag = true;
                const int index = unit->getPrizeIndex();
                // Eight prize boxes: other indices set no bit.
                if (index >= 0 && index < 8) {
                    for (int32_t& boxes : state->m_prizeBoxState)
                        boxes |= 1 << index;
                }
                if (m_world)
                    cGameState::setInt(formatProfileProperty(PP_PRIZE_BOX_COMPLETED_IN_WORLD_STATE,
                                                             m_world->getWorldNumberSelected()),
                                       state->m_prizeBoxState[0]);
                game->addPrizeBox(unit->getPosition());
                break;
            }
            case 0:
                // Equality rather than a threshold shows the notice only on the step to that
                // count, not at every later death.
                if (++m_soldiersDied == kCareerSoldiersNotice)
                    state->notifications()->show(12);
                break;
            case 10:
                game->showNewYearRescueView();
                break;
            case 11:
                // The type 10 units only lose their health here. Erasing them inside this walk
                // could invalidate the outer iterator; each leaves the list through its own update
                // result.
                for (auto& other : m_units)
                    if (other->getType() == 10)
                        other->setHealth(0.0f);
                break;
            default:
                break;
            }
        } else if (result == cEnemyBase::kGotThrough) {
            if (unit->getPath() && m_world)
                m_world->hitBase(unit->getPath()->m_baseIndex);
        }
        if (result != cEnemyBase::kGoesOn) {
            if (pick == unit)
                pick = nullptr;
            // Erasing deletes the unit and yields the next position, hence the continue past the
            // increment. Iterators to other elements of a std::list stay valid.
            it = m_units.erase(it);
            continue;
        }
        // A unit can go on without being alive. It then stays in the list but adds no engine sound
        // and cannot be picked by a tap.
        if (unit->isAlive()) {
            const int type = unit->getType();
            // Types 6, 7 and 8 all set bit 6, so mixed aircraft share one engine sound. A light
            // tank, type 3, sets bit 3, value 8.
            mask |= 1u << (type >= 6 && type <= 8 ? 6 : type);
        }
        if (tapped && m_godHandActive) {
            const float dx = unit->getPosition().x - tap.x;
            const float dy = unit->getPosition().y - tap.y;
            const float d = dx * dx + dy * dy;
            if (d < best && unit->isAlive() && unit->getType() != 10) {
                best = d;
                pick = unit;
            }
            cApp::consumeTouch(0);
        }
        ++it;
    }

    if (pick) {
        if (m_world && m_world->getWorldNumberSelected() == 600)
            state->notifications()->show(21);
        Platform::log("(II) cEnemyManager: the god hand destroys a unit at %.0f,%.0f", pick->getPosition().x,
                      pick->getPosition().y);
        // Done after the walk, when the nearest unit is known. The unit is not erased here; that
        // is left to the result of a later update.
        pick->explode(1000000.0f, 1, 0);
        play(pick->getKind() != 0 ? "ras_god_technika" : "ras_god_killsolders");
    } else if (m_godHandActive && tapped) {
        cApp::m_particles->spawn("exploding_soldier", &tap);
        play("ras_god_loose");
    }

    // Starts a sound when its class is on the map and none is playing, and stops it when the last
    // living unit of the class is gone. A sound that ended by itself has an expired handle and is
    // started again.
    for (const sLoopSound& row : kLoopSounds) {
        auto& handle = m_loopSounds[static_cast<size_t>(row.slot)];
        const bool present = (mask & (1u << row.slot)) != 0;
        if (present && handle.expired())
            handle = manager->play(Engine::cString(row.name), true);
        else if (!present && !handle.expired()) {
            manager->kill(handle);
            handle.reset();
        }
    }
}

void cEnemyManager::drawGround()
{
    // Kind 2 is left to drawAir, so the two passes together draw each unit once. Calling this one
    // first puts the kind 2 units on top.
    for (auto& unit : m_units)
        if (unit->getKind() != 2)
            unit->draw();
}

void cEnemyManager::drawAir()
{
    for (auto& unit : m_units)
        if (unit->getKind() == 2)
            unit->draw();
}

void cEnemyManager::drawHealthBars()
{
    for (auto& unit : m_units)
        m_healthBar->drawEnemy(unit.get());
}
