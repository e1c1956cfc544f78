// The level camera over a real world: limits and reset, dragging, pinching,
// the double tap and its animation, and the frames without input.

#include "src/StateFixture.h"
#include "src/system/TouchScript.h"

#include "store/cStoreOverlays.h"
#include "game/world/cPanZoom.h"

#include <cmath>
#include <memory>

namespace {

using Engine::cVector2;

class CameraTest : public state_test::StateFixture {
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        folders.writeDocumentsFile("game/w100.xml", "<m><mission><background rect=\"0,0,2048,1536\"/></mission></m>");
        makeState();
        m_world = std::make_unique<cWorld>();
        ASSERT_TRUE(m_world->setWorld(0, false));
        ASSERT_TRUE(m_world->loadMission(0));
        m_touch = std::make_unique<TouchScript>(1024, 768);
        m_camera = std::make_unique<cPanZoom>(m_world.get(), 2.0f, 1.0f);
        m_camera->reset();
    }

    void TearDown() override
    {
        cApp::m_buyStars = nullptr;
        m_camera.reset();
        m_touch.reset();
        m_world.reset();
        StateFixture::TearDown();
    }

    // One level frame: touches, the camera's input and update.
    void frame(float dt = 1.0f / 60, bool input = true)
    {
        TouchScript::frame();
        m_camera->processInput(input);
        m_camera->update(dt);
    }

    void tap(const cVector2& at)
    {
        m_touch->press(at);
        frame();
        m_touch->release();
        frame();
    }

    std::unique_ptr<cWorld> m_world;
    std::unique_ptr<TouchScript> m_touch;
    std::unique_ptr<cPanZoom> m_camera;
};

TEST_F(CameraTest, ResetCentresTheMapAndTheLimitsFitIt)
{
    EXPECT_FLOAT_EQ(m_camera->getMinZoom(), 0.5f);
    EXPECT_FLOAT_EQ(m_camera->getZoom(), 1.0f);
    EXPECT_FLOAT_EQ(m_camera->getOffset().x, 512);   // (2048 - 1024) / 2
    EXPECT_FLOAT_EQ(m_camera->getOffset().y, 384);

    struct sCase {
        float zoom, offsetX, offsetY;
        float expectZoom, expectX, expectY;
    };
    const sCase cases[] = {
        {0.1f, 100, 100, 0.5f, 0, 0},        // at the fit zoom the whole map shows
        {4.0f, 5000, -20, 2.0f, 1536, 0},    // at most map - screen / zoom
        {1.0f, 300, 900, 1.0f, 300, 768},
    };
    for (const sCase& c : cases) {
        m_camera->setView(c.zoom, c.offsetX, c.offsetY);
        EXPECT_FLOAT_EQ(m_camera->getZoom(), c.expectZoom);
        EXPECT_FLOAT_EQ(m_camera->getOffset().x, c.expectX);
        EXPECT_FLOAT_EQ(m_camera->getOffset().y, c.expectY);
    }

    // Map and screen conversions undo each other.
    cVector2 p(700, 500);
    m_camera->mapToScreen(p);
    EXPECT_FLOAT_EQ(p.x, 400);
    EXPECT_FLOAT_EQ(p.y, -268);   // a point above the view
    m_camera->screenToMap(p);
    EXPECT_FLOAT_EQ(p.x, 700);
    EXPECT_FLOAT_EQ(p.y, 500);
}

TEST_F(CameraTest, WithoutAMapTheViewStaysAtTheCorner)
{
    cWorld empty;
    cPanZoom camera(&empty, 2.0f, 1.0f);
    camera.reset();
    camera.setView(1.5f, 300, 200);
    EXPECT_FLOAT_EQ(camera.getOffset().x, 0);
    EXPECT_FLOAT_EQ(camera.getOffset().y, 0);
    EXPECT_TRUE(std::isfinite(camera.getZoom()));
}

TEST_F(CameraTest, ADragMovesTheViewByWholeUnitsOverTheZoom)
{
    m_touch->press({500, 400});
    frame();
    EXPECT_TRUE(m_camera->isDragging());
    m_touch->move({480.7f, 389.9f});   // -19.7 and -10.1 truncate to -19 and -10
    frame();
    EXPECT_FLOAT_EQ(m_camera->getOffset().x, 512 + 19);
    EXPECT_FLOAT_EQ(m_camera->getOffset().y, 384 + 10);
    m_touch->move({4000, 4000});       // clamped at the map's corner
    frame();
    EXPECT_FLOAT_EQ(m_camera->getOffset().x, 0);
    EXPECT_FLOAT_EQ(m_camera->getOffset().y, 0);
    m_touch->release();
    frame();
    EXPECT_FALSE(m_camera->isDragging());
}

TEST_F(CameraTest, APinchZoomsAboutTheScreenCentre)
{
    struct sCase {
        float start;      // the zoom before the pinch (0.5 fits the map: no slack to move)
        float from, to;   // half the distance between the fingers
        float zoom;
    };
    for (const sCase& c : {sCase{1.0f, 100, 150, 1.5f}, sCase{1.0f, 100, 50, 0.5f}, sCase{1.0f, 100, 400, 2.0f},
                           sCase{0.5f, 100, 150, 1.0f}, sCase{0.5f, 100, 400, 2.0f}}) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.to);
        m_camera->reset();
        if (c.start != m_camera->getZoom())
            m_camera->setView(c.start, 0, 0);
        cVector2 centre(512, 384);
        m_camera->screenToMap(centre);
        m_touch->press({512 - c.from, 384});
        m_touch->press({512 + c.from, 384}, 1);
        frame();
        EXPECT_TRUE(m_camera->isPinching());
        EXPECT_FLOAT_EQ(m_camera->getZoom(), c.start);
        m_touch->move({512 - c.to, 384});
        m_touch->move({512 + c.to, 384}, 1);
        frame();
        EXPECT_FLOAT_EQ(m_camera->getZoom(), c.zoom);
        // The map point at the screen's centre stays there.
        m_camera->mapToScreen(centre);
        EXPECT_NEAR(centre.x, 512, 0.01);
        EXPECT_NEAR(centre.y, 384, 0.01);
        m_touch->release(0);
        m_touch->release(1);
        frame(0.5f);
    }
}

TEST_F(CameraTest, FingersStartingOnOnePointChangeNothingUntilTheyPart)
{
    m_touch->press({400, 300});
    m_touch->press({400, 300}, 1);
    frame();
    frame();
    EXPECT_FLOAT_EQ(m_camera->getZoom(), 1.0f);
    m_touch->move({380, 300});
    m_touch->move({420, 300}, 1);
    frame();
    EXPECT_FLOAT_EQ(m_camera->getZoom(), 1.0f);   // from 0 apart: still no change
    m_touch->move({360, 300});
    m_touch->move({440, 300}, 1);
    frame();
    EXPECT_FLOAT_EQ(m_camera->getZoom(), 2.0f);   // 40 to 80 apart
    EXPECT_TRUE(std::isfinite(m_camera->getOffset().x));
}

TEST_F(CameraTest, AFingerLeftFromAPinchDoesNotJumpTheView)
{
    m_touch->press({300, 300});
    m_touch->press({700, 300}, 1);
    frame();
    m_touch->release(0);
    frame();   // the second finger alone: a new drag starts where it is
    const cVector2 before = m_camera->getOffset();
    m_touch->move({690, 300}, 1);
    frame();
    EXPECT_FLOAT_EQ(m_camera->getOffset().x, before.x + 10);
}

TEST_F(CameraTest, ADoubleTapAnimatesToTheFarerLimit)
{
    struct sCase {
        float zoom;
        float target;
    };
    // 1.0 lies nearer the fit zoom 0.5 than the maximum 2; 1.25 is a tie.
    for (const sCase& c : {sCase{1.0f, 2.0f}, sCase{0.5f, 2.0f}, sCase{1.25f, 0.5f}, sCase{1.9f, 0.5f}}) {
        SCOPED_TRACE(c.zoom);
        m_camera->setView(c.zoom, 100, 100);
        cVector2 centre(512, 384);
        m_camera->screenToMap(centre);
        tap({500, 400});
        tap({510, 410});
        const int direction = c.target > c.zoom ? cPanZoom::ZoomingIn : cPanZoom::ZoomingOut;
        ASSERT_EQ(m_camera->getZoomAnimation(), direction);
        // 2.0 per second.
        const float before = m_camera->getZoom();
        frame(0.1f);
        EXPECT_NEAR(std::fabs(m_camera->getZoom() - before), 0.2f, 1e-4);
        // No drag while the animation runs: the offset only keeps the centre.
        const cVector2 offset = m_camera->getOffset();
        m_touch->press({100, 100});
        frame(0.0f);
        m_touch->move({300, 300});
        frame(0.0f);
        EXPECT_FLOAT_EQ(m_camera->getOffset().x, offset.x);
        m_touch->release();
        for (int i = 0; i < 100 && m_camera->getZoomAnimation() != cPanZoom::NoAnimation; ++i)
            frame(0.05f);
        EXPECT_FLOAT_EQ(m_camera->getZoom(), c.target);
        if (direction == cPanZoom::ZoomingIn) {
            // Zooming in keeps the map point at the screen's centre.
            m_camera->mapToScreen(centre);
            EXPECT_NEAR(centre.x, 512, 0.05);
            EXPECT_NEAR(centre.y, 384, 0.05);
        }
        frame(1.0f);
    }
}

// Zoomed in at the map's far corner, zooming out keeps the view inside the
// map on every step, down to the fit zoom at the corner the map allows.
TEST_F(CameraTest, ZoomingOutFromTheFarCornerKeepsTheViewOnTheMap)
{
    m_camera->setView(2.0f, 2048 - 512, 1536 - 384);
    tap({500, 400});
    tap({510, 410});
    ASSERT_EQ(m_camera->getZoomAnimation(), cPanZoom::ZoomingOut);
    for (int i = 0; i < 100 && m_camera->getZoomAnimation() != cPanZoom::NoAnimation; ++i) {
        frame(0.05f);
        const float z = m_camera->getZoom();
        EXPECT_LE(m_camera->getOffset().x, 2048 - 1024 / z + 1e-3f) << z;
        EXPECT_LE(m_camera->getOffset().y, 1536 - 768 / z + 1e-3f) << z;
    }
    EXPECT_FLOAT_EQ(m_camera->getZoom(), 0.5f);
    EXPECT_FLOAT_EQ(m_camera->getOffset().x, 0.0f);
    EXPECT_FLOAT_EQ(m_camera->getOffset().y, 0.0f);

    // A pinch together from there as well.
    frame(1.0f);
    m_camera->setView(2.0f, 2048 - 512, 1536 - 384);
    m_touch->press({312, 384});
    m_touch->press({712, 384}, 1);
    frame();
    m_touch->move({412, 384});
    m_touch->move({612, 384}, 1);
    frame();
    const float z = m_camera->getZoom();
    ASSERT_LT(z, 2.0f);
    EXPECT_LE(m_camera->getOffset().x, 2048 - 1024 / z + 1e-3f) << z;
    EXPECT_LE(m_camera->getOffset().y, 1536 - 768 / z + 1e-3f) << z;
    m_touch->release(0);
    m_touch->release(1);
}

TEST_F(CameraTest, TapsTooSlowTooFarOrWithoutInputAreNoDoubleTap)
{
    // Too slow: the second release comes after 0.3 s.
    tap({500, 400});
    frame(0.35f);
    tap({500, 400});
    EXPECT_EQ(m_camera->getZoomAnimation(), cPanZoom::NoAnimation);
    frame(1.0f);

    // Too far: the second tap begins more than 40 units away.
    tap({500, 400});
    tap({545, 400});
    EXPECT_EQ(m_camera->getZoomAnimation(), cPanZoom::NoAnimation);
    frame(1.0f);

    // A frame without input clears the count.
    tap({500, 400});
    frame(0.01f, false);
    EXPECT_EQ(m_camera->m_tapCount, 0);
    tap({500, 400});
    EXPECT_EQ(m_camera->getZoomAnimation(), cPanZoom::NoAnimation);
    frame(1.0f);

    // Switched off (the god hand).
    m_camera->m_doubleTapZoom = false;
    tap({500, 400});
    tap({500, 400});
    EXPECT_EQ(m_camera->getZoomAnimation(), cPanZoom::NoAnimation);
}

TEST_F(CameraTest, NoInputWhileTheStarDialogIsShown)
{
    cBuyStars dialog;
    cApp::m_buyStars = &dialog;
    dialog.show(true);
    const cVector2 before = m_camera->getOffset();
    m_touch->press({500, 400});
    frame();
    m_touch->move({400, 300});
    frame();
    m_touch->release();
    frame();
    tap({400, 300});
    EXPECT_FLOAT_EQ(m_camera->getOffset().x, before.x);
    EXPECT_EQ(m_camera->getZoomAnimation(), cPanZoom::NoAnimation);

    dialog.show(false);
    m_touch->press({500, 400});
    frame();
    m_touch->move({400, 300});
    frame();
    EXPECT_FLOAT_EQ(m_camera->getOffset().x, before.x + 100);
}

} // namespace
