/*
 * Collects characters, keys and touches as they arrive and hands them to registered handlers in
 * update. Characters go first, then keys, then at most one touch event, or the idle pointer
 * movement when no event waits and nothing is pressed. Touch callbacks only set the pressed state
 * and queue events, so handlers for buttons and movement run from update. Handlers are pairs of a
 * function and a view, and both must match to remove one.
 */
#include "input/cInput.h"

#include "Platform.h"
#include "iGraphics.h"

#include <cmath>
#include <vector>

namespace Engine {

namespace {

template <class Set>
void addHandler(Set& set, typename Set::value_type handler)
{
    // Null functions are kept out here because the calling loops don't test for them.
    if (handler.first)
        set.insert(handler);
}

// The handlers as they are now: a handler may add or remove handlers.
template <class Set>
std::vector<typename Set::value_type> snapshot(const Set& set)
{
    return std::vector<typename Set::value_type>(set.begin(), set.end());
}

} // namespace

cInput::cInput(const sStartParams*) {}

bool cInput::checkControl(int control, const char* operation)
{
    // The code is used as an index into m_controlHandlers, so it has to pass here first.
    if (control >= 0 && control < CONTROL_COUNT)
        return true;
    Platform::log("(WW) input: %s ignores control code %d (not 0 to %d)", operation, control,
                  CONTROL_COUNT - 1);
    return false;
}

void cInput::addControlHandler(int control, ControlFunction function, cView* view)
{
    if (checkControl(control, "addControlHandler"))
        addHandler(m_controlHandlers[control], {function, view});
}

void cInput::removeControlHandler(int control, ControlFunction function, cView* view)
{
    if (checkControl(control, "removeControlHandler"))
        m_controlHandlers[control].erase({function, view});
}

void cInput::clearControlHandlers(int control)
{
    if (checkControl(control, "clearControlHandlers"))
        m_controlHandlers[control].clear();
}

void cInput::clearAllControlHandlers()
{
    for (auto& set : m_controlHandlers)
        set.clear();
}

void cInput::addCharHandler(CharFunction function, cView* view)
{
    addHandler(m_charHandlers, {function, view});
}

void cInput::removeCharHandler(CharFunction function, cView* view)
{
    m_charHandlers.erase({function, view});
}

void cInput::clearCharHandlers()
{
    m_charHandlers.clear();
}

void cInput::addValueHandler(ValueFunction function, cView* view)
{
    addHandler(m_valueHandlers, {function, view});
}

void cInput::removeValueHandler(ValueFunction function, cView* view)
{
    m_valueHandlers.erase({function, view});
}

void cInput::addKeyHandler(KeyFunction function, cView* view)
{
    addHandler(m_keyHandlers, {function, view});
}

void cInput::removeKeyHandler(KeyFunction function, cView* view)
{
    m_keyHandlers.erase({function, view});
}

void cInput::clearKeyHandlers()
{
    m_keyHandlers.clear();
}

void cInput::pushChar(wchar_t character)
{
    // A full queue drops the new character and keeps the older ones.
    if (m_chars.count < kQueueSize)
        m_chars.items[m_chars.count++] = static_cast<int>(character);
}

void cInput::pushKey(unsigned key)
{
    if (m_keys.count < kQueueSize)
        m_keys.items[m_keys.count++] = static_cast<int>(key);
}

void cInput::update()
{
    // Taken out first: a handler may queue more for the next update.
    sQueue chars = m_chars;
    m_chars.count = 0;
    // Without a handler the characters taken out are lost; they don't wait for a handler added
    // later.
    if (!m_charHandlers.empty()) {
        const auto handlers = snapshot(m_charHandlers);
        for (int i = 0; i < chars.count; ++i)
            for (const auto& handler : handlers)
                handler.first(static_cast<wchar_t>(chars.items[i]), handler.second);
    }

    sQueue keys = m_keys;
    m_keys.count = 0;
    if (!m_keyHandlers.empty()) {
        const auto handlers = snapshot(m_keyHandlers);
        for (int i = 0; i < keys.count; ++i)
            for (const auto& handler : handlers)
                handler.first(static_cast<unsigned>(keys.items[i]), handler.second);
    }

    // One event per update, so a press and a release that arrive together are still seen in two
    // separate updates. Began and ended in one go queue move, press, release, move and take four
    // updates.
    if (!m_events.empty()) {
        const int event = m_events.front();
        m_events.pop_front();
        if (event == EVENT_PRESS)
            callButtonHandlers(CONTROL_PRESS);
        else if (event == EVENT_RELEASE)
            callButtonHandlers(CONTROL_RELEASE);
        else
            reportMovement(false);
        return;
    }
    // While pressed, movement is reported only through queued events.
    if (m_pressed)
        return;
    if (m_releaseCountdown > 0) {
        // Counts only idle updates: from 3 the cursor would leave on the third one, in time for
        // the report below.
        if (m_releaseCountdown-- == 1)
            Platform::setTouchPosition(-1, -1);   // the cursor leaves the screen
    }
    reportMovement(true);
}

void cInput::callButtonHandlers(int control)
{
    // Both lists are copied before the first call, so a change made by a handler takes effect from
    // the next event. Handlers of the specific control run before those of CONTROL_BUTTON.
    auto handlers = snapshot(m_controlHandlers[control]);
    const auto any = snapshot(m_controlHandlers[CONTROL_BUTTON]);
    handlers.insert(handlers.end(), any.begin(), any.end());
    for (const auto& handler : handlers)
        handler.first(handler.second);
}

void cInput::reportMovement(bool forced)
{
    int x = 0, y = 0;
    Platform::getTouchPosition(x, y);
    // A forced report goes out even without movement, with both differences 0.
    if (!forced && x == m_lastPointer[0] && y == m_lastPointer[1])
        return;
    // Handlers get differences, not positions: from (10, 20) to (13, 18) they receive 3 and -2.
    const int32_t dx = x - m_lastPointer[0];
    const int32_t dy = y - m_lastPointer[1];
    for (const auto& handler : snapshot(m_valueHandlers)) {
        handler.first(CONTROL_MOVE_X, dx, handler.second);
        handler.first(CONTROL_MOVE_Y, dy, handler.second);
    }
    m_lastPointer[0] = x;
    m_lastPointer[1] = y;
}

const cString& cInput::getControlName(int control)
{
    return m_controlNames[control];
}

bool cInput::getTouch(int index, cVector2* out) const
{
    if (index < 0)
        return false;
    // The index is a position in the container's order, not a touch id, so it can mean another
    // touch after one is added or removed.
    int i = 0;
    for (const auto& entry : m_touches) {
        if (i++ == index) {
            if (out)
                *out = entry.second;
            return true;
        }
    }
    return false;
}

void cInput::setTouch(TouchId touch, float x, float y)
{
    float scale = iGraphics::m_this ? iGraphics::m_this->getScale() : 1.0f;
    // Prevents a division by zero and also catches NaN. With scale 2, a touch at (100, 60) is
    // stored as (50, 30).
    if (!(scale > 0))
        scale = 1.0f;
    m_touches[touch] = cVector2(x / scale, y / scale);
}

void cInput::onTouchBegan()
{
    m_pressed = true;
    Platform::beginTapSlop(std::sqrt(kTapSlopRadius2));
    // The move comes first so that handlers know the new position before they get the press.
    m_events.push_back(EVENT_MOVE);
    m_events.push_back(EVENT_PRESS);
}

void cInput::onTouchEnded()
{
    m_pressed = false;
    // Each release starts the countdown anew, so a quick next touch puts off the moment the cursor
    // leaves.
    m_releaseCountdown = kReleaseCountdown;
    m_events.push_back(EVENT_RELEASE);
    m_events.push_back(EVENT_MOVE);
}

} // namespace Engine
