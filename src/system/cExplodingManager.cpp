/*
 * Keeps a list of owned emitters, which update() and draw() walk in order and clear() or
 * removeEmitter() delete. The destructor goes through clear(), so a pointer to a managed emitter
 * must not outlive the manager.
 */
#include "system/cExplodingManager.h"

#include "system/cEmitter.h"

#include <algorithm>

float particleTimeScale = 1.0f;

// Without effect files no name has a definition: spawn and createEmitter
// answer null, which every caller tests for.

cExplodingManager::~cExplodingManager() { clear(); }

cEmitter* cExplodingManager::spawn(const char*, const Engine::cVector2*, bool) { return nullptr; }

cEmitter* cExplodingManager::createEmitter(const char*, const Engine::cVector2*, int) { return nullptr; }

void cExplodingManager::update(float frameTime)
{
    for (cEmitter* emitter : m_emitters)
        emitter->update(frameTime);
}

void cExplodingManager::draw()
{
    for (cEmitter* emitter : m_emitters)
        emitter->draw(-1);
}

void cExplodingManager::flush() {}

void cExplodingManager::clear()
{
    for (cEmitter* emitter : m_emitters)
        delete emitter;
    // Emptying the list drops the dangling pointers, so a second clear() deletes nothing twice.
    m_emitters.clear();
}

void cExplodingManager::removeEmitter(cEmitter* emitter)
{
    auto it = std::find(m_emitters.begin(), m_emitters.end(), emitter);
    // A pointer not in the list, null included, is left alone and not deleted.
    if (it == m_emitters.end())
        return;
    delete *it;
    m_emitters.erase(it);
}

void cExplodingManager::reloadTextures() {}

void cExplodingManager::unregisterFreeEmitter(cEmitter*) {}
