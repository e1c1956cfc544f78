// The application layer's per-frame touch cache and the touch-polling
// functions every widget, dialog and screen reads the touch through.

#include "cApp.h"

#include "iInput.h"

#include <algorithm>

// Answers touch questions from the live input while remembering, per pointer, the down state of
// the last frame start and whether a reader has consumed the touch. refreshTouches has to run at
// the start of a frame, before the readers, because it clears the consumed flags and works out
// which pointers changed. A pointer enters the map when it is first polled or asked about.
std::map<unsigned int, cApp::sFingerState> cApp::m_fingers;
bool cApp::m_touchConsumed[10] = {};
float cApp::m_tapDistance = 0.0f;
bool cApp::m_backRequest = false;

namespace {

// Pointers 9 and above share the tenth flag.
unsigned int consumedSlot(unsigned int i) { return std::min(i, 9u); }

} // namespace

int cApp::getTouchCount()
{
    Engine::iInput* input = Engine::iInput::m_this;
    return input ? input->getTouchCount() : 0;
}

bool cApp::pollTouch(unsigned int i, Engine::cVector2* point)
{
    Engine::cVector2 position;
    Engine::iInput* input = Engine::iInput::m_this;
    const bool down = input && input->getTouch(static_cast<int>(i), &position);
    // The caller's point is written only while the pointer is down; otherwise it keeps its earlier
    // value.
    if (down && point)
        *point = position;
    // An existing entry is left alone, so polling in mid-frame cannot disturb the state that
    // refreshTouches compares with.
    if (m_fingers.find(i) == m_fingers.end())
        m_fingers[i] = sFingerState{down, true};
    return down;
}

bool cApp::isTouchDown(unsigned int i, Engine::cVector2* point)
{
    return pollTouch(i, point) && !isTouchConsumed(i);
}

bool cApp::isTouchChanged(unsigned int i)
{
    auto it = m_fingers.find(i);
    if (it != m_fingers.end())
        return it->second.changed;
    Engine::cVector2 ignored;
    Engine::iInput* input = Engine::iInput::m_this;
    const bool down = input && input->getTouch(static_cast<int>(i), &ignored);
    m_fingers[i] = sFingerState{down && !isTouchConsumed(i), false};
    return false;
}

bool cApp::isTouchConsumed(unsigned int i) { return m_touchConsumed[consumedSlot(i)]; }

void cApp::consumeTouch(unsigned int i) { m_touchConsumed[consumedSlot(i)] = true; }

float cApp::getTapDistance() { return m_tapDistance; }

void cApp::refreshTouches()
{
    std::fill(std::begin(m_touchConsumed), std::end(m_touchConsumed), false);
    for (auto& entry : m_fingers) {
        // The key is already in the map, so this poll inserts nothing during the loop. The change
        // is worked out before the old down state is overwritten: up then down, or down then up,
        // counts as changed.
        const bool now = pollTouch(entry.first) && !isTouchConsumed(entry.first);
        entry.second.changed = now != entry.second.down;
        entry.second.down = now;
    }
}
