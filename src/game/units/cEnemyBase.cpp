/*
 * Runs one enemy unit from loading to removal. load builds its parts from XML, setPath puts it on
 * a path, and update aims the cannons, moves the unit and answers whether it goes on, died, got
 * through or is gone. Damage arrives through explode, which calls die once health runs out; die
 * pays the bounty and starts the effects, and later updates answer kGoesOn while an emitter lives
 * or troops remain. load must come before setPath, because setPath already runs an update that
 * uses the loaded parts.
 */
#include "cEnemyBase.h"

#include "game/cGame.h"
#include "game/towers/cTowersManager.h"
#include "cAircraft.h"
#include "cCannon.h"
#include "cEnemyManager.h"
#include "cTroopCarrier.h"
#include "game/world/cPath.h"
#include "game/world/cWorld.h"
#include "system/XmlChild.h"
#include "system/effects/cAnimParts.h"
#include "system/cCountDown.h"
#include "system/effects/cDissolvingManager.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"
#include "system/effects/cFloatingText.h"
#include "system/cGameSoundManager.h"
#include "system/drawing/cMatrix.h"
#include "system/particles/cSmoke.h"
#include "system/drawing/gfxAnimation2.h"

#include "Conversions.h"
#include "NumberCast.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "iXML.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <string>

std::array<uint32_t, cEnemyBase::kTypeCount> cEnemyBase::s_shootCounters{};

namespace {

struct sTypeNames {
    const char* hit;
    const char* parts;
    const char* sound;
    const char* secondSound;
};

// Indexed by the type number, so the row order is fixed. A null sound is skipped by playSound.
const sTypeNames kTypes[cEnemyBase::kTypeCount] = {
    {"hit_soldier", "parts_soldier", "explode_unit_soldier", nullptr},
    {"hit_ground", "parts_truck", "explode_unit_ground", "explode_unit_truck_bonus"},
    {"hit_ground", "parts_car", "explode_unit_ground", nullptr},
    {"hit_ground", "parts_tank_light", "explode_unit_ground", nullptr},
    {"hit_ground", "parts_tank_heavy", "explode_unit_ground", nullptr},
    {"hit_ground", "parts_troopcarrier", "explode_unit_ground", nullptr},
    {"hit_air", "parts_fighter", "explode_unit_air", nullptr},
    {"hit_air", "parts_airship", "explode_unit_air", nullptr},
    {"hit_air", "parts_bomber", "explode_unit_air", nullptr},
    {"hit_prize_box", "parts_prize_box", "explode_unit_prize_box", nullptr},
    {"hit_ground", "parts_tank_heavy", nullptr, nullptr},
    {"hit_ground", "parts_tank_heavy", nullptr, nullptr},
};

// Types outside the table are clamped to its ends: -1 uses row 0 and 15 uses row 11.
const sTypeNames& namesOf(eEnemyType type)
{
    if (type < 0)
        type = 0;
    return kTypes[type > 11 ? 11 : type];
}

float uniform(float range)
{
    return range * static_cast<float>(std::rand()) / (static_cast<float>(RAND_MAX) + 1.0f);
}

int holidayNumber()
{
    return cApp::m_gameState ? cWorld::getHolidayWorld(cApp::m_gameState->m_lastWorld) : 0;
}

cGameSoundManager* sounds()
{
    cGame* game = cGame::get();
    return game ? game->m_sounds : nullptr;
}

void playSound(const char* name)
{
    cGameSoundManager* manager = sounds();
    if (manager && name)
        manager->play(Engine::cString(name));
}

// The holiday variant "feast<n>_<name>" when the world has one and it exists.
void playHolidaySound(const char* name)
{
    cGameSoundManager* manager = sounds();
    if (!manager || !name)
        return;
    const int holiday = holidayNumber();
    if (holiday != 0) {
        const Engine::cString seasonal(("feast" + std::to_string(holiday) + "_" + name).c_str());
        if (manager->hasSound(seasonal)) {
            manager->play(seasonal);
            return;
        }
    }
    manager->play(Engine::cString(name));
}

} // namespace

const char* cEnemyBase::hitEffectName(eEnemyType type)
{
    return namesOf(type).hit;
}

const char* cEnemyBase::partsEffectName(eEnemyType type)
{
    return namesOf(type).parts;
}

// The deviation is drawn once and stays with the unit, so units on the same path travel side by
// side instead of on top of each other. With the default of 10 each axis is shifted by -10 to 10.
cEnemyBase::cEnemyBase(const Engine::iXML* element, eEnemyType type)
    : m_xml(element), m_type(type), m_matrix(std::make_unique<cMatrix>()), m_slow(std::make_unique<cCountDown>()),
      m_defence(std::make_unique<cCountDown>())
{
    float deviation = 10.0f;
    if (element) {
        m_kind << element->getAttribute("kind");
        deviation << element->getAttribute("path_deviation");
    }
    m_deviation.x = deviation - uniform(2.0f * deviation);
    m_deviation.y = deviation - uniform(2.0f * deviation);
}

cEnemyBase::~cEnemyBase() = default;

bool cEnemyBase::load(uint32_t color)
{
    const Engine::iXML* e = m_xml;
    if (!e)
        return false;
    m_bonusChance << e->getAttribute("bonus_chance");
    m_money << e->getAttribute("money");
    m_speed << e->getAttribute("speed");
    m_health << e->getAttribute("health");
    m_maxHealth = m_health;
    m_timeStopBeforeShoot << e->getAttribute("time_stop_before_shoot");
    m_healthDelta << e->getAttribute("health_delta");
    m_withoutDamage << e->getAttribute("without_damage");
    m_trackDelta << e->getAttribute("track_delta");
    m_trackName << e->getAttribute("track_name");
    m_wreckName << e->getAttribute("wreck_name");

    m_base = std::make_unique<gfxAnimation2>(e, "base");
    m_base->setColor(color);
    m_base->setPlaying(true);
    Engine::cRect rect;
    m_base->getRect(rect);
    const float w = std::floor(rect.right);
    const float h = std::floor(rect.bottom);
    // The mean of half the width and half the height, after scaling: a 40 by 60 frame at scale 1
    // gives (60 + 40) * 0.25 = 25. A "self_radius" attribute is read over it.
    m_selfRadius = (std::floor(m_base->getScaleY() * h) + std::floor(m_base->getScaleX() * w)) * 0.25f;
    m_selfRadius << e->getAttribute("self_radius");

    unsigned shootPeriod = 1;
    shootPeriod << e->getAttribute("shoot_period");
    // The period is a divisor below, so 0 has to become 1.
    if (shootPeriod == 0)
        shootPeriod = 1;
    const size_t slot = static_cast<size_t>(m_type < 0 ? 0 : (m_type > 11 ? 11 : m_type));
    // The counter is shared by all units of a type, so only every shootPeriod-th one gets working
    // cannons: with 3, the first, fourth and seventh loaded. The others carry disabled turrets,
    // which turn but never hold the unit up.
    const bool working = s_shootCounters[slot]++ % shootPeriod == 0;

    m_aircraft = std::make_unique<cAircraft>();
    m_aircraft->load(e);
    m_troopCarrier = std::make_unique<cTroopCarrier>(e, color);

    if (const Engine::iXML* cannons = childOf(e, "cannons")) {
        for (size_t i = 0; i < cannons->getChildCount(); ++i) {
            Engine::iXML* child = nullptr;
            if (!cannons->getChild(i, child) || !child)
                continue;
            auto cannon = std::make_unique<cCannon>(child);
            cannon->setColor(color);
            cannon->setEnabled(working);
            cannon->setDelay(m_timeStopBeforeShoot);
            m_cannons.push_back(std::move(cannon));
        }
    }
    if (const Engine::iXML* animations = childOf(e, "animations")) {
        for (size_t i = 0; i < animations->getChildCount(); ++i) {
            Engine::iXML* child = nullptr;
            if (!animations->getChild(i, child) || !child)
                continue;
            auto part = std::make_unique<cAnimParts>(child);
            part->setColor(color);
            m_parts.push_back(std::move(part));
        }
    }
    if (const Engine::iXML* smokes = childOf(e, "smokes")) {
        for (size_t i = 0; i < smokes->getChildCount(); ++i) {
            Engine::iXML* child = nullptr;
            if (smokes->getChild(i, child) && child)
                m_smokes.push_back(std::make_unique<cSmoke>(child));
        }
    }
    return true;
}

void cEnemyBase::setColor(uint32_t color)
{
    if (m_base)
        m_base->setColor(color);
    for (auto& cannon : m_cannons)
        cannon->setColor(color);
    for (auto& part : m_parts)
        part->setColor(color);
}

// The first sample serves as the previous position, and the update with no elapsed time then moves
// the unit to startPos, offset by its deviation, and derives a first heading. A null path is
// stored too, and update will answer kGone for it.
void cEnemyBase::setPath(cPath* path, int pathId, float startPos)
{
    m_path = path;
    m_pathId = pathId;
    m_pathPos = m_lastTrackPos = startPos;
    if (!path)
        return;
    if (!path->getSamples().empty())
        m_prevPosition = m_position = path->getSamples().front();
    update(0.0f);
}

// Judged by the troop carrier, not by health: the unit counts as alive until the carrier reports
// that its base was destroyed, which die tells it.
bool cEnemyBase::isAlive() const
{
    return !(m_troopCarrier && m_troopCarrier->isDestroyed());
}

bool cEnemyBase::isSlowed() const
{
    return m_slow->getRemaining() > 0.0f;
}

bool cEnemyBase::hasLiveEmitters() const
{
    for (const auto& emitter : m_emitters)
        if (emitter->isAlive())
            return true;
    return false;
}

// The result refers to one static point shared by all units, so copy it before the next call. A
// point ahead lies on the path itself without the unit's deviation; with 0 ahead, or past the end,
// the unit's own position is given.
const Engine::cVector2& cEnemyBase::getPositionAhead(float ahead) const
{
    static Engine::cVector2 point;
    if (ahead == 0.0f || !m_path || !m_path->getPoint(m_pathPos + ahead, point))
        point = m_position;
    return point;
}

int cEnemyBase::getHealthPercent() const
{
    if (!(m_maxHealth > 0.0f))
        return 0;
    // Rounded up so that a unit with any health left shows at least 1: 0.4 of 200 is 0.2 percent
    // and gives 1.
    return Engine::clampedCast<int>(std::ceil(m_health * 100.0f / m_maxHealth));
}

void cEnemyBase::slowDown(float factor, float time)
{
    // While a slowdown runs, only an equal or stronger one replaces it and restarts the time: at
    // 0.5 a new 0.7 is ignored, while another 0.5 starts the time afresh.
    if (!isSlowed() || factor <= m_slowFactor) {
        m_slowFactor = factor;
        m_slow->setDuration(time);
        m_slow->restart();
    }
}

void cEnemyBase::weaken(float factor, float time)
{
    // Unlike slowDown, an equal factor does not renew the time; it must be strictly smaller.
    // Damage is divided by this factor, so smaller means weaker.
    if (!(m_defence->getRemaining() > 0.0f) || factor < m_defenceFactor) {
        m_defenceFactor = factor;
        m_defence->setDuration(time);
        m_defence->restart();
    }
}

// Path points left, fractions dropped: at 97.6 of 100 the answer is 2. Without a path the largest
// value stands for endlessly far.
uint32_t cEnemyBase::getRemainingWay() const
{
    if (!m_path)
        return 0xFFFFFFFFu;
    const float left = static_cast<float>(m_path->getPointCount()) - m_pathPos;
    return left > 0.0f ? static_cast<uint32_t>(left) : 0u;
}

// Multiplies the current values in place, so call it once, before any damage; a second call would
// compound.
void cEnemyBase::applyWaveFactors(const float f[6])
{
    m_speed *= f[0];
    m_health = m_maxHealth = m_health * f[3];
    // The bounty grows with both the health and the money factor but never shrinks: 10 with 1.5
    // and 1.2 becomes 18, while 10 with 0.5 and 1 stays 10.
    const float scaled = std::round(static_cast<float>(m_money) * f[3] * f[5]);
    if (scaled > static_cast<float>(m_money))
        m_money = Engine::clampedCast<uint32_t>(scaled);
    if (m_troopCarrier)
        m_troopCarrier->setFactors(f);
    for (auto& cannon : m_cannons)
        cannon->applyWaveFactors(f);
}

int cEnemyBase::update(float dt)
{
    cGame* game = cGame::get();
    if (!game || !game->getEnemyManager())
        return kGone;
    if (!m_path) {
        Platform::log("(EE) Incorrect enemy (type %d) path!", m_type);
        return kGone;
    }
    m_slow->tick(dt);
    m_defence->tick(dt);
    if (m_troopCarrier)
        m_troopCarrier->update(dt);
    // die adds the emitters, so this keeps a destroyed unit in play until its explosion has burnt
    // out.
    if (hasLiveEmitters())
        return kGoesOn;
    // Troops still on their way keep the unit going; a destroyed unit is reported as died once
    // none are left.
    if (!isAlive())
        return m_troopCarrier->getCount() > 0 ? kGoesOn : kDied;

    bool ready = true;
    cTowersManager* towers = game->getTowersManager();
    // The cannons use the position and heading of the last frame, since the unit moves further
    // down. One cannon that is not ready stops the whole unit.
    for (auto& cannon : m_cannons) {
        cannon->place(m_position, m_heading, *m_matrix);
        cannon->setTarget(towers ? towers->findTower(cannon->getWorldPosition(), cannon->getAttackRadius()) : nullptr);
        if (cannon->update(dt) && (m_type == 3 || m_type == 4))
            playSound("fire_unit_tank_hit");
        if (!cannon->isReady())
            ready = false;
    }

    if (ready) {
        float factor = isSlowed() ? m_slowFactor : 1.0f;
        // Type 10 takes its speed factor from the enemy manager, which is given the unit's own
        // factor to work from.
        if (m_type == 10)
            factor = game->getEnemyManager()->getEscortSlowFactor(factor);
        m_pathPos += factor * m_speed * dt;

        Engine::cVector2 point;
        // No point at this position means the end of the path. A unit without damage leaves as
        // kGone and costs no life, though the sound plays for it too.
        if (!m_path->getPoint(m_pathPos, point)) {
            playHolidaySound("lost_life");
            cGameState* state = cApp::m_gameState;
            if (!m_withoutDamage && state && state->getLives() > 0)
                state->setLives(state->getLives() - 1);
            return m_withoutDamage ? kGone : kGotThrough;
        }
        m_position = Engine::cVector2(point.x + m_deviation.x, point.y + m_deviation.y);
        m_aircraft->update(dt);
        // The animation advances only in frames where the unit may move, so it freezes while a
        // cannon holds the unit in place.
        m_base->update(dt);
    }

    // One track mark each time the unit has moved more than m_trackDelta along the path since the
    // last mark.
    if (!m_trackName.empty() && std::fabs(m_lastTrackPos - m_pathPos) > m_trackDelta) {
        m_lastTrackPos = m_pathPos;
        if (cDissolvingManager* dissolving = game->getDissolvingManager())
            dissolving->add(m_position, m_heading, m_trackName);
    }
    // A standing unit keeps its heading; atan2 of two zeros would turn it to angle 0.
    if (m_position.x != m_prevPosition.x || m_position.y != m_prevPosition.y) {
        m_heading = std::atan2(m_position.y - m_prevPosition.y, m_position.x - m_prevPosition.x);
        m_matrix->setAngle(m_heading);
        m_prevPosition = m_position;
    }
    for (auto& part : m_parts) {
        part->place(m_position, m_heading, *m_matrix);
        part->update(dt);
    }
    for (auto& smoke : m_smokes)
        smoke->setPosition(m_position, *m_matrix);
    // Burning costs half a health point per second, more while weakened, and is credited to the
    // side that hit last. The blaze is updated first because explode can end in die, which deletes
    // it.
    if (m_blaze) {
        m_blaze->update(dt);
        explode(dt * 0.5f, 2, m_side);
    }
    return m_health <= 0.0f ? kDied : kGoesOn;
}

// Kind 0 shows the hit effect, kind 1 also sets the unit on fire, and kind 2 is the fire's own
// damage. The health test lets die run once, so the bounty is not paid twice, and the state test
// is needed because die uses the state unchecked.
void cEnemyBase::explode(float damage, int damageKind, uint8_t side)
{
    if (!cApp::m_gameState || m_health <= 0.0f)
        return;
    // Stored before die, which pays this side.
    m_side = side;
    m_hitPoint = m_position;
    m_hitPoint.x += 5.0f - uniform(10.0f);
    m_hitPoint.y += 5.0f - uniform(10.0f);
    if (damageKind == 0 && cApp::m_particles)
        cApp::m_particles->spawn(hitEffectName(m_type), &m_hitPoint);
    const float defence = m_defence->getRemaining() > 0.0f ? m_defenceFactor : 1.0f;
    // With a defence factor of 0.5, 10 damage takes 20 health.
    m_health -= damage / defence;
    if (damageKind == 1 && !m_blaze && m_xml) {
        m_blaze = std::make_unique<gfxAnimation2>(m_xml, "blaze");
        m_blaze->setPlaying(true);
    }
    if (m_health <= 0.0f)
        die();
}

void cEnemyBase::die()
{
    cGameState* state = cApp::m_gameState;
    cGame* game = cGame::get();
    m_blaze.reset();
    state->m_enemiesDestroyed += 1;
    if (game && game->getDissolvingManager() && !m_wreckName.empty())
        game->getDissolvingManager()->add(m_position, m_heading, m_wreckName);
    // The carrier gets the unit's place on the path along with word of the destruction; isAlive
    // depends on its answer from here on.
    if (m_troopCarrier)
        m_troopCarrier->onBaseDestroyed(m_pathId, m_pathPos, m_killTroops != 0);

    const sTypeNames& names = namesOf(m_type);
    if (cExplodingManager* particles = cApp::m_particles) {
        particles->spawn(names.parts, &m_hitPoint);
        const int holiday = holidayNumber();
        // The holiday prefix only reaches the extra effect of type 0: holiday 2 gives
        // "feast2_parts_soldier_additional". The main parts effect keeps its plain name.
        const std::string first = holiday != 0 ? "feast" + std::to_string(holiday) + "_" + names.parts : names.parts;
        const char* own = "exploding_soldier";
        if (m_type == 0)
            particles->spawn((first + "_additional").c_str(), &m_hitPoint);
        else
            own = std::rand() % 2 == 0 ? "exploding_technics_1" : "exploding_technics_2";
        // Kept in the unit because update waits for it and draw shows it.
        if (cEmitter* emitter = particles->createEmitter(own, &m_hitPoint))
            m_emitters.emplace_back(emitter);
    }

    playSound(names.sound);
    if (m_type == 0) {
        // Without a holiday this builds the name ending in "bonus0", which is also the fallback
        // when a holiday has no sound of its own.
        const std::string bonus = "explode_unit_soldier_add_bonus" + std::to_string(holidayNumber());
        cGameSoundManager* manager = sounds();
        if (manager && manager->hasSound(Engine::cString(bonus.c_str())))
            manager->play(Engine::cString(bonus.c_str()));
        else if (manager)
            manager->play(Engine::cString("explode_unit_soldier_bonus0"));
    } else {
        playSound(names.secondSound);
    }

    const bool partner = m_side != 0;
    // Summed in 64 bits and capped, so a full purse stays at the 32-bit maximum instead of
    // wrapping to a negative amount. The floating number still shows the whole bounty.
    const int64_t money = std::min<int64_t>(static_cast<int64_t>(state->getMoney(partner)) + m_money,
                                            std::numeric_limits<int32_t>::max());
    state->setMoney(static_cast<int32_t>(money), partner);
    if (game && game->getFloatingTexts())
        game->getFloatingTexts()->addNumber(static_cast<int>(std::min<uint32_t>(m_money, std::numeric_limits<int32_t>::max())), m_position);

    if (game && game->isBonusActionActive("bonus")) {
        // A chance of one in m_bonusChance: with 4, a draw from 0 to 4 falls below 1 a quarter of
        // the time. A value of 0 drops every time.
        const bool drop = m_bonusChance <= 0 || uniform(static_cast<float>(m_bonusChance)) < 1.0f;
        if (drop) {
            game->showBonusButton(m_position);
            if (cGameSoundManager* manager = sounds()) {
                manager->play(Engine::cString("show_bonus_dialog"));
                manager->play(Engine::cString("zvezda_fall"));
            }
        }
    }
}

void cEnemyBase::draw()
{
    // isAlive is false only when a carrier exists, so it needs no null test here.
    if (!isAlive()) {
        m_troopCarrier->draw(m_position.x, m_position.y, m_heading);
    } else {
        // The shadow goes first so that the hull and the turrets cover it.
        m_aircraft->draw(m_position.x, m_position.y, m_heading);
        if (m_base)
            m_base->draw(m_position.x, m_position.y, m_heading, 1.0f, 1.0f);
        for (auto& cannon : m_cannons)
            cannon->draw();
        for (auto& part : m_parts)
            part->draw();
    }
    if (m_blaze)
        m_blaze->draw(m_position.x, m_position.y, m_heading, 1.0f, 1.0f);
    for (auto& emitter : m_emitters)
        emitter->draw(-1);
}
