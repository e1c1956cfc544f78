// The touch-polling functions over the per-frame touch cache: first queries,
// press and release edges seen for exactly one frame, the consumed flags and
// pointer indices that shift when an older finger lifts.
#include "src/system/TouchScript.h"

#include "shell/cApp.h"
#include "file/cFileManager.h"
#include "graphics/cGraphics.h"
#include "logic/cConstants.h"
#include "resource/cResourceManager.h"

#include "support/TempFolders.h"

#include <gtest/gtest.h>

using Engine::cVector2;

namespace {

class AppTouchTest : public ::testing::Test {
protected:
    TouchScript touch;
};

TEST_F(AppTouchTest, PollingReportsTheRawStateAndThePointOnlyWhileDown)
{
    cVector2 point(-5, -5);
    EXPECT_FALSE(cApp::pollTouch(0, &point));
    EXPECT_FLOAT_EQ(point.x, -5);
    EXPECT_EQ(cApp::getTouchCount(), 0);

    touch.press({12.5f, 40});
    EXPECT_TRUE(cApp::pollTouch(0, &point));   // raw: no frame start needed
    EXPECT_FLOAT_EQ(point.x, 12.5f);
    EXPECT_FLOAT_EQ(point.y, 40);
    EXPECT_TRUE(cApp::pollTouch(0));           // the point is optional
    EXPECT_EQ(cApp::getTouchCount(), 1);
    EXPECT_FALSE(cApp::pollTouch(1));
    EXPECT_FLOAT_EQ(cApp::getTapDistance(), 0.0f);
}

TEST_F(AppTouchTest, AFirstQueryOfChangedAnswersFalseAndALiftShowsForOneFrame)
{
    touch.press({10, 10});
    touch.frame();
    EXPECT_FALSE(cApp::isTouchChanged(0));   // first query: tracked from now on
    touch.frame();
    EXPECT_FALSE(cApp::isTouchChanged(0));

    touch.release();
    EXPECT_FALSE(cApp::isTouchChanged(0));   // the cache changes at frame start only
    touch.frame();
    EXPECT_TRUE(cApp::isTouchChanged(0));
    EXPECT_TRUE(cApp::isTouchChanged(0));    // for the whole frame
    touch.frame();
    EXPECT_FALSE(cApp::isTouchChanged(0));

    touch.press({20, 20});
    touch.frame();
    EXPECT_TRUE(cApp::isTouchChanged(0));
    touch.frame();
    EXPECT_FALSE(cApp::isTouchChanged(0));
}

TEST_F(AppTouchTest, APointerFirstPolledCountsAsChangedForTheRestOfThatFrame)
{
    struct sCase {
        const char* name;
        bool down;
    };
    for (const sCase& c : {sCase{"down", true}, sCase{"up", false}}) {
        SCOPED_TRACE(c.name);
        TouchScript::resetCache();
        if (c.down)
            touch.press({5, 5});
        else
            touch.release();
        touch.frame();
        EXPECT_EQ(cApp::pollTouch(0), c.down);
        EXPECT_TRUE(cApp::isTouchChanged(0));
        EXPECT_TRUE(cApp::isTouchChanged(0));
        touch.frame();
        EXPECT_FALSE(cApp::isTouchChanged(0));
    }
}

TEST_F(AppTouchTest, ConsumingHidesThePointerForTheRestOfTheFrame)
{
    touch.press({30, 30});
    touch.frame();
    ASSERT_TRUE(cApp::isTouchDown(0));
    cApp::consumeTouch(0);
    EXPECT_TRUE(cApp::isTouchConsumed(0));
    EXPECT_FALSE(cApp::isTouchDown(0));
    EXPECT_TRUE(cApp::pollTouch(0));   // the raw state stays
    touch.frame();
    EXPECT_FALSE(cApp::isTouchConsumed(0));
    EXPECT_TRUE(cApp::isTouchDown(0));

    // Pointers 9 and above share the last flag.
    cApp::consumeTouch(12);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(cApp::isTouchConsumed(i), i >= 9) << i;
    touch.frame();
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_FALSE(cApp::isTouchConsumed(i)) << i;
    cApp::consumeTouch(3);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(cApp::isTouchConsumed(i), i == 3) << i;
}

// A pointer first queried while consumed is cached as up: the next frame
// start, with the flag cleared, reports a press.
TEST_F(AppTouchTest, APointerFirstSeenConsumedIsCachedAsUp)
{
    touch.press({30, 30});
    touch.frame();
    cApp::consumeTouch(0);
    EXPECT_FALSE(cApp::isTouchChanged(0));
    touch.frame();
    EXPECT_TRUE(cApp::isTouchChanged(0));
    EXPECT_TRUE(cApp::isTouchDown(0));
}

// Indices are positions among the active touches, oldest first: when the
// older finger lifts, the younger one becomes pointer 0 and pointer 1 goes up.
TEST_F(AppTouchTest, IndicesFollowTheActiveTouchesNotTheFingers)
{
    Engine::iInput& input = TouchScript::input();
    input.setTouch(1, 10, 10);
    input.setTouch(2, 200, 100);
    touch.frame();
    cVector2 point;
    EXPECT_EQ(cApp::getTouchCount(), 2);
    EXPECT_FALSE(cApp::isTouchChanged(0));
    EXPECT_FALSE(cApp::isTouchChanged(1));
    EXPECT_TRUE(cApp::isTouchDown(1, &point));
    EXPECT_FLOAT_EQ(point.x, 200);

    input.removeTouch(1);
    touch.frame();
    EXPECT_FALSE(cApp::isTouchChanged(0));
    EXPECT_TRUE(cApp::isTouchDown(0, &point));
    EXPECT_FLOAT_EQ(point.x, 200);
    EXPECT_TRUE(cApp::isTouchChanged(1));
    EXPECT_FALSE(cApp::isTouchDown(1));
    input.removeTouch(2);
}

} // namespace

// Scripted points are virtual units also when the graphics device scales the
// framebuffer (here 1136x640 pixels for a virtual height of 320).
TEST(TouchScript, PointsAreVirtualUnitsUnderAGraphicsScale)
{
    TempFolders folders;
    folders.writeDocumentsFile("sys/constants.xml", "<constants><graphics width=\"568\" height=\"320\"/></constants>");
    Engine::cFileManager files("", "pack");
    Engine::cResourceManager resources;
    Engine::cConstants constants("sys/constants.xml");
    Engine::cGraphics graphics(nullptr, 1136, 640);
    ASSERT_FLOAT_EQ(graphics.getScale(), 2.0f);

    TouchScript touch;
    touch.press({100, 50});
    touch.frame();
    cVector2 point;
    ASSERT_TRUE(cApp::isTouchDown(0, &point));
    EXPECT_FLOAT_EQ(point.x, 100);
    EXPECT_FLOAT_EQ(point.y, 50);
}
