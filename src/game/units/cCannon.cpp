/*
 * Aims and fires one turret. The owning unit calls place, setTarget and update in that order:
 * place points the turret along the heading, setTarget redirects it to a tower if there is one,
 * and update turns it and fires once it is aimed, reloaded and past the first-shot delay. The unit
 * then reads isReady, which is false while that delay runs, and stands still meanwhile.
 */
#include "cCannon.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "game/cGame.h"
#include "game/world/cWorld.h"
#include "game/towers/cBulletsManager.h"
#include "game/towers/cTowerBase.h"
#include "system/drawing/cMatrix.h"
#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "shell/GameHelpers.h"
#include "iXML.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {
constexpr float kOneDegree = 0.017453292f;
constexpr float kPi = 3.14159265f;

float uniform(float range)
{
    return range * static_cast<float>(std::rand()) / (static_cast<float>(RAND_MAX) + 1.0f);
}
}

cCannon::cCannon(const Engine::iXML* element) : m_sprite(std::make_unique<gfxSprite>(element))
{
    if (element) {
        m_offset << element->getAttribute("position");
        m_bulletName << element->getAttribute("bullet_name");
        // On a holiday world the bullet list's "feast<n>_" type, when it has one.
        const int holiday = cApp::m_gameState ? cWorld::getHolidayWorld(cApp::m_gameState->m_lastWorld) : 0;
        cGame* game = cGame::get();
        if (holiday != 0 && !m_bulletName.empty() && game && game->getBulletsManager()) {
            const Engine::cString seasonal(("feast" + std::to_string(holiday) + "_" + m_bulletName.c_str()).c_str());
            if (game->getBulletsManager()->hasBullet(seasonal))
                m_bulletName = seasonal;
        }
        float attackSpeed = 1.0f;
        attackSpeed << element->getAttribute("attack_speed");
        // A rate of 0 would make the period endless; it keeps the default.
        if (attackSpeed > 0.0f)
            m_period = 1.0f / attackSpeed;
        m_attackRadius << element->getAttribute("attack_radius");
        m_rotationSpeed << element->getAttribute("rotation_speed");
    }
    m_reload.setDuration(m_period);
}

cCannon::~cCannon() = default;

void cCannon::setColor(uint32_t color)
{
    m_sprite->setColor(color);
}

void cCannon::place(const Engine::cVector2& unitPosition, float heading, const cMatrix& m)
{
    m_targetAngle = heading;
    m_worldPosition.x = unitPosition.x + m.m_m[0][0] * m_offset.x + m.m_m[0][1] * m_offset.y;
    m_worldPosition.y = unitPosition.y + m.m_m[1][0] * m_offset.x + m.m_m[1][1] * m_offset.y;
}

void cCannon::setTarget(cTowerBase* tower)
{
    if (!m_enabled)
        return;
    // A tower lost and found again counts as new, since null was stored in between, so the delay
    // starts over.
    if (tower && tower != m_target)
        m_delay.restart();
    m_target = tower;
    if (m_target) {
        const Engine::cVector2& p = m_target->getPosition();
        m_targetAngle = std::atan2(p.y - m_worldPosition.y, p.x - m_worldPosition.x);
    }
}

bool cCannon::update(float dt)
{
    // Turning comes before the enabled test, so a disabled turret still follows the unit's
    // heading.
    const bool aimed = rotateTowards(dt, m_targetAngle, kOneDegree, m_rotationSpeed * kPi / 180.0f, &m_angle);
    if (!m_enabled)
        return false;
    const bool reloading = !m_reload.tick(dt);
    // Leaving here keeps m_ready from the last frame and does not tick the delay, which runs down
    // only while the turret is aimed and reloaded.
    if (!aimed || reloading)
        return false;
    m_ready = m_delay.tick(dt);
    // Without a living target there is nothing to stand still for, so the unit is let go.
    if (!m_target || m_target->getHealthPercent() < 1) {
        m_ready = true;
        return false;
    }
    if (!m_ready)
        return false;
    m_reload.restart();
    // Scatter of up to half the radius on each axis: with radius 30, h is 15 and the aim shifts by
    // -15 to 15.
    const float h = m_target->getRadius() * 0.5f;
    Engine::cVector2 aim = m_target->getPosition();
    aim.x += h - uniform(2.0f * h);
    aim.y += h - uniform(2.0f * h);
    cGame* game = cGame::get();
    if (game && game->getBulletsManager())
        game->getBulletsManager()->fire(m_bulletName, m_worldPosition, aim, m_factors[2]);
    return true;
}

void cCannon::applyWaveFactors(const float factors[6])
{
    for (size_t i = 0; i < 6; ++i)
        m_factors[i] = factors[i];
    // The factor scales the period, not the rate: 0.5 turns 2 seconds into 1. A second call would
    // multiply again.
    m_period *= factors[1];
    m_reload.setDuration(m_period);
}

void cCannon::draw()
{
    m_sprite->draw(m_worldPosition.x, m_worldPosition.y, m_angle, 1.0f, 1.0f);
}
