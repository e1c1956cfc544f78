#pragma once
// The input service: the cursor emulated from single touches, the map of
// active touches in virtual units and the character and key queues, handed
// to their handlers once per frame by the logic loop. Main thread only.

#include "cSingleton.h"
#include "cString.h"
#include "cVector2.h"

#include <cstdint>
#include <utility>

namespace Engine {

class cView;

// Control codes; handlers exist for the codes 0 to CONTROL_COUNT - 1.
enum eControl : int {
    CONTROL_RELEASE = 512,   // the cursor was released
    CONTROL_PRESS = 520,     // the cursor was pressed
    CONTROL_MOVE_X = 528,    // horizontal cursor movement (value handlers)
    CONTROL_MOVE_Y = 529,    // vertical cursor movement (value handlers)
    CONTROL_BUTTON = 531,    // any press or release
    CONTROL_COUNT = 532,
};

class iInput : public cSingleton<iInput> {
public:
    using ControlFunction = void (*)(cView* view);
    using ValueFunction = void (*)(int control, int32_t value, cView* view);
    using CharFunction = void (*)(wchar_t character, cView* view);
    using KeyFunction = void (*)(unsigned key, cView* view);

    // A function and the view handed back to it; a set holds a pair once.
    template <class F>
    using sHandler = std::pair<F, cView*>;

    // The key of a touch in the touch map: an id that grows with every new
    // touch, so the oldest finger sorts first.
    using TouchId = uintptr_t;

    ~iInput() override = default;

    // Codes outside 0 to CONTROL_COUNT - 1 are ignored with a log line; a
    // null function is ignored by the add operations.
    virtual void addControlHandler(int control, ControlFunction function, cView* view) = 0;
    virtual void removeControlHandler(int control, ControlFunction function, cView* view) = 0;
    virtual void clearControlHandlers(int control) = 0;
    virtual void clearAllControlHandlers() = 0;
    virtual void addCharHandler(CharFunction function, cView* view) = 0;
    virtual void removeCharHandler(CharFunction function, cView* view) = 0;
    virtual void clearCharHandlers() = 0;
    virtual const cWString& getEmptyName() const = 0;
    virtual void addValueHandler(ValueFunction function, cView* view) = 0;
    virtual void removeValueHandler(ValueFunction function, cView* view) = 0;
    virtual void addKeyHandler(KeyFunction function, cView* view) = 0;
    virtual void removeKeyHandler(KeyFunction function, cView* view) = 0;
    virtual void clearKeyHandlers() = 0;
    // Queued for the next update; beyond 1024 per frame they are dropped.
    virtual void pushChar(wchar_t character) = 0;
    virtual void pushKey(unsigned key) = 0;
    // Once per frame, from the logic loop.
    virtual void update() = 0;
    // The stored name of the code (an empty one is stored when there is none).
    virtual const cString& getControlName(int control) = 0;
    virtual bool getFlag() const = 0;
    virtual void setFlag(bool flag) = 0;
    virtual int getTouchCount() const = 0;
    virtual void clearTouches() = 0;
    virtual void setValue(int value) = 0;
    virtual int getValue() const = 0;
    // The index-th touch in key order: its position (virtual units) into out
    // when given, true; false past the end (out untouched).
    virtual bool getTouch(int index, cVector2* out) const = 0;
    // Stores a position given in framebuffer pixels, divided by the graphics scale.
    virtual void setTouch(TouchId touch, float x, float y) = 0;
    virtual void removeTouch(TouchId touch) = 0;
    // Single-touch release and press of the emulated cursor.
    virtual void onTouchEnded() = 0;
    virtual void onTouchBegan() = 0;
};

} // namespace Engine
