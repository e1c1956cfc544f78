/*
 * Holds input state between frames together with the handlers that receive it. Characters and keys
 * have two fixed-size queues, pending events are ints in a deque, and touches sit in a map keyed
 * by their id. Handlers are stored as pairs of a function and a view in ordered sets: one set per
 * control, and one set each for values, characters and keys. A pair can therefore be in a set once
 * at most, and removing it needs the same function and the same view.
 */
#pragma once
// The input service (see iInput.h).

#include "iInput.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <set>

namespace Engine {

struct sStartParams;

class cInput : public iInput {
public:
    static constexpr int kQueueSize = 1024;
    // Squared radius of the tap slop started by a press.
    static constexpr float kTapSlopRadius2 = 100.0f;
    // Updates after a release until the cursor leaves the screen.
    static constexpr int kReleaseCountdown = 2;

    enum eCursorEvent { EVENT_MOVE = 0, EVENT_PRESS = 1, EVENT_RELEASE = 2 };

    // The start record is not used.
    explicit cInput(const sStartParams* startParams = nullptr);
    ~cInput() override = default;

    void addControlHandler(int control, ControlFunction function, cView* view) override;
    void removeControlHandler(int control, ControlFunction function, cView* view) override;
    void clearControlHandlers(int control) override;
    void clearAllControlHandlers() override;
    void addCharHandler(CharFunction function, cView* view) override;
    void removeCharHandler(CharFunction function, cView* view) override;
    void clearCharHandlers() override;
    const cWString& getEmptyName() const override { return cWString::emptyStr(); }
    void addValueHandler(ValueFunction function, cView* view) override;
    void removeValueHandler(ValueFunction function, cView* view) override;
    void addKeyHandler(KeyFunction function, cView* view) override;
    void removeKeyHandler(KeyFunction function, cView* view) override;
    void clearKeyHandlers() override;
    void pushChar(wchar_t character) override;
    void pushKey(unsigned key) override;
    void update() override;
    const cString& getControlName(int control) override;
    bool getFlag() const override { return m_flag; }
    void setFlag(bool flag) override { m_flag = flag; }
    int getTouchCount() const override { return static_cast<int>(m_touches.size()); }
    void clearTouches() override { m_touches.clear(); }
    void setValue(int value) override { m_value = value; }
    int getValue() const override { return m_value; }
    bool getTouch(int index, cVector2* out) const override;
    void setTouch(TouchId touch, float x, float y) override;
    // Erasing an id that is not in the map does nothing, so a touch may be removed twice.
    void removeTouch(TouchId touch) override { m_touches.erase(touch); }
    void onTouchEnded() override;
    void onTouchBegan() override;

    bool isPressed() const { return m_pressed; }
    size_t getPendingEvents() const { return m_events.size(); }

private:
    // Orders handler pairs by the function's and the view's addresses.
    struct sHandlerLess {
        template <class F>
        bool operator()(const sHandler<F>& a, const sHandler<F>& b) const
        {
            // The addresses are compared as integers because the built-in order of unrelated
            // pointers is unspecified. Two pairs are equal when both addresses match. A set is
            // walked in address order, not in the order of registration.
            const auto fa = reinterpret_cast<uintptr_t>(a.first);
            const auto fb = reinterpret_cast<uintptr_t>(b.first);
            if (fa != fb)
                return fa < fb;
            return reinterpret_cast<uintptr_t>(a.second) < reinterpret_cast<uintptr_t>(b.second);
        }
    };
    template <class F>
    using HandlerSet = std::set<sHandler<F>, sHandlerLess>;

    struct sQueue {
        // The capacity is fixed at 1024 entries and the array does not grow, so count must stay
        // between 0 and kQueueSize.
        std::array<int, kQueueSize> items{};
        int count = 0;
    };

    static bool checkControl(int control, const char* operation);
    void callButtonHandlers(int control);
    void reportMovement(bool forced);

    sQueue m_chars;
    sQueue m_keys;
    std::map<int, cString> m_controlNames;
    bool m_flag = false;
    bool m_pressed = false;
    int m_releaseCountdown = 0;
    int m_lastPointer[2] = {160, 120};
    std::deque<int> m_events;
    std::map<TouchId, cVector2> m_touches;
    // Indexed directly by the control number, with no bounds check in operator[]; a number must
    // lie in 0 to CONTROL_COUNT - 1 before it is used here.
    std::array<HandlerSet<ControlFunction>, CONTROL_COUNT> m_controlHandlers;
    HandlerSet<ValueFunction> m_valueHandlers;
    HandlerSet<CharFunction> m_charHandlers;
    HandlerSet<KeyFunction> m_keyHandlers;
    int m_value = 0;
};

} // namespace Engine
