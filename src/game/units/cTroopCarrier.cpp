/*
 * Turns a destroyed unit into a spawner. The constructor reads how many troops of which type there
 * are, onBaseDestroyed arms the carrier with a path and a position on it, and update then runs a
 * timer down and asks the enemy manager for one troop per expiry. Until it is armed, update
 * returns at once and draw shows nothing; the remaining count ends both again when it reaches
 * zero.
 */
#include "cTroopCarrier.h"

#include "game/cGame.h"
#include "cEnemyBase.h"
#include "cEnemyManager.h"
#include "system/XmlChild.h"
#include "system/drawing/gfxAnimation2.h"

#include "Conversions.h"
#include "Platform.h"
#include "iXML.h"

cTroopCarrier::cTroopCarrier(const Engine::iXML* unitElement, uint32_t color) : m_color(color)
{
    const Engine::iXML* carrier = childOf(unitElement, "troop_carrier");
    if (!carrier)
        return;
    m_count << carrier->getAttribute("count");
    // With a count of zero contain_id is not looked up, so such an element needs no valid unit
    // name.
    if (m_count != 0) {
        Engine::cString name;
        name << carrier->getAttribute("contain_id");
        const auto& types = cEnemyManager::unitTypes();
        const auto found = types.find(name);
        if (found == types.end()) {
            Platform::log("(EE) Invalid 'm_contain_id' in 'enemies'.xml");
            m_count = 0;
            return;
        }
        m_containType = found->second;
    }
    if (m_count < 0)
        m_count = 0;
    m_deltaTime << carrier->getAttribute("delta_time");
    m_baseDestroyed = std::make_unique<gfxAnimation2>(carrier, "base_destroyed");
    m_baseDestroyed->setColor(color);
    m_baseDestroyed->setPlaying(true);
}

cTroopCarrier::~cTroopCarrier() = default;

void cTroopCarrier::onBaseDestroyed(int pathId, float pathPos, bool killTroops)
{
    m_destroyed = true;
    m_pathId = pathId;
    m_pathPos = pathPos;
    m_killTroops = killTroops;
}

void cTroopCarrier::setFactors(const float factors[6])
{
    for (size_t i = 0; i < 6; ++i)
        m_factors[i] = factors[i];
}

void cTroopCarrier::update(float dt)
{
    if (!m_destroyed || m_count <= 0)
        return;
    m_timer -= dt;
    if (m_timer <= 0.0f) {
        // Overshoot is dropped: with a delta of 2 and 0.1 left on the timer, a dt of 0.5 leaves 2
        // and not 1.6, and even a long frame releases one troop.
        m_timer = m_deltaTime;
        // Counted before the spawn is tried, so a missing manager or a failed spawn still uses up
        // a troop and the release comes to an end.
        --m_count;
        cGame* game = cGame::get();
        cEnemyManager* manager = game ? game->getEnemyManager() : nullptr;
        if (cEnemyBase* troop = manager ? manager->spawn(m_containType, m_color, m_pathId, m_pathPos) : nullptr) {
            if (m_killTroops)
                troop->explode(1000000.0f, 1, 0);
            else
                troop->applyWaveFactors(m_factors.data());
        }
    }
    if (m_baseDestroyed)
        m_baseDestroyed->update(dt);
}

void cTroopCarrier::draw(float x, float y, float heading)
{
    if (m_destroyed && m_count > 0 && m_baseDestroyed)
        m_baseDestroyed->draw(x, y, heading, 1.0f, 1.0f);
}
