// The world row: pages, the stored page, icon scales, one icon per world
// index, icon states and what a tap on each kind of world answers.

#include "MapFixture.h"

#include "cProfile.h"
#include "map/cWorldSelector.h"
#include "cXML.h"
#include "social/cTournament.h"
#include "system/lists/cPageMarker.h"
#include "system/lists/cSlidePage.h"
#include "system/drawing/gfxFont.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(WorldSelectorPages, CountAndStoredPageClamp)
{
    // Pages are rounded up, so 7 items by 3 need 3. A page size below 1 counts as 1, which gives 5
    // pages for 5 items, and no items give no pages.
    struct sCase {
        int items, perPage, pages;
    } counts[] = {{7, 3, 3}, {3, 3, 1}, {6, 3, 2}, {1, 1, 1}, {0, 3, 0}, {5, 0, 5}, {5, -2, 5}};
    for (const sCase& c : counts)
        EXPECT_EQ(cWorldSelector::pageCount(c.items, c.perPage), c.pages) << c.items << "/" << c.perPage;

    struct sClamp {
        // The highest page allowed is the page count less one: 7 items by 3 end at page 2, so 5
        // becomes 2. Without items the result is 0 and not -1.
        int page, count, perPage, expected;
    } clamps[] = {{5, 7, 3, 2}, {2, 7, 3, 2}, {1, 3, 3, 0}, {-4, 7, 3, 0}, {3, 7, 0, 3}, {9, 0, 3, 0}};
    for (const sClamp& c : clamps)
        EXPECT_EQ(cWorldSelector::clampPage(c.page, c.count, c.perPage), c.expected)
            << c.page << " of " << c.count << "/" << c.perPage;
}

TEST(WorldSelectorScale, OneAtTheCentreShrinkingAway)
{
    struct sCase {
        // Expected is 1 - sin(d / (zero + 512)), with d the distance from the centre of a width of
        // 1024. At x 812 and zero 600 that is 1 - sin(300 / 1112), about 0.73, and the same at 212
        // on the other side. A zero of 0 turns the scaling off, so x 100 still gives 1.
        float x, zero, expected;
    } cases[] = {
        {512, 0, 1},
        {100, 0, 1},
        {512, 600, 1},
        {812, 600, 1 - std::sin(300.0f / 1112.0f)},
        {212, 600, 1 - std::sin(300.0f / 1112.0f)},
        {1536, 1200, 1 - std::sin(1024.0f / 1712.0f)},
    };
    for (const sCase& c : cases)
        EXPECT_NEAR(cWorldIcon::scaleAt(c.x, c.zero, 1024), c.expected, 1e-5f) << c.x << " " << c.zero;
}

class WorldSelector : public MapFixture {
protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        layout = std::make_unique<Engine::cXML>(Engine::cString("missionselector/selectionmanager.xml"));
        ASSERT_TRUE(layout->isLoaded());
    }
    void TearDown() override
    {
        // The selector was built on a plain pointer to the layout, so it goes first, and both go
        // before the base fixture is torn down.
        selector.reset();
        layout.reset();
        MapFixture::TearDown();
    }
    // Builds a fresh row from the current game state, so stored values have to be set before the
    // call. The previous row is destroyed, and references to it or its icons end with it.
    cWorldSelector& make()
    {
        selector = std::make_unique<cWorldSelector>(layout.get());
        selector->show();
        return *selector;
    }
    // Gives the highest answer among the updates of one tap: 0 for nothing, 1 for a world with
    // missions, 2 for survival and 3 for comics.
    int tapAt(float x, float y)
    {
        int result = 0;
        tap(x, y, [&] { result = std::max(result, selector->update(kDt)); });
        return result;
    }
    std::unique_ptr<Engine::cXML> layout;
    std::unique_ptr<cWorldSelector> selector;
};

TEST_F(WorldSelector, PagesOfThreeWithTheStoredPageLowered)
{
    // Seven icons in threes make pages 0 to 2, so the stored 7 has to come down to 2.
    cGameState::setInt("last_selected_page", 7);
    cWorldSelector& row = make();
    // The six worlds and the co-op world appended after them.
    ASSERT_EQ(row.icons().size(), 7u);
    EXPECT_EQ(row.m_slide->m_pageCount, 3);
    EXPECT_TRUE(row.m_paged);
    ASSERT_NE(row.m_pageMarker, nullptr);
    EXPECT_EQ(row.m_slide->m_currentPage, 2);
    // Three icons 400 apart, the same spacing as the tap positions 112, 512 and 912.
    EXPECT_EQ(row.m_slide->m_pageWidth, 1200);
    // Stars: "%d/%d" with the profile's stars and the sum of the first
    // finish values of the world's missions.
    cGameState::setInt("world_100_stars", 12);
    // From here on row must not be used, because this call destroys the selector it refers to.
    cWorldSelector& again = make();
    const cWorldIcon& first = *again.icons()[0];
    ASSERT_NE(first.m_info, nullptr);
    EXPECT_EQ(first.m_info->getText(), Engine::cWString(L"12/2650"));
}

TEST_F(WorldSelector, StatesFromTheEdition)
{
    useEdition(0);
    cWorldSelector& row = make();
    struct sCase {
        uint32_t number;
        int state;
    } cases[] = {{100, cWorldIcon::kAvailable}, {500, cWorldIcon::kComingSoon}, {700, cWorldIcon::kNotAllLevels},
                 {900, cWorldIcon::kAvailable}};
    for (const sCase& c : cases) {
        const int index = worldIndex(c.number);
        // Stops on a world that is not in the list, before its index is cast to an unsigned type.
        ASSERT_GE(index, 0) << c.number;
        EXPECT_EQ(row.icons()[static_cast<size_t>(index)]->m_state, c.state) << c.number;
    }
    // The capped world needs its missions count key to be capped.
    cGameState::setInt("world_700_missions_count", 2);
    cWorldSelector& capped = make();
    EXPECT_EQ(capped.icons()[static_cast<size_t>(worldIndex(700))]->m_state, cWorldIcon::kNotAllLevels);
}

TEST_F(WorldSelector, ATapAnswersByTheKindOfWorld)
{
    cWorldSelector& row = make();
    // Page 0: worlds 100, 200 and the comics at 112, 512 and 912.
    EXPECT_EQ(tapAt(512, 384), 1);
    EXPECT_EQ(cApp::m_gameState->m_lastWorld, worldIndex(200));
    EXPECT_EQ(row.m_selectedWorld, worldIndex(200));
    EXPECT_TRUE(reports->has("tap_world"));
    EXPECT_EQ(tapAt(912, 384), 3);
    EXPECT_EQ(cApp::m_gameState->m_lastWorld, worldIndex(900));
    // Between the icons: nothing.
    EXPECT_EQ(tapAt(352, 384), 0);
    EXPECT_EQ(cApp::m_gameState->m_lastWorld, worldIndex(900));
}

TEST_F(WorldSelector, ASurvivalWorldWithoutNetworkStaysAndTellsSo)
{
    cApp::m_tournamentEvents = new cTournamentEventManager();
    cGameState::setInt("last_selected_page", 1);
    cWorldSelector& row = make();
    // The tap positions below belong to page 1, so on another page they would hit other worlds.
    ASSERT_EQ(row.m_slide->m_currentPage, 1);
    // Page 1: worlds 500, 700 and the survival world at 912.
    network->up = false;
    EXPECT_EQ(tapAt(912, 384), 0);
    // The world is remembered even though the tap answers 0, and the row stays on its page, so the
    // same tap works once the network is up.
    EXPECT_EQ(cApp::m_gameState->m_lastWorld, worldIndex(800));
    EXPECT_EQ(cGameState::getInt("last_selected_page", -1), 1);
    network->up = true;
    EXPECT_EQ(tapAt(912, 384), 2);
    delete cApp::m_tournamentEvents;
    cApp::m_tournamentEvents = nullptr;
}

class WorldSelectorGap : public WorldSelector {
protected:
    WorldSelectorGap()
    {
        // The second configured world has no element.
        m_files["game/worlds.xml"] =
            "<worlds_info><worlds>"
            "<world world_number=\"100\" path=\"game/missions/world_100.xml\">"
            "<icon texture=\"map/world_0\" rect=\"0,96,128,128\" hotspot=\"64,64\"/></world>"
            "<world world_number=\"900\" comics_world=\"1\">"
            "<icon texture=\"map/world_5\" rect=\"128,224,128,128\" hotspot=\"64,64\"/></world>"
            "<world world_number=\"500\" path=\"game/missions/world_500.xml\">"
            "<icon texture=\"map/world_2\" rect=\"256,96,128,128\" hotspot=\"64,64\"/></world>"
            "</worlds></worlds_info>";
        // Four worlds are configured in the order 100, 200, 900, 500 but three have elements,
        // which leaves index 1 without one.
        m_files["game/game_configs.xml"] =
            "<game_configs><ios><Type-1><Full>"
            "<w world_number=\"100\" mission_count=\"-1\"/><w world_number=\"200\" mission_count=\"-1\"/>"
            "<w world_number=\"900\" mission_count=\"-1\"/><w world_number=\"500\" mission_count=\"-1\"/>"
            "</Full></Type-1></ios></game_configs>";
    }
};

TEST_F(WorldSelectorGap, EachIconKeepsItsWorldIndex)
{
    ASSERT_EQ(worldIndex(900), 2);
    // Three elements for four worlds: the indices below three that have an
    // element get an icon.
    cWorldSelector& row = make();
    // Indices 0, 1 and 2 are tried and index 1 has no element, so two icons remain. World 500 has
    // an element, but its index 3 is past the three tried.
    ASSERT_EQ(row.icons().size(), 2u);
    EXPECT_EQ(row.icons()[0]->m_worldIndex, 0);
    // The second icon stands at position 1 but keeps index 2. Using the position would make a tap
    // on it select world 200.
    EXPECT_EQ(row.icons()[1]->m_worldIndex, 2);
    // The second icon in the row is the comics world (index 2), not world 200.
    EXPECT_EQ(tapAt(512, 384), 3);
    EXPECT_EQ(cApp::m_gameState->m_lastWorld, 2);
    EXPECT_EQ(tapAt(112, 384), 1);
    EXPECT_EQ(cApp::m_gameState->m_lastWorld, 0);
}

TEST_F(WorldSelector, ZeroIconsPerPageCountsOneAndANegativeStoredPageIsTheFirst)
{
    const std::string text = "<l><world_selector icons_per_page=\"0\" icons_delta=\"300\"/></l>";
    Engine::cXML zero(text.c_str(), static_cast<int>(text.size()));
    cGameState::setInt("last_selected_page", -3);
    // A local row on a layout held in memory. It is declared after the layout and so destroyed
    // before it.
    cWorldSelector row(&zero);
    row.show();
    EXPECT_EQ(row.m_iconsPerPage, 1);
    EXPECT_EQ(row.m_slide->m_pageCount, 7);
    // One icon per page, so the page is as wide as the icon spacing of 300.
    EXPECT_EQ(row.m_slide->m_pageWidth, 300);
    EXPECT_EQ(row.m_slide->m_currentPage, 0);
    EXPECT_EQ(row.m_page, 0);
}

TEST(LayoutIntegerFormat, OnlyPercentDTakesValues)
{
    // Values are used up by "%d" alone: in "%s %n %d %d" with one value, the first "%d" gets the 1
    // and the second, with none left, prints 0. "%%" becomes a single percent sign, and a lone one
    // at the end is kept.
    struct sCase {
        const wchar_t* format;
        std::vector<int> values;
        const wchar_t* expected;
    } cases[] = {
        {L"%d/%d", {12, 2650}, L"12/2650"},
        {L"Score %d", {-5}, L"Score -5"},
        {L"%d%% more", {20}, L"20% more"},
        // No argument is read for other conversions, nor past the values.
        {L"%s %n %d %d", {1}, L"%s %n 1 0"},
        {L"plain", {}, L"plain"},
        {L"trailing %", {3}, L"trailing %"},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(formatIntegers(Engine::cWString(c.format), c.values), Engine::cWString(c.expected));
}
