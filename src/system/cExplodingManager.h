#pragma once
// The particle manager: named effects of "particles/particles.xml", managed
// emitters it updates and draws, and free emitters owned by their callers.

#include "cVector2.h"

#include <vector>

class cEmitter;

// Every emitter step is multiplied by it; the level sets it during its own
// update and back to 1 afterwards.
extern float particleTimeScale;

class cExplodingManager {
public:
    cExplodingManager() = default;
    virtual ~cExplodingManager();

    cExplodingManager(const cExplodingManager&) = delete;
    cExplodingManager& operator=(const cExplodingManager&) = delete;

    // A managed emitter, or null for an unknown name.
    cEmitter* spawn(const char* name, const Engine::cVector2* point, bool flag = false);
    // A free emitter owned by the caller, or null.
    cEmitter* createEmitter(const char* name, const Engine::cVector2* point, int flag = 0);
    void update(float frameTime);
    void draw();
    // Draws the pending particle batch.
    void flush();
    void clear();
    void removeEmitter(cEmitter* emitter);
    void reloadTextures();
    void unregisterFreeEmitter(cEmitter* emitter);

private:
    std::vector<cEmitter*> m_emitters;
};
