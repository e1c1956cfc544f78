/*
 * Runs a timed flight loaded from XML: one shared position moves from start to hiding point, and
 * Santa, the reindeer and the gifts not yet dropped are shifted by the same displacement. Each
 * gift then goes through its own stages, driven by its timers: carried, falling, waiting, rocking,
 * bursting. update() moves the flight first, then the falling gifts, then the landed ones, and
 * handles input last. The gifts are owned by m_prizes, while m_gifts gets a plain pointer to each
 * dropped one so that it can take input.
 */
#include "cNewYear2013SantaClausEffect.h"

#include "game/cGame.h"
#include "shell/cApp.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxAnimation2.h"
#include "system/particles/cEmitter.h"
#include "system/widgets/guiManager.h"

#include "Platform.h"
#include "iXML.h"

#include <algorithm>
#include <cmath>

using Engine::cVector2;

namespace {

constexpr size_t kReindeer = 8;

cVector2 plus(const cVector2& a, const cVector2& b) { return cVector2(a.x + b.x, a.y + b.y); }

// A null sprite is ignored, so the flight also works without a "santa_claus" element.
void moveSprite(gfxSprite* sprite, const cVector2& delta)
{
    if (sprite)
        sprite->setPosition(plus(sprite->getPosition(), delta));
}

void drawIfRunning(const cFreeEmitterPtr& emitter)
{
    if (seasonal::isRunning(emitter))
        emitter->draw(-1);
}

} // namespace

// ---- sPrize ------------------------------------------------------------------------

cNewYear2013SantaClausEffect::sPrize::sPrize(int id, const Engine::iXML* element) : guiButton(id, element)
{
    seasonal::read(element, "aim", aim);
    seasonal::read(element, "max_arc", arc);
    seasonal::read(element, "fly_time", flyTime);
    seasonal::read(element, "hide_pos", hidePos);
    seasonal::read(element, "delay", delay);
    rocking.load(element);
    seasonal::read(element, "rock_left_up", rockLeftUp);
    seasonal::read(element, "rock_right_down", rockRightDown);
    seasonal::read(element, "fly_to_hide_time", burstTime);
    seasonal::read(element, "prize_drop_sound", dropSound);
    seasonal::read(element, "prize_explosion_sound", explosionSound);
    flyParticle = seasonal::stoppedEmitter(element, "fly_particle");
    idleParticle = seasonal::stoppedEmitter(element, "idle_particle");
    explosionParticle = seasonal::stoppedEmitter(element, "explosion_particle");
    // Stays hidden until dropNext() shows it.
    m_visible = false;
}

cNewYear2013SantaClausEffect::sPrize::~sPrize() = default;

// Adds half the draw size to the position: a 40 by 60 sprite at (100, 100) gives (120, 130).
// Without a sprite the position itself is returned.
cVector2 cNewYear2013SantaClausEffect::sPrize::getCentre()
{
    cVector2 at = getPosition();
    if (const gfxSprite* sprite = getOutSprite()) {
        at.x += static_cast<float>(sprite->getDrawWidth()) * 0.5f;
        at.y += static_cast<float>(sprite->getDrawHeight()) * 0.5f;
    }
    return at;
}

void cNewYear2013SantaClausEffect::sPrize::moveBy(const cVector2& delta)
{
    setPosition(plus(getPosition(), delta));
    // Must follow setPosition(), since getCentre() reads the new position back.
    particlePoint = getCentre();
}

int cNewYear2013SantaClausEffect::sPrize::onClick(bool down)
{
    const int clicked = guiButton::onClick(down);
    if (clicked == 1) {
        // A delay of 0, not a negative one, still sends the gift once through the waiting branch
        // of landGift(), which records the landing point and starts the idle particles before the
        // burst.
        delay = 0;
        rocking.time = 0;
    }
    return clicked;
}

void cNewYear2013SantaClausEffect::sPrize::draw()
{
    // Fly and idle particles are drawn before the button and so lie behind it; the explosion comes
    // last and covers it.
    drawIfRunning(flyParticle);
    drawIfRunning(idleParticle);
    guiButton::draw();
    drawIfRunning(explosionParticle);
}

// ---- the flight --------------------------------------------------------------------

cNewYear2013SantaClausEffect::cNewYear2013SantaClausEffect() : m_gifts(std::make_unique<guiManager>())
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (document)
        load(document.get());
    else
        Platform::log("(WW) cNewYear2013SantaClausEffect: no %s", kFileName);
    seasonal::play(Engine::cString("chistmas_ded_pitch"));
    seasonal::restart(m_firecracker, nullptr);
    if (m_firecracker)
        m_firecracker->setLocalPosition(m_position);
}

// Only dropped gifts were ever added to m_gifts, so only they are taken out, while both the
// manager and the gifts still exist.
cNewYear2013SantaClausEffect::~cNewYear2013SantaClausEffect()
{
    // The gifts handed to the touch list are owned here.
    if (m_gifts)
        for (const auto& prize : m_prizes)
            if (prize->dropped)
                m_gifts->removeObject(prize->m_id);
}

void cNewYear2013SantaClausEffect::load(const Engine::iXML* root)
{
    seasonal::read(root, "hide_pos", m_hidePos);
    seasonal::read(root, "start_pos", m_position);
    seasonal::read(root, "delay", m_delay);
    seasonal::read(root, "fly_time", m_flyTime);
    seasonal::read(root, "prize_drop_period", m_dropPeriod);
    seasonal::read(root, "lost_gift_sound", m_lostGiftSound);
    Engine::cString firecracker;
    seasonal::read(root, "firecracker_effect", firecracker);
    m_firecracker = seasonal::stoppedEmitter(firecracker);

    // Positions in the file are relative to the start point, so everything loaded below is shifted
    // by it once.
    const cVector2 start = m_position;
    if (const Engine::iXML* santa = childOf(root, "santa_claus")) {
        m_santa = std::make_unique<gfxAnimation2>(santa);
        moveSprite(m_santa.get(), start);
        m_santa->setPlaying(true);
        m_flyParticle = seasonal::stoppedEmitter(santa, "fly_particle");
    }
    Engine::iXML* child = nullptr;
    if (const Engine::iXML* reindeer = childOf(root, "reindeer"))
        for (size_t i = 0; m_reindeer.size() < kReindeer && reindeer->getChild(i, child); ++i) {
            if (!child)
                continue;
            auto deer = std::make_unique<gfxAnimation2>(child);
            moveSprite(deer.get(), start);
            deer->setPlaying(true);
            m_reindeer.push_back(std::move(deer));
        }
    if (const Engine::iXML* prizes = childOf(root, "prizes"))
        for (size_t i = 0; prizes->getChild(i, child); ++i) {
            if (!child)
                continue;
            // The id comes from the number of gifts kept, not from i, so ids run 1, 2, 3 without
            // gaps even if a null child was skipped.
            auto prize = std::make_unique<sPrize>(static_cast<int>(m_prizes.size()) + 1, child);
            prize->moveBy(start);
            m_prizes.push_back(std::move(prize));
        }
}

// The order lets a gift change stage within one frame: one dropped by fly() starts falling at
// once, and one whose fall ends in the first loop is picked up by the landing loop. Input comes
// last, so a tap takes effect in the next frame.
void cNewYear2013SantaClausEffect::update(float frameTime)
{
    fly(frameTime);
    if (m_santa)
        m_santa->update(frameTime);
    for (const auto& deer : m_reindeer)
        deer->update(frameTime);
    for (const auto& prize : m_prizes)
        if (prize->dropped && prize->elapsed < prize->flyTime)
            flyGift(*prize, frameTime);
    for (const auto& prize : m_prizes)
        if (prize->dropped && prize->burstTime > 0 && prize->elapsed >= prize->flyTime)
            landGift(*prize, frameTime);
    m_gifts->processInput(frameTime);
}

void cNewYear2013SantaClausEffect::fly(float dt)
{
    // Zero still counts as waiting, so even a delay of 0 uses up one frame before the flight
    // begins.
    if (m_delay >= 0) {
        m_delay -= dt;
        seasonal::stop(m_flyParticle);
        return;
    }
    if (m_flyTime <= 0)
        return;
    m_flyTime -= dt;
    m_dropAccumulator += dt;
    if (m_dropAccumulator > m_dropPeriod) {
        // No gift is dropped in the frame that uses up the flight time.
        if (m_flyTime > 0)
            dropNext();
        // Subtracting the period instead of resetting to zero keeps the remainder: with a period
        // of 1, an accumulator of 1.25 goes on from 0.25. At most one gift falls per frame.
        m_dropAccumulator -= m_dropPeriod;
    }
    // The last frame lands on the hiding point.
    const float k = m_flyTime > 0 ? seasonal::stepFactor(dt, m_flyTime) : 1.0f;
    // The step is a share of the distance still left, not of the whole path, so k = 1 lands
    // exactly on the hiding point whatever rounding went before.
    const cVector2 delta((m_hidePos.x - m_position.x) * k, (m_hidePos.y - m_position.y) * k);
    m_position = plus(m_position, delta);
    // A gift dropped earlier in this call is already left out, so its fall starts from the
    // position before this step.
    for (const auto& prize : m_prizes)
        if (!prize->dropped)
            prize->moveBy(delta);
    moveSprite(m_santa.get(), delta);
    for (const auto& deer : m_reindeer)
        moveSprite(deer.get(), delta);
    if (m_flyParticle) {
        if (m_flyParticle->m_state == 2)
            seasonal::restart(m_flyParticle, &m_position);
        m_flyParticle->setPosition(&m_position);
    }
}

void cNewYear2013SantaClausEffect::dropNext()
{
    for (const auto& prize : m_prizes) {
        // Gifts fall in file order. One with a negative delay is passed over, stays with Santa for
        // the whole flight and is not waited for by isFinished().
        if (prize->dropped || prize->delay < 0)
            continue;
        prize->dropped = true;
        prize->m_visible = true;
        // Fixes the start of the arc, from which flyGift() computes every later position.
        prize->start = prize->getPosition();
        m_gifts->addObject(prize.get());
        m_dropOrder.push_back(prize->m_id);
        seasonal::play(m_lostGiftSound);
        Platform::log("(II) cNewYear2013SantaClausEffect: gift %d dropped", prize->m_id);
        return;
    }
}

void cNewYear2013SantaClausEffect::flyGift(sPrize& prize, float dt)
{
    prize.elapsed += dt;
    const float u = prize.flyTime > 0 ? std::min(1.0f, prize.elapsed / prize.flyTime) : 1.0f;
    const float s = std::sin(3.14159265f * u);
    // A straight line from start to aim plus a sine bulge that is zero at both ends and reaches
    // the full arc halfway. With start x 100, aim x 300 and arc x 50, u = 0.5 gives 100 + 100 + 50
    // = 250, and u = 1 gives 300.
    prize.setPosition(cVector2(prize.start.x + u * (prize.aim.x - prize.start.x) + s * prize.arc.x,
                               prize.start.y + u * (prize.aim.y - prize.start.y) + s * prize.arc.y));
    prize.particlePoint = prize.getCentre();
    if (prize.flyParticle) {
        if (prize.flyParticle->m_state == 2)
            seasonal::restart(prize.flyParticle, &prize.particlePoint);
        prize.flyParticle->setPosition(&prize.particlePoint);
    }
}

// Each call serves one stage: waiting while delay is not negative, then rocking, then bursting.
// Only the last stage reduces burstTime, so its full length remains however long the gift waited
// or rocked.
void cNewYear2013SantaClausEffect::landGift(sPrize& prize, float dt)
{
    if (prize.delay >= 0) {
        prize.delay -= dt;
        prize.m_enabled = true;
        seasonal::stop(prize.flyParticle);
        // True in just one frame, the one where the delay passes below zero; from then on the
        // negative delay marks the wait as over.
        if (prize.delay < 0) {
            prize.landing = prize.getPosition();
            if (prize.idleParticle && prize.idleParticle->m_state == 2) {
                seasonal::restart(prize.idleParticle, &prize.particlePoint);
                seasonal::play(prize.dropSound);
            }
        }
    } else if (prize.rocking.isRocking()) {
        prize.m_enabled = true;
        prize.rocking.step(dt);
        prize.setAngle(prize.rocking.angle);
    } else {
        seasonal::stop(prize.idleParticle);
        if (prize.explosionParticle && prize.explosionParticle->m_state == 2) {
            seasonal::restart(prize.explosionParticle, &prize.particlePoint);
            seasonal::play(prize.explosionSound);
        }
        prize.burstTime -= dt;
    }
    // Runs once per gift, because update() stops calling this method when burstTime is no longer
    // above zero. The burst count and the rescue view rely on that.
    if (prize.burstTime <= 0) {
        prize.m_visible = false;
        prize.m_enabled = false;
        ++m_bursts;
        Platform::log("(II) cNewYear2013SantaClausEffect: gift %d bursts", prize.m_id);
        if (cGame* game = cGame::get())
            game->showNewYearRescueView();
    }
}

void cNewYear2013SantaClausEffect::draw()
{
    drawIfRunning(m_flyParticle);
    // Drawn before Santa and the reindeer, so the gifts lie behind them. A burst gift is dropped
    // and no longer visible, which leaves it out.
    for (const auto& prize : m_prizes)
        if (prize->burstTime >= 0 && (prize->m_visible || !prize->dropped))
            prize->draw();
    if (m_santa)
        m_santa->draw();
    for (const auto& deer : m_reindeer)
        deer->draw();
    drawIfRunning(m_firecracker);
}

bool cNewYear2013SantaClausEffect::isFinished() const
{
    // This also covers the initial delay, since m_flyTime does not shrink while Santa waits.
    if (m_flyTime > 0)
        return false;
    // Gifts Santa never dropped left with him.
    return std::all_of(m_prizes.begin(), m_prizes.end(),
                       [](const std::unique_ptr<sPrize>& prize) { return !prize->dropped || prize->burstTime <= 0; });
}
