// The banners of the hero-tower collection: what a win, a co-op win and a
// defeat queue, the phases' durations, a touch that skips ahead and drops
// the queued banner, and the banners' colour word.

#include "TowersBarFixture.h"

#include "game/hud/cCollectHeroTowers.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiObject.h"

#include "cXML.h"

#include <vector>

namespace {

using namespace bar_test;

// The durations are passed as ready attribute text; an empty string leaves them out and so tests
// the defaults. The three banners share one picture and one place, so they are told apart by id.
std::string banners(const std::string& durations)
{
    std::string s = "<collect_hero_towers " + durations + ">";
    for (const char* tag : {"mission_over", "game_over", "management"})
        s += std::string("<") + tag + " texture=\"bar/banner_gold\" rect=\"0,184,256,32\" position=\"384,300\"/>";
    return s + "</collect_hero_towers>";
}

class CollectHeroTowers : public BarScreen {
protected:
    void TearDown() override
    {
        // The panel is destroyed before the document it was built from.
        m_panel.reset();
        m_xml.reset();
        state().m_gameMode = 0;
        BarScreen::TearDown();
    }

    // Builds a new panel and drops the old one before its document is replaced. The reference
    // returned is good until the next call.
    cCollectHeroTowers& make(const std::string& xml)
    {
        m_panel.reset();
        m_xml = std::make_unique<Engine::cXML>(xml.c_str(), static_cast<int>(xml.size()));
        m_panel = std::make_unique<cCollectHeroTowers>(m_xml.get());
        return *m_panel;
    }

    // The id of the visible banner, 0 for none.
    int shown() const
    {
        for (int id = 1; id <= 3; ++id)
            if (m_panel->widgets().getObject(id) && m_panel->widgets().getObject(id)->isVisible())
                return id;
        return 0;
    }

    void step(float dt)
    {
        // The touch script moves on first, so a press or release made before step() is seen by
        // this very update.
        TouchScript::frame();
        m_panel->update(dt);
    }

    // The banners in the order they start fading in, until the panel is idle.
    std::vector<int> play(float dt = 0.05f)
    {
        std::vector<int> order;
        // start() has already put the first banner into its fade-in, so the loop below sees no
        // change into that phase for it; it is recorded here.
        if (!m_panel->isIdle())
            order.push_back(shown());
        // The frame limit keeps a panel that never becomes idle from hanging the test: 2000 frames
        // of 0.05 s are 100 s.
        for (int i = 0; i < 2000 && !m_panel->isIdle(); ++i) {
            const int before = m_panel->getState();
            step(dt);
            // Counts the entry into the fade-in and not the frames spent there, so a banner is
            // recorded once.
            if (before != cCollectHeroTowers::FadingIn && m_panel->getState() == cCollectHeroTowers::FadingIn)
                order.push_back(shown());
        }
        return order;
    }

    std::unique_ptr<Engine::cXML> m_xml;
    std::unique_ptr<cCollectHeroTowers> m_panel;
};

TEST_F(CollectHeroTowers, AWinQueuesMissionOverThenManagementCoOpOnlyMissionOverADefeatNothing)
{
    // Mode 2 is the co-op game. Id 1 is the mission-over banner and id 3 the management one; an
    // empty list means that the panel never leaves idle.
    const struct {
        bool afterDefeat;
        int mode;
        std::vector<int> banners;
    } cases[] = {{false, 0, {1, 3}}, {false, 2, {1}}, {true, 0, {}}, {true, 2, {}}};
    for (const auto& c : cases) {
        state().m_gameMode = c.mode;
        cCollectHeroTowers& panel = make(banners("time_up=\"0.2\" time_down=\"0.2\" timeout=\"0.2\""));
        panel.start(c.afterDefeat);
        EXPECT_EQ(panel.isIdle(), c.afterDefeat);
        EXPECT_EQ(play(), c.banners) << c.afterDefeat << " " << c.mode;
        EXPECT_TRUE(panel.isIdle());
    }
}

TEST_F(CollectHeroTowers, WithDefaultDurationsABannerTakesThreeSecondsWithoutTouches)
{
    cCollectHeroTowers& panel = make(banners(""));
    EXPECT_FLOAT_EQ(panel.getTimeUp(), 1.0f);
    EXPECT_FLOAT_EQ(panel.getTimeDown(), 1.0f);
    EXPECT_FLOAT_EQ(panel.getTimeout(), 1.0f);
    panel.start(false);
    // One eighth is exact in binary, so the steps add up without rounding and the frame count can
    // be compared exactly: 8 frames for each of the three phases make 24.
    const float dt = 0.125f;
    int frames = 0;
    while (shown() == 1 && frames < 100) {
        step(dt);
        ++frames;
    }
    EXPECT_EQ(frames, 24) << "3 s at 1/8 s a frame";
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(panel.getState(), cCollectHeroTowers::FadingIn);
}

TEST_F(CollectHeroTowers, ATouchDuringTheFirstBannerFadesItOutAndDropsManagement)
{
    cCollectHeroTowers& panel = make(banners("time_up=\"1\" time_down=\"1\" timeout=\"1\""));
    panel.start(false);
    // Half of the fade-in: alpha stands at 0.5 and management waits in the queue.
    step(0.5f);
    EXPECT_EQ(panel.getState(), cCollectHeroTowers::FadingIn);
    EXPECT_EQ(panel.getQueue().size(), 1u);
    touch->press(cVector2(500, 400));
    step(0.25f);
    EXPECT_EQ(panel.getState(), cCollectHeroTowers::FadingOut);
    EXPECT_TRUE(panel.getQueue().empty());
    // The touched frame still adds its 0.25 to the 0.5 reached, and the fade-out starts from there
    // instead of jumping to full alpha. At the same rate three more steps of 0.25 s bring it to
    // zero.
    EXPECT_NEAR(panel.getAlpha(), 0.75f, 1e-5f);
    // The finger held: the fade-out runs on to its end; nothing follows.
    for (int i = 0; i < 3; ++i)
        step(0.25f);
    EXPECT_TRUE(panel.isIdle());
    // Idle does not hide the last banner: it keeps its visible flag, so being idle has to be asked
    // of the panel itself.
    EXPECT_EQ(shown(), 1);
    step(0.25f);
    EXPECT_TRUE(panel.isIdle());
    touch->release();
    step(0.25f);
    EXPECT_TRUE(panel.isIdle());
}

TEST_F(CollectHeroTowers, AHeldFingerStopsTheFadeInAndTheShownPhaseButNotTheFadeOut)
{
    cCollectHeroTowers& panel = make(banners("time_up=\"1\" time_down=\"1\" timeout=\"1\""));
    panel.start(false);
    // A step of exactly the phase's length already moves on to the next phase.
    step(1.0f);
    EXPECT_EQ(panel.getState(), cCollectHeroTowers::Shown);
    step(1.0f);
    EXPECT_EQ(panel.getState(), cCollectHeroTowers::FadingOut);
    EXPECT_EQ(panel.getQueue().size(), 1u);
    // In the fade-out a touch drops nothing more: management still follows.
    touch->press(cVector2(500, 400));
    step(0.5f);
    EXPECT_EQ(panel.getQueue().size(), 1u);
    touch->release();
    // The two half steps complete the 1 s fade-out, and the queued banner starts in the same
    // update.
    step(0.5f);
    EXPECT_EQ(panel.getState(), cCollectHeroTowers::FadingIn);
    EXPECT_EQ(shown(), 3);
}

TEST_F(CollectHeroTowers, TheBannersTakeTheAlphaInTheTopByteOfTheColourWord)
{
    // The alpha byte is cut, not rounded: 0.25 * 255 = 63.75 gives 0x3F and 0.5 * 255 = 127.5
    // gives 0x7F. The lower three bytes stay white.
    const struct {
        float alpha;
        uint32_t word;
    } words[] = {{0.0f, 0x00FFFFFFu}, {0.25f, 0x3FFFFFFFu}, {0.5f, 0x7FFFFFFFu}, {1.0f, 0xFFFFFFFFu}};
    for (const auto& w : words)
        EXPECT_EQ(cCollectHeroTowers::colorWord(w.alpha), w.word) << w.alpha;
    cCollectHeroTowers& panel = make(banners("time_up=\"1\" time_down=\"1\" timeout=\"1\""));
    panel.start(false);
    EXPECT_EQ(panel.widgets().getObject(1)->m_color, 0x00FFFFFFu);
    step(0.25f);
    EXPECT_EQ(panel.widgets().getObject(1)->m_color, 0x3FFFFFFFu);
    // The colour goes to the waiting banner too, although it is not visible yet.
    EXPECT_EQ(panel.widgets().getObject(3)->m_color, 0x3FFFFFFFu);
}

TEST_F(CollectHeroTowers, StopEndsThePanelAndDropsTheQueuedBanner)
{
    cCollectHeroTowers& panel = make(banners(""));
    // A marker value: neither start() nor stop() may write to this field.
    panel.m_finalState = 7;
    panel.start(false);
    panel.stop();
    EXPECT_TRUE(panel.isIdle());
    EXPECT_TRUE(panel.getQueue().empty());
    EXPECT_EQ(panel.m_finalState, 7);
    // The pack's layout.
    const cCollectHeroTowers packed;
    EXPECT_FLOAT_EQ(packed.getTimeout(), 2.0f);
    // The enumeration counts from zero and the widget ids from one, hence the + 1.
    EXPECT_NE(packed.widgets().getObject(cCollectHeroTowers::Management + 1), nullptr);
    // Without a layout the panel still runs its phases.
    cCollectHeroTowers bare(nullptr);
    bare.start(false);
    EXPECT_FALSE(bare.isIdle());
}

} // namespace
