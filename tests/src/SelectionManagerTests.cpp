// The selection screen before its views exist: a tap, and only a tap that no
// layer above took, starts the level.

#include "cSelectionManager.h"

#include "system/TouchScript.h"

#include <gtest/gtest.h>

namespace {

TEST(SelectionScreen, ATapStartsTheLevelOnTheFrameTheFingerLifts)
{
    TouchScript touch;
    cSelectionManager selection;
    touch.frame();
    EXPECT_EQ(selection.update(0.016f), 0) << "no touch";
    touch.press({300, 200});
    touch.frame();
    EXPECT_EQ(selection.update(0.016f), 0) << "the press alone";
    touch.frame();
    EXPECT_EQ(selection.update(0.016f), 0) << "held";
    touch.release();
    touch.frame();
    EXPECT_EQ(selection.update(0.016f), 3);
    EXPECT_TRUE(cApp::isTouchConsumed(0));
    touch.frame();
    EXPECT_EQ(selection.update(0.016f), 0) << "one tap, one level";
}

TEST(SelectionScreen, ATapALayerAboveTookStaysThere)
{
    TouchScript touch;
    cSelectionManager selection;
    touch.press({300, 200});
    touch.frame();
    touch.release();
    touch.frame();
    cApp::consumeTouch(0);
    EXPECT_EQ(selection.update(0.016f), 0);
}

} // namespace
