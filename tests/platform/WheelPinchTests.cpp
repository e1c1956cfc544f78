// The mouse wheel as a two-finger pinch about the cursor, on an injected clock.

#include "cGLView.h"
#include "input/cInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

class WheelPinch : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_engine_paused = false;
        m_input = std::make_unique<Engine::cInput>();
        m_view = std::make_unique<cGLView>(1024.0f, 768.0f);
    }
    void TearDown() override
    {
        m_view.reset();
        m_input.reset();
    }

    float touchX(int i) const
    {
        Engine::cVector2 at;
        EXPECT_TRUE(m_input->getTouch(i, &at));
        EXPECT_FLOAT_EQ(at.y, 300);
        return at.x;
    }

    std::unique_ptr<Engine::cInput> m_input;
    std::unique_ptr<cGLView> m_view;
};

TEST_F(WheelPinch, StepsPartOrCloseTwoTouchesAboutTheCursorAndTheyLiftAfterTheSteps)
{
    struct sCase {
        int steps;
        float halfAfter;
    };
    const float start = cGLView::kWheelStartHalf, step = cGLView::kWheelStep;
    for (const sCase& c : {sCase{1, start + step}, sCase{3, start + 3 * step}, sCase{-2, start - 2 * step},
                           sCase{-50, cGLView::kWheelMinHalf}}) {
        SCOPED_TRACE(c.steps);
        uint32_t now = 1000;
        m_view->wheel(400, 300, c.steps, now);
        // Down at once, symmetric about the cursor; moved only on the next tick.
        ASSERT_EQ(m_input->getTouchCount(), 2);
        EXPECT_FLOAT_EQ(touchX(0), 400 - start);
        EXPECT_FLOAT_EQ(touchX(1), 400 + start);
        m_view->updateWheel(now);
        EXPECT_FLOAT_EQ(touchX(0), 400 - start);
        now += 16;
        m_view->updateWheel(now);
        EXPECT_FLOAT_EQ(touchX(0), 400 - c.halfAfter);
        EXPECT_FLOAT_EQ(touchX(1), 400 + c.halfAfter);
        EXPECT_GT(touchX(1) - touchX(0), 0.0f);   // never onto one point

        // Held while steps come, lifted 0.4 s after the last.
        now += 300;
        m_view->wheel(999, 999, c.steps > 0 ? 1 : -1, now);   // joins the pinch where it is
        m_view->updateWheel(now + 16);
        EXPECT_EQ(m_input->getTouchCount(), 2);
        m_view->updateWheel(now + cGLView::kWheelHoldMs - 1);
        EXPECT_TRUE(m_view->isWheelPinching());
        m_view->updateWheel(now + cGLView::kWheelHoldMs);
        EXPECT_FALSE(m_view->isWheelPinching());
        EXPECT_EQ(m_input->getTouchCount(), 0);
    }
}

TEST_F(WheelPinch, SDLWheelEventsStartThePinchAtTheirCursorAndAFlippedWheelTurnsBack)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = 1;
    event.wheel.mouseX = 500;
    event.wheel.mouseY = 300;
    event.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    m_view->handleSDLEvent(event);
    ASSERT_TRUE(m_view->isWheelPinching());
    EXPECT_FLOAT_EQ(touchX(0) + touchX(1), 1000);
    m_view->updateWheel(0);
    m_view->updateWheel(0);
    EXPECT_FLOAT_EQ(m_view->getWheelHalf(), cGLView::kWheelStartHalf - cGLView::kWheelStep);

    // A wheel without vertical steps, and any wheel while paused, changes nothing.
    TearDown();
    SetUp();
    event.wheel.y = 0;
    m_view->handleSDLEvent(event);
    EXPECT_FALSE(m_view->isWheelPinching());
    g_engine_paused = true;
    m_view->wheel(10, 10, 2, 0);
    EXPECT_EQ(m_input->getTouchCount(), 0);
    g_engine_paused = false;
}

} // namespace
