// The offer messages overlay over its own layout and a hand-moved wall
// clock, driven as the shell drives it: show(true), then the input step.

#include "src/MenuFixture.h"

#include "store/cActionDialog.h"
#include "system/drawing/gfxWebSprite.h"
#include "system/widgets/guiText.h"

#include "support/ManualWallClock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives the offer overlay through its queue of messages, with time moved by hand. Each test
// pushes messages, then runs frames that call show(true) and processInput(), and reads back the
// title and whether the overlay is visible. Advancing the clock changes nothing by itself; the
// next frame has to notice it. The layout and atlas files must be registered before the base
// SetUp(), and the dialog goes before the base TearDown().
class ActionDialog : public MenuFixture {
protected:
    ManualWallClock wall;
    std::unique_ptr<cActionDialog> dialog;

    void SetUp() override
    {
        for (const char* name : {"actions/action_dialog.xml", "atlases/store.png", "atlases/store_map.xml"})
            m_files[name] = packFile(name);
        MenuFixture::SetUp();
        dialog = std::make_unique<cActionDialog>();
    }
    void TearDown() override
    {
        dialog.reset();
        MenuFixture::TearDown();
    }
    // One shell frame: offer, input; whether it is shown.
    bool frame()
    {
        dialog->show(true);
        dialog->processInput(kDt);
        return dialog->isShown();
    }
    std::string title() const { return Engine::cString(dialog->title()->getText()).c_str(); }
    // The ok button (560 x 320, centred in 1024 x 768).
    void tapOk()
    {
        // The overlay's corner is at (1024 - 560) / 2 = 232 and (768 - 320) / 2 = 224, so the tap
        // lands at (512, 500).
        tap(232 + 192 + 88, 224 + 252 + 24, [this] { dialog->processInput(kDt); });
    }
};

} // namespace

TEST_F(ActionDialog, AnEmptyQueueLeavesItHidden)
{
    EXPECT_FALSE(frame());
    EXPECT_FALSE(frame());
}

TEST_F(ActionDialog, QueuedMessagesFollowEveryTwoSecondsAndOkHidesTheLast)
{
    dialog->push({"Supplies sale", "Every supply for less", "", ""});
    dialog->push({"Research sale", "Research for less", "", ""});
    dialog->push({"Last call", "Only today", "", ""});
    ASSERT_TRUE(frame());
    EXPECT_EQ(title(), "Supplies sale");
    EXPECT_EQ(std::string(Engine::cString(dialog->message()->getText()).c_str()), "Every supply for less");
    EXPECT_TRUE(dialog->icon()->isPlaceholderShown()) << "an empty address shows the placeholder";
    drawFrame([&] { dialog->draw(); });
    savePng();
    wall.advanceSeconds(1.9);
    frame();
    EXPECT_EQ(title(), "Supplies sale");
    // 1.9 + 0.2 = 2.1 seconds since the first message appeared, just past its two.
    wall.advanceSeconds(0.2);
    frame();
    EXPECT_EQ(title(), "Research sale");
    wall.advanceSeconds(2.1);
    frame();
    EXPECT_EQ(title(), "Last call");
    EXPECT_EQ(dialog->queued(), 0u);
    // The last one stays until ok.
    wall.advanceSeconds(10);
    // With the queue empty, even ten seconds bring no change.
    EXPECT_TRUE(frame());
    tapOk();
    EXPECT_FALSE(dialog->isShown());
    EXPECT_FALSE(frame());
}

TEST_F(ActionDialog, ClosedEarlyTheSameMessageReturnsUntilItsTimeIsOver)
{
    dialog->push({"First", "a", "", ""});
    dialog->push({"Second", "b", "", ""});
    ASSERT_TRUE(frame());
    wall.advanceSeconds(0.5);
    dialog->show(true);
    tapOk();
    EXPECT_FALSE(dialog->isShown());
    EXPECT_TRUE(frame());
    EXPECT_EQ(title(), "First");
    // 0.5 + 1.6 = 2.1 seconds: the time runs on from the first showing, and closing and reopening
    // does not restart it.
    wall.advanceSeconds(1.6);
    EXPECT_TRUE(frame());
    EXPECT_EQ(title(), "Second");
}
