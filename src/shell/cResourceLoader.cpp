/*
 * Loads a screen's textures in steps: precacheFiles reads layouts and queues the names, loadStep
 * is called until it answers 1, and release gives back what was loaded. A name joins the loaded
 * list only when its preload succeeds, but it leaves the pending list either way, so a name that
 * fails cannot stall the loading.
 */
#include "cResourceLoader.h"

#include "Conversions.h"
#include "cApp.h"
#include "cProgressBar.h"
#include "iResourceManager.h"
#include "iXML.h"
#include "system/cXmlHolder.h"

#include <algorithm>

// The pointer is copied once, so cApp::m_loadingBar has to be set before a loader is made; with a
// null bar, loading runs without a display.
cResourceLoader::cResourceLoader() : m_bar(cApp::m_loadingBar) {}

cResourceLoader::~cResourceLoader() = default;

void cResourceLoader::setShowProgress(bool show)
{
    m_showProgress = show;
    m_progressPending = show;
}

void cResourceLoader::precacheFiles(const char* const* files, unsigned count)
{
    m_progressPending = m_showProgress;
    m_pending.clear();
    for (unsigned i = 0; i < count; ++i) {
        if (!files || !files[i])
            continue;
        const cXmlHolder document{Engine::cString(files[i])};
        if (document)
            collectTextures(document.get());
        m_total = static_cast<unsigned>(m_pending.size());
    }
    if (m_bar) {
        m_bar->setVisible(m_showProgress);
        m_bar->showRandomTip();
    }
}

void cResourceLoader::collectTextures(const Engine::iXML* element)
{
    if (!element)
        return;
    Engine::cString texture;
    Engine::cString filename;
    texture << element->getAttribute("texture");
    filename << element->getAttribute("filename");
    auto queued = [this](const Engine::cString& name) {
        return !name.empty() && std::find(m_pending.begin(), m_pending.end(), name) != m_pending.end();
    };
    // A filename counts only beside a texture, and an element with either name already waiting
    // adds nothing.
    if (!texture.empty() && !queued(texture) && !queued(filename)) {
        m_pending.push_back(texture);
        if (!filename.empty())
            m_pending.push_back(filename);
    }
    const size_t count = element->getChildCount();
    for (size_t i = 0; i < count; ++i) {
        Engine::iXML* child = nullptr;
        if (element->getChild(i, child) && child)
            collectTextures(child);
    }
}

void cResourceLoader::release()
{
    Engine::iResourceManager* resources = Engine::iResourceManager::m_this;
    // The list is emptied even without a resource manager, so a second release finds nothing to
    // give back.
    while (!m_loaded.empty()) {
        if (resources)
            resources->release(m_loaded.front());
        m_loaded.pop_front();
    }
}

int cResourceLoader::loadStep()
{
    Engine::iResourceManager* resources = Engine::iResourceManager::m_this;
    while (!m_pending.empty()) {
        Engine::cString name = m_pending.front();
        // Only a use the preload took is given back at release: a name that
        // loads nothing may name a texture a sprite holds later.
        if (resources && resources->preload(name)) {
            resources->resolveTextureName(name);
            m_loaded.push_back(name);
        }
        m_pending.pop_front();
        if (m_showProgress) {
            if (m_bar) {
                // With 4 names queued, the first step leaves 3, so left is 0.75 and the bar is set
                // to 0.25. The test of the total avoids a division by zero.
                const float left = m_total ? static_cast<float>(m_pending.size()) / static_cast<float>(m_total) : 0.0f;
                m_bar->setProgress(1.0f - left);
                m_progressPending = false;
            }
            if (!m_pending.empty())
                return 0;
            // The step that takes the last name goes on to hide the bar and answer 1 in the same
            // call; a list that starts empty gets there at once.
            break;
        }
    }
    if (m_bar)
        m_bar->setVisible(false);
    return 1;
}
