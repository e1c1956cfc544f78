/*
 * Deletes the owned objects from last to first, unlisting each beforehand, then resets the input
 * state.
 */
#include "system/guiManager.h"

#include "system/guiObject.h"

guiManager::~guiManager() { clear(); }

void guiManager::clear()
{
    while (!m_objects.empty()) {
        guiObject* last = m_objects.back();
        m_objects.pop_back();
        delete last;
    }
    m_prevDown = false;
    m_captured = nullptr;
}
