/*
 * Shows one free emitter as a widget: the manager advances it, but this class draws it and owns
 * it. Every change of position or offset goes through applyPosition, which moves emitter and mask
 * together. With a mask, drawing goes through the stencil, and the shared particle batch is
 * flushed around it.
 */
#include "cParticleEffect.h"

#include "cEmitter.h"
#include "cExplodingManager.h"
#include "system/drawing/cStencilMask.h"
#include "system/drawing/gfxObject.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"

#include "shell/cApp.h"

#include "Conversions.h"
#include "iXML.h"

using Engine::cString;
using Engine::cVector2;

// Unregistering stops further updates by the manager; the delete then ends the emitter's remaining
// link to it.
void cFreeEmitterDeleter::operator()(cEmitter* emitter) const
{
    if (!emitter)
        return;
    if (cApp::m_particles)
        cApp::m_particles->unregisterFreeEmitter(emitter);
    delete emitter;
}

cParticleEffect::cParticleEffect(int id, const Engine::iXML* element, const cVector2& offset, int argument)
    : guiObject(id)
{
    if (!element)
        return;
    cString name;
    name << element->getAttribute("name");
    // Without a name there is no emitter, and draw then shows nothing, not even the mask.
    if (name.empty())
        return;
    m_position << element->getAttribute("position");
    m_position.x += offset.x;
    m_position.y += offset.y;
    m_anchor << element->getAttribute("anchor");
    m_visible << element->getAttribute("visible");
    m_enabled << element->getAttribute("enable");
    if (cApp::m_particles) {
        // Only a starting point; applyPosition at the end of the constructor sets the real place.
        const cVector2 origin(0, 0);
        m_emitter.reset(cApp::m_particles->createEmitter(name.c_str(), &origin, argument));
    }
    Engine::iXML* mask = nullptr;
    if (element->getChild(cString("mask"), mask) && mask) {
        m_mask = std::make_unique<gfxSprite>(mask, nullptr);
        m_mask->setAnchor(0);
        // The mask's own position serves as an offset from the effect: with the effect at (100,
        // 50) and an offset of (-20, 10), the mask lies at (80, 60).
        m_maskOffset = m_mask->getPosition();
    }
    applyPosition();
}

cParticleEffect::~cParticleEffect()
{
    m_emitter.reset();
    m_mask.reset();
}

void cParticleEffect::applyPosition()
{
    // Works on a copy, so m_position stays unanchored and repeated calls don't add up.
    cVector2 p = m_position;
    const unsigned int mode = m_anchor;
    applyScreenAnchor(&mode, p.x, p.y);
    p.x += m_offset.x;
    p.y += m_offset.y;
    m_point = p;
    if (m_emitter)
        m_emitter->setLocalPosition(p);
    if (m_mask)
        m_mask->setPosition(cVector2(p.x + m_maskOffset.x, p.y + m_maskOffset.y));
}

void cParticleEffect::setOffset(const cVector2& offset)
{
    m_offset = offset;
    applyPosition();
}

void cParticleEffect::setPosition(const cVector2& position)
{
    m_position = position;
    applyPosition();
}

void cParticleEffect::draw()
{
    if (!m_visible || !m_emitter)
        return;
    if (screenChanged)
        applyPosition();
    if (!m_mask) {
        m_emitter->draw(-1);
        return;
    }
    // Particles batched earlier must be drawn now, or they would be clipped by this mask too.
    if (cApp::m_particles)
        cApp::m_particles->flush();
    cStencilMask stencil;
    stencil.clear();
    stencil.beginMask();
    m_mask->draw();
    stencil.endMask();
    stencil.beginMasked();
    m_emitter->draw(-1);
    // The effect's particles may still wait in the batch; they must be drawn while the stencil
    // test is on, or they would appear unclipped.
    if (cApp::m_particles)
        cApp::m_particles->flush();
    stencil.endMasked();
}
