// The promo comics: frames on their timer and on "next", the last frame's
// open-page button, frame counts above the frames present, and what hiding
// gives back (sounds, the menu music).

#include "MapFixture.h"

#include "map/cPromoComics.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiObject.h"

#include <gtest/gtest.h>

namespace {

// Builds a whole promocomics document around the given frame elements. The count is passed apart
// from the frames, so a test can declare 5 and supply 2. Each frame is given 2 s. The buttons are
// 176 by 48, which puts their centres where the tests tap: open page at 424 + 88 = 512, next at
// 912 and close at 112, all at y 704 + 24 = 728.
std::string comics(const std::string& frames, int count)
{
    std::string out = "<promocomics><frames frame_count=\"" + std::to_string(count) + "\" frame_duration=\"2\">";
    out += frames;
    out += "</frames>"
           "<btnopenpage timeout=\"5\" link_id=\"ComicsLink\"><button><out texture=\"menu/small_out\" "
           "rect=\"256,0,176,48\" position=\"424,704\"/></button></btnopenpage>"
           "<btnnextframe><button><out texture=\"menu/small_out\" rect=\"256,0,176,48\" position=\"824,704\"/>"
           "</button></btnnextframe>"
           "<btnclosecomics><button><out texture=\"menu/small_out\" rect=\"256,0,176,48\" position=\"24,704\"/>"
           "</button></btnclosecomics></promocomics>";
    return out;
}

// Names the element and its texture after the index and moves the source rect 32 to the right per
// frame, so frame 1 starts at x 288.
std::string comicsFrame(int i)
{
    return "<f" + std::to_string(i) + " texture=\"map/comics_" + std::to_string(i) + "\" rect=\"" +
           std::to_string(256 + 32 * i) + ",352,32,24\" sprite_size=\"1024,768\"/>";
}

} // namespace

class PromoComics : public MapFixture {
protected:
    void TearDown() override
    {
        // Without this the view would live until the fixture's destructor, after
        // MapFixture::TearDown has already run.
        comicsView.reset();
        MapFixture::TearDown();
    }
    // Replaces any earlier view, so a reference from a previous call is dead after this one. The
    // view is not shown yet; each test calls show itself.
    cPromoComics& make()
    {
        comicsView = std::make_unique<cPromoComics>();
        return *comicsView;
    }
    // Runs the overlay for that many seconds of frames of 0.1 s.
    void run(float seconds)
    {
        // Adding 0.5 rounds to the nearest step, so a product that lands just under a whole number
        // does not lose one: 0.8 s gives 8 steps.
        for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5f); ++i) {
            touch->frame();
            // With no touch down, no step may report a press, even one in which the frame changes.
            EXPECT_FALSE(comicsView->processInput(0.1f));
        }
    }
    // The id has to exist in the layout, because the object found is dereferenced.
    bool visible(int id) { return comicsView->buttons() && comicsView->buttons()->getObject(id)->m_visible; }
    std::unique_ptr<cPromoComics> comicsView;
};

TEST_F(PromoComics, ThreeFramesOfTwoSecondsThenTheOpenPageButton)
{
    // The key is the link_id that the open-page button names. It is written and reloaded before
    // the view is made.
    folders.writeBundlePlist("config", "<key>ComicsLink</key><string>https://example.com/brickguard/comics</string>");
    Platform::reloadBundlePropertyLists();
    cPromoComics& view = make();
    view.show(true);
    ASSERT_TRUE(view.isShown());
    EXPECT_EQ(view.frameCount(), 3);
    struct sStep {
        // Seconds added since the previous row, not since the start. The rows check at 0, 1.5,
        // 2.3, 3.5, 4.5 and 9.5 s, clear of the changes near 2 and 4 s, so small errors in the
        // summed steps do not matter.
        float after;
        int frame;
        bool last;
    } table[] = {{0.0f, 0, false}, {1.5f, 0, false}, {0.8f, 1, false}, {1.2f, 1, false},
                 {1.0f, 2, true},  {5.0f, 2, true}};
    for (const sStep& s : table) {
        run(s.after);
        EXPECT_EQ(view.currentFrame(), s.frame) << s.after;
        EXPECT_EQ(view.isLastFrame(), s.last) << s.after;
        EXPECT_EQ(visible(cPromoComics::BTN_NEXT), !s.last) << s.frame;
        EXPECT_EQ(visible(cPromoComics::BTN_OPEN_PAGE), s.last) << s.frame;
    }
    EXPECT_TRUE(view.isShown()) << "the last frame stays until closed";
    EXPECT_EQ(view.link(), "https://example.com/brickguard/comics");
    // Open page: logged by the URL stand-in, and the comics hide.
    int pressed = 0;
    // The press is dealt with inside the view: it opens the link and hides, and processInput still
    // answers false in each step.
    tap(512, 728, [&] { pressed += view.processInput(0.016f) ? 1 : 0; });
    EXPECT_EQ(pressed, 0);
    EXPECT_FALSE(view.isShown());
    EXPECT_TRUE(log.contains("openURL: https://example.com/brickguard/comics"));
    folders.writeBundlePlist("config", "");
    Platform::reloadBundlePropertyLists();
}

TEST_F(PromoComics, NextRestartsTheTimerOnTheFollowingFrame)
{
    cPromoComics& view = make();
    view.show(true);
    // The press comes 1.5 s into frame 0. If the timer kept running, 1.5 + 1.8 s would pass the 2
    // s limit and the last check would find frame 2.
    run(1.5f);
    tap(912, 728, [&] { view.processInput(0.016f); });
    EXPECT_EQ(view.currentFrame(), 1);
    // A bound and not zero, since steps of 0.016 s may follow the press within the same tap.
    EXPECT_LT(view.elapsed(), 0.1f);
    run(1.8f);
    EXPECT_EQ(view.currentFrame(), 1);
    // Closing gives back the menu music.
    cApp::m_menuMusic = "menu";
    // The playing music differs from the menu's, so the check after closing can tell that it was
    // switched back.
    cApp::m_musicName = "comics";
    tap(112, 728, [&] { view.processInput(0.016f); });
    EXPECT_FALSE(view.isShown());
    EXPECT_EQ(cApp::m_musicName, "menu");
    // Every showing starts again from frame 0.
    view.show(true);
    EXPECT_EQ(view.currentFrame(), 0);
}

// Fixtures over comics files of their own.
class OneFrameComics : public PromoComics {
protected:
    // Set in the constructor because the test framework runs SetUp after it, so the entry is in
    // m_files before MapFixture::SetUp starts.
    OneFrameComics() { m_files["promocomics/promocomics.xml"] = comics(comicsFrame(0), 1); }
};
class TwoOfFiveFramesComics : public PromoComics {
protected:
    TwoOfFiveFramesComics() { m_files["promocomics/promocomics.xml"] = comics(comicsFrame(0) + comicsFrame(1), 5); }
};
class FramelessComics : public PromoComics {
protected:
    FramelessComics() { m_files["promocomics/promocomics.xml"] = comics("", 3); }
};

TEST_F(OneFrameComics, NextStaysAndNothingAdvances)
{
    cPromoComics& view = make();
    view.show(true);
    EXPECT_EQ(view.frameCount(), 1);
    // Long enough for two changes of 2 s if a lone frame could advance.
    run(5.0f);
    EXPECT_EQ(view.currentFrame(), 0);
    // A lone frame is not treated like the last of several: it keeps the next button and does not
    // get the open-page button.
    EXPECT_TRUE(visible(cPromoComics::BTN_NEXT));
    EXPECT_FALSE(visible(cPromoComics::BTN_OPEN_PAGE));
    tap(912, 728, [&] { view.processInput(0.016f); });
    EXPECT_EQ(view.currentFrame(), 0);
}

TEST_F(TwoOfFiveFramesComics, TheFramesPresentAreTheFrames)
{
    cPromoComics& view = make();
    view.show(true);
    EXPECT_EQ(view.frameCount(), 2);
    run(2.2f);
    EXPECT_EQ(view.currentFrame(), 1);
    EXPECT_TRUE(view.isLastFrame());
    // 7.2 s in total would reach frame 3 if the declared count of 5 were used in place of the two
    // frames found.
    run(5.0f);
    EXPECT_EQ(view.currentFrame(), 1);
}

TEST_F(FramelessComics, ShowingHidesAtOnce)
{
    cPromoComics& view = make();
    view.show(true);
    EXPECT_FALSE(view.isShown());
    // A view that is not shown answers false to input.
    EXPECT_FALSE(view.processInput(0.1f));
}
