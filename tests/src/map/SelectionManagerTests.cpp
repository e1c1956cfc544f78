// The map screen: its views and buttons, the back request, the bonus
// button's action and text, the co-op button and the partner search that
// turns into a bot game.

#include "MapFixture.h"

#include "cInAppPurchase.h"
#include "map/cMissionSelector.h"
#include "state/cResumeGame.h"
#include "map/cSelectionManager.h"
#include "map/cWorldSelector.h"
#include "game/cooperation/cMatchingPartnerView.h"
#include "game/cooperation/cSessionState.h"
#include "game/cooperation/iCloudMessaging.h"
#include "iFileManager.h"
#include "store/cBonusActions.h"
#include "store/cKeyedBonusAction.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include <gtest/gtest.h>

namespace {

// A registry of actions with given percents; names not listed are absent.
class ActionTable {
public:
    // Keeps the current registry pointer, fills a registry of its own and then points the global
    // at it. The object must outlive the code that reads bonusActions during the test.
    ActionTable(std::initializer_list<std::pair<const char*, int>> active, std::vector<const char*> inactive = {})
        : m_saved(bonusActions)
    {
        for (const auto& entry : active) {
            auto action = std::make_unique<cKeyedBonusAction>(entry.first, std::string(entry.first) + "_action", entry.second);
            // The duration is set before the start, so the action is already running with it when
            // the test asks for the active ones.
            action->setDuration(3600);
            action->start();
            m_registry[entry.first] = std::move(action);
        }
        // A name that is already active is skipped, so every case can pass the same inactive list.
        // Their 99 is above every active percent used in these tests, so an inactive action that
        // was counted by mistake would win and fail the check.
        for (const char* name : inactive)
            if (!m_registry.count(name))
                m_registry[name] = std::make_unique<cKeyedBonusAction>(name, std::string(name) + "_action", 99);
        bonusActions = &m_registry;
    }
    // Puts the earlier registry back before m_registry destroys its actions, so the global does
    // not point at a dead map. Nested tables have to end in reverse order, as scoped objects do.
    ~ActionTable() { bonusActions = m_saved; }

private:
    BonusActionRegistry m_registry;
    BonusActionRegistry* m_saved;
};

// Answers the link state the test sets.
class FixedLink : public iCloudMessaging {
public:
    void connect() override {}
    void disconnect() override {}
    void createGame() override {}
    void joinRandomGame() override {}
    bool send(const iRequestCommand&) override { return false; }
    void emptyHook() override {}
    void update(float*) override {}
    int getState() const override { return state; }
    // Read on every getState call, so a test can change it while the screen is loaded. The default
    // 8 is one of the values that enable the co-op button.
    int state = 8;
};

} // namespace

TEST(SelectionBonusChoice, TheGreatestPercentTiesKeepingTheEarlier)
{
    struct sCase {
        std::initializer_list<std::pair<const char*, int>> active;
        // Null when no action is expected. In a tie, earlier means the chooser's own order and not
        // the order of the case: fifty_percent is listed before christmas2012_to_2013, both at 10,
        // and the latter is chosen. An action such as may9 is not a candidate, even when it is
        // active at 90.
        const char* shown;
    } cases[] = {
        {{{"bonus", 20}, {"olympics", 20}}, "bonus"},
        {{{"bonus", 20}, {"olympics", 20}, {"fifty_percent", 50}}, "fifty_percent"},
        {{{"christmas2013_to_2014", 30}, {"olympics", 40}}, "olympics"},
        {{{"fifty_percent", 10}, {"christmas2012_to_2013", 10}}, "christmas2012_to_2013"},
        {{{"may9", 90}}, nullptr},
        {{}, nullptr},
    };
    for (const sCase& c : cases) {
        // Inactive actions of a greater percent count 0.
        ActionTable table(c.active, {"bonus", "olympics", "christmas2012_to_2013"});
        cBonusActionBase* shown = cSelectionManager::chooseBonusAction();
        // No action is spelled "none" on both sides, so a null result can be compared and printed
        // like a name.
        const std::string name = shown ? shown->name() : std::string("none");
        EXPECT_EQ(name, c.shown ? c.shown : "none");
    }
}

TEST(SelectionBonusText, PercentInPlaceOfTheFirstPercentDElseTheFirstThirty)
{
    // One replacement is made at most. "%d" is looked for first, so "%d of 30" with 7 keeps its
    // 30, and the number 30 is replaced only in a text without "%d". A text with neither comes
    // back unchanged.
    struct sCase {
        const wchar_t* text;
        int percent;
        const wchar_t* expected;
    } cases[] = {
        {L"+%d stars", 25, L"+25 stars"},
        {L"%d and %d", 5, L"5 and %d"},
        {L"30 off, 30 more", 45, L"45 off, 30 more"},
        {L"no number", 45, L"no number"},
        {L"%d of 30", 7, L"7 of 30"},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(cSelectionManager::percentText(Engine::cWString(c.text), c.percent), Engine::cWString(c.expected))
            << c.percent;
}

TEST(SelectionCoopButton, NotOnAnIPadTwoBelowSevenZero)
{
    // The device is shared by the whole process, so it is kept here and put back at the end.
    const Platform::sDeviceInfo saved = Platform::getDevice();
    struct sCase {
        // The full model counts, not just its "iPad2," prefix: iPad2,4 at 6.1 has the button while
        // iPad2,1 at 6.1 has not. Version 7.0 itself is already enough.
        const char* hardware;
        float version;
        bool shown;
    } cases[] = {{"iPad2,1", 6.1f, false}, {"iPad2,3", 6.9f, false}, {"iPad2,2", 7.0f, true},
                 {"iPad2,4", 6.1f, true},  {"iPhone5,2", 6.1f, true}};
    for (const sCase& c : cases) {
        // Each case starts from the saved device, so nothing but the model and the version differs
        // between them.
        Platform::sDeviceInfo device = saved;
        device.hardwareModel = c.hardware;
        device.systemVersion = c.version;
        Platform::setDevice(device);
        EXPECT_EQ(cSelectionManager::hasCoopButton(), c.shown) << c.hardware << " " << c.version;
    }
    Platform::sDeviceInfo ipad;
    ASSERT_TRUE(Platform::findDevicePreset("ipad", ipad));
    Platform::setDevice(ipad);
    EXPECT_FALSE(cSelectionManager::hasCoopButton()) << "the ipad preset is an iPad 2 at 6.1";
    Platform::setDevice(saved);
}

class SelectionManager : public MapFixture {
protected:
    // Sets a phone that is not one of the iPad models without the co-op button, so that tests of
    // the button depend on the world and the view alone. The device is saved after the base
    // set-up, so TearDown gives back what that left.
    void SetUp() override
    {
        MapFixture::SetUp();
        savedDevice = Platform::getDevice();
        Platform::sDeviceInfo phone;
        ASSERT_TRUE(Platform::findDevicePreset("iphone5", phone));
        Platform::setDevice(phone);
    }
    void TearDown() override
    {
        // The screen goes first, while the session and the messaging object it may use still
        // exist.
        screen.reset();
        // Tests without a search have no session; deleting a null pointer does nothing.
        delete Cooperation::cSessionState::get();
        cApp::m_cloudMessaging.reset();
        cApp::m_mode = 0;
        cApp::m_state = 0;
        Platform::setDevice(savedDevice);
        MapFixture::TearDown();
    }
    // Loads the screen the way a caller would: the wanted view is set first, then precache, then
    // loadStep until it answers 1.
    cSelectionManager& load(int view)
    {
        screen = std::make_unique<cSelectionManager>();
        screen->m_requestedView = view;
        screen->precache();
        // The work is done in the condition, so the body is empty. The limit of 200 steps keeps a
        // load that never finishes from hanging the run.
        for (int i = 0; i < 200 && screen->loadStep() != 1; ++i) {
        }
        return *screen;
    }
    // Runs one frame of the screen. In these tests 0 means stay on the map, 1 the main menu, 2 the
    // shop and 3 a level.
    int step() { return screen->update(kDt); }

    std::unique_ptr<cSelectionManager> screen;
    Platform::sDeviceInfo savedDevice;
};

TEST_F(SelectionManager, EachViewAnswersItsButtonsAndTheBackKey)
{
    cSelectionManager& map = load(cSelectionManager::kWorlds);
    ASSERT_NE(map.widgets(), nullptr);
    EXPECT_EQ(map.currentView(), cSelectionManager::kWorlds);

    // The back key stands for the back button: from the worlds, the main menu.
    cApp::m_backRequest = true;
    // The request is used up by the update that answers it; otherwise the next frame would go back
    // once more.
    EXPECT_EQ(step(), 1);
    EXPECT_FALSE(cApp::m_backRequest);
    EXPECT_TRUE(reports->has("tap_worlds_back"));

    // Shop from the worlds.
    int result = 0;
    // A tap takes several updates and most likely just one of them answers, so the maximum keeps
    // that answer from being overwritten by a later 0.
    tap(912, 728, [&] { result = std::max(result, step()); });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(reports->has("tap_shop_in_worlds_list"));

    // A tap on world 100 opens its missions; back returns to the worlds.
    result = 0;
    tap(112, 384, [&] { result = std::max(result, step()); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(map.currentView(), cSelectionManager::kMissions);
    // m_lastWorld holds the index in the world list, not the world's number.
    EXPECT_EQ(cApp::m_gameState->m_lastWorld, worldIndex(100));
    cApp::m_backRequest = true;
    // Going back from the missions changes the view within the map, so the answer is 0 and not 1.
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(map.currentView(), cSelectionManager::kWorlds);
    EXPECT_TRUE(reports->has("tap_missions_back"));

    // A button pressed in the frame wins over the back key, which stays set.
    tap(112, 384, [&] { step(); });
    ASSERT_EQ(map.currentView(), cSelectionManager::kMissions);
    // The touch is moved by hand here because the back request has to be set between the release
    // and the update that handles it, which a tap does not allow.
    touch->press({912, 728});
    touch->frame();
    step();
    touch->release();
    touch->frame();
    cApp::m_backRequest = true;
    EXPECT_EQ(step(), 2);
    EXPECT_TRUE(cApp::m_backRequest);
    EXPECT_TRUE(reports->has("tap_shop_in_missions_list"));
    // Still set from the check above; left alone, it would make the next update go back to the
    // worlds.
    cApp::m_backRequest = false;

    // The first mission starts the level.
    result = 0;
    tap(212, 214, [&] { result = std::max(result, step()); });
    EXPECT_EQ(result, 3);
}

// The bonus button's number is the sale's percent: a purchase brings that
// many percent more stars; the config button's is the percent off.
TEST_F(SelectionManager, TheSaleButtonsSayWhatTheirPercentIs)
{
    // Both buttons have one active action, and the others are present but inactive at 99, so a
    // caption of 99 would show that an inactive one was read.
    ActionTable table({{"fifty_percent", 50}, {"research", 20}},
                      {"bonus", "christmas2012_to_2013", "christmas2013_to_2014", "olympics", "supply"});
    cSelectionManager& map = load(cSelectionManager::kWorlds);
    // The expectation on the button does not stop the test, so the null check is repeated before
    // the caption is read. A button without captions gives an empty string, which then fails the
    // comparison.
    const auto caption = [&](int id) {
        auto* button = dynamic_cast<guiButtonEx*>(map.widgets()->getObject(id));
        EXPECT_NE(button, nullptr) << id;
        guiText* text = button && button->getCaptionCount() > 0 ? button->getCaption(0) : nullptr;
        return text ? std::string(Engine::cString(text->getText()).c_str()) : std::string();
    };
    EXPECT_EQ(caption(cSelectionManager::BTN_BONUS), "+50% stars");
    EXPECT_EQ(caption(cSelectionManager::BTN_CONFIG), "20% off");
}

TEST_F(SelectionManager, TheCoopButtonOnlyOnTheMissionsOfWorldsBelowOneHundred)
{
    // A world list whose second world is numbered 50.
    cWorld::m_worldNumbers = {100, 50, 900};
    // The holder in cApp takes ownership, so a plain pointer is kept to change the state later. It
    // stays valid until TearDown resets the messaging.
    auto link = std::make_unique<FixedLink>();
    FixedLink* state = link.get();
    cApp::m_cloudMessaging = std::make_unique<CloudMessagingHolder>(std::move(link));
    cSelectionManager& map = load(cSelectionManager::kWorlds);
    guiObject* coop = map.widgets()->getObject(cSelectionManager::BTN_COOP);
    ASSERT_NE(coop, nullptr);
    map.updateButtons();
    EXPECT_FALSE(coop->m_visible) << "world view";
    cApp::m_gameState->m_lastWorld = 0;
    map.setView(cSelectionManager::kMissions);
    EXPECT_FALSE(coop->m_visible) << "world 100";
    cApp::m_gameState->m_lastWorld = 1;
    map.updateButtons();
    EXPECT_TRUE(coop->m_visible) << "world 50";
    // Every one of these states leaves the button visible; they decide whether it is enabled. 2, 7
    // and 8 do, the other four do not.
    for (int link : {0, 1, 2, 3, 7, 8, 9}) {
        state->state = link;
        map.updateButtons();
        EXPECT_EQ(coop->m_enabled, link == 2 || link == 7 || link == 8) << link;
    }
    // Coming from a visible button, this shows that setView refreshes the buttons by itself. A
    // direct change of m_lastWorld or of the link state needs updateButtons, as above.
    map.setView(cSelectionManager::kSurvival);
    EXPECT_FALSE(coop->m_visible) << "survival view";
}

class SelectionCoopSearch : public SelectionManager {
protected:
    SelectionCoopSearch()
    {
        // A search of 0 s.
        m_files["missionselector/cooperation_connecting.xml"] =
            "<dialog autocenter=\"1\" bounding_box=\"420,220\" timeout=\"0\">"
            "<btnright><button><out texture=\"menu/small_out\" rect=\"256,0,176,48\" position=\"122,150\"/>"
            "</button></btnright></dialog>";
        cApp::m_cloudMessaging = std::make_unique<CloudMessagingHolder>(std::make_unique<FixedLink>());
    }
    // Writes the file version followed by two values, enough for hasResumeGame to answer true. The
    // file object is released on return, before the tests look for the saved level.
    void writeResume()
    {
        std::unique_ptr<Engine::iFile> file(Engine::iFileManager::m_this->create(getResumeGamePath(), true));
        const int32_t values[] = {static_cast<int32_t>(kResumeFileVersion), 100, 0};
        file->write(values, sizeof values);
    }
};

TEST_F(SelectionCoopSearch, ANoSecondSearchBecomesABotGameOnTheNextFrame)
{
    cSelectionManager& map = load(cSelectionManager::kMissions);
    // The shell is on the map (past the splash and its second stage).
    cApp::m_mode = 2;
    writeResume();
    // Starting the search creates the session and sets game mode 2 at once, while side 2 stands
    // for no side yet.
    map.startCoopSearch();
    ASSERT_NE(map.partnerSearch(), nullptr);
    Cooperation::cSessionState* session = Cooperation::cSessionState::get();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(cApp::m_gameState->m_gameMode, 2);
    EXPECT_EQ(cApp::m_gameState->m_coopSide, 2);
    // The saved level stays while the search runs.
    EXPECT_TRUE(hasResumeGame());
    // With a timeout of 0 the first update already ends the search. It answers 0 because the
    // change to the game goes through m_mode, which becomes 3.
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(map.partnerSearch(), nullptr);
    EXPECT_EQ(session->getBotMode(), 1);
    EXPECT_EQ(session->m_playMode, 2);
    EXPECT_EQ(cApp::m_gameState->m_gameMode, 2);
    // A side has now been given; either one is accepted, so the test does not depend on which.
    EXPECT_TRUE(cApp::m_gameState->m_coopSide == 0 || cApp::m_gameState->m_coopSide == 1);
    EXPECT_EQ(cApp::m_mode, 3);
    EXPECT_FALSE(hasResumeGame());
}

// Uses the plain map fixture: with the search of 0 s, the first update would start a bot game
// before the cancel button could be pressed.
TEST_F(SelectionManager, ACancelledSearchKeepsTheSavedLevel)
{
    cSelectionManager& map = load(cSelectionManager::kMissions);
    {
        // The inner block releases the file before the search begins.
        std::unique_ptr<Engine::iFile> file(Engine::iFileManager::m_this->create(getResumeGamePath(), true));
        const int32_t values[] = {static_cast<int32_t>(kResumeFileVersion), 100, 0};
        file->write(values, sizeof values);
    }
    map.startCoopSearch();
    ASSERT_NE(map.partnerSearch(), nullptr);
    // Its cancel button, in the middle of the centred notice.
    tap(512, 448, [&] { EXPECT_EQ(step(), 0); });
    EXPECT_EQ(map.partnerSearch(), nullptr);
    // Cancelling undoes what the start set up: the session is gone and the mode is back at 0. The
    // saved level is given up when a game starts, not when a search does.
    EXPECT_EQ(Cooperation::cSessionState::get(), nullptr);
    EXPECT_EQ(cApp::m_gameState->m_gameMode, 0);
    EXPECT_EQ(cApp::m_gameState->m_coopSide, 2);
    EXPECT_TRUE(hasResumeGame());
    EXPECT_NE(cApp::m_mode, 3);
}

namespace {

// Notes each product name asked for and accepts the purchase, so a test can check which product a
// world leads to.
class BuyingStore : public Engine::cInAppPurchase {
public:
    void requestProducts() override {}
    void restorePurchases() override {}
    bool buyFeature(const Engine::cString& name) override
    {
        bought.push_back(name);
        return true;
    }
    bool canMakePayments() override { return true; }
    std::vector<std::string> bought;
};

} // namespace

TEST_F(SelectionManager, TheLevelStillBuysTheNextWorldAfterTheMapIsReleased)
{
    cSelectionManager& map = load(cSelectionManager::kWorlds);
    // Released before the purchase, since the purchase handler has to outlast the map and work
    // from within a level.
    map.release();
    auto* store = new BuyingStore();
    g_in_app_purchase = store;
    cMissionSelector::setPurchaseAllowed(true);
    ASSERT_NE(cMissionSelector::purchaseHandler(), nullptr);
    cMissionSelector::purchaseWorld(worldIndex(700));
    // Stops the test if nothing was bought, as the next line reads the first entry.
    ASSERT_EQ(store->bought.size(), 1u);
    EXPECT_EQ(store->bought[0], "World2");
    g_in_app_purchase = nullptr;
    cMissionSelector::setPurchaseAllowed(true);
}
