/*
 * Creates bullets from their XML types, flies them and deals their damage on arrival. fire and
 * fireAt look the type up and let make pick the class; the constructor reads the type and fixes
 * direction and distance, so the flight never follows a moving target. Each manager update
 * advances a bullet, applies its hit at most once, then erases it when its own update reports it
 * finished. Splash on units goes through a grid index shared by the bullets of one update, with a
 * walk over the whole unit list as fallback.
 */
#include "cBulletsManager.h"

#include "game/cGame.h"
#include "TowerEffects.h"
#include "cNode.h"
#include "cTowerBase.h"
#include "cTowersManager.h"
#include "game/units/cEnemyBase.h"
#include "game/units/cEnemyManager.h"
#include "game/world/cWorld.h"
#include "system/XmlChild.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"
#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "iXML.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <unordered_map>

namespace {

constexpr float kPi = 3.1415927f;

// The value of a three-value list at that level (0 when absent).
float levelValue(const Engine::iXML* type, const char* name, int level)
{
    float values[3] = {0, 0, 0};
    std::wistringstream in(type->getAttribute(name));
    in.imbue(std::locale::classic());
    for (float& v : values) {
        float read = 0;
        if (!(in >> read))
            break;
        v = read;
        // Swallows the one character between two numbers, so "10,20,30" reads as three values. A
        // shorter list such as "10" ends the loop early and leaves 0 for the other levels.
        in.get();
    }
    return values[cNode::at(level)];
}

float floatOf(const Engine::iXML* element, const char* name, float def)
{
    float value = def;
    if (!element->getAttribute(name).empty())
        value << element->getAttribute(name);
    return value;
}

float distance(const Engine::cVector2& a, const Engine::cVector2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

float uniform(float range)
{
    return range * static_cast<float>(std::rand()) / (static_cast<float>(RAND_MAX) + 1.0f);
}

} // namespace

// m_hitsTowers is what sends applyHit to the towers. The factor is applied after read, because
// read assigns m_power from the type.
cBulletBase::cBulletBase(const Engine::iXML* type, const Engine::cVector2& from, const Engine::cVector2& to,
                         float powerFactor)
    : m_position(from), m_aimPoint(to), m_hitsTowers(true)
{
    read(type, 0);
    m_power *= powerFactor;
}

cBulletBase::cBulletBase(const Engine::iXML* type, const Engine::cVector2& from, const Engine::cVector2& to,
                         int level, const cNode* node, uint8_t side)
    : m_position(from), m_aimPoint(to), m_node(node), m_side(side)
{
    read(type, level);
}

cBulletBase::~cBulletBase() = default;

void cBulletBase::read(const Engine::iXML* type, int level)
{
    const float dx = m_aimPoint.x - m_position.x;
    const float dy = m_aimPoint.y - m_position.y;
    // With both points equal the direction is 0 and nothing remains to fly, so the bullet arrives
    // on its first update.
    m_direction = m_rotation = std::atan2(dy, dx);
    m_remaining = m_distance = std::sqrt(dx * dx + dy * dy);
    if (!type)
        return;
    m_typeName = type->getTag();
    m_range = levelValue(type, "range", level);
    m_power = levelValue(type, "power", level);
    m_speed = levelValue(type, "speed", level);
    if (const Engine::iXML* sound = childOf(type, "sound")) {
        Engine::cString name;
        const cGameState* state = cApp::m_gameState;
        if (state && state->isSpeedUp())
            name << sound->getAttribute("name_fast");
        // Falls back to the normal name when the game is not sped up or the type gives no fast
        // one.
        if (name.empty())
            name << sound->getAttribute("name");
        if (!name.empty())
            m_soundName = tower_effects::soundName(name);
        if (!sound->getAttribute("sound_at_end").empty())
            m_soundAtEnd << sound->getAttribute("sound_at_end");
    }
    // Must come after both sound attributes are read: a sound marked for the end stays silent here
    // and is played by update on arrival.
    if (!m_soundAtEnd)
        tower_effects::play(m_soundName);
    float scaleMax = 1.0f;
    if (const Engine::iXML* bullet = childOf(type, "bullet")) {
        m_sprite = std::make_unique<gfxSprite>(bullet);
        m_minScale = floatOf(bullet, "scale_min", 1.0f);
        scaleMax = floatOf(bullet, "scale_max", 1.0f);
        m_rotateSpeed = floatOf(bullet, "rotate_speed", 0.0f);
        // A spinning sprite starts at a random angle between -pi and pi, so bullets of one type
        // don't turn in step. Only the drawing changes; the flight follows m_direction.
        if (m_rotateSpeed > 0.0f)
            m_rotation = uniform(2.0f * kPi) - kPi;
    }
    // Without a "bullet" child the scale stays 1 and the span 0, so update leaves it alone.
    m_scale = m_minScale;
    m_scaleSpan = scaleMax - m_minScale;
}

void cBulletBase::draw()
{
    if (m_sprite)
        m_sprite->draw(m_position.x, m_position.y, m_rotation, m_scale, m_scale);
}

bool cBulletBase::update(float dt)
{
    if (m_speed > 0.0f) {
        const float step = m_speed * dt;
        m_position.x += std::cos(m_direction) * step;
        m_position.y += std::sin(m_direction) * step;
        m_rotation += m_rotateSpeed * dt;
        // The last step may carry m_position past the aim point. Damage is unaffected, since
        // applyHit measures from m_aimPoint.
        m_remaining -= std::fabs(step);
        // The sprite swells and shrinks along half a sine wave. With scales 1 to 2 over a distance
        // of 100, it is 1 at the start, 2 after 50 and close to 1 again near the end. The distance
        // check also guards the division.
        if (m_remaining > 0.0f && m_scaleSpan > 0.0f && m_distance > 0.0f) {
            m_scale = m_minScale + m_scaleSpan * std::sin(m_flown / m_distance * kPi);
            m_flown += std::fabs(step);
        }
    } else {
        // A type without a speed would never arrive: it is there at once.
        m_position = m_aimPoint;
        m_remaining = 0.0f;
    }
    if (m_remaining <= 0.0f && m_soundAtEnd) {
        // Cleared before playing so the sound is heard once, even if update runs again after
        // arrival.
        m_soundAtEnd = false;
        tower_effects::play(m_soundName);
    }
    return m_remaining <= 0.0f;
}

// Sorts the units into square cells so that a splash looks only at cells near its aim point. Call
// holds, then build if that fails, then near. The entries are raw pointers that own nothing, and
// the index is meant to live for a single update of the manager.
struct cBulletBase::sUnitIndex {
    struct sEntry {
        cEnemyBase* unit;
        size_t order;   // place in the list
    };
    static constexpr float kCell = 64.0f;

    const cEnemyManager* manager = nullptr;
    size_t count = 0;
    bool valid = false;
    // The grid starts at the smallest unit position; reach is the largest unit radius, which near
    // adds to its search so that big units in farther cells are still found.
    float minX = 0.0f, minY = 0.0f, reach = 0.0f;
    int columns = 0, rows = 0;
    std::vector<std::vector<sEntry>> cells;
    std::unordered_map<const cEnemyBase*, size_t> orders;
    std::vector<sEntry> found;

    bool holds(const cEnemyManager& units) const
    {
        return manager == &units && count == units.getUnits().size();
    }

    void build(const cEnemyManager& units)
    {
        // Manager and count are recorded before anything can fail. A failed build therefore still
        // satisfies holds and is not repeated for each bullet; valid stays false and near sends
        // the caller to the full list.
        manager = &units;
        count = units.getUnits().size();
        valid = false;
        cells.clear();
        orders.clear();
        float maxX = 0.0f, maxY = 0.0f;
        bool any = false;
        for (const auto& unit : units.getUnits()) {
            const Engine::cVector2& p = unit->getPosition();
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(unit->getSelfRadius()))
                return;   // the plain walk copes with anything
            minX = any ? std::min(minX, p.x) : p.x;
            minY = any ? std::min(minY, p.y) : p.y;
            maxX = any ? std::max(maxX, p.x) : p.x;
            maxY = any ? std::max(maxY, p.y) : p.y;
            reach = any ? std::max(reach, unit->getSelfRadius()) : unit->getSelfRadius();
            any = true;
        }
        // Units spread over 200 across need floor(200 / 64) + 1 = 4 columns.
        const float across = std::floor((maxX - minX) / kCell) + 1;
        const float down = std::floor((maxY - minY) / kCell) + 1;
        // The size is checked as a float, before the casts to int, so widely scattered units can
        // neither overflow the cell count nor allocate a huge grid.
        if (!any || across * down > 65536.0f)
            return;
        columns = static_cast<int>(across);
        rows = static_cast<int>(down);
        cells.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), {});
        size_t order = 0;
        for (const auto& unit : units.getUnits()) {
            const Engine::cVector2& p = unit->getPosition();
            // The minimum keeps the index inside the last column.
            const int x = std::min(static_cast<int>((p.x - minX) / kCell), columns - 1);
            const int y = std::min(static_cast<int>((p.y - minY) / kCell), rows - 1);
            cells[static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x)].push_back(
                {unit.get(), order});
            orders.emplace(unit.get(), order);
            ++order;
        }
        valid = true;
    }

    // The units that may stand within range + their radius of the point,
    // and the target wherever it is, in list order. False when the plain
    // walk has to answer.
    bool near(const Engine::cVector2& point, float range, cEnemyBase* target)
    {
        // The result buffer is reused, so its contents last only until the next call.
        found.clear();
        // A map unit more, against rounding at a cell's edge.
        const float span = range + reach + 1.0f;
        if (!valid || !std::isfinite(span) || !std::isfinite(point.x) || !std::isfinite(point.y))
            return false;
        // Clamping comes before the cast, so a far-off point cannot overflow an int. The values -1
        // and n mean outside the grid: an area wholly to the left gets x1 = -1 and the loops visit
        // nothing.
        const auto cell = [](float v, float min, int n) {
            return static_cast<int>(std::clamp(std::floor((v - min) / kCell), -1.0f, static_cast<float>(n)));
        };
        const int x0 = std::max(cell(point.x - span, minX, columns), 0);
        const int x1 = std::min(cell(point.x + span, minX, columns), columns - 1);
        const int y0 = std::max(cell(point.y - span, minY, rows), 0);
        const int y1 = std::min(cell(point.y + span, minY, rows), rows - 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const auto& entries = cells[static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x)];
                found.insert(found.end(), entries.begin(), entries.end());
            }
        // The target takes its full hit at any distance, so it is added even when its cell was not
        // searched. The pointer serves only as a key; a target no longer indexed is not found and
        // is left out.
        const auto t = orders.find(target);
        if (t != orders.end())
            found.push_back({target, t->second});
        // Restores list order, so hits fall in the same sequence as in a walk over the whole list.
        // It also brings a target found twice, by cell and by key, next to itself for the removal
        // below.
        std::sort(found.begin(), found.end(), [](const sEntry& a, const sEntry& b) { return a.order < b.order; });
        found.erase(std::unique(found.begin(), found.end(),
                                [](const sEntry& a, const sEntry& b) { return a.order == b.order; }),
                    found.end());
        return true;
    }
};

// Needs a running game and does nothing without one. It does not mark the bullet as hit; the
// caller does that with setHit.
void cBulletBase::applyHit(sUnitIndex* units)
{
    cGame* game = cGame::get();
    if (!game)
        return;
    if (m_hitsTowers) {
        cTowersManager* towers = game->getTowersManager();
        if (!towers)
            return;
        // The loop runs over copied pointers, so a change to the manager's list during a hit does
        // not disturb the iteration.
        std::vector<cTowerBase*> snapshot;
        for (const auto& tower : towers->getTowers())
            snapshot.push_back(tower.get());
        for (cTowerBase* tower : snapshot) {
            const float d = distance(tower->getPosition(), m_aimPoint);
            const float r = m_range + tower->getRadius();
            // The damage falls in a straight line from full at the aim point to 0 at the edge.
            // Power 40, range 50 and tower radius 10 give r = 60; at distance 15 the tower takes
            // 40 x 0.75 = 30.
            if (d <= r && r > 0.0f)
                tower->hit(m_power * (1.0f - d / r), m_aimPoint);
        }
        return;
    }
    cEnemyManager* enemies = game->getEnemyManager();
    if (!enemies || !m_node)
        return;
    const int kind = isFlame();
    std::vector<cEnemyBase*> snapshot;
    // Rebuilds when the index belongs to another manager or the number of units has changed.
    if (units && !units->holds(*enemies))
        units->build(*enemies);
    if (units && units->near(m_aimPoint, m_range, m_target)) {
        snapshot.reserve(units->found.size());
        for (const sUnitIndex::sEntry& e : units->found)
            snapshot.push_back(e.unit);
    } else {
        for (const auto& unit : enemies->getUnits())
            snapshot.push_back(unit.get());
    }
    for (cEnemyBase* unit : snapshot) {
        const float f = m_node->getHitCoefficient(unit->getType());
        // Written as a negation so that NaN is skipped as well as 0 and negative values. The
        // target is subject to this too.
        if (!(f > 0.0f))
            continue;
        // The target takes the hit without any distance check or falloff, even if it has moved
        // away from the aim point since the shot.
        if (unit == m_target) {
            unit->explode(f * m_power, kind, m_side);
            continue;
        }
        const float d = distance(unit->getPosition(), m_aimPoint);
        const float r = m_range + unit->getSelfRadius();
        if (d <= r && r > 0.0f)
            unit->explode(f * m_power * (1.0f - d / r), kind, m_side);
    }
}

cBulletFireball::cBulletFireball(const Engine::iXML* type, const Engine::cVector2& from,
                                 const Engine::cVector2& to, float powerFactor)
    : cBulletBase(type, from, to, powerFactor)
{
    makeRow(type);
}

cBulletFireball::cBulletFireball(const Engine::iXML* type, const Engine::cVector2& from,
                                 const Engine::cVector2& to, int level, const cNode* node, uint8_t side)
    : cBulletBase(type, from, to, level, node, side)
{
    makeRow(type);
}

cBulletFireball::~cBulletFireball() = default;

void cBulletFireball::makeRow(const Engine::iXML* type)
{
    const Engine::iXML* row = childOf(type, "fireball");
    if (!row)
        return;
    // One effect when the count is not given.
    m_count = 1;
    if (!row->getAttribute("count").empty())
        m_count << row->getAttribute("count");
    m_delta = floatOf(row, "delta", 0.0f);
    Engine::cString name;
    name << row->getAttribute("name");
    // Half the row's width, which centres it on the flight line: 3 effects 10 apart give 10, hence
    // offsets of -10, 0 and 10. It must be set before getEffectPoint is used below. The test for 0
    // keeps the unsigned subtraction from wrapping.
    m_halfSpan = m_count > 0 ? static_cast<float>(m_count - 1) * m_delta * 0.5f : 0.0f;
    if (!cApp::m_particles || name.empty())
        return;
    for (unsigned i = 0; i < m_count; ++i) {
        const Engine::cVector2 point = getEffectPoint(i);
        cEmitter* emitter = cApp::m_particles->createEmitter(name.c_str(), &point);
        if (!emitter)
            continue;
        emitter->setRotation(m_direction);
        m_emitters.emplace_back(emitter);
    }
}

Engine::cVector2 cBulletFireball::getEffectPoint(unsigned i) const
{
    const float across = static_cast<float>(i) * m_delta - m_halfSpan;
    // The offset runs along the normal of the flight direction; a bullet flying along x has its
    // row spread along y.
    return Engine::cVector2(m_position.x - std::sin(m_direction) * across,
                            m_position.y + std::cos(m_direction) * across);
}

void cBulletFireball::draw()
{
    cBulletBase::draw();
    for (const auto& emitter : m_emitters)
        emitter->draw(-1);
}

bool cBulletFireball::update(float dt)
{
    // After arrival the base flight is no longer advanced, and later calls only wait for the
    // effects to end.
    if (m_remaining > 0.0f) {
        cBulletBase::update(dt);
        for (size_t i = 0; i < m_emitters.size(); ++i) {
            const Engine::cVector2 point = getEffectPoint(static_cast<unsigned>(i));
            m_emitters[i]->setPosition(&point);
        }
    }
    if (m_remaining > 0.0f)
        return false;
    // At the aim point the row stops shedding: an endless effect would
    // otherwise keep the bullet (and its emitters) for good.
    for (const auto& emitter : m_emitters) {
        if (emitter->m_state != 2) {
            emitter->m_state = 2;
            emitter->m_loops = 0;
            emitter->m_remaining = 0.0f;
        }
    }
    // While an effect is alive the bullet stays in the list. Its damage has already been dealt by
    // then, as isHitNow looks at the remaining distance and not at this result.
    for (const auto& emitter : m_emitters)
        if (emitter->isAlive())
            return false;
    return true;
}

cBulletsManager::cBulletsManager() : m_document(Engine::cString(kFile)) {}

cBulletsManager::~cBulletsManager() = default;

const Engine::iXML* cBulletsManager::typeOf(const Engine::cString& name) const
{
    return name.empty() ? nullptr : childOf(m_document.get(), name.c_str());
}

bool cBulletsManager::hasBullet(const Engine::cString& name) const
{
    return typeOf(name) != nullptr;
}

template <typename... Args>
cBulletBase* cBulletsManager::make(const Engine::iXML* type, Args&&... args)
{
    std::unique_ptr<cBulletBase> bullet;
    // "flame" is tested first, so a type with both children becomes a cBulletFlame and gets no row
    // of effects.
    if (childOf(type, "flame"))
        bullet = std::make_unique<cBulletFlame>(type, std::forward<Args>(args)...);
    else if (childOf(type, "fireball"))
        bullet = std::make_unique<cBulletFireball>(type, std::forward<Args>(args)...);
    else
        bullet = std::make_unique<cBulletBase>(type, std::forward<Args>(args)...);
    m_bullets.push_back(std::move(bullet));
    // The list owns the bullet; the returned pointer holds until update erases it or clear is
    // called.
    return m_bullets.back().get();
}

float cBulletsManager::fire(const Engine::cString& name, const Engine::cVector2& from, const Engine::cVector2& to,
                            float powerFactor)
{
    const Engine::iXML* type = typeOf(name);
    if (!type)
        return 0.0f;
    return make(type, from, to, powerFactor)->getPower();
}

float cBulletsManager::fireAt(const Engine::cString& name, const Engine::cVector2& from, const Engine::cVector2& to,
                              const cNode* node, int level, cEnemyBase* target,
                              const Engine::cVector2& gunPosition)
{
    cGame* game = cGame::get();
    const Engine::iXML* type = typeOf(name);
    if (!cApp::m_gameState || !game || !type)
        return 0.0f;
    // Side 0 also applies when the game has no world.
    const uint8_t side = game->getWorld() && !game->getWorld()->isOwnSide(gunPosition) ? 1 : 0;
    cBulletBase* bullet = make(type, from, to, level, node, side);
    // Set separately because the constructors take no target. With a null target the shot deals
    // only splash damage.
    bullet->setTarget(target);
    return bullet->getPower();
}

void cBulletsManager::update(float dt)
{
    // Built at the first splash on units and kept while the list keeps its length.
    cBulletBase::sUnitIndex units;
    for (auto it = m_bullets.begin(); it != m_bullets.end();) {
        cBulletBase& bullet = **it;
        const bool arrived = bullet.update(dt);
        // The hit must come before the erase. A fireball can reach this point many times after
        // arriving, and setHit keeps it from dealing damage again.
        if (bullet.isHitNow()) {
            bullet.applyHit(&units);
            bullet.setHit(true);
        }
        if (arrived)
            it = m_bullets.erase(it);
        else
            ++it;
    }
}

void cBulletsManager::draw()
{
    for (const auto& bullet : m_bullets)
        bullet->draw();
}
