// The notification queue and banner over a real layout and profile: item
// indices, once per kind, the all-shown kind, the mask migration, the slide
// machine, stars credited once, banner deferral and the banner width.

#include "src/StateFixture.h"
#include "cAchievementsSystem.h"
#include "notifications/cNotification.h"
#include "notifications/cNotificationControl.h"
#include "iXML.h"
#include "online/cFacebookStoriesManager.h"
#include "system/drawing/gfxRenderer.h"
#include "system/widgets/guiManager.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace state_test;

// 30 items (kinds 0..23 and 26..31); item n carries width 100 + n; kind 0
// credits 10 stars, kind 26 (item 24) 7.
std::string layout(int itemCount = 30, const char* background = "")
{
    // The way from -100 to 50 is 150 units at 100 a second, so a banner takes 1.5 s to come in,
    // rests for 1 s and takes 1.5 s to leave. The slide test steps its time by these numbers.
    std::string xml = "<notifications idle_time=\"1\" speed=\"0,100\" start=\"0,-100\" target=\"0,50\">";
    xml += std::string("<background>") + background + "</background><items>";
    // A width of its own for each item lets a test tell which one was found; a small itemCount
    // leaves the higher kinds without an item.
    for (int n = 0; n < itemCount; ++n) {
        xml += "<item width=\"" + std::to_string(100 + n) + "\"";
        if (n == 0)
            xml += " amount=\"10\"";
        if (n == 24)
            xml += " amount=\"7\"";
        xml += "/>";
    }
    // The ids are kinds: 0, 2 and 3 have an achievement, while 1 and 5 have none.
    xml += "</items><achievements>"
           "<achievement id=\"0\" name=\"first\"/><achievement id=\"2\" name=\"second\"/>"
           "<achievement id=\"3\" name=\"third\"/></achievements></notifications>";
    return xml;
}

class Notifications : public StateFixture {
protected:
    // Comes first in a test, since notes() goes through cApp::m_gameState. The layout file and the
    // achievements are in place before makeState() runs.
    void start(const std::string& xml = layout())
    {
        folders.writeDocumentsFile("common/notifications.xml", xml);
        g_achievements_system = new Engine::cAchievementsSystem();
        cApp::m_achievementNames = {{0, "first"}, {2, "second"}, {3, "third"}};
        makeState();
    }
    // These globals outlive a test, so they are put back here; a leftover banner state or stories
    // manager would reach the next test.
    void TearDown() override
    {
        g_achievements_system = nullptr;
        cApp::m_achievementNames.clear();
        cApp::m_bannerState = 0;
        cApp::m_storiesManager.reset();
        StateFixture::TearDown();
    }
    cNotification& notes() { return *cApp::m_gameState->notifications(); }
    int progress(const char* name) { return g_achievements_system->getProgress(name); }
};

// Records the calls a banner makes on its control.
class RecordingControl : public cNotificationControl {
public:
    // A control is told displacements, not positions, so the sum is what can be compared with the
    // way the banner has gone.
    void move(const Engine::cVector2& offset) override
    {
        moved.x += offset.x;
        moved.y += offset.y;
    }
    void onShown() override { ++shown; }
    void draw() override {}
    void onHidden() override { ++hidden; }
    // The control is a local of the test, so nothing may be freed here.
    void release() override {}
    Engine::cVector2 moved;
    int shown = 0;
    int hidden = 0;
};

// Kinds 24 and 25 have no item, so the kinds after them sit two places lower: 26 gives 24 and 31
// gives 29. The width then proves the element itself, 124 for kind 26.
TEST_F(Notifications, KindsMapToItemsAroundTheTwoWithout)
{
    start();
    const struct {
        int kind;
        int index;
    } cases[] = {{0, 0}, {23, 23}, {24, -1}, {25, -1}, {26, 24}, {31, 29}};
    for (const auto& c : cases) {
        EXPECT_EQ(cNotification::itemIndex(c.kind), c.index) << c.kind;
        const cNotification::sItem found = cNotification::item(c.kind);
        const Engine::iXML* item = found.element;
        if (c.index < 0) {
            EXPECT_EQ(item, nullptr) << c.kind;
        } else {
            ASSERT_NE(item, nullptr) << c.kind;
        }
        if (item) {
            EXPECT_EQ(item->getAttribute("width"), Engine::cWString(std::to_wstring(100 + c.index))) << c.kind;
        }
    }
}

// The mark is set when a kind is queued, not when its banner appears: no update() runs here, yet
// the second show(3) is refused. A silent entry leaves no mark, so 5 gets in twice.
TEST_F(Notifications, AKindIsQueuedOnceUnlessSilent)
{
    start();
    notes().show(3, nullptr, false);
    notes().show(3, nullptr, false);
    EXPECT_EQ(notes().queue(), std::deque<int>({3}));
    EXPECT_TRUE(notes().isShown(3));
    EXPECT_EQ(progress("third"), 100) << "the achievement is completed";

    notes().show(5, nullptr, true);
    notes().show(5, nullptr, true);
    EXPECT_EQ(notes().queue(), std::deque<int>({3, 5, 5}));
    EXPECT_FALSE(notes().isShown(5));
    // Kinds 32 and above have no bit and are never refused.
    notes().show(40);
    notes().show(40);
    // The entries are 3, 5, 5, 40, 40. A 32-bit mask has no place for kind 40, and shifting 1u
    // that far is undefined in C++, so bit 3 stays the only one set.
    EXPECT_EQ(notes().queue().size(), 5u);
    EXPECT_EQ(notes().shownMask(), 1u << 3);
}

// Counts the stories asked for, with their type, last post time and parameter.
class CountingStories : public Engine::cFacebookStoriesManager {
public:
    CountingStories() : Engine::cFacebookStoriesManager(static_cast<const char*>(nullptr), nullptr) {}
    // The result plays the gate's decision: after false the stored post time stays as it was,
    // after true it is replaced.
    bool post(int type, uint32_t lastPost, const Params& params) override
    {
        const auto id = params.find("id");
        posts.push_back({type, static_cast<int>(lastPost), id == params.end() ? "" : id->second});
        return answer;
    }
    struct sPost {
        int type;
        int lastPost;
        std::string parameter;
        bool operator==(const sPost& o) const
        {
            return type == o.type && lastPost == o.lastPost && parameter == o.parameter;
        }
    };
    std::vector<sPost> posts;
    bool answer = true;
};

TEST_F(Notifications, AShownKindWithAnAchievementPostsItsStoryOnce)
{
    start();
    // Moving the pointer does not move the object, so the reference stays good until TearDown()
    // resets the manager.
    auto owned = std::make_unique<CountingStories>();
    CountingStories& stories = *owned;
    cApp::m_storiesManager = std::move(owned);
    cGameState::setInt("last_achievement_post_time", 1234);
    // The two times differ so that a mix-up of the achievement gate and the story gate would show.
    cGameState::setInt("last_story_post_time", 99);

    notes().show(5, nullptr, false);    // no achievement
    notes().show(2, nullptr, true);     // silent
    EXPECT_TRUE(stories.posts.empty());

    stories.answer = false;   // the gate refuses: the last post time stays
    notes().show(3, nullptr, false);
    // The first call marked kind 3 although its post was refused, so this one asks for no second
    // story.
    notes().show(3, nullptr, false);
    ASSERT_EQ(stories.posts.size(), 1u);
    EXPECT_TRUE(stories.posts[0] == (CountingStories::sPost{1, 1234, "third"}));
    EXPECT_EQ(cGameState::getInt("last_achievement_post_time", 0), 1234);

    stories.answer = true;
    notes().show(0, nullptr, false);
    ASSERT_EQ(stories.posts.size(), 2u);
    EXPECT_TRUE(stories.posts[1] == (CountingStories::sPost{1, 1234, "first"}));
    EXPECT_NE(cGameState::getInt("last_achievement_post_time", 0), 1234) << "the time of this post";
    EXPECT_EQ(cGameState::getInt("last_story_post_time", 0), 99) << "the story's gate is its own";
}

TEST_F(Notifications, TheLastAvailableKindAlsoQueuesTheAllShownKind)
{
    // Worlds of the configuration: 100 and 200 without holidays, 300.
    start();
    // Available without holiday worlds: every bit but 15..17, 20..25, 28.
    uint32_t rest = 0xfcffffffu & ~((1u << 15) | (1u << 16) | (1u << 17) | (0xfu << 20) | (1u << 28));
    // Leaves 22 kinds: 0 to 14, 18, 19, 26, 27 and 29 to 31. Showing 21 of them must not be enough
    // for kind 15; the last, 31, brings the queue to 23 entries.
    std::vector<int> kinds;
    for (int k = 0; k < 32; ++k)
        if (rest & (1u << k))
            kinds.push_back(k);
    for (size_t i = 0; i + 1 < kinds.size(); ++i)
        notes().show(kinds[i]);
    EXPECT_FALSE(notes().isShown(15));
    notes().show(kinds.back());
    std::deque<int> queue = notes().queue();
    ASSERT_EQ(queue.size(), kinds.size() + 1);
    EXPECT_EQ(queue[queue.size() - 2], kinds.back());
    EXPECT_EQ(queue.back(), 15);
    // Kind 24 is not among the needed ones, and with 15 already marked nothing is put behind it.
    // The local queue is a copy taken before this call.
    notes().show(24);
    EXPECT_EQ(notes().queue().back(), 24) << "kind 15 is queued once";
    EXPECT_EQ(std::count(queue.begin(), queue.end(), 15), 1);
}

TEST_F(Notifications, HolidayAndWorld200ConfigurationsNeedTheirKinds)
{
    // A configuration with world 200 but without a holiday world 100: bits
    // 16 and 17 are free, 18, 19 and 27 are needed.
    start();
    // Shows every kind that has an item except 15 and 18, so 18 alone holds back the all-shown
    // kind.
    for (int k = 0; k < 32; ++k)
        if (k != 15 && k != 18 && (0xfcffffffu & (1u << k)))
            notes().show(k);
    EXPECT_FALSE(notes().isShown(15)) << "kind 18 of world 200 is still missing";
    notes().show(18);
    EXPECT_TRUE(notes().isShown(15));
}

TEST_F(Notifications, LoadMovesAStoredMaskIntoTheAchievements)
{
    start();
    // 5 is bits 0 and 2, the kinds of "first" and "second". The stored value goes to 0 once moved,
    // while the mask in memory keeps both bits.
    props<int>()["notification_already_shown"] = 5;
    notes().load();
    EXPECT_EQ(progress("first"), 100);
    EXPECT_EQ(progress("second"), 100);
    EXPECT_EQ(props<int>()["notification_already_shown"], 0);
    EXPECT_EQ(notes().shownMask(), 5u);
}

TEST_F(Notifications, LoadRebuildsTheMaskFromCompletedAchievements)
{
    start();
    g_achievements_system->setProgress("third", 100);
    // Only a full 100 counts as completed: 99 leaves bit 2 clear, and the mask is 8.
    g_achievements_system->setProgress("second", 99);
    notes().load();
    EXPECT_EQ(notes().shownMask(), 1u << 3);
}

TEST_F(Notifications, TheBannerSlidesInWaitsAndSlidesOut)
{
    start();
    RecordingControl control;
    notes().show(1, &control, false);
    EXPECT_FALSE(notes().isIdle());
    // This update only places the banner at its start; the 0.1 s moves nothing. Item 1 is 101
    // wide, hence x = -101 / 2 = -50.5.
    notes().update(0.1f);   // picks the entry
    ASSERT_EQ(notes().state(), cNotification::STATE_IN);
    EXPECT_FLOAT_EQ(notes().position().x, -50.5f) << "centred on the item's width";
    EXPECT_FLOAT_EQ(notes().position().y, -100.f);
    notes().update(1.0f);
    EXPECT_FLOAT_EQ(notes().position().y, 0.f);
    EXPECT_EQ(control.shown, 0);
    // A full second would carry it from 0 to 100; it is stopped at the target, so the control gets
    // 100 + 50 = 150 in all.
    notes().update(1.0f);   // reaches 50 and rests there
    EXPECT_EQ(notes().state(), cNotification::STATE_WAIT);
    EXPECT_FLOAT_EQ(notes().position().y, 50.f);
    EXPECT_EQ(control.shown, 1);
    EXPECT_FLOAT_EQ(control.moved.y, 150.f) << "moved by each frame's displacement";
    EXPECT_FLOAT_EQ(notes().widgets()->getObjects().front()->getOffset().x, -50.5f + screenWidth / 2.f);
    notes().update(0.5f);
    EXPECT_EQ(notes().state(), cNotification::STATE_WAIT);
    // The two halves add up to the idle time of 1 s. This update changes the state without moving
    // the banner, as the next sum shows: 150 - 75 = 75.
    notes().update(0.5f);
    EXPECT_EQ(notes().state(), cNotification::STATE_OUT);
    notes().update(0.75f);
    EXPECT_FLOAT_EQ(control.moved.y, 75.f);
    // Goes from -25 to -100 and ends the entry. The control is released before this step, so its
    // sum stays at 75 and does not return to 0.
    notes().update(0.75f);
    EXPECT_EQ(notes().state(), cNotification::STATE_IDLE);
    EXPECT_FLOAT_EQ(notes().position().y, -100.f);
    EXPECT_EQ(control.hidden, 1);
    EXPECT_FLOAT_EQ(control.moved.y, 75.f) << "let go before the last move";
    EXPECT_TRUE(notes().isIdle());
    notes().update(1.0f);
    EXPECT_EQ(control.shown, 1);
    EXPECT_EQ(control.hidden, 1);
}

// With items 0 to 2 alone, kind 7 finds no element. The entry has to leave the queue, or it would
// block the ones behind it.
TEST_F(Notifications, AMissingItemDropsTheEntry)
{
    start(layout(3));
    notes().show(7);
    notes().update(0.1f);
    EXPECT_TRUE(notes().isIdle());
    EXPECT_EQ(notes().state(), cNotification::STATE_IDLE);
}

TEST_F(Notifications, StarsAreCreditedOnceEvenWhenTheQueueIsCleared)
{
    start();
    cApp::m_gameState->setStars(0);
    notes().show(0);
    EXPECT_EQ(cApp::m_gameState->getStars(), 10);
    EXPECT_EQ(props<int>()["shop_money"], 10) << "saved with the mark";
    // Clearing drops the entry but not its mark, so the next show(0) is refused and pays nothing.
    notes().clear();
    notes().update(0.1f);
    notes().show(0);
    EXPECT_EQ(cApp::m_gameState->getStars(), 10);

    // A silent entry is credited when its banner starts.
    notes().show(26, nullptr, true);
    EXPECT_EQ(cApp::m_gameState->getStars(), 10);
    // Kind 26 uses item 24, whose amount is 7: 10 + 7 = 17.
    notes().update(0.1f);
    EXPECT_EQ(cApp::m_gameState->getStars(), 17);
    // Ten seconds take the banner through all its states, which shows that no later step pays
    // again.
    for (int i = 0; i < 10; ++i)
        notes().update(1.0f);
    EXPECT_EQ(cApp::m_gameState->getStars(), 17);
}

// State 2 is a banner put off because an entry is pending, and it turns to 1 when the queue runs
// idle. The loop is bounded so that a stuck queue fails the test instead of hanging it.
TEST_F(Notifications, TheDeferredBannerIsShownWhenTheQueueIsIdle)
{
    start();
    notes().show(1);
    cApp::showBanner();
    EXPECT_EQ(cApp::m_bannerState, 2);
    notes().update(0.1f);
    EXPECT_EQ(cApp::m_bannerState, 2);
    for (int i = 0; i < 10 && !notes().isIdle(); ++i)
        notes().update(1.0f);
    EXPECT_EQ(cApp::m_bannerState, 1);
}

TEST_F(Notifications, TheBackgroundCoversTheWidthWithMiddlePieces)
{
    start(layout(30, "<left rect=\"0,0,20,10\"/><middle rect=\"0,0,30,10\"/><right rect=\"0,0,20,10\"/>"));
    cNotificationBack* back = notes().background();
    ASSERT_NE(back, nullptr);
    const struct {
        int width;
        int middles;
    } cases[] = {{100, 2}, {101, 3}, {40, 0}, {10, 0}, {0, 0}};
    // The end pieces take 40 and the rest is filled with pieces of 30, rounded up: 60 gives 2 and
    // 61 gives 3. Widths below 40 leave a negative rest, which must count as 0.
    for (const auto& c : cases) {
        back->setWidth(c.width);
        EXPECT_EQ(back->middleCount(), c.middles) << c.width;
    }
}

TEST_F(Notifications, AMissingMiddlePieceGivesNoMiddle)
{
    // Without a middle piece there is no width to divide the rest by, so the count must come out
    // as 0.
    start(layout(30, "<left rect=\"0,0,20,10\"/>"));
    notes().background()->setWidth(400);
    EXPECT_EQ(notes().background()->middleCount(), 0);
}

} // namespace
