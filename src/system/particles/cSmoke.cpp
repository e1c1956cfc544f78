#include "cSmoke.h"

#include "cEmitter.h"
#include "cExplodingManager.h"

#include "shell/cApp.h"

#include "Conversions.h"
#include "iXML.h"

cSmoke::cSmoke(const Engine::iXML* element)
{
    if (!element)
        return;
    m_offset << element->getAttribute("position");
    const Engine::cString name(element->getAttribute("name"));
    if (cApp::m_particles && !name.empty())
        m_emitter = cApp::m_particles->spawn(name.c_str(), nullptr);
    // The manager deletes a managed emitter whose runs are over; a trail
    // runs for as long as its owner lives, so this one never finishes by
    // itself and the pointer stays valid until the destructor removes it.
    if (m_emitter)
        m_emitter->m_loops = -1;
}

cSmoke::~cSmoke()
{
    if (m_emitter && cApp::m_particles)
        cApp::m_particles->removeEmitter(m_emitter);
    m_emitter = nullptr;
}

void cSmoke::setPosition(const Engine::cVector2& ownerPosition, const cMatrix& ownerRotation)
{
    const auto& r = ownerRotation.m_m;
    if (!m_emitter)
        return;
    const Engine::cVector2 point(ownerPosition.x + r[0][0] * m_offset.x + r[0][1] * m_offset.y,
                                 ownerPosition.y + r[1][0] * m_offset.x + r[1][1] * m_offset.y);
    m_emitter->setPosition(&point);
}
