// The offer-wall glue over the offer-wall stand-in: its configuration
// lines, and points earned on the wall turned into stars exactly once,
// whatever the wall answers and whether a game state is there.

#include "src/StateFixture.h"

#include "Platform.h"
#include "online/cOfferWallStandIn.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "store/cStoreOverlays.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class OfferWall : public state_test::StateFixture {
protected:
    void TearDown() override
    {
        // The glue, its callback and the task queue outlive a test, so all are reset before the
        // base fixture goes; an answer left undrained must not reach the next test.
        releaseTapjoy();
        setTapjoyPointsCallback(nullptr);
        Platform::clearMainThreadTasks();
        Platform::reloadBundlePropertyLists();
        state_test::StateFixture::TearDown();
    }
    // Both keys and the stand-in's section.
    void start(const std::string& standIn)
    {
        folders.writeBundlePlist("config", "<key>TapJoyAppID</key><string>app-id-7</string>"
                                           "<key>TapjoyAppSecretKey</key><string>secret-key-9</string>"
                                           "<key>TapjoyStandIn</key><dict>" +
                                               standIn + "</dict>");
        // The glue reads its keys from the loaded property lists, so the new file has to be
        // reloaded before initTapjoy().
        Platform::reloadBundlePropertyLists();
        setTapjoyPointsCallback(cGameState::addStars);
        initTapjoy();
        ASSERT_TRUE(isTapjoyStarted());
    }
    static void drain()
    {
        // One answer can queue the next step, as a points answer leads to a spend and then to the
        // spend's answer. Passes repeat until one runs nothing; the limit of 20 ends the loop if
        // tasks keep queueing others.
        for (int i = 0; i < 20 && Platform::runMainThreadTasks() > 0; ++i) {
        }
    }
    // Dereferences current() unchecked, so call it only while the wall is started.
    static Engine::cOfferWallStandIn& wall() { return *Engine::cOfferWallStandIn::current(); }
    // A visit: the wall is presented and closed again.
    static void visit()
    {
        showTapjoyOffers();
        // The answers come as main-thread tasks; stars and balance are settled only after this.
        drain();
    }
    static int stars() { return cApp::m_gameState->getStars(); }
};

} // namespace

TEST_F(OfferWall, TheConfigurationLinesNameTheMissingKeyAndNeverTheValues)
{
    const struct {
        const char* what;
        const char* config;   // null: no config.plist
        // Compared with the log as it stands, odd wording and double space included.
        const char* line;
        bool started;
    } cases[] = {
        {"no configuration", nullptr, "[TapjoyDelegate] Error. Can't find config.plist", false},
        {"no application id", "<key>TapjoyAppSecretKey</key><string>secret-key-9</string>",
         "[TapjoyDelegate] Error. Can't TapJoyAppID key in  config.plist", false},
        {"no secret key", "<key>TapJoyAppID</key><string>app-id-7</string>",
         "[TapjoyDelegate] Error. Can't TapjoyAppSecretKey key in config.plist", false},
        {"both", "<key>TapJoyAppID</key><string>app-id-7</string><key>TapjoyAppSecretKey</key><string>secret-key-9</string>",
         "(II) offer wall: started", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.config)
            folders.writeBundlePlist("config", c.config);
        else
            std::remove((folders.bundle() + "/config.plist").c_str());
        Platform::reloadBundlePropertyLists();
        // Each row counts only the lines of its own start.
        log.clear();
        initTapjoy();
        EXPECT_EQ(log.count(c.line), 1);
        EXPECT_EQ(isTapjoyStarted(), c.started);
        EXPECT_EQ(getTapjoyEventDelegate() != nullptr, c.started);
        // A visit gives the started glue more chances to log, so the two checks below cover
        // presenting the wall as well as starting it.
        if (c.started)
            visit();
        EXPECT_EQ(log.count("app-id-7"), 0);
        EXPECT_EQ(log.count("secret-key-9"), 0);
        releaseTapjoy();
        EXPECT_FALSE(isTapjoyStarted());
    }
    // Without the wall the tap only logs.
    log.clear();
    showTapjoyOffers();
    EXPECT_EQ(log.count("not started"), 1);
}

TEST_F(OfferWall, PointsBecomeStarsOnceAndNoPointsAreIgnored)
{
    makeState();
    // One entry for each visit: the first earns 0, the second 25, the third 0. The fourth visit
    // goes past the array and must still add nothing.
    start("<key>Points</key><array><integer>0</integer><integer>25</integer><integer>0</integer></array>");
    const int before = stars();
    visit();
    EXPECT_EQ(stars(), before) << "0 points";
    EXPECT_EQ(log.count("[TapjoyDelegate] Update points"), 0);
    EXPECT_EQ(log.count("[Tapjoy] offer wall presented"), 1);
    visit();
    EXPECT_EQ(stars() - before, 25);
    EXPECT_EQ(log.count("[TapjoyDelegate] Update points: 25"), 1);
    EXPECT_EQ(log.count("(II) Stars added: 25"), 1);
    // The spend takes the balance from 25 to 0, which is what keeps later visits from crediting
    // the same points again.
    EXPECT_EQ(wall().balance(), 0) << "spent on the wall";
    visit();
    visit();
    EXPECT_EQ(stars() - before, 25);
}

TEST_F(OfferWall, AFailedSpendGivesNothingUntilALaterSpendSucceeds)
{
    makeState();
    // Visit one earns 25 and its spend fails, so 25 stay. Visit two earns 0, finds the 25 and
    // spends them with success.
    start("<key>Points</key><array><integer>25</integer><integer>0</integer></array>"
          "<key>Spend</key><array><string>fail</string><string>answer</string></array>");
    const int before = stars();
    visit();
    EXPECT_EQ(stars(), before);
    EXPECT_EQ(log.count("getUpdatedPointsError"), 1);
    EXPECT_EQ(wall().balance(), 25) << "the points stay on the wall";
    // A failure has to clear the pending mark, or the next points answer would be ignored.
    EXPECT_FALSE(getTapjoyEventDelegate()->isSpendPending());
    visit();
    EXPECT_EQ(stars() - before, 25);
    EXPECT_EQ(wall().balance(), 0);
    // A points request that fails changes nothing either.
    releaseTapjoy();
    // The balance of 8 is there from the start, so unchanged stars show that the failed request
    // led to no spend.
    start("<key>Balance</key><integer>8</integer><key>PointsAnswer</key><string>error</string>");
    const int now = stars();
    visit();
    EXPECT_EQ(stars(), now);
    EXPECT_EQ(wall().balance(), 8);
}

TEST_F(OfferWall, WithoutAGameStateThePointsStayOnTheWall)
{
    start("<key>Points</key><integer>25</integer>");
    // stars() reads through this pointer, so it is not called until makeState() below.
    ASSERT_EQ(cApp::m_gameState, nullptr);
    visit();
    EXPECT_EQ(wall().balance(), 25);
    EXPECT_EQ(log.count("[TapjoyDelegate] Update points"), 0);
    makeState();
    const int before = stars();
    visit();
    // 25 from before and 25 from this visit, in one spend.
    EXPECT_EQ(stars() - before, 50);
    EXPECT_EQ(wall().balance(), 0);
}

TEST_F(OfferWall, APointsAnswerWhileASpendIsOutIsIgnored)
{
    makeState();
    start("<key>Balance</key><integer>25</integer>");
    const int before = stars();
    TapjoyEventDelegate* delegate = getTapjoyEventDelegate();
    ASSERT_NE(delegate, nullptr);
    delegate->getUpdatedPoints(25);
    // No drain between the two calls, so the second arrives while the first spend is still out.
    // Were both taken, 50 stars would come from a balance of 25.
    delegate->getUpdatedPoints(25);
    EXPECT_TRUE(delegate->isSpendPending());
    drain();
    EXPECT_EQ(stars() - before, 25);
    EXPECT_EQ(log.count("[TapjoyDelegate] Update points: 25"), 1);
    // A spend answer nobody asked for credits nothing.
    delegate->spentPoints(10);
    EXPECT_EQ(stars() - before, 25);
}

TEST_F(OfferWall, AQuitBetweenTheSpendAndItsAnswerLosesThosePoints)
{
    makeState();
    start("<key>Balance</key><integer>25</integer>");
    getTapjoyEventDelegate()->getUpdatedPoints(25);
    delete cApp::m_gameState;
    // The glue looks at this pointer when the answer arrives, so it must be null and not left
    // pointing at the deleted state.
    cApp::m_gameState = nullptr;
    drain();
    EXPECT_EQ(wall().balance(), 0);
    EXPECT_EQ(log.count("25 points spent with no game state to take them"), 1);
}

TEST_F(OfferWall, TheApplicationsActivityIsLogged)
{
    start("");
    Platform::notifyAppEvent(Platform::eAppEvent::WillResignActive);
    Platform::notifyAppEvent(Platform::eAppEvent::DidBecomeActive);
    EXPECT_EQ(log.count("[TapjoyDelegate] applicationWillResignActive"), 1);
    EXPECT_EQ(log.count("[TapjoyDelegate] applicationDidBecomeActive"), 1);
    // Releasing ends the subscription, so the second activation below leaves the count at 1.
    releaseTapjoy();
    Platform::notifyAppEvent(Platform::eAppEvent::DidBecomeActive);
    EXPECT_EQ(log.count("[TapjoyDelegate] applicationDidBecomeActive"), 1) << "unsubscribed";
}
