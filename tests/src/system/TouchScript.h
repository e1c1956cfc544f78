#pragma once
// Scripted touches for widget tests.
//
//   TouchScript touch;             // input service + a fresh touch cache
//   touch.press({100, 50});        // pointer 0 goes down (virtual units)
//   touch.frame();                 // frame start: input update, touch cache refresh
//   int id = widgets.processInput(dt);
//   touch.move({120, 50}); touch.frame(); ...
//   touch.release(); touch.frame(); ...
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
#include "cApp.h"
#include "system/gfxRenderer.h"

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
        release();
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
    // a finger already down is lifted first.
    void press(const Engine::cVector2& point)
    {
        release();
        m_touch = ++m_nextId;
        m_down = true;
        put(point);
    }

    // Moves the finger that is down; nothing when none is.
    void move(const Engine::cVector2& point)
    {
        if (m_down)
            put(point);
    }

    // Lifts the finger; nothing when none is down.
    void release()
    {
        if (!m_down)
            return;
        input().removeTouch(m_touch);
        m_down = false;
    }

    bool isDown() const { return m_down; }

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
    void put(const Engine::cVector2& point)
    {
        float scale = Engine::iGraphics::m_this ? Engine::iGraphics::m_this->getScale() : 1.0f;
        if (!(scale > 0))
            scale = 1.0f;
        input().setTouch(m_touch, point.x * scale, point.y * scale);
    }

    std::unique_ptr<Engine::cInput> m_ownInput;
    Engine::iInput::TouchId m_touch = 0;
    Engine::iInput::TouchId m_nextId = 1000;
    bool m_down = false;
    int m_savedWidth;
    int m_savedHeight;
    bool m_setScreen = false;
};
