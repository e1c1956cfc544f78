#pragma once
// The base of every screen that loads its textures before it shows: a
// precache fills the pending list from layout files, each load step loads
// one name while the shared loading bar shows (all at once without it), and
// release gives every loaded name back to the resource manager.

#include "cString.h"

#include <list>

class cProgressBar;
namespace Engine {
class iXML;
}

class cResourceLoader {
public:
    cResourceLoader();
    virtual ~cResourceLoader();
    cResourceLoader(const cResourceLoader&) = delete;
    cResourceLoader& operator=(const cResourceLoader&) = delete;

    // Each screen queues its files here (empty in the base).
    virtual void precache() {}
    // Gives back every loaded name, first to last.
    virtual void release();
    // 1 when the screen is ready, 0 when more steps are needed.
    virtual int loadStep();

    void setShowProgress(bool show);
    // Queues the textures of each file (pending list emptied first).
    void precacheFiles(const char* const* files, unsigned count);
    // Appends "texture" and "filename" of the element and its descendants.
    void collectTextures(const Engine::iXML* element);

    const std::list<Engine::cString>& pending() const { return m_pending; }
    const std::list<Engine::cString>& loaded() const { return m_loaded; }
    unsigned total() const { return m_total; }
    bool showProgress() const { return m_showProgress; }
    bool progressPending() const { return m_progressPending; }

protected:
    cProgressBar* m_bar = nullptr;
    unsigned m_total = 0;
    bool m_showProgress = true;
    bool m_progressPending = true;
    std::list<Engine::cString> m_pending;
    std::list<Engine::cString> m_loaded;
};
