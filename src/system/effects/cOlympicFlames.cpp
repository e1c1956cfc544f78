/*
 * Couples flames at one fixed point with a cBurn that shows the damage. The constructor reads the
 * thresholds and effect names but creates no emitter; setHealth does that when a flame's state
 * changes. The cBurn exists even for a null element, so the other methods use it unchecked.
 */
#include "cOlympicFlames.h"
#include "system/XmlChild.h"

#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"

#include "shell/cApp.h"

#include "Conversions.h"
#include "iXML.h"

using Engine::cString;

cOlympicFlames::cOlympicFlames(const Engine::iXML* element)
{
    if (element)
        m_point << element->getAttribute("pos");
    Engine::iXML* child = nullptr;
    const Engine::iXML* flames = childOf(element, "flames");
    for (size_t i = 0; flames && flames->getChild(i, child); ++i) {
        if (!child)
            continue;
        sFlame flame;
        flame.threshold << child->getAttribute("threshold");
        flame.effect = cString(child->getAttribute("effect"));
        m_flames.push_back(flame);
    }
    m_burn = std::make_unique<cBurn>(childOf(element, "burn"));
}

cOlympicFlames::~cOlympicFlames()
{
    m_flames.clear();
    m_burn.reset();
}

void cOlympicFlames::setHealth(float ratio)
{
    cExplodingManager* particles = cApp::m_particles;
    if (!particles)
        return;
    // Only a change of state acts, so repeated calls with the same health create nothing. With
    // threshold 0.5, a ratio of 1.0 lights the flame, 0.4 puts it out and 0.6 replaces its emitter
    // with a new one.
    for (sFlame& flame : m_flames) {
        const bool lit = ratio >= flame.threshold;
        if (lit == flame.lit)
            continue;
        flame.lit = lit;
        if (lit)
            flame.emitter = std::shared_ptr<cEmitter>(particles->createEmitter(flame.effect.c_str(), &m_point, 0),
                                                      cFreeEmitterDeleter());
        else if (flame.emitter)
            flame.emitter->m_state = 2;
    }
    m_burn->setHealth(ratio);
}

void cOlympicFlames::setPosition(const Engine::cVector2& point)
{
    for (sFlame& flame : m_flames)
        if (flame.emitter)
            flame.emitter->setPosition(&m_point);
    m_burn->setPosition(point);
}

void cOlympicFlames::draw()
{
    // A flame that went out keeps its emitter and is still drawn, which lets the remaining
    // particles show.
    for (sFlame& flame : m_flames)
        if (flame.emitter)
            flame.emitter->draw(-1);
    m_burn->draw();
}
