/*
 * Steps each amenity through timed phases: an appearing delay, a delay before the main effects,
 * the main effects themselves, and then the benefit or its end. beginUpdate gates the first phase
 * for all three kinds, and each update returns early while its current phase lasts. Money and
 * repair are granted when the main effects finish, while the weaker wave is applied when they
 * begin. cAmenity3 also registers a listener with the towers manager, which must be withdrawn
 * before the amenity goes away. The list functions at the end create, advance and drop amenities
 * as a group.
 */
#include "cAmenityBase.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "game/cGame.h"
#include "game/towers/cTowerBase.h"
#include "game/waves/cWave.h"
#include "game/world/cMissionManager.h"
#include "game/world/cWorld.h"
#include "system/XmlChild.h"
#include "system/particles/cParticleEffect.h"

#include "iXML.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265f;

// Null when no game is running, which the callers treat as nothing to do.
cTowersManager* towersOfLevel()
{
    cGame* game = cGame::get();
    return game ? game->getTowersManager() : nullptr;
}

} // namespace

// ---- base --------------------------------------------------------------------------------------

void cAmenityBase::load(const Engine::iXML* element)
{
    // Absent elements are fine here: the sounds stay empty and the delays become 0, so that phase
    // is skipped.
    m_sounds.load(childOf(element, "sounds"));
    const Engine::iXML* appearing = childOf(element, "appearing_spark");
    hazards::addEffects(m_appearingEffects, appearing, hazards::screenCentre());
    m_appearingDelay = hazards::floatOf(appearing, "delay");
    const Engine::iXML* main = childOf(element, "main_spark");
    m_mainDelay = hazards::floatOf(main, "main_effect_delay");
    m_mainTime = hazards::floatOf(main, "main_effect_time");
}

// Raises the flag and restarts the appearing effects; the countdowns run on from the values load
// gave them, so load comes first.
void cAmenityBase::start()
{
    m_active = true;
    hazards::restart(m_appearingEffects);
}

bool cAmenityBase::beginUpdate(float dt)
{
    if (!cGame::get() || m_paused || !m_active)
        return false;
    // Sounds tick before the delay check, so they can play while the appearing delay still runs.
    m_sounds.update(dt);
    if (m_appearingDelay > 0) {
        m_appearingDelay -= dt;
        // The update that uses up the delay still returns false. With a delay of 1 and dt 0.5 two
        // updates are held back and the third goes through.
        return false;
    }
    return true;
}

// Marks the amenity inactive but leaves it in its list; deleteAmenities is what removes it.
void cAmenityBase::end()
{
    m_appearingEffects.clear();
    m_mainEffects.clear();
    m_active = false;
}

// ---- 1: money ----------------------------------------------------------------------------------

void cAmenity1::load(const Engine::iXML* element)
{
    cAmenityBase::load(element);
    m_low = hazards::unsignedOf(element, "low_bound");
    m_high = hazards::unsignedOf(element, "high_bound");
    m_ratio = hazards::unsignedOf(element, "ratio");
    // Mends the bounds before they are used, as drawMoneyAmount relies on low not exceeding high.
    hazards::checkMoneyBounds("a00", m_low, m_high, m_ratio);
    m_pulseTime = hazards::floatOf(childOf(element, "money_pulser"), "money_pulser_time");
    // Elapsed equal to the full time means the pulse is idle. Setting it to 0 when the money is
    // given starts it.
    m_pulseElapsed = m_pulseTime;
    const Engine::iXML* main = childOf(element, "main_spark");
    hazards::addEffects(m_mainEffects, main, Engine::cVector2(0, 0));
    m_aim = hazards::vectorOf(main, "main_effect_aim");
    m_arc = hazards::vectorOf(main, "main_effect_max_arc");
    m_maxScale = hazards::floatOf(main, "max_scale");
    m_period = hazards::unsignedOf(main, "period");
}

void cAmenity1::update(float dt)
{
    cGameState* state = cApp::m_gameState;
    if (!state || !beginUpdate(dt))
        return;
    if (!m_mainEffects.empty() && m_mainDelay > 0) {
        m_mainDelay -= dt;
        if (m_mainDelay <= 0) {
            m_startPoints.clear();
            // The flight is computed from these fixed starts, not from the moving positions, so
            // rounding does not build up.
            for (const auto& effect : m_mainEffects)
                m_startPoints.push_back(effect->getPosition());
            hazards::restart(m_mainEffects);
        }
        return;
    }
    if (!m_mainEffects.empty() && m_mainTime > m_mainElapsed) {
        // Without a main delay the block above never ran, so the start points are taken here on
        // the first flight update.
        if (m_startPoints.size() != m_mainEffects.size()) {
            m_startPoints.clear();
            for (const auto& effect : m_mainEffects)
                m_startPoints.push_back(effect->getPosition());
        }
        // Clamped so that t ends at exactly 1 and the effects do not overshoot the aim.
        m_mainElapsed = std::min(m_mainElapsed + dt, m_mainTime);
        const float t = m_mainElapsed / m_mainTime;
        // The sine is 0 at both ends and 1 halfway, bending a straight line into an arc. From x
        // 100 to aim 300 with arc 50, t = 0.5 gives 100 + 100 + 50 = 250.
        const float lift = std::sin(kPi * t);
        for (size_t i = 0; i < m_mainEffects.size(); ++i) {
            const Engine::cVector2& s = m_startPoints[i];
            m_mainEffects[i]->setPosition(Engine::cVector2(s.x + t * (m_aim.x - s.x) + lift * m_arc.x,
                                                           s.y + t * (m_aim.y - s.y) + lift * m_arc.y));
        }
        if (m_mainElapsed >= m_mainTime) {
            m_pulseElapsed = 0;
            // Emptying the effects closes both phases above, so the money is given once and later
            // updates reach the pulse.
            m_mainEffects.clear();
            m_pulsing = true;
            m_given = hazards::drawMoneyAmount(m_low, m_high, m_ratio);
            state->setMoney(state->getMoney(false) + m_given, false);
            // What the gift adds to the money is taken off m_moneySpent.
            state->m_moneySpent -= m_given;
        }
        return;
    }
    if (m_pulseTime > m_pulseElapsed) {
        m_pulseElapsed += dt;
        if (m_pulseElapsed >= m_pulseTime) {
            m_pulseElapsed = m_pulseTime;
            m_pulsing = false;
            end();
        }
        return;
    }
    // Nothing left to run (no main effects or no pulse): it ends here.
    m_pulsing = false;
    end();
}

void cAmenity1::draw()
{
    if (!m_active || m_appearingDelay > 0)
        return;
    // The main effects join in once their delay has run out; until then just the appearing ones
    // are drawn.
    hazards::drawInScreenSpace(m_appearingEffects, m_mainDelay <= 0 ? &m_mainEffects : nullptr);
}

// ---- 2: resurrection and repair ----------------------------------------------------------------

void cAmenity2::load(const Engine::iXML* element)
{
    cAmenityBase::load(element);
    m_repairTime = hazards::floatOf(childOf(element, "money_pulser"), "money_pulser_time");
    m_repairElapsed = m_repairTime;
    const Engine::iXML* main = childOf(element, "main_spark");
    // The effects are a snapshot: one set per wreck and one per tower at 99 percent health or
    // less, as they stand at load. The towers must therefore exist by then.
    const cTowersManager* towers = towersOfLevel();
    if (!towers)
        return;
    for (const auto& wreck : towers->getDestroyed())
        hazards::addEffects(m_mainEffects, main, wreck->getPosition());
    for (const auto& tower : towers->getTowers())
        if (tower->getHealthPercent() <= 99)
            hazards::addEffects(m_mainEffects, main, tower->getPosition());
}

bool cAmenity2::isApplicable()
{
    // Needs both effects from load and a wreck or damaged tower right now, since the towers may
    // have changed in between.
    const cTowersManager* towers = towersOfLevel();
    if (!towers || m_mainEffects.empty())
        return false;
    if (!towers->getDestroyed().empty())
        return true;
    return std::any_of(towers->getTowers().begin(), towers->getTowers().end(),
                       [](const auto& tower) { return tower->getHealthPercent() <= 99; });
}

void cAmenity2::update(float dt)
{
    cTowersManager* towers = towersOfLevel();
    if (!towers || !beginUpdate(dt))
        return;
    if (!m_mainEffects.empty() && m_mainDelay > 0) {
        m_mainDelay -= dt;
        if (m_mainDelay <= 0)
            hazards::restart(m_mainEffects);
        return;
    }
    if (!m_mainEffects.empty() && m_mainTime > m_mainElapsed) {
        m_mainElapsed = std::min(m_mainElapsed + dt, m_mainTime);
        if (m_mainElapsed >= m_mainTime) {
            // Opens the repair window. It begins to count on the next update, because this one
            // returns below.
            m_repairElapsed = 0;
            m_mainEffects.clear();
            towers->resurrectAll();
            towers->setAutoRepair(true, true);
            m_done = true;
        }
        return;
    }
    if (m_repairTime > m_repairElapsed) {
        m_repairElapsed += dt;
        if (m_repairElapsed < m_repairTime)
            return;
    }
    // Auto repair is switched off just when this amenity switched it on; with no main effects or
    // no main time m_done stays false and the amenity simply ends.
    if (m_done)
        towers->setAutoRepair(false, true);
    end();
}

void cAmenity2::draw()
{
    if (!m_active || m_appearingDelay > 0)
        return;
    hazards::drawInScreenSpace(m_appearingEffects, nullptr);
    // Drawn after drawInScreenSpace has put the level's camera back, because these effects sit at
    // tower positions in the world.
    if (m_mainDelay <= 0)
        hazards::drawEffects(m_mainEffects);
}

// ---- 3: weaker units ---------------------------------------------------------------------------

cAmenity3::~cAmenity3() { withdraw(); }

// The towers manager is given a pointer to m_listener, a member of this object. The destructor
// calls this too, so that the pointer does not outlive the amenity.
void cAmenity3::withdraw()
{
    if (cTowersManager* towers = towersOfLevel())
        towers->setAmenities(nullptr);
}

void cAmenity3::load(const Engine::iXML* element)
{
    cAmenityBase::load(element);
    // Set before update can register the listener, whose callbacks go straight through owner.
    m_listener.owner = this;
    m_healthFactor = hazards::floatOf(element, "health_factor_coef");
    m_speedFactor = hazards::floatOf(element, "speed_factor_coef");
    const Engine::iXML* main = childOf(element, "main_spark");
    if (const cTowersManager* towers = towersOfLevel())
        for (const auto& tower : towers->getTowers())
            hazards::addEffects(m_mainEffects, main, tower->getPosition());
}

void cAmenity3::update(float dt)
{
    cGame* game = cGame::get();
    if (!game || !game->getTowersManager() || !beginUpdate(dt))
        return;
    if (m_mainEffects.empty()) {
        withdraw();
        end();
        return;
    }
    if (m_mainDelay > 0) {
        m_mainDelay -= dt;
        // Unlike the other two kinds, the update that finishes the delay carries on into the main
        // phase.
        if (m_mainDelay > 0)
            return;
    }
    // One-shot step: without the flag the wave would be scaled again on each update.
    if (!m_scaled) {
        m_scaled = true;
        if (const cMissionManager* mission = game->getWorld() ? game->getWorld()->getMissionManager() : nullptr)
            if (cWave* wave = mission->getWave(static_cast<size_t>(mission->getCurrentWave())))
                wave->scale(m_healthFactor, m_speedFactor);
        game->getTowersManager()->setAmenities(&m_listener);
        hazards::restart(m_mainEffects);
    }
    m_mainElapsed = std::min(m_mainElapsed + dt, m_mainTime);
    if (m_mainElapsed >= m_mainTime) {
        // Ends the effects and the listener; the wave is not scaled back here.
        withdraw();
        end();
    }
}

// The effects at the towers are left out: they come through the listener, in the towers manager's
// own draw pass.
void cAmenity3::draw()
{
    if (!m_active || m_appearingDelay > 0)
        return;
    hazards::drawInScreenSpace(m_appearingEffects, nullptr);
}

void cAmenity3::drawTowerEffects()
{
    if (m_mainDelay <= 0)
        hazards::drawEffects(m_mainEffects);
}

// The index is a position in m_mainEffects, and erasing moves the later effects down by one.
// Out-of-range values are ignored. Losing the last effect ends the amenity early, with withdraw
// running inside the manager's callback.
void cAmenity3::removeTowerEffect(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_mainEffects.size())
        return;
    m_mainEffects.erase(m_mainEffects.begin() + index);
    if (m_mainEffects.empty()) {
        m_active = false;
        withdraw();
    }
}

void cAmenity3::stop()
{
    withdraw();
    m_active = false;
}

// ---- the list ----------------------------------------------------------------------------------

cAmenityBase* createAmenity(AmenityList& list, const Engine::iXML* amenities, const char* name)
{
    if (!amenities || !name || !*name)
        return nullptr;
    // The name selects both the child element and the class. An absent element or unknown name
    // returns null and leaves the list unchanged.
    return hazards::createIn<cAmenityBase>(list, childOf(amenities, name), [name]() -> std::shared_ptr<cAmenityBase> {
        if (std::strcmp(name, "a00") == 0)
            return std::make_shared<cAmenity1>();
        if (std::strcmp(name, "a01") == 0)
            return std::make_shared<cAmenity2>();
        if (std::strcmp(name, "a02") == 0)
            return std::make_shared<cAmenity3>();
        return nullptr;
    });
}

void drawAmenities(AmenityList& list) { hazards::drawAll(list); }

// Walks the list directly, so an amenity's update must not add to or remove from that list.
void updateAmenities(AmenityList& list, float dt) { hazards::updateAll(list, dt); }

// Reaches just cAmenity3 in effect, since the other two inherit the empty stop.
void stopAmenities(AmenityList& list) { hazards::stopAll(list); }

bool isAmenityActive(const AmenityList& list) { return hazards::anyActive(list); }

// Pointers returned by createAmenity must not be used after this unless something else shares
// ownership.
void deleteAmenities(AmenityList& list) { hazards::pauseAndClear(list); }
