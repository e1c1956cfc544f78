#pragma once
// Scripted touches for widget tests.
//
//   TouchScript touch;             // input service + a fresh touch cache
//   touch.press({100, 50});        // pointer 0 goes down (virtual units)
//   touch.frame();                 // frame start: input update, touch cache refresh
//   int id = widgets.processInput(dt);
//   touch.move({120, 50}); touch.frame(); ...
//   touch.release(); touch.frame(); ...
//   touch.press({300, 200}, 1);    // a second finger (index 1) joins: a pinch
//
// The helper creates the input service (Engine::cInput) when none exists and
// deletes it again; an existing one (an engine built by the test) is used as
// it is. Points are virtual units: they are multiplied by the graphics scale
// before they reach the input service, which divides them again, so
// cApp::pollTouch reports exactly the scripted point. A virtual screen size
// given to the constructor is set as the renderer's screenWidth/screenHeight
// and restored afterwards. The application layer's touch cache (fingers and
// consumed flags) is emptied on construction and destruction, so every test
// starts with no tracked pointer. Only the touch map is fed, not the emulated
// cursor: the widgets read touches through cApp's polling functions only.
#include "shell/cApp.h"
#include "system/drawing/gfxRenderer.h"

#include "iGraphics.h"
#include "input/cInput.h"

#include <algorithm>
#include <memory>

class TouchScript {
public:
    explicit TouchScript(int virtualWidth = 0, int virtualHeight = 0)
        : m_savedWidth(screenWidth), m_savedHeight(screenHeight)
    {
        if (!Engine::iInput::m_this)
            m_ownInput = std::make_unique<Engine::cInput>();
        if (virtualWidth > 0 && virtualHeight > 0) {
            screenWidth = virtualWidth;
            screenHeight = virtualHeight;
            m_setScreen = true;
        }
        resetCache();
    }

    ~TouchScript()
    {
        release(0);
        release(1);
        resetCache();
        if (m_setScreen) {
            screenWidth = m_savedWidth;
            screenHeight = m_savedHeight;
        }
    }

    TouchScript(const TouchScript&) = delete;
    TouchScript& operator=(const TouchScript&) = delete;

    static Engine::iInput& input() { return *Engine::iInput::m_this; }

    // A new finger (a new, larger touch id, as the platform gives) at point;
    // that finger, when already down, is lifted first. Fingers 0 and 1.
    void press(const Engine::cVector2& point, int finger = 0)
    {
        release(finger);
        sFinger& f = m_fingers[index(finger)];
        f.touch = ++m_nextId;
        f.down = true;
        put(f, point);
    }

    // Moves that finger when it is down.
    void move(const Engine::cVector2& point, int finger = 0)
    {
        sFinger& f = m_fingers[index(finger)];
        if (f.down)
            put(f, point);
    }

    // Lifts that finger; nothing when it is not down.
    void release(int finger = 0)
    {
        sFinger& f = m_fingers[index(finger)];
        if (!f.down)
            return;
        input().removeTouch(f.touch);
        f.down = false;
    }

    bool isDown(int finger = 0) const { return m_fingers[index(finger)].down; }

    // One frame start as the logic loop and the update callback run it.
    static void frame()
    {
        input().update();
        cApp::refreshTouches();
    }

    // Empties the application layer's touch cache.
    static void resetCache()
    {
        cApp::m_fingers.clear();
        std::fill(std::begin(cApp::m_touchConsumed), std::end(cApp::m_touchConsumed), false);
    }

private:
    struct sFinger {
        Engine::iInput::TouchId touch = 0;
        bool down = false;
    };

    static size_t index(int finger) { return finger == 1 ? 1 : 0; }

    void put(const sFinger& finger, const Engine::cVector2& point)
    {
        float scale = Engine::iGraphics::m_this ? Engine::iGraphics::m_this->getScale() : 1.0f;
        if (!(scale > 0))
            scale = 1.0f;
        input().setTouch(finger.touch, point.x * scale, point.y * scale);
    }

    std::unique_ptr<Engine::cInput> m_ownInput;
    sFinger m_fingers[2];
    Engine::iInput::TouchId m_nextId = 1000;
    int m_savedWidth;
    int m_savedHeight;
    bool m_setScreen = false;
};
