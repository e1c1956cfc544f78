/*
 * Moves and zooms the camera around a dialog's drawing. start() sets the direction and the offset
 * from the screen centre, update() advances the time and raises the closing signal, and
 * applyTransform() is called in pairs, first to save and change the camera, then to restore it. No
 * update may fall between the two calls, or the restore could be skipped.
 */
#include "cAppearEffect.h"

#include "system/drawing/gfxObject.h"
#include "system/drawing/gfxRenderer.h"

#include "Conversions.h"
#include "iXML.h"

void cAppearEffect::load(const Engine::iXML* element, const char* childName)
{
    if (!element)
        return;
    if (childName) {
        Engine::iXML* child = nullptr;
        if (element->getChild(Engine::cString(childName), child) && child)
            element = child;
    }
    m_delay << element->getAttribute("delay");
    m_appearPos << element->getAttribute("appear_pos");
    m_appearAnchor << element->getAttribute("appear_anchor");
    m_appearTime << element->getAttribute("appear_time");
    // Counts as finished until start() sets the time to zero.
    m_elapsed = m_appearTime;
    bool useZoom = false;
    useZoom << element->getAttribute("appear_use_zoom");
    // Tiny but not zero, because applyTransform() divides by the zoom.
    m_startZoom = useZoom ? 1.0e-7f : 1.0f;
}

void cAppearEffect::start(bool show)
{
    m_elapsed = 0;
    m_showing = show;
    float x = m_appearPos.x, y = m_appearPos.y;
    const unsigned int anchor = static_cast<unsigned int>(m_appearAnchor);
    applyScreenAnchor(&anchor, x, y);
    m_offset.x = x - static_cast<float>(screenWidth) * 0.5f;
    m_offset.y = y - static_cast<float>(screenHeight) * 0.5f;
    if (show)
        m_appearStarted.raise();
    else
        m_hideStarted.raise();
}

void cAppearEffect::update(float dt)
{
    // The delay is used up once and start() does not refill it, so later runs begin at once.
    if (m_delay > 0) {
        m_delay -= dt;
        return;
    }
    if (isFinished())
        return;
    m_elapsed += dt;
    if (isFinished()) {
        if (m_showing)
            m_appeared.raise();
        else
            m_hidden.raise();
    }
}

void cAppearEffect::applyTransform(bool before)
{
    if (isFinished())
        return;
    gfxRenderer* renderer = gfxRenderer::getInstance();
    // Sprites already batched must be drawn with the old camera.
    renderer->flush();
    const float t = m_appearTime > 0 ? m_elapsed / m_appearTime : 1.0f;
    // The distance from the resting place: 1 to 0 when showing, 0 to 1 when hiding.
    const float q = m_showing ? 1.0f - t : t;
    const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
    if (before) {
        const float k = 1.0f - q * (1.0f - m_startZoom);
        renderer->getCameraPosition(m_savedX, m_savedY);
        m_savedZoom = renderer->getCameraZoom();
        renderer->setCameraZoom(k);
        // Halfway through a zoomed appearance k is about 0.5; with w 800 and no offset, x becomes
        // about -400, which makes up for the zoom and keeps the centre in place.
        renderer->setCameraPosition(-(q * m_offset.x) / k - (1.0f - k) * (w / 2) / k,
                                    -(q * m_offset.y) / k - (1.0f - k) * (h / 2) / k);
    } else {
        renderer->setCameraZoom(m_savedZoom);
        renderer->setCameraPosition(m_savedX, m_savedY);
    }
    renderer->applyCamera();
}
