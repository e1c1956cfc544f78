/*
 * Reloads resources by name, one per update, from a list of names taken once at construction, so a
 * resource registered later is not visited. The caller repeats update until it answers 1, which
 * already happens in the update that takes the last name. The bar is shown here but not hidden
 * again.
 */
#include "cResourceUpdater.h"

#include "cApp.h"
#include "cProgressBar.h"
#include "resource/cResourceManager.h"
#include "system/particles/cExplodingManager.h"

cResourceUpdater::cResourceUpdater() : m_bar(cApp::m_loadingBar)
{
    if (m_bar) {
        // Showing comes first because it builds the bar's sprites, whose textures are then
        // reloaded ahead of the listed names.
        m_bar->setVisible(true);
        m_bar->reloadTextures();
    }
    if (Engine::iResourceManager* resources = Engine::iResourceManager::m_this)
        resources->getLoadedNames(m_names);
    if (m_bar)
        m_bar->setProgress(0.0f);
    m_total = static_cast<unsigned>(m_names.size());
}

int cResourceUpdater::update()
{
    ++m_updates;
    // The particle textures are made again exactly once: after the second
    // name, or at the end of a shorter list.
    const bool secondDone = m_total >= 2 && m_total == m_names.size() + 2;
    // With 5 names this fires at the start of the third update, when 3 remain. With 1 or 2 names
    // the check after the erase fires instead, in the update that empties the list; with none,
    // this one fires in the first update.
    if (!m_particlesReloaded && (secondDone || m_names.empty())) {
        m_particlesReloaded = true;
        m_particlesReloadedAt = m_updates;
        if (cApp::m_particles)
            cApp::m_particles->reloadTextures();
    }
    if (!m_names.empty()) {
        const Engine::cString name = *m_names.begin();
        auto* resources = dynamic_cast<Engine::cResourceManager*>(Engine::iResourceManager::m_this);
        if (resources)
            if (Engine::iResource* resource = resources->findResource(name))
                resource->reload();
        // Erased whether or not a resource was found, so the bar advances and the list always runs
        // out.
        m_names.erase(m_names.begin());
        if (m_total != 0 && m_bar)
            m_bar->setProgress(1.0f - static_cast<float>(m_names.size()) / static_cast<float>(m_total));
    }
    if (m_names.empty() && !m_particlesReloaded) {
        m_particlesReloaded = true;
        m_particlesReloadedAt = m_updates;
        if (cApp::m_particles)
            cApp::m_particles->reloadTextures();
    }
    return m_names.empty() ? 1 : 0;
}

void cResourceUpdater::draw()
{
    if (m_bar)
        m_bar->draw();
}
