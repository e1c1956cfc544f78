// The OpenGL view: the emulated cursor and the touch map fed from touches,
// the SDL mouse and finger events, and the framebuffer set-up.

#include "input/cInput.h"
#include "cGLView.h"
#include "support/GLTestFixture.h"

#include <GLES/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

class GLViewTouchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedDevice = Platform::getDevice();
        useDevice("iphone5");
        g_engine_paused = false;
        Platform::beginTapSlop(0);
        Platform::setTouchPosition(0, 0);
        m_input = std::make_unique<Engine::cInput>();
    }

    void TearDown() override
    {
        m_view.reset();
        m_input.reset();
        g_engine_paused = false;
        Platform::setDevice(m_savedDevice);
        Platform::detectDevice();
    }

    void useDevice(const char* name)
    {
        Platform::sDeviceInfo device;
        ASSERT_TRUE(Platform::findDevicePreset(name, device));
        Platform::setDevice(device);
        Platform::detectDevice();
        m_view = std::make_unique<cGLView>(1136.0f, 640.0f);
    }

    static std::pair<int, int> cursor()
    {
        int x = 0, y = 0;
        Platform::getTouchPosition(x, y);
        return {x, y};
    }

    Engine::cVector2 touch(int index) const
    {
        Engine::cVector2 at;
        EXPECT_TRUE(m_input->getTouch(index, &at)) << "no touch " << index;
        return at;
    }

    Platform::sDeviceInfo m_savedDevice;
    std::unique_ptr<Engine::cInput> m_input;
    std::unique_ptr<cGLView> m_view;
};

using P = std::pair<int, int>;

struct sSlopCase {
    const char* device;
    int delta;
};

TEST_F(GLViewTouchTest, ATapLeavesTheCursorAtThePressAndADragMovesIt)
{
    for (const sSlopCase& c : {sSlopCase{"iphone5", 20}, sSlopCase{"ipad", 10}}) {
        SCOPED_TRACE(c.device);
        useDevice(c.device);
        ASSERT_EQ(m_view->getCursorDelta(), c.delta);
        const float d = static_cast<float>(c.delta);

        // A tap that stays within the drag threshold.
        m_view->pointerDown(cGLView::MouseSource, 0, 100.7f, 200.2f);
        m_view->endHeldTouches();   // a frame passes
        EXPECT_EQ(cursor(), P(100, 200));   // pixels truncated
        EXPECT_TRUE(m_input->isPressed());
        EXPECT_EQ(m_input->getTouchCount(), 1);
        EXPECT_FLOAT_EQ(touch(0).x, 100.7f);   // the map keeps the pixels as floats
        m_view->pointerMove(cGLView::MouseSource, 0, 100 + d, 200);   // exactly at the threshold
        EXPECT_EQ(cursor(), P(100, 200));
        EXPECT_FLOAT_EQ(touch(0).x, 100 + d);
        m_view->pointerUp(cGLView::MouseSource, 0, 100 + d, 200);
        EXPECT_EQ(cursor(), P(100, 200));
        EXPECT_FALSE(m_input->isPressed());
        EXPECT_EQ(m_input->getTouchCount(), 0);

        // A drag beyond it: the cursor follows and stays at the release.
        m_view->pointerDown(cGLView::MouseSource, 0, 300, 300);
        m_view->endHeldTouches();
        m_view->pointerMove(cGLView::MouseSource, 0, 300 + d + 1, 300);
        EXPECT_EQ(cursor(), P(300 + c.delta + 1, 300));
        m_view->pointerMove(cGLView::MouseSource, 0, 310 + d, 305);
        EXPECT_EQ(cursor(), P(310 + c.delta, 305));
        m_view->pointerUp(cGLView::MouseSource, 0, 320 + d, 307);
        EXPECT_EQ(cursor(), P(320 + c.delta, 307));
        EXPECT_FALSE(m_view->isCursorBegan());
    }
}

TEST_F(GLViewTouchTest, ASecondFingerEntersTheMapWithoutMovingTheCursor)
{
    m_view->pointerDown(cGLView::FingerSource, 11, 100, 100);
    m_view->pointerDown(cGLView::FingerSource, 22, 500, 400);
    m_view->endHeldTouches();
    EXPECT_EQ(cursor(), P(100, 100));
    EXPECT_EQ(m_input->getTouchCount(), 2);
    m_view->pointerMove(cGLView::FingerSource, 22, 520, 420);
    m_view->pointerMove(cGLView::FingerSource, 11, 180, 180);   // two on screen: the cursor stays
    EXPECT_EQ(cursor(), P(100, 100));
    EXPECT_FLOAT_EQ(touch(0).x, 180);   // the oldest finger sorts first
    EXPECT_FLOAT_EQ(touch(1).x, 520);

    // Any release ends the cursor press, even with a finger still down.
    m_view->pointerUp(cGLView::FingerSource, 22, 520, 420);
    EXPECT_FALSE(m_input->isPressed());
    EXPECT_EQ(m_input->getTouchCount(), 1);
    EXPECT_EQ(cursor(), P(100, 100));
}

TEST_F(GLViewTouchTest, TouchIdsGrowSoTheOldestFingerSortsFirst)
{
    m_view->pointerDown(cGLView::FingerSource, 1, 10, 10);   // A
    m_view->pointerDown(cGLView::ScriptSource, 1, 20, 20);   // B: another source, another touch
    m_view->endHeldTouches();
    m_view->pointerUp(cGLView::FingerSource, 1, 10, 10);
    m_view->pointerDown(cGLView::FingerSource, 1, 30, 30);   // C reuses A's finger number
    ASSERT_EQ(m_input->getTouchCount(), 2);
    EXPECT_FLOAT_EQ(touch(0).x, 20);
    EXPECT_FLOAT_EQ(touch(1).x, 30);

    // A second press of a touch that is down, and moves or releases of one
    // that is not, change nothing.
    m_view->pointerDown(cGLView::ScriptSource, 1, 99, 99);
    m_view->pointerMove(cGLView::MouseSource, 0, 99, 99);
    m_view->pointerUp(cGLView::FingerSource, 7, 99, 99);
    EXPECT_EQ(m_input->getTouchCount(), 2);
    EXPECT_FLOAT_EQ(touch(0).x, 20);
    EXPECT_EQ(m_view->touchesOnScreen(), 2);
}

TEST_F(GLViewTouchTest, WhilePausedTouchesChangeNothing)
{
    g_engine_paused = true;
    m_view->pointerDown(cGLView::MouseSource, 0, 100, 100);
    m_view->pointerMove(cGLView::MouseSource, 0, 200, 200);
    EXPECT_EQ(cursor(), P(0, 0));
    EXPECT_EQ(m_input->getTouchCount(), 0);
    EXPECT_FALSE(m_input->isPressed());
    m_view->pointerUp(cGLView::MouseSource, 0, 200, 200);
    EXPECT_EQ(m_input->getPendingEvents(), 0u);
}

// A press and its release in the same events: the touch stays down until
// the next tick's events begin, so that frame polls it down and the next up.
TEST_F(GLViewTouchTest, APressAndReleaseInOneFrameStayDownForThatFrame)
{
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "released");
        m_view->pointerDown(cGLView::ScriptSource, 1, 100, 200);
        m_view->pointerUp(cGLView::ScriptSource, 1, 100, 200, cancelled);
        EXPECT_EQ(m_input->getTouchCount(), 1);
        EXPECT_TRUE(m_input->isPressed());
        EXPECT_EQ(m_view->touchesOnScreen(), 0);
        EXPECT_FLOAT_EQ(touch(0).x, 100);
        m_view->endHeldTouches();
        EXPECT_EQ(m_input->getTouchCount(), 0);
        EXPECT_FALSE(m_input->isPressed());
        EXPECT_EQ(cursor(), P(100, 200));
    }

    // A release in a later tick's events ends the touch at once.
    m_view->pointerDown(cGLView::ScriptSource, 1, 300, 100);
    m_view->endHeldTouches();
    EXPECT_EQ(m_input->getTouchCount(), 1);
    m_view->pointerUp(cGLView::ScriptSource, 1, 300, 100);
    EXPECT_EQ(m_input->getTouchCount(), 0);
}

SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0)
{
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

TEST_F(GLViewTouchTest, SdlMouseAndFingerEventsBecomeTouches)
{
    // Only the left button is a touch; SDL's mouse copies of finger events are skipped.
    m_view->handleSDLEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5));
    m_view->handleSDLEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5, SDL_TOUCH_MOUSEID));
    EXPECT_EQ(m_input->getTouchCount(), 0);

    m_view->handleSDLEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 40, 50));
    m_view->endHeldTouches();
    EXPECT_EQ(cursor(), P(40, 50));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 90;
    motion.motion.y = 50;
    m_view->handleSDLEvent(motion);
    EXPECT_EQ(cursor(), P(90, 50));
    m_view->handleSDLEvent(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 95, 55));
    EXPECT_EQ(cursor(), P(95, 55));
    EXPECT_EQ(m_input->getTouchCount(), 0);
    m_view->handleSDLEvent(motion);   // moving without a press is no touch
    EXPECT_EQ(m_input->getTouchCount(), 0);

    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 5;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    m_view->handleSDLEvent(finger);
    EXPECT_EQ(cursor(), P(568, 160));   // normalised to the window's frame
    EXPECT_EQ(m_input->getTouchCount(), 1);
    m_view->endHeldTouches();
    finger.type = SDL_FINGERUP;
    m_view->handleSDLEvent(finger);
    EXPECT_EQ(m_input->getTouchCount(), 0);
}

TEST_F(GLViewTouchTest, ScreenPositionsBecomeFramebufferPixels)
{
    float x = 0, y = 0;
    m_view->fromScreenPos(10, 20, x, y);
    EXPECT_EQ(P(static_cast<int>(x), static_cast<int>(y)), P(10, 20));
    m_view->setScale(2);
    m_view->fromScreenPos(10, 20, x, y);
    EXPECT_EQ(P(static_cast<int>(x), static_cast<int>(y)), P(20, 40));
}

// ---- framebuffer -------------------------------------------------------------------

class GLViewFramebufferTest : public ::testing::Test {};

TEST_F(GLViewFramebufferTest, SetFramebufferSetsTheViewUpForTheDrawable)
{
    auto context = std::make_shared<cHeadlessGLContext>();
    std::string error;
    ASSERT_TRUE(context->create(320, 200, error)) << error;
    cGLView view(320, 200);
    EXPECT_FALSE(view.presentFramebuffer()) << "no context yet";
    view.setContext(context);
    EXPECT_FALSE(view.isFramebufferCreated());
    view.setFramebuffer();
    EXPECT_TRUE(view.isFramebufferCreated());
    EXPECT_EQ(view.getFramebufferWidth(), 320);
    EXPECT_EQ(view.getFramebufferHeight(), 200);

    GLfloat projection[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 320);    // x: 0 .. width
    EXPECT_FLOAT_EQ(projection[5], -2.0f / 200);   // y grows downwards
    EXPECT_FLOAT_EQ(projection[12], -1);
    EXPECT_FLOAT_EQ(projection[13], 1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 200);
    EXPECT_TRUE(view.presentFramebuffer());

    // A new context (or a layout change) recreates the framebuffer at its size.
    auto larger = std::make_shared<cHeadlessGLContext>();
    ASSERT_TRUE(larger->create(640, 400, error)) << error;
    view.setContext(larger);
    EXPECT_FALSE(view.isFramebufferCreated());
    view.setFramebuffer();
    EXPECT_EQ(view.getFramebufferWidth(), 640);
    view.layoutSubviews();
    EXPECT_FALSE(view.isFramebufferCreated());
    view.setFramebuffer();
    EXPECT_TRUE(view.isFramebufferCreated());
}

} // namespace
