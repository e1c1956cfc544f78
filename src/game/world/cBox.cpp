/*
 * Shows the box that stands for the player's lives. With at least one life left in the game state,
 * draw shows the box, cup, fire and floating texts; below that, just the ruins. load creates the
 * parts, and until then they are null, so the other methods test them before use. startBlink
 * begins an overlay fade that update advances and draw shows, while setRatio feeds the fire and
 * sets off the explosion.
 */
#include "cBox.h"

#include "cWorld.h"
#include "system/XmlChild.h"
#include "system/effects/cBurn.h"
#include "system/particles/cExplodingManager.h"
#include "system/effects/cFloatingText.h"
#include "system/effects/cOlympicFlames.h"
#include "system/drawing/gfxAnimation2.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "Random.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "iXML.h"

#include <algorithm>
#include <cfloat>
#include <string>

namespace {

const float kTextFrameRate = 25.0f;

int plainLives()
{
    // Without a game state there are 0 lives, which selects the ruins.
    return cApp::m_gameState ? cApp::m_gameState->getLives() : 0;
}

bool framesAllowTexts()
{
    // A low frame rate holds back new texts only; those already added are still updated and drawn.
    return gfxRenderer::hasInstance() && gfxRenderer::getInstance()->getFPS() >= kTextFrameRate;
}

void moveBy(gfxSprite& sprite, const Engine::cVector2& offset)
{
    const Engine::cVector2 at = sprite.getPosition();
    sprite.setPosition(Engine::cVector2(at.x + offset.x, at.y + offset.y));
}

std::shared_ptr<gfxAnimation2> animation(const Engine::iXML* element, const char* name,
                                         const Engine::cVector2& offset)
{
    auto picture = std::make_shared<gfxAnimation2>(element, name);
    moveBy(*picture, offset);
    picture->setPlaying(true);
    return picture;
}

} // namespace

cBox::~cBox() = default;

void cBox::load(const Engine::iXML* element, const Engine::cVector2& offset)
{
    if (!cApp::m_gameState || !element)
        return;
    m_blinkState = kStill;
    m_count << element->getAttribute("count");
    m_timeout << element->getAttribute("timeout");
    m_explosionPoint << element->getAttribute("box_exploding_pos");
    m_explosionPoint = Engine::cVector2(m_explosionPoint.x + offset.x, m_explosionPoint.y + offset.y);
    m_ruins = animation(element, "ruins", offset);
    m_cup = animation(element, "cup", offset);
    if (const Engine::iXML* floating = childOf(element, "floating"))
        m_floating = std::make_shared<cFloatingText>(floating);
    m_box = std::make_shared<gfxAnimation2>(element, "box");
    {
        // A texel in from the edges, so that neighbours in the atlas never bleed in.
        Engine::cRect rect;
        m_box->getRect(rect);
        Engine::cRect inset = rect;
        inset.left += 1.0f;
        inset.top += 0.5f;
        inset.right -= 1.0f;
        inset.bottom -= 1.0f;
        m_box->setRect(inset);
    }
    moveBy(*m_box, offset);
    m_box->setPlaying(true);
    m_overlay = std::make_shared<gfxSprite>(element, "overlay");
    moveBy(*m_overlay, offset);

    const Engine::iXML* burn = childOf(element, "burn_box");
    if (cWorld::getWorldNumber(cApp::m_gameState->m_lastWorld) == 600)
        m_burn = std::make_shared<cOlympicFlames>(burn);
    else
        m_burn = std::make_shared<cBurn>(burn);
    // Read after the overlay has been moved by the offset, so the fire needs no shift of its own.
    // It goes half the overlay's size from its position: at (100, 50) with a size of 40 by 20 that
    // is (120, 60).
    const Engine::cVector2 at = m_overlay->getPosition();
    m_burn->setPosition(Engine::cVector2(at.x + static_cast<float>(m_overlay->getDrawWidth()) / 2,
                                         at.y + static_cast<float>(m_overlay->getDrawHeight()) / 2));
    m_burn->setHealth(1.0f);
}

void cBox::update(float dt)
{
    if (m_ruins)
        m_ruins->update(dt);
    if (m_box)
        m_box->update(dt);
    if (m_blinkState != kStill) {
        m_blinkTimer -= dt;
        // Falls from 1 to 0 over one phase: with a timeout of 4 and 1 left, d is 0.25, so a
        // fade-in shows alpha 0.75 and a fade-out 0.25. The clamp keeps overshoot from pushing
        // alpha out of range, and a timeout of 0 avoids the division.
        const float d = m_timeout > 0 ? std::max(m_blinkTimer, 0.0f) / m_timeout : 0.0f;
        int next = kStill;
        if (m_blinkState == kFadingOut) {
            m_overlayAlpha = d;
            next = kFadingIn;
        } else {
            m_overlayAlpha = 1.0f - d;
            next = kFadingOut;
        }
        if (m_blinkTimer <= 0) {
            m_blinkTimer = m_timeout;
            // A count of 0 blinks once, not for ever.
            m_blinkState = m_blinkCounter <= 1 ? kStill : next;
            --m_blinkCounter;
        }
    }
    // Fire and texts stand still once no life is left, as draw no longer shows them.
    if (plainLives() >= 1) {
        if (m_burn)
            m_burn->update(dt);
        if (m_floating)
            m_floating->update(dt);
    }
}

void cBox::draw()
{
    if (plainLives() < 1) {
        if (m_ruins)
            m_ruins->draw();
        return;
    }
    if (m_box)
        m_box->draw();
    if (m_blinkState != kStill && m_overlay) {
        m_overlay->setAlpha(m_overlayAlpha);
        m_overlay->draw();
    }
    if (m_cup)
        m_cup->draw();
    if (m_burn)
        m_burn->draw();
    if (m_floating)
        m_floating->draw();
}

void cBox::explodeIfLost()
{
    if (plainLives() <= 0 && cApp::m_particles)
        cApp::m_particles->spawn("box_exploding", &m_explosionPoint);
}

void cBox::setRatio(float ratio)
{
    m_ratio = ratio;
    if (m_burn)
        m_burn->setHealth(ratio);
    // The test looks at the lives in the game state and not at the ratio, so the state has to hold
    // the new number before this call for the explosion to appear.
    explodeIfLost();
}

void cBox::startBlink(float ratio)
{
    // A ratio below the float epsilon counts as none left.
    const float next = ratio < FLT_EPSILON ? 0.0f : ratio;
    // A running blink is not restarted, and only a drop starts one. m_ratio must still be the old
    // value, so this has to be called before setRatio stores the new one: 0.8 to 0.6 blinks, 0.6
    // to 0.6 does not.
    if (m_blinkState != kStill || !(m_ratio > next))
        return;
    m_blinkState = kFadingIn;
    // Each blink is two phases, in and out. A count of 2 gives 4 phases, and update stops when the
    // fourth runs out with the counter at 1.
    m_blinkCounter = m_count * 2;
    m_blinkTimer = m_timeout;
    m_overlayAlpha = 0;
}

Engine::cVector2 cBox::textPoint() const
{
    const float h = m_overlay ? static_cast<float>(m_overlay->getDrawHeight()) * 0.5f : 0.0f;
    // One random value serves both axes, so texts scatter along a diagonal through the explosion
    // point: an overlay 40 high gives shifts between -20 and 20.
    const float r = h > 0 ? Engine::randomFloat(-h, h) : 0.0f;
    return Engine::cVector2(m_explosionPoint.x + r, m_explosionPoint.y + r);
}

void cBox::showHit()
{
    if (m_floating && framesAllowTexts())
        m_floating->addText("-1", textPoint());
}

void cBox::showDelta(int delta)
{
    // The temporary string lives until addText returns, so the pointer from c_str() is valid
    // during the call.
    if (m_floating && framesAllowTexts())
        m_floating->addText(("+" + std::to_string(delta)).c_str(), textPoint());
}

void cBox::setColor(uint32_t color)
{
    // The colour goes to the ruins, cup and box; the overlay, fire and texts are left as they are.
    if (m_ruins)
        m_ruins->setColor(color);
    if (m_cup)
        m_cup->setColor(color);
    if (m_box)
        m_box->setColor(color);
}
