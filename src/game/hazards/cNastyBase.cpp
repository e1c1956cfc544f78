/*
 * Runs three kinds of timed hazard, each a small state machine whose loaded delays are counted
 * down by update() until its effect on the level has happened and end() or stop() deactivates it.
 * The base class holds the timers, effects and sounds they share, and beginUpdate() gates each
 * update on the active and paused flags. load() has to come before start(), since load() fills the
 * timers and start() only sets the flag. The free functions at the end apply creation, drawing,
 * updating and removal to a list that owns the hazards.
 */
#include "cNastyBase.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "game/cGame.h"
#include "game/units/cEnemyManager.h"
#include "game/waves/cWave.h"
#include "game/world/cMissionManager.h"
#include "game/world/cWorld.h"
#include "system/XmlChild.h"
#include "system/particles/cParticleEffect.h"

#include "Conversions.h"
#include "cColor.h"
#include "iXML.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265f;

// Null when there is no game or it has no towers manager, so callers test the result each time
// instead of keeping it.
cTowersManager* towersOfLevel()
{
    cGame* game = cGame::get();
    return game ? game->getTowersManager() : nullptr;
}

// Each effect goes straight from its start to the aim, plus a sine share of the arc vector that is
// zero at both ends and full halfway. With start (0, 0), aim (100, 0), arc (0, -40) and t 0.5 the
// effect is at (50, -40); t is expected in 0 to 1.
void moveAlongArc(const hazards::EffectList& effects, const std::vector<Engine::cVector2>& starts,
                  const Engine::cVector2& aim, const Engine::cVector2& arc, float t)
{
    const float lift = std::sin(kPi * t);
    for (size_t i = 0; i < effects.size() && i < starts.size(); ++i) {
        const Engine::cVector2& s = starts[i];
        effects[i]->setPosition(Engine::cVector2(s.x + t * (aim.x - s.x) + lift * arc.x,
                                                 s.y + t * (aim.y - s.y) + lift * arc.y));
    }
}

} // namespace

// ---- base --------------------------------------------------------------------------------------

void cNastyBase::load(const Engine::iXML* element)
{
    m_sounds.load(childOf(element, "sounds"));
    const Engine::iXML* appearing = childOf(element, "appearing_spark");
    hazards::addEffects(m_appearingEffects, appearing, hazards::screenCentre());
    m_appearingDelay = hazards::floatOf(appearing, "appearing_delay");
    m_appearingTime = hazards::floatOf(appearing, "appearing_time");
    const Engine::iXML* main = childOf(element, "main_spark");
    m_mainDelay = hazards::floatOf(main, "main_effect_delay");
    m_mainTime = hazards::floatOf(main, "main_effect_time");
}

// Sounds advance here, so they stand still while the nasty is paused or inactive. Derived updates
// test their own needs first, which keeps the sounds from running on when the rest of the update
// cannot.
bool cNastyBase::beginUpdate(float dt)
{
    if (!cGame::get() || m_paused || !m_active)
        return false;
    m_sounds.update(dt);
    return true;
}

void cNastyBase::drawIntro(const hazards::EffectList* mainInScreen)
{
    hazards::drawInScreenSpace(m_appearingEffects, mainInScreen);
}

// Timers and elapsed times are not rewound, so a nasty that has ended is not ready to play again;
// createNasty() makes a fresh one.
void cNastyBase::end()
{
    m_appearingEffects.clear();
    m_mainEffects.clear();
    m_active = false;
}

// ---- 1: money ----------------------------------------------------------------------------------

void cNasty1::load(const Engine::iXML* element)
{
    cNastyBase::load(element);
    m_low = hazards::unsignedOf(element, "low_bound");
    m_high = hazards::unsignedOf(element, "high_bound");
    m_ratio = hazards::unsignedOf(element, "ratio");
    hazards::checkMoneyBounds("n00", m_low, m_high, m_ratio);
    const Engine::iXML* main = childOf(element, "main_spark");
    hazards::addEffects(m_mainEffects, main, Engine::cVector2(0, 0));
    m_aim = hazards::vectorOf(main, "main_effect_aim");
    m_arc = hazards::vectorOf(main, "main_effect_max_arc");
    m_maxScale = hazards::floatOf(main, "max_scale");
    m_period = hazards::unsignedOf(main, "period");
    const Engine::iXML* pulser = childOf(element, "money_pulser");
    m_pulseDelay = hazards::floatOf(pulser, "pulser_effect_delay");
    m_pulseTime = hazards::floatOf(pulser, "pulser_effect_time");
}

bool cNasty1::isApplicable()
{
    return cApp::m_gameState && cApp::m_gameState->getMoney(false) > 0;
}

// Introduction, flight and money run on separate timers side by side, not one after another. The
// introduction decides the lifetime: with an appearing delay of 1 s and time of 3 s all is over
// after about 4 s, so the pulse delay has to be shorter than that for money to be taken.
void cNasty1::update(float dt)
{
    cGameState* state = cApp::m_gameState;
    if (!state || !beginUpdate(dt))
        return;
    // Introduction; its end ends the nasty.
    if (m_appearingDelay > 0) {
        m_appearingDelay -= dt;
        if (m_appearingDelay <= 0)
            hazards::restart(m_appearingEffects);
    } else {
        m_appearingElapsed += dt;
        if (m_appearingElapsed >= m_appearingTime) {
            m_pulsing = false;
            end();
            return;
        }
    }
    // Flight of the main effects toward the money counter.
    if (m_mainDelay > 0) {
        m_mainDelay -= dt;
        if (m_mainDelay <= 0) {
            // The flight is computed from fixed start points, not from the last position, so they
            // are captured before anything moves.
            m_startPoints.clear();
            for (const auto& effect : m_mainEffects)
                m_startPoints.push_back(effect->getPosition());
            hazards::restart(m_mainEffects);
        }
    } else if (m_mainTime > m_mainElapsed && m_mainTime != 0) {
        // A main delay loaded as 0 skips the branch above, so the start points are captured on the
        // first frame of flight instead.
        if (m_startPoints.size() != m_mainEffects.size()) {
            m_startPoints.clear();
            for (const auto& effect : m_mainEffects)
                m_startPoints.push_back(effect->getPosition());
        }
        // Clamping keeps t at 1 or less, so the last step lands on the aim before the effects are
        // cleared.
        m_mainElapsed = std::min(m_mainElapsed + dt, m_mainTime);
        moveAlongArc(m_mainEffects, m_startPoints, m_aim, m_arc, m_mainElapsed / m_mainTime);
        if (m_mainElapsed >= m_mainTime)
            m_mainEffects.clear();
    }
    // The money itself.
    if (m_pulseDelay > 0) {
        m_pulseDelay -= dt;
        return;
    }
    // The flag makes the withdrawal happen once. The balance stops at 0 and only what was there
    // counts as taken: with 30 money and an amount of 50 the balance becomes 0, and both m_taken
    // and the addition to m_moneySpent are 30.
    if (!m_pulseStarted) {
        m_pulseStarted = true;
        m_pulsing = true;
        const int amount = hazards::drawMoneyAmount(m_low, m_high, m_ratio);
        const int money = state->getMoney(false);
        state->setMoney(std::max(0, money - amount), false);
        m_taken = std::min(money, amount);
        state->m_moneySpent += m_taken;
        return;
    }
    // Only the pulsing flag ends here; the nasty stays active until its introduction is over.
    if (m_pulseElapsed < m_pulseTime) {
        m_pulseElapsed += dt;
        if (m_pulseElapsed >= m_pulseTime)
            m_pulsing = false;
    }
}

void cNasty1::draw()
{
    if (!m_active || m_appearingDelay > 0)
        return;
    // The main effects are held back until their delay has run out, then drawn in screen space
    // with the introduction, as their aim is a screen position.
    drawIntro(m_mainDelay <= 0 ? &m_mainEffects : nullptr);
}

// ---- 2: shaking --------------------------------------------------------------------------------

cNasty2::~cNasty2() { withdraw(); }

void cNasty2::withdraw()
{
    if (cTowersManager* towers = towersOfLevel())
        towers->setHazards(nullptr);
}

void cNasty2::load(const Engine::iXML* element)
{
    cNastyBase::load(element);
    m_towersCount = hazards::unsignedOf(element, "towers_count");
    if (const Engine::iXML* shake = childOf(element, "damped_sin_effect")) {
        m_shake.amplitude = hazards::floatOf(shake, "initial_amplitude");
        m_shake.attenuation = hazards::floatOf(shake, "attenuation_constant");
        m_shake.frequency = hazards::floatOf(shake, "omega");
        m_shake.windowStart = 0.0f;
        // Uses m_mainTime, so the base load() has to run first. The shake window is thereby as
        // long as the main stage that ends the nasty.
        m_shake.windowEnd = m_mainTime;
    }
    const Engine::iXML* main = childOf(element, "main_spark");
    m_hasSparkChildren = main && main->getChildCount() > 0;
    cTowersManager* towers = towersOfLevel();
    if (!towers)
        return;
    unsigned n = 0;
    for (const auto& tower : towers->getTowers()) {
        // The count is a limit, not a demand: with a count of 2 and five towers the first two get
        // effects, and with one tower only that one does.
        if (n++ >= m_towersCount)
            break;
        hazards::addEffects(m_mainEffects, main, tower->getPosition());
    }
    towers->setHazards(this);
}

bool cNasty2::isApplicable()
{
    // Without towers or effects it would have nothing to do and never end.
    const cTowersManager* towers = towersOfLevel();
    return towers && !towers->getTowers().empty() && m_hasSparkChildren && m_towersCount > 0;
}

// The stages follow each other here, each returning until its timer is used up. Delays of 1 s and
// 2 s and a main time of 4 s shake the towers after about 3 s and end the nasty after about 7 s.
void cNasty2::update(float dt)
{
    cTowersManager* towers = towersOfLevel();
    if (!towers || !beginUpdate(dt))
        return;
    if (m_appearingDelay > 0) {
        m_appearingDelay -= dt;
        return;
    }
    if (m_mainEffects.empty()) {
        // Nothing to shake (any more): it ends after its introduction.
        if (!m_shaken)
            end();
        return;
    }
    if (m_mainDelay > 0) {
        m_mainDelay -= dt;
        if (m_mainDelay <= 0) {
            hazards::restart(m_mainEffects);
            towers->shakeTowers(static_cast<int>(m_towersCount), m_shake);
            m_shaken = true;
        }
        return;
    }
    // Reached unshaken only when the main delay was loaded as 0, since the block above then never
    // ran. m_shaken keeps the shake from being requested twice.
    if (!m_shaken) {
        towers->shakeTowers(static_cast<int>(m_towersCount), m_shake);
        m_shaken = true;
    }
    m_mainElapsed = std::min(m_mainElapsed + dt, m_mainTime);
    if (m_mainElapsed >= m_mainTime)
        end();
}

// The base stop() does nothing, so this override deactivates the nasty itself, after replacing the
// shake with a request for zero towers and default parameters.
void cNasty2::stop()
{
    if (cTowersManager* towers = towersOfLevel())
        towers->shakeTowers(0, sShakeParameters());
    m_mainEffects.clear();
    m_active = false;
}

// The tower's index is used directly on the effects, which were added in tower order. Indexes past
// the end belong to towers that got no effect and are ignored.
void cNasty2::removeTowerEffect(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_mainEffects.size())
        return;
    m_mainEffects.erase(m_mainEffects.begin() + index);
    // With no effects left there is nothing to time, so the nasty is over at once.
    if (m_mainEffects.empty())
        m_active = false;
}

void cNasty2::draw()
{
    if (!m_active || m_appearingDelay > 0)
        return;
    drawIntro(nullptr);
    // These effects sit at tower positions, so they are drawn apart from the introduction, which
    // is in screen space.
    if (m_mainDelay <= 0)
        hazards::drawEffects(m_mainEffects);
}

// ---- 3: tougher units --------------------------------------------------------------------------

void cNasty3::load(const Engine::iXML* element)
{
    cNastyBase::load(element);
    m_healthFactor = hazards::floatOf(element, "health_factor_coef");
    m_speedFactor = hazards::floatOf(element, "speed_factor_coef");
    // Opaque white stands in when there is no element, the same value m_color starts with.
    Engine::cColor color(1, 1, 1, 1);
    if (element)
        color << element->getAttribute("color");
    m_color = color.getABGR();
}

void cNasty3::update(float dt)
{
    cGame* game = cGame::get();
    if (!game || !game->getTowersManager() || !beginUpdate(dt))
        return;
    if (m_appearingDelay > 0) {
        m_appearingDelay -= dt;
        return;
    }
    if (m_mainDelay > 0)
        m_mainDelay -= dt;
    // The flag is set before the wave is looked up, so a missing wave is not tried again on later
    // frames.
    if (m_mainDelay <= 0 && !m_scaled) {
        m_scaled = true;
        if (const cMissionManager* mission = game->getWorld() ? game->getWorld()->getMissionManager() : nullptr)
            if (cWave* wave = mission->getWave(static_cast<size_t>(mission->getCurrentWave())))
                wave->scale(m_healthFactor, m_speedFactor, m_color);
        // The enemy manager gets only the colour; health and speed factors go to the wave alone.
        if (game->getEnemyManager())
            game->getEnemyManager()->setColor(m_color);
    }
    if (m_mainDelay > 0)
        return;
    m_mainElapsed = std::min(m_mainElapsed + dt, m_mainTime);
    // A main time of 0 would never end it: it ends with the scaling.
    if (m_mainElapsed >= m_mainTime)
        end();
}

void cNasty3::draw()
{
    if (!m_active || m_appearingDelay > 0)
        return;
    drawIntro(nullptr);
}

// ---- the list ----------------------------------------------------------------------------------

cNastyBase* createNasty(NastyList& list, const Engine::iXML* nasties, const char* name)
{
    if (!nasties || !name || !*name)
        return nullptr;
    // The lambda only picks the class for the name and returns null for an unknown one. Class
    // numbers run one ahead of the names, so "n00" gives cNasty1.
    return hazards::createIn<cNastyBase>(list, childOf(nasties, name), [name]() -> std::shared_ptr<cNastyBase> {
        if (std::strcmp(name, "n00") == 0)
            return std::make_shared<cNasty1>();
        if (std::strcmp(name, "n01") == 0)
            return std::make_shared<cNasty2>();
        if (std::strcmp(name, "n02") == 0)
            return std::make_shared<cNasty3>();
        return nullptr;
    });
}

void drawNasties(NastyList& list) { hazards::drawAll(list); }

void updateNasties(NastyList& list, float dt) { hazards::updateAll(list, dt); }

void stopNasties(NastyList& list) { hazards::stopAll(list); }

bool isNastyActive(const NastyList& list) { return hazards::anyActive(list); }

// The list holds the shared pointers, so a raw pointer from createNasty() must not be used after
// this unless ownership is shared elsewhere. Destroying a cNasty2 also withdraws it from the
// towers manager.
void deleteNasties(NastyList& list) { hazards::pauseAndClear(list); }
