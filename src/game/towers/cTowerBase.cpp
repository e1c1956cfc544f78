/*
 * Runs a tower in play: picks a target for each gun, turns and fires the guns, books the
 * experience their shots bring, and derives health, repair, sale and upgrade figures from a cNode.
 * The tower owns its guns, and each gun owns its recoil animation and effects; the node is
 * borrowed and must outlive them. In each update the tower gives a gun its position, then its
 * target, and only then lets it run. Saving writes a packed block of fields that load takes back
 * in the same order and checks.
 */
#include "cTowerBase.h"

#include "game/cGame.h"
#include "game/dialogs/cGetMoneyLives.h"
#include "TowerEffects.h"
#include "cBulletsManager.h"
#include "cNode.h"
#include "cTowersHierarchy.h"
#include "game/units/cEnemyBase.h"
#include "game/units/cEnemyManager.h"
#include "system/XmlChild.h"
#include "system/effects/cBurn.h"
#include "system/effects/cDampedSinEffect.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"
#include "system/effects/cFloatingText.h"
#include "system/drawing/cGlow.h"
#include "system/drawing/gfxAnimation2.h"
#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "NumberCast.h"
#include "shell/GameHelpers.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "menus/cMainMenu.h"
#include "state/cResumeGame.h"
#include "iFile.h"
#include "iXML.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

constexpr float kPi = 3.1415927f;
const char* const kKindNames[] = {"tower_a", "tower_b", "tower_c", "tower_d"};

// A missing element and an empty attribute both keep the default.
float floatOf(const Engine::iXML* element, const char* name, float def)
{
    float value = def;
    if (element && !element->getAttribute(name).empty())
        value << element->getAttribute(name);
    return value;
}

float uniform01()
{
    return static_cast<float>(std::rand()) / (static_cast<float>(RAND_MAX) + 1.0f);
}

// The default float form of a number ("12.5", "3").
std::string numberText(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Without a game state nothing counts as paused.
bool paused()
{
    return cApp::m_gameState && cApp::m_gameState->m_paused;
}

// A caller-owned effect of the gun, the holiday variant first.
cEmitter* gunEffect(const Engine::cString& name, bool plainOnly)
{
    if (!cApp::m_particles || name.empty())
        return nullptr;
    const int holiday = tower_effects::holidayNumber();
    if (!plainOnly && holiday != 0) {
        // On holiday 2 the name "shot" is tried as "feast2_shot" first; if no such effect can be
        // created, the plain "shot" is used.
        const std::string seasonal = "feast" + std::to_string(holiday) + "_" + name;
        if (cEmitter* emitter = cApp::m_particles->createEmitter(seasonal.c_str(), nullptr))
            return emitter;
    }
    return cApp::m_particles->createEmitter(name.c_str(), nullptr);
}

} // namespace

// ---- cGunAnimated ------------------------------------------------------------

cGunAnimated::cGunAnimated(const Engine::iXML* element)
{
    m_speed = floatOf(element, "animation_speed", 25.0f);
    m_delta = floatOf(element, "animation_delta", 2.0f);
    if (element) {
        m_animation = std::make_unique<gfxAnimation2>(element);
        m_animation->setPlaying(true);
    }
}

cGunAnimated::~cGunAnimated() = default;

void cGunAnimated::fire()
{
    // State 0 is at rest, 1 moves back and 2 returns. A shot during a running recoil does not
    // restart it, so a fast gun does not jerk.
    if (m_state == 0)
        m_state = 1;
}

void cGunAnimated::update(float dt)
{
    if (m_animation)
        m_animation->update(dt);
    if (m_state == 1) {
        // At the default speed of 25 and distance of 2 the barrel takes 0.08 seconds back and as
        // long to return. The offset is clamped at both ends, so a long frame cannot push it past
        // them.
        m_offset += m_speed * dt;
        if (m_offset >= m_delta) {
            m_offset = m_delta;
            m_state = 2;
        }
    } else if (m_state == 2) {
        m_offset -= m_speed * dt;
        if (m_offset <= 0.0f) {
            m_offset = 0.0f;
            m_state = 0;
        }
    }
}

void cGunAnimated::draw(const Engine::cVector2& point, float angle, float scale)
{
    // The recoil pushes the barrel back, against the aim.
    if (m_animation)
        m_animation->draw(point.x - m_offset * std::cos(angle), point.y - m_offset * std::sin(angle), angle, scale,
                          scale);
}

// ---- cGun --------------------------------------------------------------------

cGun::cGun(const Engine::iXML* element, const cNode* node) : m_node(node)
{
    if (element) {
        if (!element->getAttribute("position").empty())
            m_muzzleOffset << element->getAttribute("position");
        m_bulletName << element->getAttribute("bullet_name");
        m_rotationSpeed = floatOf(element, "rotation_speed", 15.0f);
        m_forestalling = floatOf(element, "forestalling", 0.0f);
        if (!element->getAttribute("flamethrower").empty())
            m_flamethrower << element->getAttribute("flamethrower");
        Engine::cString fireName, fireName2;
        fireName << element->getAttribute("fire_name");
        fireName2 << element->getAttribute("fire_name2");
        if (!fireName.empty()) {
            // This one effect skips its holiday variant on an OS below 3.2 or at performance class
            // 0 or lower.
            const bool plain =
                fireName == "tower_2_shot" && (Platform::getOSVersion() < 3.2f || g_performanceClass <= 0);
            m_fire.reset(gunEffect(fireName, plain));
            if (m_fire) {
                cApp::m_particles->unregisterFreeEmitter(m_fire.get());
                // The same state that setTarget gives the effect when the target is gone; a shot
                // calls reset on it.
                m_fire->m_state = 2;
                // A flamethrower's effect gets no local offset, because update places it at the
                // muzzle point itself.
                if (!m_flamethrower)
                    m_fire->setLocalPosition(m_muzzleOffset);
            }
        }
        if (!fireName2.empty()) {
            m_fire2.reset(gunEffect(fireName2, false));
            if (m_fire2)
                m_fire2->setLocalPosition(m_muzzleOffset);
        }
    }
    // Created even without an element, since update and draw use it unchecked; it then has no
    // animation to show.
    m_animated = std::make_unique<cGunAnimated>(element);
}

cGun::~cGun() = default;

void cGun::setPosition(const Engine::cVector2& point)
{
    m_gunPoint = point;
    if (m_fire2)
        m_fire2->setPosition(&m_gunPoint);
    // The flamethrower is left out here too: its effect follows the turned muzzle, not the gun's
    // centre.
    if (m_fire && !m_flamethrower)
        m_fire->setPosition(&m_gunPoint);
}

Engine::cVector2 cGun::predicted(const cEnemyBase& target) const
{
    if (m_forestalling <= 0.0f)
        return target.getPosition();
    // The lead time as path length at the unit's present speed.
    const float factor = target.isSlowed() ? target.getSlowFactor() : 1.0f;
    // A lead of 0.5 at speed 60, slowed by a factor of 0.5, asks for the point 15 further ahead.
    return target.getPositionAhead(m_forestalling * target.getSpeed() * factor);
}

void cGun::setTarget(cEnemyBase* target)
{
    // The angle is measured from the gun's centre, so the position must be set first. Without a
    // target the last angle stays and the gun keeps its direction.
    m_target = target;
    if (target) {
        const Engine::cVector2 p = predicted(*target);
        m_targetAngle = Engine::cVector2(p.x - m_gunPoint.x, p.y - m_gunPoint.y).getAngle();
    } else if (m_fire) {
        m_fire->m_state = 2;
    }
}

void cGun::setAttackSpeed(float shotsPerSecond)
{
    // Four shots per second give a reload of 0.25 seconds. Zero, which setLevel passes for a tower
    // without a node, gives a practically endless reload instead of a division by zero. A cooldown
    // already running is not changed.
    m_reloadTime = shotsPerSecond > 0.0f ? 1.0f / shotsPerSecond : 1e9f;
}

float cGun::update(float dt)
{
    m_animated->update(dt);
    bool blocked = true;
    if (!paused()) {
        // The cooldown runs only while the game is not paused. The update that brings it to 0
        // still counts as blocked, so the shot comes in the next one at the earliest.
        if (m_cooldown > 0.0f)
            m_cooldown = std::max(0.0f, m_cooldown - dt);
        else
            blocked = false;
    }
    // The rotation speed is given in degrees and the angles here are radians, so 180 becomes about
    // 3.14.
    const bool aimed = rotateTowards(dt, m_targetAngle, kAimTolerance, m_rotationSpeed * kPi / 180.0f, &m_angle);
    const float c = std::cos(m_angle), s = std::sin(m_angle);
    // Turns the muzzle offset by the new angle, so this has to follow the rotation. At 90 degrees
    // an offset of (10, 2) puts the muzzle at (-2, 10) from the gun's centre.
    m_muzzlePoint = Engine::cVector2(m_gunPoint.x + c * m_muzzleOffset.x - s * m_muzzleOffset.y,
                                     m_gunPoint.y + s * m_muzzleOffset.x + c * m_muzzleOffset.y);
    float gained = 0.0f;
    if (aimed && !blocked && m_target) {
        m_cooldown = m_reloadTime;
        m_animated->fire();
        if (m_fire) {
            m_fire->reset();
            // Mirrors the muzzle sideways for the next shot, so a gun with an offset of 4
            // alternates between 4 and -4. The current shot keeps its side because m_muzzlePoint
            // is already computed.
            m_muzzleOffset.y = -m_muzzleOffset.y;
        }
        const Engine::cVector2 aim = predicted(*m_target);
        if (m_node) {
            // Slowing and weakening are rolled as the shot leaves, not when it lands, and each has
            // its own roll. A time of 0 switches the effect off.
            float factor = 1, time = 0, probability = 0;
            m_node->getSlow(m_target->getType(), m_level, factor, time, probability);
            if (time > 0.0f && uniform01() <= probability)
                m_target->slowDown(factor, time);
            m_node->getDefense(m_level, factor, time, probability);
            if (time > 0.0f && uniform01() <= probability)
                m_target->weaken(factor, time);
        }
        cGame* game = cGame::get();
        // Without a bullets manager the shot still costs its cooldown but brings no experience.
        if (game && game->getBulletsManager())
            gained = game->getBulletsManager()->fireAt(m_bulletName, m_muzzlePoint, aim, m_node, m_level, m_target,
                                                       m_gunPoint);
    }
    if (m_fire) {
        // A flamethrower's effect is moved to the muzzle and only its emission direction turns.
        // Other effects stay at the gun's centre and rotate as a whole around it, with the muzzle
        // as local offset.
        if (m_flamethrower) {
            m_fire->setPosition(&m_muzzlePoint);
            m_fire->setEmissionAngle(m_angle);
        } else {
            m_fire->setRotation(m_angle);
            m_fire->setLocalPosition(m_muzzleOffset);
        }
        m_fire->update(dt);
    }
    if (m_fire2)
        m_fire2->setRotation(m_angle);
    if (m_shaking && m_shake) {
        // The base is taken at the first update and not in setShake, because cTowerBase::update
        // sets the gun's position just before and the shake must swing around that.
        if (m_shakeStartPending) {
            m_shake->setBase(m_gunPoint.x);
            m_shakeStartPending = false;
        }
        const cGameState* state = cApp::m_gameState;
        float step = dt;
        // Takes the speed-up out of the step: dt 0.04 at factor 2 advances the shake by 0.02.
        if (state && state->isSpeedUp() && state->getSpeedUpFactor() > 0)
            step = dt / static_cast<float>(state->getSpeedUpFactor());
        m_gunPoint.x = m_shake->update(step);
    }
    return gained;
}

// Barrels and effects are separate passes, so that drawLayer can finish the barrels of all guns
// before it draws any effect.
void cGun::draw(int layer)
{
    if (layer == 0) {
        m_animated->draw(m_gunPoint, m_angle, 1.0f);
    } else if (layer == 1) {
        if (m_fire)
            m_fire->draw(-1);
        if (m_fire2)
            m_fire2->draw(-1);
    }
}

void cGun::setShake(bool on, const sShakeParameters& p)
{
    m_shaking = on;
    if (on) {
        m_shake = std::make_unique<cDampedSinEffect>();
        m_shake->set(p.windowStart, p.windowEnd, p.amplitude, p.attenuation, p.frequency);
        m_shakeStartPending = true;
    } else {
        // Puts the gun back where the shake began. A base of 0 is taken as none, and x then stays
        // as it is.
        if (m_shake && m_shake->getBase() != 0.0f)
            m_gunPoint.x = m_shake->getBase();
        m_shake.reset();
    }
}

// ---- cTowerBase --------------------------------------------------------------

cTowerBase::cTowerBase(const Engine::iXML* look, int kind, const cNode* node)
    : m_kind(kind), m_node(node), m_properties(kind, 0, 0, 0),
      m_glow(std::make_unique<cGlow>(0.5f, 0.9f, 0.5f))
{
    if (look) {
        if (const Engine::iXML* burn = childOf(look, "burn"))
            m_burn = std::make_unique<cBurn>(burn);
        if (const Engine::iXML* floating = childOf(look, "floating"))
            m_floatingTexts = std::make_unique<cFloatingText>(floating);
        const Engine::iXML* element = childOf(look, "towers");
        // The path is "towers", then the kind, then the node's tower name. An unknown kind or a
        // missing node ends without an element, and the tower has no sprites and no guns.
        element = kind >= 0 && kind < 4 ? childOf(element, kKindNames[kind]) : nullptr;
        element = node ? childOf(element, node->getTowerName().c_str()) : nullptr;
        if (element) {
            if (const Engine::iXML* platform = childOf(element, "platform")) {
                m_platform = std::make_unique<gfxSprite>(platform);
                const int w = m_platform->getDrawWidth();
                const int h = m_platform->getDrawHeight();
                // Half the mean of width and height: a platform of 60 by 40 gives 25. A
                // "self_radius" attribute is read later and therefore wins.
                m_selfRadius = static_cast<float>(w + h) * 0.5f * 0.5f;
            }
            if (const Engine::iXML* head = childOf(element, "head"))
                m_head = std::make_unique<gfxSprite>(head);
            if (!element->getAttribute("self_radius").empty())
                m_selfRadius << element->getAttribute("self_radius");
            if (const Engine::iXML* guns = childOf(element, "guns")) {
                for (size_t i = 0; i < guns->getChildCount(); ++i) {
                    Engine::iXML* gun = nullptr;
                    if (guns->getChild(i, gun) && gun)
                        m_guns.push_back(std::make_unique<cGun>(gun, node));
                }
            }
        }
    }
    // Also without a look: the tower starts at the full health of level 0.
    setLevel(0);
    // Kept for comparison with squared distances, without a square root. It must be renewed
    // whenever m_selfRadius changes, as load does.
    m_selfRadiusSquared = m_selfRadius * m_selfRadius;
}

cTowerBase::~cTowerBase() = default;

float cTowerBase::getFullHealth() const
{
    // Depends on m_level, so the level has to be set before this is asked. The 0 for a tower
    // without a node is what the percentage and price methods test for.
    return m_node ? m_node->getHealth(m_level) : 0.0f;
}

void cTowerBase::setBurnHealth()
{
    // Uses the rounded-up percentage, so 41.2 percent burns as 0.42. Code that changes m_health
    // calls this or sets the burn itself, or the fire would show the old state.
    if (m_burn)
        m_burn->setHealth(static_cast<float>(getHealthPercent()) / 100.0f);
}

void cTowerBase::floatText(const std::string& text)
{
    if (m_floatingTexts && tower_effects::smooth())
        m_floatingTexts->addText(text.c_str(), m_position);
}

void cTowerBase::setLevel(int level)
{
    m_readyAnnounced = false;
    m_level = std::max(0, std::min(level, 2));
    // Health is refilled from the level just set, so changing the level also heals the tower
    // fully.
    m_health = getFullHealth();
    // The recorded level only grows. If the record already lies deeper in the tree than this node,
    // its level belongs to that deeper node and is left alone.
    if (m_node && m_properties.m_treeLevel <= m_node->getDepth())
        m_properties.m_level = std::max(m_properties.m_level, m_level);
    // The guns must already exist here, which is why the constructor calls this after creating
    // them.
    for (auto& gun : m_guns) {
        gun->setAttackSpeed(m_node ? m_node->getAttackSpeed(m_level) : 0.0f);
        gun->setLevel(m_level);
    }
    setBurnHealth();
}

bool cTowerBase::update(float dt, bool mayFire)
{
    // Holds the targets chosen during this update. Each gun's search is given the list, so it
    // knows what the guns before it took.
    m_targets.clear();
    cGame* game = cGame::get();
    cEnemyManager* enemies = game ? game->getEnemyManager() : nullptr;
    for (auto& gun : m_guns) {
        gun->setPosition(m_position);
        if (mayFire && !m_shaking && m_active && enemies && m_node) {
            const float radius = m_node->getAttackRadius(m_level);
            cEnemyBase* target = enemies->findTarget(m_position, radius, m_node, m_targets);
            gun->setTarget(target);
            if (target)
                m_targets.push_back(target);
        } else {
            gun->setTarget(nullptr);
        }
        const float gained = gun->update(dt);
        // Experience stops at the level's threshold: 95 plus 10 with a threshold of 100 gives 100,
        // and the rest is lost. A tower ready for its upgrade gains nothing more.
        if (gained > 0.0f && !isReadyToUpgrade() && m_node) {
            m_experience = std::min(m_experience + gained, m_node->getExperience(m_level));
            m_properties.m_experience = std::max(m_properties.m_experience, m_experience);
        }
    }
    if (m_burn)
        m_burn->update(dt);
    m_glow->update(dt);
    if (m_floatingTexts)
        m_floatingTexts->update(dt);
    if (!m_readyAnnounced) {
        m_readyAnnounced = true;
        tower_effects::play(Engine::cString("ready_to_upgrade"));
    }
    // True tells the caller that the tower is destroyed.
    return m_health <= 0.0f;
}

// Only the burn moves at once; the guns get the new position in the next update.
void cTowerBase::setPosition(const Engine::cVector2& position)
{
    m_position = position;
    if (m_burn)
        m_burn->setPosition(position);
}

void cTowerBase::draw(float scale)
{
    m_glow->begin();
    if (m_platform)
        m_platform->draw(m_position.x, m_position.y, 0.0f, scale, scale);
    m_glow->end();
    // Drawn after the glow has ended, so the texts are not affected by it, and not at all for a
    // destroyed tower.
    if (m_floatingTexts && m_health > 0.0f)
        m_floatingTexts->draw();
}

// Layer 5 draws everything in one call, in the order barrels, gun effects, head, burn; 0 to 3 draw
// one of these each.
void cTowerBase::drawLayer(int layer, float scale)
{
    m_glow->begin();
    if (layer == 0 || layer == 5)
        for (auto& gun : m_guns)
            gun->draw(0);
    if (layer == 1 || layer == 5)
        for (auto& gun : m_guns)
            gun->draw(1);
    if ((layer == 2 || layer == 5) && m_head)
        m_head->draw(m_position.x, m_position.y, 0.0f, scale, scale);
    if ((layer == 3 || layer == 5) && m_burn)
        m_burn->draw();
    m_glow->end();
}

void cTowerBase::copyFrom(const cTowerBase& old)
{
    // The position comes first because the guns below are placed from it. Health is not taken
    // over: this tower keeps its own.
    setPosition(old.m_position);
    m_experience = old.m_experience;
    m_properties = old.m_properties;
    // When the new node lies deeper than the record, the record moves down and starts again. A
    // tower recorded at tree level 0, level 2, that becomes a node of depth 1 is recorded as tree
    // level 1, level 0.
    if (m_node && m_properties.m_treeLevel < m_node->getDepth()) {
        m_properties.m_treeLevel = m_node->getDepth();
        m_properties.m_level = 0;
    }
    // The new barrels start at the angle of the old tower's first gun, so they do not jump.
    const float angle = old.m_guns.empty() ? 0.0f : old.m_guns.front()->getAngle();
    for (auto& gun : m_guns) {
        gun->setPosition(m_position);
        gun->setAngles(angle);
    }
    setBurnHealth();
    if (old.m_shaking)
        setShake(true, old.m_shakeParameters);
}

void cTowerBase::repair(float amount, bool uncounted)
{
    if (!m_active || !m_node)
        return;
    const float price = static_cast<float>(m_node->getRepairPrice(m_level));
    // The amount is money, not health, and no more than a full repair's price is used.
    amount = std::min(amount, price);
    // Uncounted repairs are the partner's.
    if (!uncounted)
        if (cGame* game = cGame::get())
            game->addRepairMoney(static_cast<int>(amount));
    const float old = m_health;
    const float full = getFullHealth();
    // With 100 of 200 health and a full price of 50 the open cost is 25; paying 10 leaves 15 open,
    // so health becomes 200 * (1 - 15 / 50) = 140. Paying more than the open cost would pass full
    // health, hence the cap below. A price of 0 fills the tower without dividing.
    if (price > 0.0f)
        m_health = full * (1.0f - (static_cast<float>(getRepairCost()) - amount) / price);
    else
        m_health = full;
    m_health = std::min(m_health, full);
    if (!uncounted)
        floatText("+" + numberText(m_health - old));
    setBurnHealth();
}

bool cTowerBase::canUpgrade() const
{
    if (!m_node)
        return false;
    // With 2 available levels, level 0 may go to 1, but level 1 may not go to 2.
    if (m_level < 2)
        return m_level + 1 < m_node->getAvailableLevels();
    // From the top level the way leads into a branch, and one open branch is enough. A fresh
    // node's shop level is -1, so its branch is closed until the shop opens it.
    for (unsigned b = 0; b < 2; ++b)
        if (const cNode* child = m_node->getChild(b); child && child->getAvailableLevels() > 0)
            return true;
    return false;
}

bool cTowerBase::isReadyToUpgrade() const
{
    return m_node && m_experience >= m_node->getExperience(m_level) && canUpgrade() && m_active;
}

int cTowerBase::getHealthPercent() const
{
    const float full = getFullHealth();
    // Written as a negation so that a NaN also ends here and never reaches the division.
    if (!(full > 0.0f))
        return 0;
    // Rounded up, so a living tower does not show 0: 0.3 of 200 gives 1 percent.
    return Engine::clampedCast<int>(std::ceil(m_health * 100.0f / full));
}

int cTowerBase::getRepairCost() const
{
    const float full = getFullHealth();
    // This also covers a missing node, whose full health is 0, so m_node can be used below.
    if (!(full > 0.0f))
        return 0;
    // Rounded to the nearest: a quarter of the health missing at a full price of 50 costs 12.5, so
    // 13.
    return Engine::clampedCast<int>(std::round((1.0f - m_health / full) * static_cast<float>(m_node->getRepairPrice(m_level))));
}

int cTowerBase::getSellPrice() const
{
    const float full = getFullHealth();
    if (!(full > 0.0f))
        return 0;
    // Rounded up in the player's favour: half health at a sell value of 75 brings 38.
    return Engine::clampedCast<int>(std::ceil(m_health / full * static_cast<float>(m_node->getSellValue(m_level))));
}

void cTowerBase::autoRepairEffect()
{
    tower_effects::spawn("autorepair_tower", m_position);
    if (!(cApp::m_gameState && cApp::m_gameState->isTournament())) {
        tower_effects::play(Engine::cString("autorepair_tower"));
        tower_effects::play(Engine::cString("ras_autorepear"));
    }
}

void cTowerBase::hit(float damage, const Engine::cVector2& point)
{
    if (!m_active)
        return;
    // Auto repair absorbs the whole hit; only its effect is shown and health stays untouched.
    if (m_autoRepair) {
        autoRepairEffect();
        return;
    }
    // A tower already at 0 takes no more hits, so the explosion plays once per fall. Health may
    // end below 0, for example 5 - 8 = -3, so tests for destruction use <= 0.
    if (m_health > 0.0f) {
        tower_effects::spawn("hit_tower", point);
        m_health -= damage;
        floatText("-" + numberText(damage));
        setBurnHealth();
        if (m_health <= 0.0f) {
            tower_effects::spawn("explode_tower", m_position);
            tower_effects::play(Engine::cString("explode_tower"));
        }
    }
}

void cTowerBase::setHighlighted(bool on)
{
    m_glow->setEnabled(on);
}

int cTowerBase::getUpgradePrice(int branch, bool& inStars) const
{
    if (!m_node)
        return 0;
    // A branch already recorded for this depth overrides the requested one. Below the top level
    // branches do not matter, and the next level of the same node is priced.
    const int preset = m_properties.getBranch(m_node->getDepth());
    if (m_level < 2)
        branch = -1;
    const cNode* target = m_node;
    if (branch != -1) {
        target = m_node->getChild(static_cast<unsigned>(preset != -1 ? preset : branch));
        if (!target)
            return 0;
    }
    int price = target->getPrice(m_level == 2 ? 0 : m_level + 1);
    const bool ready = isReadyToUpgrade();
    // A ready tower pays for its missing health too, since the upgraded tower starts at full
    // health.
    if (ready)
        price += getRepairCost();
    // inStars is both input and output: a tower that is not ready can only be bought in stars, so
    // the caller must read the flag again after the call.
    if (!inStars && ready)
        return price;
    inStars = true;
    // Money per star of the exchange dialog; 1 until that dialog exists.
    float rate = cGetMoneyLives::getMoneyPerStar();
    if (!(rate > 0.0f))
        rate = 1.0f;
    // Rounds up to whole stars: a price of 250 at 100 money per star gives 3, and even a price of
    // 0 costs 1.
    return std::max(1, static_cast<int>((static_cast<float>(price) + rate - 1.0f) / rate));
}

// Fills only the experience. isReadyToUpgrade still asks for an open level or branch and an active
// tower.
float cTowerBase::makeReady()
{
    if (m_node)
        m_experience = m_node->getExperience(m_level);
    m_properties.m_experience = std::max(m_properties.m_experience, m_experience);
    return m_experience;
}

void cTowerBase::setAutoRepair(bool on)
{
    m_autoRepair = on;
    // The percentage is rounded up, so 198.5 of 200 health counts as 100 and triggers no refill.
    if (on && getHealthPercent() <= 99) {
        m_health = getFullHealth();
        if (m_burn)
            m_burn->setHealth(1.0f);
        autoRepairEffect();
    }
}

void cTowerBase::resurrect()
{
    m_health = getFullHealth();
    if (m_burn)
        m_burn->setHealth(1.0f);
    floatText("+" + numberText(m_health));
}

void cTowerBase::setShake(bool on, const sShakeParameters& parameters)
{
    m_shaking = on;
    // Kept so that copyFrom can pass a running shake on to the tower that replaces this one.
    m_shakeParameters = parameters;
    for (auto& gun : m_guns)
        gun->setShake(on, parameters);
}

// Takes over only the record, the kind and the experience. The node and level follow from
// rebuildNode, which reads these values and so has to run afterwards.
void cTowerBase::applyProperties(const cHeroTowerProperties& properties)
{
    m_properties = properties;
    m_kind = properties.m_kind;
    m_experience = properties.m_experience;
}

void cTowerBase::rebuildNode()
{
    const cTowersHierarchy* tree = cApp::m_towersHierarchy;
    const cNode* node = tree && m_kind >= 0 ? tree->getNode(static_cast<unsigned>(m_kind)) : nullptr;
    if (!node)
        return;
    // Follows the recorded branches down from the root: tree level 2 with branches 1 and 0 leads
    // to child 1 and then to its child 0. An unset branch (-1) counts as 0, and a missing child
    // ends the walk at the deepest node found.
    for (int32_t i = 0; i < m_properties.m_treeLevel; ++i) {
        const int32_t branch = std::max(0, m_properties.getBranch(i));
        const cNode* next = branch <= 1 ? node->getChild(static_cast<unsigned>(branch)) : nullptr;
        if (!next)
            break;
        node = next;
    }
    m_node = node;
    // Sets the level alone; refilling health and updating the guns' rates is the work of setLevel.
    m_level = std::max(0, std::min(m_properties.m_level, 2));
}

float cTowerBase::squaredDistanceTo(const Engine::cVector2& point) const
{
    const float dx = m_position.x - point.x, dy = m_position.y - point.y;
    return dx * dx + dy * dy;
}

float cTowerBase::experienceFraction(float experience, float e0, float e1)
{
    // An empty range counts as full, which also avoids dividing by zero. Otherwise 150 between 100
    // and 200 gives 0.5, and values outside the range end at 0 or 1.
    if (!(e1 > e0))
        return 1.0f;
    const float f = std::min(experience - e0, e1 - e0) / (e1 - e0);
    return std::max(0.0f, f);
}

float cTowerBase::getExperienceFraction() const
{
    if (!m_node)
        return 1.0f;
    return experienceFraction(m_experience, m_node->getExperienceToReach(m_level), m_node->getExperience(m_level));
}

namespace {

template <typename T>
void put(std::string& out, const T& value)
{
    // Copies the raw bytes in the machine's own byte order; take must be called with the same type
    // to get the value back.
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

template <typename T>
T take(const char*& p)
{
    T value;
    // The block has no padding, so a value may lie at an unaligned address; memcpy reads it where
    // a cast pointer might not. The caller must make sure that enough bytes remain.
    std::memcpy(&value, p, sizeof(T));
    p += sizeof(T);
    return value;
}

} // namespace

void cTowerBase::save(Engine::iFile* file)
{
    if (!file)
        return;
    std::string block;
    // The order and types of these lines are the file format and must change together with load. A
    // 4-byte level, two flag bytes and six 4-byte floats make 30 bytes.
    put(block, static_cast<int32_t>(m_level));
    put(block, static_cast<uint8_t>(m_readyAnnounced ? 1 : 0));
    put(block, static_cast<uint8_t>(m_autoRepair ? 1 : 0));
    put(block, m_position.x);
    put(block, m_position.y);
    put(block, m_health);
    put(block, m_experience);
    put(block, m_selfRadius);
    put(block, m_selfRadiusSquared);
    file->write(block.data(), block.size());
}

float cTowerBase::legacyPositionScale(uint32_t version, bool iPad, bool retina, bool nonStandardScale)
{
    // Halves positions saved up to version 10700 on a retina iPad: (400, 300) becomes (200, 150).
    return version <= 10700 && iPad && retina && !nonStandardScale ? 0.5f : 1.0f;
}

void cTowerBase::load(Engine::iFile* file)
{
    if (!file)
        return;
    char block[kBlockSize];
    // The whole block is read before any member changes, so a short file cannot leave the tower
    // half loaded.
    if (file->read(block, sizeof block) != sizeof block) {
        Platform::log("(WW) Tower block: the file ends early; the tower is kept.");
        return;
    }
    const char* p = block;
    const int32_t level = take<int32_t>(p);
    // Set before the health is judged, because getFullHealth below depends on the level.
    m_level = std::max(0, std::min(level, 2));
    m_readyAnnounced = take<uint8_t>(p) != 0;
    m_autoRepair = take<uint8_t>(p) != 0;
    Engine::cVector2 position;
    position.x = take<float>(p);
    position.y = take<float>(p);
    const float health = take<float>(p);
    const float experience = take<float>(p);
    const float radius = take<float>(p);
    take<float>(p); // the squared radius follows from the radius
    // The file may come from anywhere: every number is checked.
    bool corrected = false;
    const float kMaxCoordinate = 1.0e6f;
    // A NaN fails every comparison, so the negated test catches it along with values that are too
    // large; the present position is used instead.
    if (!(std::fabs(position.x) <= kMaxCoordinate && std::fabs(position.y) <= kMaxCoordinate)) {
        position = m_position;
        corrected = true;
    }
    // A block whose level was changed may hold more than the level's full
    // health; only what is no number at all, or below 0, is replaced.
    if (std::isfinite(health)) {
        m_health = std::max(0.0f, health);
        corrected = corrected || health < 0.0f;
    } else {
        // NaN and positive infinity become full health, negative infinity becomes 0.
        m_health = std::isnan(health) || health > 0.0f ? getFullHealth() : 0.0f;
        corrected = true;
    }
    if (std::isfinite(experience) && experience >= 0.0f) {
        m_experience = experience;
    } else {
        m_experience = 0.0f;
        corrected = true;
    }
    if (std::isfinite(radius) && radius >= 0.0f && radius <= kMaxCoordinate) {
        m_selfRadius = radius;
    } else {
        // The radius the tower already has, from its look, stays in use.
        corrected = true;
    }
    m_selfRadiusSquared = m_selfRadius * m_selfRadius;
    // The stored level is compared with the clamped one, so a 5 that became 2 is logged as well.
    if (corrected || level != m_level)
        Platform::log("(WW) Tower block: a level, position, health, experience or radius out of range was corrected.");
    // The engine keeps no non-standard display scale: it is always clear here.
    const float scale = legacyPositionScale(g_resumeFileVersion, Platform::isIPad(), Platform::isRetina(), false);
    position.x *= scale;
    position.y *= scale;
    // Goes through setPosition so that the burn moves along with the tower.
    setPosition(position);
}
