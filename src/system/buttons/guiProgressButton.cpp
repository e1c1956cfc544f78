/*
 * Runs a bar once from a start value to a target and fires an effect at the bar's end. The
 * constructor loads both parts with the bar resting at the target; the first visible update()
 * finds m_previous different from m_target, restarts the bar from the old value and marks the
 * flare pending. The same update then places and resets the flare, and draw() shows it over the
 * bar.
 */
#include "guiProgressButton.h"
#include "system/XmlChild.h"

#include "system/progress/cAnimatedProgress.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"
#include "system/drawing/gfxObject.h"

#include "shell/cApp.h"

#include "Conversions.h"
#include "iXML.h"

using Engine::cString;
using Engine::cVector2;

guiProgressButton::guiProgressButton(int id, const Engine::iXML* parent, const char* tag, float value, float target)
    : guiButton(id, parent, tag), m_bar(std::make_unique<cAnimatedProgress>()), m_previous(value), m_target(target)
{
    // Called here because virtual calls inside the base constructor cannot reach this override;
    // load() also needs m_bar to exist.
    if (const Engine::iXML* element = childOf(parent, tag))
        load(element);
}

guiProgressButton::~guiProgressButton()
{
    deleteFlare();
    m_bar.reset();
}

void guiProgressButton::deleteFlare()
{
    if (!m_flare)
        return;
    // The manager must drop its pointer before the delete; it may itself be gone already, hence
    // the test.
    if (cApp::m_particles)
        cApp::m_particles->unregisterFreeEmitter(m_flare);
    delete m_flare;
    m_flare = nullptr;
}

void guiProgressButton::load(const Engine::iXML* element)
{
    if (!element)
        return;
    if (const Engine::iXML* bar = childOf(element, "progress_control")) {
        m_bar->load(bar);
        m_bar->setShown(true);
        m_bar->setTarget(m_target, true);
    }
    if (const Engine::iXML* particle = childOf(element, "update_particle")) {
        cString name;
        name << particle->getAttribute("name");
        if (!name.empty()) {
            m_flarePosition << particle->getAttribute("position");
            unsigned int anchor = 0;
            anchor << particle->getAttribute("anchor");
            if (anchor != 0)
                applyScreenAnchor(&anchor, m_flarePosition.x, m_flarePosition.y);
            cEmitter* emitter = cApp::m_particles
                                    ? cApp::m_particles->createEmitter(name.c_str(), &m_flarePosition, 0)
                                    : nullptr;
            if (emitter) {
                // The old flare goes once its replacement exists, so a failed creation keeps it.
                deleteFlare();
                m_flare = emitter;
                // State 2 keeps draw() from showing the flare until update() resets it.
                m_flare->m_state = 2;
            }
        }
    }
}

int guiProgressButton::update(float frameTime)
{
    guiButton::update(frameTime);
    if (!m_visible)
        return m_id;
    if (m_previous != m_target) {
        // With value 0.2 and target 0.5 the bar jumps to 0.2, then animates to 0.5. Setting
        // m_previous to 0.5 keeps later frames from restarting it.
        m_bar->setTarget(m_previous, true);
        m_bar->setTarget(m_target, false);
        m_previous = m_target;
        m_flarePending = true;
    }
    m_bar->update(frameTime);
    if (m_flarePending && m_flare) {
        const cVector2 end(m_flarePosition.x + m_bar->getBarWidth(), m_flarePosition.y);
        m_flare->setPosition(&end);
        m_flare->reset();
        m_flarePending = false;
    }
    return m_id;
}

void guiProgressButton::draw()
{
    guiButton::draw();
    m_bar->draw();
    if (m_flare && m_flare->m_state != 2)
        m_flare->draw(-1);
}

bool guiProgressButton::isFinished()
{
    return m_previous == m_target;
}
