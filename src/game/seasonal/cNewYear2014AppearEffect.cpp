/*
 * Animates a dialog by changing the camera around its drawing. start() resets the timer and picks
 * the direction, update() advances it and raises an event at the end, and applyTransform() is
 * called in pairs: with true to save and replace the camera, with false to restore it and draw
 * Santa on top in normal screen space. Santa's effect is created on showing and kept until hiding
 * has ended.
 */
#include "cNewYear2014AppearEffect.h"

#include "SeasonalParts.h"

#include "game/cGame.h"
#include "system/XmlChild.h"
#include "system/drawing/gfxObject.h"
#include "system/drawing/gfxRenderer.h"
#include "system/effects/cFloatingText.h"
#include "system/effects/cSantaClausEffect.h"

#include "iXML.h"

cNewYear2014AppearEffect::cNewYear2014AppearEffect() = default;
cNewYear2014AppearEffect::~cNewYear2014AppearEffect() = default;

void cNewYear2014AppearEffect::load(const Engine::iXML* element, const char* childName)
{
    if (childName)
        element = childOf(element, childName);
    if (!element)
        return;
    seasonal::read(element, "delay", m_delay);
    seasonal::read(element, "appear_pos", m_appearPos);
    seasonal::read(element, "appear_anchor", m_appearAnchor);
    seasonal::read(element, "appear_time", m_appearTime);
    int useZoom = 0;
    seasonal::read(element, "appear_use_zoom", useZoom);
    // Tiny but not zero, because applyTransform() divides by the zoom, which equals this value at
    // the start of showing.
    m_startZoom = useZoom != 0 ? 1.0e-7f : 1.0f;
    // Makes isFinished() true until start() sets the timer back to zero.
    m_elapsed = m_appearTime;
}

void cNewYear2014AppearEffect::start(bool show)
{
    m_elapsed = 0;
    m_appearing = show;
    float x = m_appearPos.x, y = m_appearPos.y;
    const unsigned int anchor = static_cast<unsigned int>(m_appearAnchor);
    applyScreenAnchor(&anchor, x, y);
    // Stored as the distance from the screen centre, so a zero offset means the middle of the
    // screen.
    m_offset = Engine::cVector2(x - static_cast<float>(screenWidth) * 0.5f, y - static_cast<float>(screenHeight) * 0.5f);
    if (show) {
        m_appearStarted.raise();
        m_santa = std::make_unique<cSantaClausEffect>();
        m_santa->start();
    } else {
        m_hideStarted.raise();
    }
}

void cNewYear2014AppearEffect::update(float dt)
{
    cGame* game = cGame::get();
    if (!game || !game->getFloatingTexts())
        return;
    game->getFloatingTexts()->update(dt);
    if (m_santa)
        m_santa->update(dt);
    if (m_delay > 0)
        m_delay -= dt;
    // Comparing the state before and after the step raises the end event only in the frame that
    // crosses the appear time.
    const bool before = isFinished();
    m_elapsed += dt;
    if (before || !isFinished())
        return;
    if (m_appearing) {
        m_appeared.raise();
    } else {
        m_hidden.raise();
        m_santa.reset();
    }
}

void cNewYear2014AppearEffect::applyTransform(bool before)
{
    if (isFinished() || !gfxRenderer::hasInstance())
        return;
    gfxRenderer* renderer = gfxRenderer::getInstance();
    renderer->flush();
    // Hiding runs the same curve backwards. With an appear time of 2 and 0.5 elapsed, c is 0.75
    // when showing and 0.25 when hiding; c = 0 is the resting picture.
    const float a = m_appearing ? m_elapsed : m_appearTime - m_elapsed;
    const float c = m_appearTime > 0 ? 1.0f - a / m_appearTime : 0.0f;
    const float d = 1.0f - c * (1.0f - m_startZoom);
    const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
    if (before) {
        renderer->getCameraPosition(m_savedX, m_savedY);
        m_savedZoom = renderer->getCameraZoom();
        renderer->setCameraZoom(d);
        // The (1 - d) term makes up for the shrinking: at d = 0.5, width 800 and no offset, x is
        // -200 / 0.5 = -400.
        renderer->setCameraPosition((-(c * m_offset.x) - (1.0f - d) * w * 0.5f) / d,
                                    (-(c * m_offset.y) - (1.0f - d) * h * 0.5f) / d);
        renderer->applyCamera();
        return;
    }
    renderer->setCameraZoom(m_savedZoom);
    renderer->setCameraPosition(m_savedX, m_savedY);
    renderer->applyCamera();
    if (m_santa)
        m_santa->draw();
}
