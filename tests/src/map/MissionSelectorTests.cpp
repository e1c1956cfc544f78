// The missions of one world: the grid over pages, the button states from the
// profile, the next-mission marker, taps with and without a saved game, the
// missions beyond the edition and the world purchase.

#include "MapFixture.h"

#include "cInAppPurchase.h"
#include "map/cMissionSelector.h"
#include "state/cProfileProperties.h"
#include "state/cResumeGame.h"
#include "cXML.h"
#include "iFileManager.h"
#include "system/dialogs/cDialog.h"
#include "system/lists/cSlidePage.h"
#include "system/widgets/guiManager.h"

#include "store/cTransactions.h"

#include <gtest/gtest.h>

namespace {

// The key is built from the world's number, such as 100, whereas `show()` and `m_lastWorld` take
// the list index that `worldIndex()` returns. The state goes into the profile, so set it before
// `show()` for the buttons to pick it up.
void setMission(uint32_t world, int mission, int state)
{
    cGameState::setInt(formatProfileProperty2(PP_WORLD_MISSION_STATE, static_cast<int>(world), mission), state);
}

// The id is the mission number plus 4, not a position in the list: mission 13 is object 17
// although a world here has just 14 buttons. The cast is unchecked, and a null result stays null
// for the caller to test.
cMissionButton* buttonOf(cMissionSelector& selector, int mission)
{
    return static_cast<cMissionButton*>(selector.buttons()->getObject(mission + 4));
}

// Writes the start of a saved game as three 32-bit values in this order: file version, world
// number, mission. The world is the number (100), not its index. The file object is destroyed on
// return, before the caller asks `hasResumeGame()`.
void writeResume(int32_t world, int32_t mission)
{
    std::unique_ptr<Engine::iFile> file(Engine::iFileManager::m_this->create(getResumeGamePath(), true));
    const int32_t values[] = {static_cast<int32_t>(kResumeFileVersion), world, mission};
    file->write(values, sizeof values);
}

} // namespace

// The rule is a static function of plain numbers, so no view or profile is needed. The edition's
// cap outranks a stored medal: mission 3 with state 4 and a cap of 3 gives -1. Below the cap a
// stored positive state is returned as it is, and a stored 0 or -1 falls back on the previous
// mission's medal.
TEST(MissionStateTable, OpensFromTheProfileAndTheEdition)
{
    struct sCase {
        int m, stored, previous, countKey, capped, expected;
    } cases[] = {
        {0, 0, 0, -1, 14, 1},   // the first mission is always open
        {0, 4, 0, -1, 14, 4},
        {1, 0, 2, -1, 14, 1},   // a medal on the previous one opens it
        {1, 0, 1, -1, 14, 0},   // an open previous one does not
        {1, -1, 3, -1, 14, 1},
        {1, 0, 2, 14, 14, 0},   // only while the missions count key is absent or -1
        {5, 3, 0, -1, 14, 3},
        {3, 4, 4, -1, 3, -1},   // beyond this edition's missions
        {0, 0, 0, -1, 0, -1},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(cMissionSelector::missionState(c.m, c.stored, c.previous, c.countKey, c.capped), c.expected)
            << "m " << c.m << " stored " << c.stored << " previous " << c.previous << " key " << c.countKey;
}

// Holds one selector over the real layout file. A test sets profile states and `m_lastWorld`
// first, then calls `make()` and `show()`, because the buttons, marker and start page come from
// those values.
class MissionSelector : public MapFixture {
protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        layout = std::make_unique<Engine::cXML>(Engine::cString("missionselector/selectionmanager.xml"));
        ASSERT_TRUE(layout->isLoaded());
    }
    // The selector goes before the layout whose raw pointer it was given, and both go before the
    // base class deletes the particle manager.
    void TearDown() override
    {
        selector.reset();
        layout.reset();
        MapFixture::TearDown();
    }
    // Each call replaces the selector, so a reference from an earlier call dangles afterwards.
    // Static state, such as the purchase permission, carries over to the new one.
    cMissionSelector& make()
    {
        selector = std::make_unique<cMissionSelector>(layout.get());
        return *selector;
    }
    std::unique_ptr<Engine::cXML> layout;
    std::unique_ptr<cMissionSelector> selector;
};

TEST_F(MissionSelector, FourteenMissionsOnTwoPages)
{
    cMissionSelector& view = make();
    view.show(worldIndex(100));
    ASSERT_EQ(view.m_pages, 2);
    ASSERT_EQ(view.buttons()->getObjects().size(), 14u);
    // Scheme 4,3 with padding 200,170 in 1024 x 768; page 2 holds one row of
    // two buttons, half a padding above the centre.
    struct sCase {
        int mission;
        // Twelve buttons fill a page, so mission 11 is column 3, row 2: 212 + 3 * 200 = 812 and
        // 214 + 2 * 170 = 554. Mission 12 opens page 2, one screen width further on: 1024 + 512 -
        // 100 = 1436, and 384 - 85 = 299.
        float x, y;
    } cases[] = {{0, 212, 214}, {3, 812, 214}, {4, 212, 384}, {11, 812, 554}, {12, 1436, 299}, {13, 1636, 299}};
    for (const sCase& c : cases) {
        cMissionButton* button = buttonOf(view, c.mission);
        ASSERT_NE(button, nullptr) << c.mission;
        EXPECT_EQ(button->getPosition().x, c.x) << c.mission;
        EXPECT_EQ(button->getPosition().y, c.y) << c.mission;
    }
}

TEST_F(MissionSelector, ButtonsShowTheProfileStatesInTheirColours)
{
    const int states[] = {4, 3, 2, 1};
    for (int m = 0; m < 4; ++m)
        setMission(100, m, states[m]);
    cApp::m_gameState->m_lastWorld = worldIndex(100);
    cMissionSelector& view = make();
    view.show(worldIndex(100));
    // Missions 4 and 5 have nothing stored. Mission 3 is merely open (1), which is no medal, so
    // mission 4 stays locked, and so does mission 5 after it.
    const int expected[] = {4, 3, 2, 1, 0, 0};
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(buttonOf(view, m)->m_state, expected[m]) << m;
    // The marker sits on the open mission.
    ASSERT_NE(view.marker(), nullptr);
    EXPECT_EQ(view.m_markerPosition.x, 812);
    EXPECT_EQ(view.m_markerPosition.y, 214);

    // Only the buttons are drawn, without the marker, so its glints cannot tint the open button's
    // face and the colours can be compared exactly.
    drawFrame([&] { view.buttons()->draw(); });
    const sRGBA colours[] = {{240, 200, 30, 255}, {200, 200, 210, 255}, {176, 110, 50, 255},
                             {40, 110, 230, 255}, {128, 128, 128, 255}};
    for (int m = 0; m < 5; ++m) {
        const Engine::cVector2 at = buttonOf(view, m)->getPosition();
        // Samples up and left of the centre, still on the 80 x 80 face but away from the number in
        // its middle.
        const sRGBA got = pixel(static_cast<int>(at.x) - 30, static_cast<int>(at.y) - 30);
        EXPECT_EQ(got.r, colours[m].r) << m;
        EXPECT_EQ(got.g, colours[m].g) << m;
        EXPECT_EQ(got.b, colours[m].b) << m;
    }
}

TEST_F(MissionSelector, TheMarkerOnlyInTheLastWorld)
{
    setMission(100, 0, 4);
    cApp::m_gameState->m_lastWorld = worldIndex(200);
    cMissionSelector& view = make();
    view.show(worldIndex(100));
    EXPECT_EQ(view.marker(), nullptr);
    EXPECT_EQ(view.m_slide->m_currentPage, 0);
    // In the last world the page of the open mission is shown.
    for (int m = 0; m < 12; ++m)
        setMission(100, m, 3);
    cApp::m_gameState->m_lastWorld = worldIndex(100);
    view.show(worldIndex(100));
    EXPECT_NE(view.marker(), nullptr);
    EXPECT_EQ(view.m_slide->m_currentPage, 1);
}

TEST_F(MissionSelector, ATappedMissionStartsUnlessItIsLocked)
{
    setMission(100, 0, 4);
    setMission(100, 1, 1);
    cApp::m_gameState->m_lastWorld = worldIndex(100);
    cMissionSelector& view = make();
    view.show(worldIndex(100));
    int result = 0;
    // A tap runs over several frames, so the maximum keeps a 1 that `update()` may return in just
    // one of them.
    const auto step = [&] { result = std::max(result, view.update(kDt)); };
    // Mission 3 is locked: nothing.
    tap(812, 214, step);
    EXPECT_EQ(result, 0);
    tap(412, 214, step);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(cApp::m_gameState->m_lastMission, 1);
}

TEST_F(MissionSelector, ASavedGameOfTheMissionAsksAndOneOfAnotherIsDeleted)
{
    // Each case taps mission 0. A save of mission 1 is dropped and the level starts at once; a
    // save of mission 0 holds the start back until the dialog is answered.
    struct sCase {
        int32_t savedMission;
        float answerX; // 0: no dialog expected
        bool kept;
    } cases[] = {{1, 0, false}, {0, 0.0f, true}, {0, 1.0f, false}};
    for (const sCase& c : cases) {
        cApp::m_gameState->m_lastWorld = worldIndex(100);
        cMissionSelector& view = make();
        view.show(worldIndex(100));
        writeResume(100, c.savedMission);
        ASSERT_TRUE(hasResumeGame());
        int result = 0;
        const auto step = [&] { result = std::max(result, view.update(kDt)); };
        tap(212, 214, step);
        if (c.savedMission != 0) {
            EXPECT_EQ(result, 1);
            EXPECT_FALSE(hasResumeGame());
            continue;
        }
        EXPECT_EQ(result, 0);
        ASSERT_NE(view.resumeDialog(), nullptr);
        // Left keeps the file (the level resumes it), right deletes it.
        tap(c.answerX == 0.0f ? 400.0f : 600.0f, 459, step);
        EXPECT_EQ(result, 1) << c.answerX;
        EXPECT_EQ(view.resumeDialog(), nullptr);
        EXPECT_EQ(hasResumeGame(), c.kept) << c.answerX;
        // The case that keeps the file would otherwise leave it for whatever runs next.
        deleteResumeGame();
    }
}

namespace {

// Records what the game asks the store for.
class RecordingStore : public Engine::cInAppPurchase {
public:
    void requestProducts() override {}
    void restorePurchases() override {}
    bool buyFeature(const Engine::cString& name) override
    {
        bought.push_back(name);
        return true;
    }
    bool canMakePayments() override { return payments; }
    std::vector<std::string> bought;
    bool payments = true;
};

} // namespace

// Switches to edition type 0, where caps and coming-soon worlds count, and installs the recording
// store. The purchase permission is static and outlives a selector, so it is reset both before and
// after each test.
class MissionsBeyondTheEdition : public MissionSelector {
protected:
    void SetUp() override
    {
        MissionSelector::SetUp();
        // This replaces the game state and reloads the worlds, so it must come before any selector
        // is made or world index looked up.
        useEdition(0);
        store = new RecordingStore();
        g_in_app_purchase = store;
        transactions = std::make_unique<cTransactions>();
        cMissionSelector::setPurchaseAllowed(true);
    }
    void TearDown() override
    {
        transactions.reset();
        g_in_app_purchase = nullptr;
        cMissionSelector::setPurchaseAllowed(true);
        MissionSelector::TearDown();
    }
    // Returns the highest result `update()` gave during the tap; 0 means that no mission started.
    int tapFirst(cMissionSelector& view, float x, float y)
    {
        int result = 0;
        tap(x, y, [&] { result = std::max(result, view.update(kDt)); });
        return result;
    }
    RecordingStore* store = nullptr;
    std::unique_ptr<cTransactions> transactions;
};

TEST_F(MissionsBeyondTheEdition, ComingSoonPurchaseOrNoNetwork)
{
    // World 700 shows 2 of its missions; world 500 is coming soon.
    const int capped = worldIndex(700);
    const int soon = worldIndex(500);
    ASSERT_GE(capped, 0);
    ASSERT_GE(soon, 0);
    cApp::m_gameState->m_lite = true;
    // Medals are stored even for missions out of reach, to show that the cap wins over the
    // profile.
    for (int m = 0; m < 4; ++m) {
        setMission(700, m, 4);
        setMission(500, m, 4);
    }
    cMissionSelector& view = make();
    view.show(soon);
    EXPECT_EQ(buttonOf(view, 0)->m_state, -1);
    // Eight missions in rows of four: the first at the top left.
    EXPECT_EQ(tapFirst(view, 212, 214), 0);
    EXPECT_NE(view.comingSoonDialog(), nullptr);
    EXPECT_TRUE(store->bought.empty());

    cMissionSelector& cappedView = make();
    cappedView.show(capped);
    EXPECT_EQ(buttonOf(cappedView, 1)->m_state, 4);
    EXPECT_EQ(buttonOf(cappedView, 2)->m_state, -1);
    network->up = false;
    // x = 612 is mission 2 (212 + 2 * 200), the first one beyond the two this world shows.
    EXPECT_EQ(tapFirst(cappedView, 612, 214), 0);
    EXPECT_NE(cappedView.noInternetDialog(), nullptr);
    EXPECT_TRUE(store->bought.empty());

    cMissionSelector& online = make();
    online.show(capped);
    network->up = true;
    EXPECT_EQ(tapFirst(online, 612, 214), 0);
    ASSERT_EQ(store->bought.size(), 1u);
    EXPECT_EQ(store->bought[0], "World2");
    // No second purchase while one runs.
    EXPECT_FALSE(cMissionSelector::isPurchaseAllowed());
    // The first purchase was never dispatched, so the permission is still off and this tap must
    // not reach the store.
    tapFirst(online, 612, 214);
    EXPECT_EQ(store->bought.size(), 1u);
}

TEST_F(MissionsBeyondTheEdition, AFailedOrCancelledPurchaseMayBeTriedAgain)
{
    cMissionSelector& view = make();
    network->up = true;
    const int states[] = {cTransactionDelegate::kFailed, cTransactionDelegate::kCancelled,
                          cTransactionDelegate::kPurchased};
    for (int state : states) {
        cMissionSelector::purchaseWorld(worldIndex(700));
        EXPECT_FALSE(cMissionSelector::isPurchaseAllowed()) << state;
        // Every outcome must give the permission back, or the next round could not buy and the
        // final count would fall short of 3. Only a completed purchase is reported as handled.
        const int handled = cTransactionDelegate::dispatch("World2", state, 1);
        EXPECT_EQ(handled, state == cTransactionDelegate::kPurchased ? 1 : 0) << state;
        EXPECT_TRUE(cMissionSelector::isPurchaseAllowed()) << state;
    }
    EXPECT_EQ(store->bought.size(), 3u);
    (void)view;
}

TEST_F(MissionsBeyondTheEdition, OneProductEntryPerWorldIndex)
{
    cMissionSelector& view = make();
    ASSERT_EQ(view.purchases().size(), static_cast<size_t>(cApp::m_gameState->getWorldCount()));
    EXPECT_EQ(view.purchases()[static_cast<size_t>(worldIndex(700))], "World2");
    EXPECT_EQ(view.purchases()[static_cast<size_t>(worldIndex(100))], "");
    // A world without a product or past the list buys nothing and leaves the
    // next purchase possible.
    for (int index : {worldIndex(100), 99, -1}) {
        cMissionSelector::purchaseWorld(index);
        EXPECT_TRUE(store->bought.empty()) << index;
        EXPECT_TRUE(cMissionSelector::isPurchaseAllowed()) << index;
    }
}

// Zero columns and rows count as one each, so 14 missions need 14 pages. The last button is
// centred on page 13: 512 + 13 * 1024 = 13824.
TEST_F(MissionSelector, ZeroSchemeEntriesLayOutOneButtonAPage)
{
    const std::string text = "<l><mission_selector icons_scheme=\"0,0\" icons_padding=\"200,170\">"
                              "<icons texture=\"map/mission_frames\" rect=\"0,400,96,96\" hotspot=\"48,48\" "
                              "frames=\"5\" fps=\"0\"/></mission_selector></l>";
    // Declared before the view that is given its address, so it is destroyed after it.
    Engine::cXML zero(text.c_str(), static_cast<int>(text.size()));
    cMissionSelector view(&zero);
    view.show(worldIndex(100));
    EXPECT_EQ(view.m_columns, 1);
    EXPECT_EQ(view.m_rows, 1);
    EXPECT_EQ(view.m_pages, 14);
    ASSERT_EQ(view.buttons()->getObjects().size(), 14u);
    // Each alone in the middle of its page.
    const Engine::cVector2 last = buttonOf(view, 13)->getPosition();
    EXPECT_EQ(last.x, 512 + 13 * 1024);
    EXPECT_EQ(last.y, 384);
}
