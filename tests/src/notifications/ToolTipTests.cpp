// Tool tips over the game's own balloon art and layout: placement by
// quarter, width rounding, the close rules, the once-per-profile flag, a
// change of the screen size, and each balloon drawn in a GL frame.

#include "src/system/SpriteFixture.h"

#include "src/StateFixture.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "notifications/cToolTip.h"
#include "src/system/TouchScript.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives each test a new cToolTip over an empty profile. A hint's shown flag is stored in the
// profile when its balloon closes, which is why several tests can show hint 0 again as long as no
// balloon has closed.
class ToolTipTest : public SpriteFixture {
protected:
    // The frame size and the files are set before the base SetUp(), and the screen globals before
    // the tool tip is made.
    void SetUp() override
    {
        m_width = 1024;
        m_height = 768;
        for (const char* name : {"common/tooltip.xml", "common/tooltip.png", "fonts/sans16.fnt", "fonts/sans16.png"})
            m_files[name] = packFile(name);
        SpriteFixture::SetUp();
        state_test::clearProfileMaps();
        screenWidth = m_width;
        screenHeight = m_height;
        screenChanged = false;
        m_tip = std::make_unique<cToolTip>();
    }

    // The tool tip goes first, while what the base fixture set up still exists.
    void TearDown() override
    {
        m_tip.reset();
        state_test::clearProfileMaps();
        SpriteFixture::TearDown();
    }

    // Shows hint 0 at the point (taken by the next update).
    void show(float x, float y, bool side = false, bool modal = true, unsigned tip = 0)
    {
        const float point[2] = {x, y};
        if (side)
            m_tip->addSideTip(tip, point, modal);
        else
            m_tip->addTip(tip, point, modal);
        // A step of zero time takes the hint from the queue without using up any time.
        m_tip->update(0.0f);
    }

    std::unique_ptr<cToolTip> m_tip;
};

TEST_F(ToolTipTest, TheBalloonStandsOnTheFarSideOfItsQuarter)
{
    ASSERT_EQ(m_tip->tips().size(), 8u) << "one hint for each tutorial tip";
    ASSERT_NE(m_tip->balloon(), nullptr);
    struct sCase {
        float x, y;
        bool side;
        int flags;
        float left;   // the balloon's x (position) for the hint of width 290 (304 drawn)
    };
    // A width of 290 is drawn as 19 pieces of 16, which is 304. The arrow sits 24 from the
    // balloon's near edge, so the left edge is at 100 - 24 = 76 or 900 - 280 = 620. Side tips take
    // the point's own x, cut to whole units: 100.7 becomes 100.
    const sCase cases[] = {
        {100, 100, false, cToolTipBack::ArrowUp | cToolTipBack::Right, 100 - 24},
        {900, 100, false, cToolTipBack::ArrowUp | cToolTipBack::Left, 900 - (304 - 24)},
        {100, 700, false, cToolTipBack::ArrowDown | cToolTipBack::Right, 100 - 24},
        {900, 700, false, cToolTipBack::ArrowDown | cToolTipBack::Left, 900 - (304 - 24)},
        {100.7f, 300, true, cToolTipBack::Right, 100},
        {900, 300, true, cToolTipBack::Left, 900},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        m_tip->clear();
        // A new object for each case lets hint 0 show again, as no balloon was closed and so no
        // flag was written.
        m_tip = std::make_unique<cToolTip>();
        show(c.x, c.y, c.side);
        ASSERT_TRUE(m_tip->isShown());
        EXPECT_EQ(m_tip->balloon()->flags(), c.flags);
        EXPECT_FLOAT_EQ(m_tip->balloon()->getPosition().x, c.left);
        EXPECT_FLOAT_EQ(m_tip->balloon()->getPosition().y, c.y) << "whole units";
    }
}

TEST_F(ToolTipTest, TheWidthIsAWholeNumberOfMiddlePieces)
{
    cToolTipBack* back = m_tip->balloon();
    ASSERT_NE(back, nullptr);
    back->setPointUpDown(Engine::cVector2(100, 100), 10);
    // Widths are rounded up to pieces of 16: 250 needs 16 pieces and gives 256, 16.5 needs 2 and
    // gives 32. An exact 16 stays as it is, and 0 gives no piece.
    for (const auto& c : {std::make_pair(250.0f, 256.0f), std::make_pair(100.0f, 112.0f), std::make_pair(16.0f, 16.0f),
                          std::make_pair(16.5f, 32.0f), std::make_pair(0.0f, 0.0f)}) {
        back->setWidth(c.first);
        EXPECT_FLOAT_EQ(back->width(), c.second) << c.first;
        EXPECT_EQ(back->pieces(), static_cast<int>(c.second / 16));
    }
}

// The result of update() tells whether the chain of the caller is held. Press and release each
// need their own touch frame and update, because the balloon must see the press before the release
// can close it.
TEST_F(ToolTipTest, AModalBalloonHoldsTheChainUntilATouchMadeDuringItEnds)
{
    TouchScript touch(m_width, m_height);
    show(100, 100);
    EXPECT_TRUE(m_tip->update(5.0f)) << "no touch: it stays, modal";
    touch.press({600, 600});
    touch.frame();
    EXPECT_TRUE(m_tip->update(0.1f)) << "the press is seen";
    touch.release();
    touch.frame();
    EXPECT_FALSE(m_tip->update(0.1f)) << "the release of a touch made while shown closes it";
    EXPECT_FALSE(m_tip->isShown());
    EXPECT_EQ(cGameState::getInt("is_tip_0_shown", 0), 1);

    show(100, 100);
    EXPECT_FALSE(m_tip->isShown()) << "a hint shown once is never queued again";

    // Hint 1 is used because hint 0 is already marked in the profile.
    show(300, 100, false, false, 1);
    EXPECT_TRUE(m_tip->isShown());
    EXPECT_FALSE(m_tip->update(0.1f)) << "a balloon that is not modal lets the chain go on";
}

TEST_F(ToolTipTest, RemovingAQueuedHintClosesTheShownBalloonOfThatHint)
{
    show(100, 100);
    const float point[2] = {100, 100};
    // Hint 0 is now both on screen and in the queue; removing it must end both, and closing this
    // way sets the flag as a touch would.
    m_tip->addTip(0, point, true);   // queued again before it was marked shown
    m_tip->removeTip(2);
    EXPECT_TRUE(m_tip->update(0.0f)) << "another hint's removal changes nothing";
    m_tip->removeTip(0);
    EXPECT_FALSE(m_tip->update(0.0f));
    EXPECT_EQ(cGameState::getInt("is_tip_0_shown", 0), 1);
}

TEST_F(ToolTipTest, AScreenSizeChangeDropsTheBalloonAndTheQueueUnmarked)
{
    show(100, 100);
    const float point[2] = {200, 200};
    m_tip->addTip(1, point, true);
    screenChanged = true;
    // The size change is noticed in draw(). Unlike a close by touch it writes no flag, so both
    // hints can be queued again later.
    m_tip->draw();
    screenChanged = false;
    EXPECT_FALSE(m_tip->isShown());
    EXPECT_TRUE(m_tip->queue().empty());
    EXPECT_EQ(cGameState::getInt("is_tip_0_shown", 0), 0);
    EXPECT_FALSE(m_tip->update(0.0f));
}

// The level's pause menu and exchange dialog empty the queue and hide the
// balloon; the next hint queued afterwards still shows.
TEST_F(ToolTipTest, AHintQueuedAfterTheLevelHidTheBalloonShows)
{
    TouchScript touch(m_width, m_height);
    show(100, 100, false, false, 0);
    m_tip->clear();
    // Hides the balloon directly, without closing it. The touch that follows ends the hidden one,
    // and the next hint has to turn m_visible on again itself.
    m_tip->balloon()->m_visible = false;
    touch.press({600, 600});
    touch.frame();
    m_tip->update(0.1f);
    touch.release();
    touch.frame();
    m_tip->update(0.1f);
    ASSERT_FALSE(m_tip->isShown());

    show(300, 200, false, false, 3);
    ASSERT_TRUE(m_tip->isShown());
    EXPECT_TRUE(m_tip->balloon()->m_visible);
    drawFrame([this] { m_tip->draw(); });
    // For the point (300, 200) the balloon starts at 300 - 24 = 276 and lies below it, so this
    // pixel is in its body.
    EXPECT_EQ(pixel(400, 220), (sRGBA{255, 248, 220, 255})) << "the balloon's fill";
}

// A hint queued again while its balloon is up is not shown a second time
// once that balloon closed; the hint behind it comes next.
TEST_F(ToolTipTest, AHintQueuedTwiceShowsOnce)
{
    TouchScript touch(m_width, m_height);
    show(100, 100, false, false, 0);
    const float point[2] = {300, 200};
    // Accepted because the flag of hint 0 is not written until its balloon closes, so the repeat
    // has to be dropped when it is taken from the queue.
    m_tip->addTip(0, point, false);
    m_tip->addTip(3, point, false);
    touch.press({600, 600});
    touch.frame();
    m_tip->update(0.1f);
    touch.release();
    touch.frame();
    m_tip->update(0.1f);
    ASSERT_FALSE(m_tip->isShown());
    // The closing update starts nothing new. This one passes over the repeated hint 0 and shows 3,
    // which leaves the queue empty.
    m_tip->update(0.1f);
    ASSERT_TRUE(m_tip->isShown());
    EXPECT_EQ(m_tip->balloon()->getTip(), 3);
    EXPECT_TRUE(m_tip->queue().empty());
}

TEST_F(ToolTipTest, EachBalloonDrawsItsPiecesAndItsText)
{
    struct sCase {
        const char* name;
        float x, y;
        bool side;
        int probeX, probeY;   // a point inside the balloon's body
    };
    // The first two probes lie below and above the point, on the side where the balloon stands;
    // the side tips are probed 100 units away from the point and 18 above it.
    const sCase cases[] = {
        {"_up", 300, 200, false, 300 + 100, 200 + 20},
        {"_down", 700, 600, false, 700 - 100, 600 - 20},
        {"_right", 200, 400, true, 200 + 100, 400 - 18},
        {"_left", 800, 400, true, 800 - 100, 400 - 18},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_tip = std::make_unique<cToolTip>();
        show(c.x, c.y, c.side);
        drawFrame([this] { m_tip->draw(); });
        savePng(c.name);
        EXPECT_EQ(pixel(c.probeX, c.probeY), (sRGBA{255, 248, 220, 255})) << "the balloon's fill";
        // The upper corner on the balloon's half of the screen must stay black, so a fill spread
        // over the whole frame would not pass.
        EXPECT_EQ(pixel(c.x < 512 ? 5 : 1018, 5), (sRGBA{0, 0, 0, 255}));
    }
}

} // namespace
