// The advertising glue: the banner's wish against its on-screen state, the
// interstitial's states as the game's ad-state object sees them, and the
// interstitials by location, each over its stand-in service driven by the
// bundle configuration.

#include "Platform.h"
#include "cMoPubDelegate.h"
#include "helpers/cBannerStandIn.h"
#include "helpers/cChartboostGlue.h"
#include "helpers/cInterstitialStandIn.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using Engine::cBannerStandIn;
using Engine::cInterstitialStandIn;

namespace {

// Items go in unescaped, so they must not hold markup characters. {"fail", "load"} gives
// <array><string>fail</string><string>load</string></array>, and an empty list gives an array
// without elements.
std::string plistStrings(const std::vector<std::string>& items)
{
    std::string body = "<array>";
    for (const auto& item : items)
        body += "<string>" + item + "</string>";
    return body + "</array>";
}

class AdvertisingTest : public ::testing::Test {
protected:
    AdvertisingTest() { Platform::clearMainThreadTasks(); }
    ~AdvertisingTest() override { Platform::clearMainThreadTasks(); }

    // The body is the run of key and value pairs of the bundle configuration. Tests write it
    // before they create the object that reads it.
    void config(const std::string& body) { folders.writeBundlePlist("config", body); }

    // Runs queued results until none is left (bounded).
    void drain()
    {
        // A task may queue another one, so a single pass is not enough. The limit of 20 passes
        // keeps a test from hanging on tasks that go on queueing. The clock is not moved here, so
        // a timer that is not yet due stays waiting.
        for (int i = 0; i < 20 && Platform::runMainThreadTasks() > 0; ++i) {
        }
    }

    TempFolders folders;
    LogCapture log;
    ManualClock clock;
};

// ---- banner -------------------------------------------------------------------

TEST_F(AdvertisingTest, BannerStaysDisabledWithoutIAdEnable)
{
    // A missing key and an explicit false must behave alike: neither the wish nor the request has
    // an effect, and the banner keeps its off-screen offset.
    for (const std::string& body : {std::string(), std::string("<key>iAdEnable</key><false/>")}) {
        config(body);
        cBannerStandIn banner;
        EXPECT_FALSE(banner.isEnabled());
        banner.startBanner();
        banner.requestAd();
        drain();
        EXPECT_FALSE(banner.isOnScreen());
        EXPECT_FALSE(banner.isRequestPending());
        EXPECT_EQ(banner.offsetY(), -cBannerStandIn::kBannerShift);
    }
    EXPECT_FALSE(log.contains("animateAdBanner"));
}

// One step of a banner sequence and the on-screen state after it.
struct sBannerStep {
    // Any word other than "start", "stop" and "request" drains the queue, so a misspelt action
    // acts as "result" instead of failing.
    const char* action;   // "start", "stop", "result" (the pending request answers), "request"
    bool onScreen;
};

// The loads are the outcomes of successive requests. The first one belongs to the request that the
// banner makes when it is constructed, not to the first "request" step.
struct sBannerCase {
    const char* name;
    std::vector<std::string> loads;
    std::vector<sBannerStep> steps;
};

class BannerSequenceTest : public AdvertisingTest, public ::testing::WithParamInterface<sBannerCase> {};

// The banner has to be on screen exactly when it is both wished for and loaded, whichever came
// first. The state is checked after every step, so a change that comes too early or too late fails
// at the step named in the trace.
TEST_P(BannerSequenceTest, OnScreenExactlyWhileWishedAndLoaded)
{
    const sBannerCase& c = GetParam();
    config("<key>iAdEnable</key><true/><key>BannerStandIn</key><dict><key>Load</key>" + plistStrings(c.loads) +
           "</dict>");
    cBannerStandIn banner;
    ASSERT_TRUE(banner.isEnabled());
    // The constructor has already sent a request. That is why a sequence can go straight to
    // "result" without a "request" before it.
    EXPECT_TRUE(banner.isRequestPending());
    EXPECT_FALSE(banner.isOnScreen());

    int step = 0;
    for (const sBannerStep& s : c.steps) {
        SCOPED_TRACE(std::to_string(step++) + " " + s.action);
        const std::string action = s.action;
        if (action == "start")
            banner.startBanner();
        else if (action == "stop")
            banner.stopBanner();
        else if (action == "request")
            banner.requestAd();
        else
            drain();
        EXPECT_EQ(banner.isOnScreen(), s.onScreen);
        // Either fully on screen or fully off it.
        EXPECT_EQ(banner.offsetY(), s.onScreen ? 0.0f : -cBannerStandIn::kBannerShift);
        // Shows and hides must alternate. In WishAfterLoad the second "start" must not count as
        // another show, or the difference would be 2, and the second "stop" must not count as
        // another hide, or it would be -1.
        EXPECT_EQ(banner.showCount() - banner.hideCount(), s.onScreen ? 1 : 0);
    }
}

// In FailWhileShown the wish stands throughout: the second request leaves the old advertisement
// up, its failure hides the banner, and the third result shows it again without a new "start".
// That makes two shows and one hide. The names become test names, so they must be unique and
// consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Sequences, BannerSequenceTest,
    ::testing::Values(
        // The advertisement arrives after the wish: it is shown then.
        sBannerCase{"LoadAfterWish", {"load"}, {{"start", false}, {"result", true}, {"stop", false}, {"start", true}}},
        sBannerCase{"WishAfterLoad", {"load"}, {{"result", false}, {"start", true}, {"start", true}, {"stop", false}, {"stop", false}}},
        // A failure hides the banner; a later advertisement brings it back.
        sBannerCase{"FailWhileShown",
                    {"load", "fail", "load"},
                    {{"start", false}, {"result", true}, {"request", true}, {"result", false}, {"request", false}, {"result", true}}},
        sBannerCase{"FirstRequestFails", {"fail", "load"}, {{"start", false}, {"result", false}, {"request", false}, {"result", true}}},
        // Loaded but never wished, or the wish withdrawn before the advertisement came.
        sBannerCase{"NeverWished", {"load"}, {{"result", false}, {"stop", false}}},
        sBannerCase{"WishWithdrawn", {"load"}, {{"start", false}, {"stop", false}, {"result", false}, {"start", true}}}),
    [](const ::testing::TestParamInfo<sBannerCase>& info) { return std::string(info.param.name); });

// The outcomes tell the two behaviours apart. If the extra request were accepted, it would use up
// "load" and the banner would end on screen; since it is ignored, only "fail" is answered and the
// wish stays unmet.
TEST_F(AdvertisingTest, BannerIgnoresASecondRequestWhileOneIsUnderWay)
{
    config("<key>iAdEnable</key><true/><key>BannerStandIn</key><dict><key>Load</key>" +
           plistStrings({"fail", "load"}) + "</dict>");
    cBannerStandIn banner;
    banner.requestAd();   // the first one still runs: the "load" stays for the next request
    banner.startBanner();
    drain();
    EXPECT_FALSE(banner.isOnScreen());
    EXPECT_EQ(log.count("[Banner] advertisement requested"), 1);
}

TEST_F(AdvertisingTest, ABannerDestroyedWithARequestUnderWayGetsNoAnswer)
{
    config("<key>iAdEnable</key><true/>");
    { cBannerStandIn banner; }
    // The constructor's request was still open when the banner left its scope. Running the queue
    // now must not reach the destroyed object.
    drain();
    EXPECT_FALSE(log.contains("[Banner] advertisement loaded"));
}

// ---- interstitial -----------------------------------------------------------

// Records the states raised by the ad-state object.
struct StateListener {
    // Each raised state is appended, repeats included, so tests can check the order and number of
    // reports and not just the last one.
    void onState(int state, void*) { states.push_back(state); }
    // In the tests below 0 is raised when a load starts, 1 when an advertisement is loaded, 2 when
    // loading fails and 5 when it is dismissed.
    std::vector<int> states;
};

class InterstitialTest : public AdvertisingTest {
protected:
    ~InterstitialTest() override
    {
        // Teardown is the reverse of start(): the interstitial goes before the ad-state object it
        // reports to, and both go while the listener is still alive.
        interstitial.reset();
        mopub.reset();
    }

    // Configures the ad unit and the stand-in, then creates the ad-state
    // object (unless told not to) and the view controller's interstitial.
    void start(const std::vector<std::string>& loads, const char* show = "dismiss", bool withAdState = true)
    {
        config("<key>MoPubUnitAdId</key><string>UNIT-SECRET-42</string><key>MoPubStandIn</key><dict><key>Load</key>" +
               plistStrings(loads) + "<key>Show</key><string>" + show + "</string></dict>");
        if (withAdState) {
            mopub = std::make_unique<cMoPubDelegate>();
            // The listener is attached before the interstitial exists, so even the result of the
            // first load is recorded.
            mopub->m_stateChanged.attach(&listener, &StateListener::onState);
        }
        interstitial = std::make_unique<cInterstitialStandIn>();
    }

    // Moves the clock to the retry and lets it run.
    void retry()
    {
        // One pass, not drain(): the retry runs, but the result of a load it starts stays queued.
        // A test can thus look at the state between the start of the load and its answer.
        clock.advance(cInterstitialStandIn::kRetryDelayMs);
        Platform::runMainThreadTasks();
    }

    StateListener listener;
    std::unique_ptr<cMoPubDelegate> mopub;
    std::unique_ptr<cInterstitialStandIn> interstitial;
};

// States 0, 1 and 2 count as available, 3, 4 and 5 as not; even the failure state 2 gives 1. The
// table mixes the two groups so that the flag flips at every step, and a value left over from the
// step before would be noticed.
TEST_F(InterstitialTest, AdStateObjectKeepsTheLastStateAndItsAvailability)
{
    // This local object hides the fixture's pointer of the same name, which stays empty because
    // start() is not called.
    cMoPubDelegate mopub;
    mopub.m_stateChanged.attach(&listener, &StateListener::onState);
    EXPECT_EQ(mopub.m_state, 0);
    EXPECT_EQ(mopub.m_available, 0);
    const std::vector<std::pair<int, int>> table = {{1, 1}, {5, 0}, {0, 1}, {3, 0}, {2, 1}, {4, 0}};
    for (const auto& [state, available] : table) {
        EXPECT_TRUE(mopub.onStateChanged(state));
        EXPECT_EQ(mopub.m_state, state);
        EXPECT_EQ(mopub.m_available, available) << state;
        EXPECT_TRUE(log.contains("mopub state changed: mopubstate=" + std::to_string(state) +
                                 ", state=" + std::to_string(available)));
    }
    EXPECT_EQ(listener.states, (std::vector<int>{1, 5, 0, 3, 2, 4}));
    EXPECT_EQ(cMoPubDelegate::m_this, &mopub);
}

// Two cases in turn: first no interstitial exists at all, then one exists but has no ad unit. The
// calls are logged, yet neither case may raise a state.
TEST_F(InterstitialTest, LoadAndShowWithoutAnInterstitialDoNothing)
{
    cMoPubDelegate mopubOnly;
    mopubOnly.m_stateChanged.attach(&listener, &StateListener::onState);
    mopubOnly.loadAd();
    mopubOnly.showMoPub();
    EXPECT_TRUE(log.contains("LoadAd called"));
    EXPECT_TRUE(log.contains("ShowMoPub called"));

    // An interstitial without an ad unit never loads, so it never reports "loading".
    config("");
    cInterstitialStandIn noUnit;
    EXPECT_FALSE(noUnit.hasInterstitial());
    mopubOnly.loadAd();
    mopubOnly.showMoPub();
    drain();
    EXPECT_FALSE(noUnit.isLoading());
    // The empty list is the real proof here. The state check that follows would also pass after a
    // reported load start, because 0 is both the initial value and the state for loading.
    EXPECT_TRUE(listener.states.empty());
    EXPECT_EQ(mopubOnly.m_state, 0);
}

// The expected list grows by one cycle at a time: 2 for the first failure, 0 and 2 for the retry
// that fails, 0 and 1 for the retry that loads. The controller's own first load raises no 0, so
// the list begins with its result.
TEST_F(InterstitialTest, FailedLoadsAreRetriedEveryThreeSecondsUntilOneLoads)
{
    start({"fail", "fail", "load"});
    ASSERT_TRUE(interstitial->hasInterstitial());
    EXPECT_FALSE(interstitial->isLoading());   // the first load is the controller's own
    drain();
    EXPECT_EQ(listener.states, (std::vector<int>{2}));
    EXPECT_TRUE(log.contains("MoPubAd loading failed"));
    EXPECT_TRUE(interstitial->isRetryScheduled());

    // One millisecond short of the delay the retry must not have run, so the list still holds only
    // the first failure.
    clock.advance(cInterstitialStandIn::kRetryDelayMs - 1);
    drain();
    EXPECT_EQ(listener.states.size(), 1u);

    clock.advance(1);
    // A single pass starts the retry but leaves its answer queued. With drain() the loading flag
    // would already be cleared again before it could be checked.
    Platform::runMainThreadTasks();
    EXPECT_EQ(listener.states, (std::vector<int>{2, 0}));
    EXPECT_TRUE(interstitial->isLoading());
    drain();
    EXPECT_FALSE(interstitial->isLoading());
    retry();
    drain();
    EXPECT_EQ(listener.states, (std::vector<int>{2, 0, 2, 0, 1}));
    EXPECT_TRUE(interstitial->isReady());
    EXPECT_FALSE(interstitial->isLoading());
    EXPECT_FALSE(interstitial->isRetryScheduled());
    EXPECT_EQ(mopub->m_state, 1);
    EXPECT_EQ(mopub->m_available, 1);
}

// An advertisement is used up as soon as it is shown: ready turns false at once, while the
// dismissal arrives through the queue. The dismissal also schedules a retry, which comes into play
// at the end of the test.
TEST_F(InterstitialTest, ShowDismissAndTheNextLoad)
{
    start({"load"});
    drain();
    ASSERT_TRUE(interstitial->isReady());
    mopub->showMoPub();
    EXPECT_TRUE(interstitial->isOnScreen());
    EXPECT_FALSE(interstitial->isReady());
    drain();
    EXPECT_TRUE(log.contains("MoPubAd appeared"));
    EXPECT_TRUE(log.contains("MoPubAd dismissed"));
    EXPECT_FALSE(interstitial->isOnScreen());
    EXPECT_EQ(listener.states, (std::vector<int>{1, 5}));
    EXPECT_EQ(mopub->m_available, 0);

    // Showing with nothing ready loads instead.
    interstitial->showMopubInterstitial();
    EXPECT_FALSE(interstitial->isOnScreen());
    EXPECT_TRUE(interstitial->isLoading());
    // The flag is back to 1 although nothing has loaded yet, because the start of a load, state 0,
    // already counts as available.
    EXPECT_EQ(mopub->m_available, 1);
    drain();
    EXPECT_EQ(listener.states, (std::vector<int>{1, 5, 0, 1}));

    // The retry after the dismissal finds the advertisement loaded already.
    retry();
    // The retry adds both 0 and 1 in one pass, without a further drain(), since no answer has to
    // be waited for.
    EXPECT_EQ(listener.states, (std::vector<int>{1, 5, 0, 1, 0, 1}));
    EXPECT_FALSE(interstitial->isLoading());
    interstitial->showMopubInterstitial();
    EXPECT_TRUE(interstitial->isOnScreen());
}

// With "stay" the queue brings no dismissal, and appearing on screen raises no state of its own,
// so the list stays at the single 1. The explicit dismissal raises 5 directly, without the queue.
TEST_F(InterstitialTest, AStayingAdvertisementIsDismissedByTheUser)
{
    start({"load"}, "stay");
    drain();
    interstitial->showMopubInterstitial();
    drain();
    EXPECT_TRUE(interstitial->isOnScreen());
    EXPECT_EQ(listener.states, (std::vector<int>{1}));
    interstitial->dismissInterstitial();
    EXPECT_FALSE(interstitial->isOnScreen());
    EXPECT_EQ(listener.states, (std::vector<int>{1, 5}));
}

TEST_F(InterstitialTest, ASecondLoadWhileOneIsUnderWayReportsAndStartsNothing)
{
    start({"load"});
    drain();
    interstitial->showMopubInterstitial();
    drain();
    // The first load and its dismissal have left entries in both records. Clearing them makes the
    // counts below cover only the three calls that follow.
    listener.states.clear();
    log.clear();

    mopub->loadAd();
    mopub->loadAd();
    interstitial->showMopubInterstitial();   // not ready: a load, which is under way
    EXPECT_EQ(listener.states, (std::vector<int>{0}));
    EXPECT_EQ(log.count("interstitial load requested"), 1);
    drain();
    EXPECT_EQ(listener.states, (std::vector<int>{0, 1}));
}

// The ad-state object is absent in both rounds, so the interstitial has to clear its loading flag
// without anyone to report to.
TEST_F(InterstitialTest, TheLoadingFlagIsClearedWithoutTheAdStateObject)
{
    for (const char* outcome : {"fail", "load"}) {
        SCOPED_TRACE(outcome);
        Platform::clearMainThreadTasks();
        // start() builds the new interstitial before the assignment destroys the old one.
        // Resetting first keeps two of them from being alive together in the second round.
        interstitial.reset();
        start({outcome}, "dismiss", false);
        // Joins the controller's own first load; its result clears the flag.
        interstitial->loadMopubInterstitial();
        // An explicit load sets the flag even though it sends no second request; the controller's
        // first load alone does not set it.
        EXPECT_TRUE(interstitial->isLoading());
        drain();
        EXPECT_FALSE(interstitial->isLoading());
        // Without the ad-state object no retry is scheduled.
        EXPECT_FALSE(interstitial->isRetryScheduled());
        interstitial->loadMopubInterstitial();
        drain();
        EXPECT_FALSE(interstitial->isLoading());
    }
    // The failed load was asked for again; the loaded one answered at once.
    EXPECT_EQ(log.count("interstitial load requested"), 3);
}

// Expiry takes readiness away but raises no state, so the list still ends in 1. Showing then falls
// back to a load, and the new advertisement stays ready rather than appearing by itself; it takes
// another call to show it.
TEST_F(InterstitialTest, AnExpiredAdvertisementIsLoadedAgainWhenShown)
{
    start({"expire", "load"});
    drain();
    EXPECT_TRUE(log.contains("MoPudAd expired"));
    EXPECT_FALSE(interstitial->isReady());
    EXPECT_EQ(listener.states, (std::vector<int>{1}));
    mopub->showMoPub();
    drain();
    EXPECT_EQ(listener.states, (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(interstitial->isReady());
}

// The ad-state object and its listener outlive the interstitial here, so a late report would be
// recorded. Draining covers the queued result, and moving the clock covers the timer.
TEST_F(InterstitialTest, NothingArrivesAfterTheInterstitialIsGone)
{
    start({"fail"});
    drain();
    ASSERT_TRUE(interstitial->isRetryScheduled());
    interstitial->loadMopubInterstitial();   // one result queued, one timer set
    interstitial.reset();
    EXPECT_EQ(cInterstitialStandIn::current(), nullptr);
    listener.states.clear();
    drain();
    retry();
    drain();
    EXPECT_TRUE(listener.states.empty());
}

TEST_F(InterstitialTest, TheAdUnitIsNotLogged)
{
    start({"load"});
    drain();
    // The key's name must appear, which shows that the log does mention the setting; only then
    // does the absence of its value mean something.
    EXPECT_TRUE(log.contains("\"MoPubUnitAdId\""));
    EXPECT_FALSE(log.contains("UNIT-SECRET"));
}

// ---- interstitials by location -------------------------------------------------

class ChartboostTest : public AdvertisingTest {
protected:
    // Initialising without a configuration empties the location table and the request list. The
    // order matters: the file goes first, then the lists are reloaded, then the glue is set up
    // again, all while the temporary folder still exists.
    ~ChartboostTest() override
    {
        // Leave the process-wide glue empty for the other tests.
        std::remove((folders.bundle() + "/config.plist").c_str());
        Platform::reloadBundlePropertyLists();
        initChartboost();
    }

    void start(const std::string& signature, const std::string& cacheOutcome = "load")
    {
        config("<key>ChartboostAppID</key><string>APP-SECRET-ID</string>"
               "<key>ChartboostAppSignature</key><string>" + signature + "</string>"
               "<key>ChartboostStandIn</key><dict><key>Cache</key><string>" + cacheOutcome + "</string></dict>");
        initChartboost();
    }

    // The service is shared by the whole process. Its request list starts afresh with each
    // initChartboost(), so tests can compare it with exact contents.
    static Engine::cChartboostStandIn& service() { return Engine::chartboostService(); }
};

// A null key and "tavrell" both lead to the location "IAP Store", the only one cached at start. A
// show that succeeds uses up the cached interstitial and asks for the next; one that finds nothing
// returns false but asks for one too. "LevelEnd" therefore fails first and succeeds after the
// drain.
TEST_F(ChartboostTest, ShowsTheCachedInterstitialOfALocationAndCachesTheNext)
{
    start("SIG-SECRET");
    EXPECT_TRUE(service().isStarted());
    EXPECT_EQ(service().cacheRequests(), (std::vector<Engine::cString>{"IAP Store"}));
    EXPECT_EQ(Engine::chartboostLocations().size(), 16u);

    EXPECT_FALSE(showChartboostInterstitial(nullptr));   // the cache has not answered yet
    drain();
    EXPECT_TRUE(showChartboostInterstitial(nullptr));
    EXPECT_FALSE(showChartboostInterstitial("tavrell"));   // the same location, used up
    drain();
    EXPECT_TRUE(Platform::showInterstitial("tavrell"));

    EXPECT_FALSE(Platform::showInterstitial("LevelEnd"));
    drain();
    EXPECT_TRUE(Platform::showInterstitial("LevelEnd"));
    // The list holds location names rather than keys, and the attempts that returned false leave
    // no entry.
    EXPECT_EQ(service().shownLocations(),
              (std::vector<Engine::cString>{"IAP Store", "IAP Store", "Level Complete"}));

    EXPECT_FALSE(log.contains("APP-SECRET"));
    EXPECT_FALSE(log.contains("SIG-SECRET"));
}

TEST_F(ChartboostTest, AKeyMissingFromTheTableShowsAndCachesNothing)
{
    start("SIG-SECRET");
    drain();
    const size_t requests = service().cacheRequests().size();
    // "IAP Store" is a location but not a key, and an empty key is not treated like a null one.
    // None of them may fall back to the default location.
    for (const char* key : {"Nowhere", "", "iap store", "IAP Store"})
        EXPECT_FALSE(showChartboostInterstitial(key)) << key;
    EXPECT_EQ(service().cacheRequests().size(), requests);
    EXPECT_TRUE(service().shownLocations().empty());
}

// Each attempt still asks for a cache, but no answer makes the location showable while the service
// is not started. Two attempts therefore leave two requests for "Main Menu".
TEST_F(ChartboostTest, WithoutASignatureTheTableIsFilledButTheServiceNotStarted)
{
    start("");
    EXPECT_FALSE(service().isStarted());
    EXPECT_TRUE(service().cacheRequests().empty());
    EXPECT_FALSE(showChartboostInterstitial("MainMenu"));
    drain();
    EXPECT_FALSE(showChartboostInterstitial("MainMenu"));
    EXPECT_EQ(service().cacheRequests(), (std::vector<Engine::cString>{"Main Menu", "Main Menu"}));
}

// After a failed cache each attempt returns false, even once its own new request has been
// answered. The second half removes the configuration and initialises again, which must drop both
// the table and the requests recorded so far.
TEST_F(ChartboostTest, FailedCachesShowNothingAndNoConfigurationMeansNoTable)
{
    start("SIG-SECRET", "fail");
    drain();
    EXPECT_FALSE(showChartboostInterstitial(nullptr));
    drain();
    EXPECT_FALSE(showChartboostInterstitial(nullptr));

    std::remove((folders.bundle() + "/config.plist").c_str());
    Platform::reloadBundlePropertyLists();
    initChartboost();
    EXPECT_TRUE(Engine::chartboostLocations().empty());
    EXPECT_FALSE(showChartboostInterstitial(nullptr));
    EXPECT_TRUE(service().cacheRequests().empty());
}

} // namespace
