// The notification banner and the achievements page drawn from the game's
// own layouts and art in a 1024 x 768 frame.

#include "src/MenuFixture.h"
#include "menus/cAchievements.h"
#include "cAchievementsSystem.h"
#include "notifications/cNotification.h"

namespace {

// Colours that tools/menuart draws: the banner's middle at its centre row,
// the badges of items 0 and 1.
const sRGBA kBannerMiddle{68, 91, 165, 255};
const sRGBA kBadge0{239, 16, 16, 255};
const sRGBA kBadge1{239, 60, 16, 255};

class NotificationRender : public MenuFixture {
protected:
    void SetUp() override
    {
        for (const char* name : {"common/notifications.xml", "atlases/notify.png", "atlases/notify_map.xml"})
            m_files[name] = packFile(name);
        MenuFixture::SetUp();
        g_achievements_system = new Engine::cAchievementsSystem();
        cApp::m_achievementNames = {{0, "first_victory"}, {1, "gold_medal"}};
    }
    void TearDown() override
    {
        g_achievements_system = nullptr;
        cApp::m_achievementNames.clear();
        MenuFixture::TearDown();
    }
};

TEST_F(NotificationRender, TheBannerRestsAtItsTargetWithTheKindsBadge)
{
    cNotification& notes = *cApp::getNotification();
    notes.show(0);
    for (int i = 0; i < 200 && notes.state() != cNotification::STATE_WAIT; ++i)
        notes.update(kDt);
    ASSERT_EQ(notes.state(), cNotification::STATE_WAIT);
    drawFrame([&] { notes.draw(); });
    // Width 400 centred: x from 312; target y 140, below the level's top
    // row; the 64-unit pieces.
    EXPECT_TRUE(nearColor(pixel(700, 172), kBannerMiddle, 3)) << pixel(700, 172);
    EXPECT_TRUE(nearColor(pixel(336, 172), kBadge0, 3)) << pixel(336, 172);
    EXPECT_TRUE(nearColor(pixel(512, 232), sRGBA{0, 0, 0, 255}, 0)) << "nothing below the banner";
    EXPECT_TRUE(nearColor(pixel(760, 40), sRGBA{0, 0, 0, 255}, 0)) << "the money counter's place stays clear";
}

TEST_F(NotificationRender, CompletedAchievementsAreBrightTheOthersGreyed)
{
    g_achievements_system->setProgress("first_victory", 100);
    cAchievements page;
    page.show(true);
    drawFrame([&] { page.draw(); });
    // Page 540 x 372 centred 106 below the middle, at (242, 304); list at
    // (20, 72), rows 84 apart; badges at (12, 20) in a row.
    const sRGBA bright = pixel(286, 408);
    const sRGBA grey = pixel(286, 492);
    EXPECT_TRUE(nearColor(bright, kBadge0, 3)) << bright;
    EXPECT_FALSE(nearColor(grey, kBadge1, 40)) << grey;
    EXPECT_LT(grey.r, kBadge1.r - 50) << "blended with the page: " << grey;
}

} // namespace
