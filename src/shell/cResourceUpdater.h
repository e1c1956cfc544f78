#pragma once
// Reloads every registered resource after the graphics resources were lost,
// one name per update, on the shared loading bar; the particle manager's
// textures are made again once on the way.

#include "cString.h"

#include <set>

class cProgressBar;

class cResourceUpdater {
public:
    cResourceUpdater();
    virtual ~cResourceUpdater() = default;
    // 1 when every name is done.
    virtual int update();
    virtual void draw();

    size_t remaining() const { return m_names.size(); }
    // The update (counted from 1) that made the particle textures again; 0 before.
    int particlesReloadedAt() const { return m_particlesReloadedAt; }
    unsigned total() const { return m_total; }

private:
    cProgressBar* m_bar = nullptr;
    unsigned m_total = 0;
    std::set<Engine::cString> m_names;
    bool m_particlesReloaded = false;
    int m_updates = 0;
    int m_particlesReloadedAt = 0;
};
