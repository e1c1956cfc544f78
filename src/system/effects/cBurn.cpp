/*
 * Turns a health ratio into a burning effect by creating an emitter when the ratio falls below a
 * threshold and freeing it when none lies above.
 */
#include "cBurn.h"

#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"

#include "shell/cApp.h"

#include "Conversions.h"
#include "iXML.h"

#include <algorithm>

cBurn::cBurn(const Engine::iXML* element)
{
    Engine::iXML* child = nullptr;
    for (size_t i = 0; element && element->getChild(i, child); ++i) {
        if (!child)
            continue;
        sLevel level;
        level.threshold << child->getAttribute("threshold");
        level.effect = Engine::cString(child->getAttribute("effect"));
        m_levels.push_back(level);
    }
    // Ascending order lets setHealth stop at the first match, the lowest threshold above the
    // ratio.
    std::stable_sort(m_levels.begin(), m_levels.end(),
                     [](const sLevel& a, const sLevel& b) { return a.threshold < b.threshold; });
}

cBurn::~cBurn() { m_emitter.reset(); }

void cBurn::setHealth(float ratio)
{
    int found = -1;
    // With thresholds 0.3 and 0.6, a ratio of 0.5 finds 0.6; exactly 0.6 finds none.
    for (size_t i = 0; i < m_levels.size(); ++i)
        if (m_levels[i].threshold > ratio) {
            found = static_cast<int>(i);
            break;
        }
    const bool on = found >= 0;
    // Only a change between on and off goes further: falling from 0.5 to 0.2 keeps the 0.6 effect.
    if (on == m_active)
        return;
    m_active = on;
    if (on) {
        m_current = found;
        // Without a particle manager the level still counts as active, but has no emitter.
        cEmitter* emitter = cApp::m_particles
                                ? cApp::m_particles->createEmitter(m_levels[found].effect.c_str(), &m_position, 0)
                                : nullptr;
        m_emitter.reset(emitter);
    } else {
        m_emitter.reset();
        m_current = -1;
    }
}

void cBurn::setPosition(const Engine::cVector2& point)
{
    m_position = point;
    if (m_emitter)
        m_emitter->setPosition(&m_position);
}

void cBurn::draw()
{
    if (m_emitter)
        m_emitter->draw(-1);
}
