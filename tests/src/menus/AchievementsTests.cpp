// The achievements page over a real notifications layout: which kinds are
// listed for a world configuration, rows keep their item indices around
// missing items, and rows of uncompleted achievements are greyed. The awards
// dialog keeps its game-service buttons hidden.

#include "src/StateFixture.h"
#include "menus/cAchievements.h"
#include "cAchievementsSystem.h"
#include "system/lists/guiList.h"
#include "system/widgets/guiManager.h"

#include <string>
#include <vector>

namespace {

using namespace state_test;

// The shift is done on an unsigned one, so bit(31) is well defined; k has to stay within 0 to 31.
constexpr uint32_t bit(int k) { return 1u << k; }

// Bits 0..15, 26, 27 and 29..31.
constexpr uint32_t kBase = 0xffffu | bit(26) | bit(27) | bit(29) | bit(30) | bit(31);

// Builds a layout of itemCount identical items. Their content does not matter to these tests, only
// how many there are, because a kind whose item index lies past the end gets no row.
std::string notificationsLayout(int itemCount)
{
    std::string xml = "<notifications><items>";
    for (int n = 0; n < itemCount; ++n)
        xml += "<item><image rect=\"0,0,8,8\"/></item>";
    return xml + "</items></notifications>";
}

class Achievements : public StateFixture {
protected:
    // Each pair is a world number and its holiday value, kept in two lists that run in parallel.
    // Both are cleared first, so a second call replaces the configuration instead of adding to it,
    // and the separate world count is set to match.
    void worlds(const std::vector<std::pair<uint32_t, int>>& list)
    {
        cWorld::m_worldNumbers.clear();
        cWorld::m_holidayWorlds.clear();
        for (const auto& w : list) {
            cWorld::m_worldNumbers.push_back(w.first);
            cWorld::m_holidayWorlds.push_back(w.second);
        }
        cWorld::m_worldCount = static_cast<int>(list.size());
    }
    // Writes the three layouts and creates the achievements system before makeState(). Tests build
    // their page only after this call.
    void start(int itemCount = 30)
    {
        folders.writeDocumentsFile("common/notifications.xml", notificationsLayout(itemCount));
        folders.writeDocumentsFile("mainmenu/achievements.xml",
                                   "<dialog bounding_box=\"400,300\"><list extents=\"300,200\"/></dialog>");
        folders.writeDocumentsFile("mainmenu/awards.xml",
                                   "<dialog><btn_gc_login/><btn_gc_name/><btn_gc_acheive/><btn_gc_leaderboard/></dialog>");
        g_achievements_system = new Engine::cAchievementsSystem();
        makeState();
    }
    void TearDown() override
    {
        // These are globals that outlive the fixture, so the names and the system of one test are
        // taken away before the next one runs.
        g_achievements_system = nullptr;
        cApp::m_achievementNames.clear();
        StateFixture::TearDown();
    }
    // Returns the ids in row order, so a comparison checks the order of the rows as well as which
    // ones exist.
    static std::vector<int> rowIds(guiList& list)
    {
        std::vector<int> ids;
        for (size_t i = 0; i < list.getItemCount(); ++i)
            ids.push_back(list.getItem(static_cast<int>(i))->m_id);
        return ids;
    }
};

TEST_F(Achievements, TheListedKindsFollowTheWorldConfiguration)
{
    // Holiday values 1 and 2 each add their own pair of kinds, 4 adds 20 to 23, 5 adds only 23,
    // and 0 and 3 add nothing to the base set.
    const struct {
        std::vector<std::pair<uint32_t, int>> worlds;
        uint32_t visible;
    } cases[] = {
        {{}, kBase},
        {{{100, 0}, {200, 0}}, kBase},
        {{{100, 1}}, kBase | bit(16) | bit(17)},
        {{{200, 2}}, kBase | bit(18) | bit(19)},
        {{{600, 4}}, kBase | bit(22) | bit(23) | bit(20) | bit(21)},
        {{{700, 5}}, kBase | bit(23)},
        {{{500, 3}}, kBase},
    };
    for (const auto& c : cases) {
        worlds(c.worlds);
        EXPECT_EQ(cAchievements::visibleKinds(), c.visible) << c.worlds.size();
    }
}

TEST_F(Achievements, RowsKeepTheirItemIndicesAroundMissingItems)
{
    // Twenty-six items give the indices 0 to 25, just enough for kind 27 and none for the kinds
    // after it.
    start(26);
    worlds({});   // items 0..25: kinds 0..23, 26 and 27
    cAchievements page;
    ASSERT_NE(page.list(), nullptr);
    std::vector<int> expected;
    // A row's id is its item index plus one. Kinds 16 to 23 are not listed here but still own
    // items 16 to 23, which is why the ids jump from 16 to 25.
    for (int n = 0; n < 16; ++n)
        expected.push_back(n + 1);
    expected.push_back(25);   // kind 26, item 24
    expected.push_back(26);   // kind 27, item 25
    EXPECT_EQ(rowIds(*page.list()), expected) << "kinds 29..31 have no item";
}

TEST_F(Achievements, RowsOfUncompletedAchievementsAreGreyed)
{
    start();
    worlds({});
    // Progress is stored under a name and this map leads from a kind to that name. Kinds 0 and 3
    // are also rows 0 and 3, since kinds 0 to 15 are all listed.
    cApp::m_achievementNames = {{0, "first"}, {3, "third"}};
    g_achievements_system->setProgress("first", 100);
    // One short of 100 tests the border: 99 still counts as uncompleted.
    g_achievements_system->setProgress("third", 99);
    cAchievements page;
    ASSERT_GE(page.list()->getItemCount(), 4u);
    auto* done = dynamic_cast<cAchievement*>(page.list()->getItem(0));
    auto* open = dynamic_cast<cAchievement*>(page.list()->getItem(3));
    ASSERT_TRUE(done && open);
    EXPECT_EQ(done->parts()[0]->m_color, 0xffffffffu);
    // The order matches parts(): image, title, message.
    const uint32_t grey[] = {cAchievement::kGreyImage, cAchievement::kGreyTitle, cAchievement::kGreyMessage};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(open->parts()[i]->m_color, grey[i]) << i;
}

TEST_F(Achievements, TheBackRequestClosesThePage)
{
    start();
    worlds({});
    cAchievements page;
    page.show(true);
    cApp::m_backRequest = true;
    EXPECT_TRUE(page.processInput(0.1f));
    EXPECT_FALSE(cApp::m_backRequest);
}

TEST_F(Achievements, TheAwardsServiceButtonsStayHidden)
{
    start();
    worlds({});
    cAwards awards;
    awards.show(true);
    EXPECT_TRUE(awards.isShown());
    // The buttons are still found by id although hidden, so a null here would mean the layout
    // lacks them.
    for (int id : {cAwards::ID_LOGIN, cAwards::ID_NAME, cAwards::ID_ACHIEVEMENTS, cAwards::ID_LEADERBOARDS}) {
        guiObject* button = awards.getObject(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_FALSE(button->m_visible) << id;
    }
    EXPECT_FALSE(awards.getObject(cAwards::ID_NAME)->m_enabled);
}

} // namespace
