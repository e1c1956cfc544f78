// The engine object: one per process, the callbacks, the application loop,
// the services built in their fixed order, start-up failures reported
// through the fatal-error path, the pack choice and the network cache.

#include "EngineLinux/cEngine.h"
#include "Platform.h"
#include "cAchievementsSystem.h"
#include "cInAppPurchase.h"
#include "cLeaderboardsSystem.h"
#include "helpers/cLogManager.h"
#include "iConstants.h"
#include "iFileManager.h"
#include "iGraphics.h"
#include "iInput.h"
#include "iLogic.h"
#include "iReportSystem.h"
#include "iResourceManager.h"
#include "iSettings.h"
#include "iStringManager.h"
#include "iTime.h"
#include "Engine/file/PackWriter.h"
#include "sound/cSoundManager.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/TempFolders.h"
#include "tgn/tgnReachability.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Engine::cEngine;
using Engine::sStartParams;

namespace {

// Whether each service exists, in the order the engine must build them.
struct sProbe {
    // Compared with the name the engine passes to its service hook, and looked for in the start-up
    // error line.
    const char* name;
    // Looks at the global when called, so one shared list serves all tests and moments.
    std::function<bool()> exists;
};

// The position in this list is what the tests rely on: entry i stands for hook index i + 1 and for
// character i of existing(). The first ten services are deleted with the engine; the last four are
// globals that outlive it.
const std::vector<sProbe>& probes()
{
    static const std::vector<sProbe> list = {
        {"file manager", [] { return Engine::iFileManager::m_this != nullptr; }},
        {"resource manager", [] { return Engine::iResourceManager::m_this != nullptr; }},
        {"constants", [] { return Engine::iConstants::m_this != nullptr; }},
        {"settings", [] { return Engine::iSettings::m_this != nullptr; }},
        {"string manager", [] { return Engine::iStringManager::m_this != nullptr; }},
        {"frame timer", [] { return Engine::iTime::m_this != nullptr; }},
        {"input service", [] { return Engine::iInput::m_this != nullptr; }},
        {"graphics device", [] { return Engine::iGraphics::m_this != nullptr; }},
        {"sound manager", [] { return Engine::cSoundManager::m_this != nullptr; }},
        {"logic loop", [] { return Engine::iLogic::m_this != nullptr; }},
        {"purchase service", [] { return g_in_app_purchase.get() != nullptr; }},
        {"achievements system", [] { return g_achievements_system.get() != nullptr; }},
        {"report system", [] { return g_report_system.get() != nullptr; }},
        {"leaderboards system", [] { return g_leaderboards_system.get() != nullptr; }},
    };
    return list;
}

// "1101..." : which services exist now.
std::string existing()
{
    // With only the first three services built the result is "11100000000000".
    std::string out;
    for (const auto& probe : probes())
        out += probe.exists() ? '1' : '0';
    return out;
}

// Each test gets fresh folders, headless mode and an empty alert list. Device, logs, service
// globals and application loop are shared by the whole process, so TearDown puts them back or
// clears them for the next test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept because a test may install another device, and TearDown restores this one.
        m_savedDevice = Platform::getDevice();
        closeLogs();
        m_folders = std::make_unique<TempFolders>();
        Platform::setHeadless(true);
        Platform::clearShownAlerts();
        g_odd_retina_scale = false;
    }

    void TearDown() override
    {
        // The engine goes first, while the folders and the service globals still exist.
        m_engine.reset();
        // The engine leaves these to the process.
        g_in_app_purchase = nullptr;
        g_achievements_system = nullptr;
        g_report_system = nullptr;
        g_leaderboards_system = nullptr;
        // An installed loop may hold references to a test's local variables, which are gone by
        // now.
        Engine::setApplicationLoop(nullptr);
        closeLogs();
        Platform::clearShownAlerts();
        Platform::setDevice(m_savedDevice);
        Platform::detectDevice();
        g_odd_retina_scale = false;
        // Removed last, after the engine is gone and the logs are closed.
        m_folders.reset();
    }

    static void closeLogs()
    {
        // Without a log manager there is nothing to close, so this can be called before any engine
        // exists.
        if (auto* manager = static_cast<Engine::cLogManager*>(Engine::iLogManager::m_this))
            manager->closeAll();
    }

    // The fixture owns the engine; the returned reference is valid until the next makeEngine or
    // until m_engine is reset.
    cEngine& makeEngine(const sStartParams& params = sStartParams())
    {
        // The old engine must be gone before createEngine runs. The reset on the next line alone
        // would delete it only after the new one was constructed, and a second live engine is
        // refused.
        m_engine.reset();
        m_engine.reset(Engine::createEngine(params));
        return *static_cast<cEngine*>(m_engine.get());
    }

    std::unique_ptr<TempFolders> m_folders;
    std::unique_ptr<Engine::iEngine> m_engine;
    Platform::sDeviceInfo m_savedDevice;
};

} // namespace

TEST_F(EngineTest, SecondEngineIsRefused)
{
    makeEngine();
    try {
        cEngine second{sStartParams()};
        FAIL() << "a second engine was created";
    } catch (const char* error) {
        // The constructor throws a plain string, so it is caught as const char*; another type
        // would escape and fail the test.
        EXPECT_STREQ(error, "Object already exist.");
    }
    // The refused constructor must leave the global pointer on the first engine.
    EXPECT_EQ(Engine::iEngine::m_this, m_engine.get());
    m_engine.reset();
    EXPECT_EQ(Engine::iEngine::m_this, nullptr);
    // Destroying the engine clears the global pointer, which makes room for a new one.
    makeEngine();
    EXPECT_EQ(Engine::iEngine::m_this, m_engine.get());
}

TEST_F(EngineTest, CallbacksReceiveTheUserWordAndTheRecordIsCopied)
{
    {
        cEngine& engine = makeEngine();
        // With no callbacks given, both steps count as successful.
        EXPECT_TRUE(engine.onInit());
        EXPECT_TRUE(engine.onShutdown());
        EXPECT_EQ(engine.m_textLimit, 60);
    }
    // Only the address matters: it shows that the callbacks get the same pointer that was put into
    // the parameters.
    int word = 0;
    std::vector<std::string> calls;
    sStartParams params;
    params.userData = &word;
    params.text = "kept";
    params.value = 7;
    params.initCallback = [&](void* user) {
        // A wrong pointer is recorded with a question mark, so the comparison of the call list
        // below fails.
        calls.push_back(user == &word ? "init" : "init?");
        // Differs from the answer without a callback, so the test can tell that the callback's
        // result is passed on.
        return false;
    };
    params.shutdownCallback = [&](void* user) {
        calls.push_back(user == &word ? "shutdown" : "shutdown?");
        return true;
    };
    cEngine& engine = makeEngine(params);
    EXPECT_FALSE(engine.onInit());
    EXPECT_TRUE(engine.onShutdown());
    EXPECT_EQ(calls, (std::vector<std::string>{"init", "shutdown"}));
    // The values must have reached the global start record, not just the local params.
    EXPECT_EQ(Engine::g_startParams.text, "kept");
    EXPECT_EQ(Engine::g_startParams.value, 7);
    EXPECT_EQ(Engine::g_startParams.userData, &word);
}

TEST_F(EngineTest, RunEntersTheInstalledApplicationLoop)
{
    cEngine& engine = makeEngine();
    {
        LogCapture log;
        // Without a loop, run logs an error and answers 1.
        EXPECT_EQ(engine.run(), 1);
        EXPECT_TRUE(log.contains("(EE) engine: no application loop")) << log.text();
    }
    cEngine* seen = nullptr;
    Engine::setApplicationLoop([&](cEngine& e) {
        seen = &e;
        // A value other than 1, so it cannot be confused with the answer given when no loop is
        // installed.
        return 3;
    });
    EXPECT_EQ(engine.run(), 3);
    EXPECT_EQ(seen, &engine);
}

TEST_F(EngineTest, NetworkAnswerIsCachedForTwentySeconds)
{
    ManualClock clock(1000);
    cEngine& engine = makeEngine();
    int queries = 0;
    bool answer = false;
    // The lambda reads answer by reference, so each step can change the reply without installing a
    // new source.
    engine.setReachabilitySource([&] {
        ++queries;
        return answer;
    });

    struct sStep {
        uint32_t now;
        bool reachable;     // what the reachability service answers from now on
        bool expected;
        // The total number of queries so far, not those of this step; an unchanged total proves
        // that the cached answer was used.
        int queries;
    };
    // The source is asked only when more than 20000 ms have passed since the last check. At 40001
    // exactly 20000 have passed since 20001, so the old false stays; at 40002 it is asked again.
    // Going back to 5 gives 5 - 40002, which wraps in 32 bits to 4294927299 and forces a query;
    // 20005 is again exactly 20000 later.
    const sStep steps[] = {
        {1000, false, true, 0},     // compared with a last check at 0
        {20000, false, true, 0},    // 20000 ms apart: still cached
        {20001, false, false, 1},   // asked; unreachable is cached as false
        {40001, true, false, 1},
        {40002, true, true, 2},
        {5, false, false, 3},       // the clock went back: the difference is large
        {20005, true, false, 3},
    };
    for (const sStep& step : steps) {
        clock.set(step.now);
        answer = step.reachable;
        EXPECT_EQ(engine.isNetworkAvailable(), step.expected) << "at " << step.now;
        EXPECT_EQ(queries, step.queries) << "at " << step.now;
    }
}

TEST_F(EngineTest, ConfiguredNetworkStandInFixesTheAnswer)
{
    ManualClock clock(1000);
    struct sCase {
        const char* plist;   // the config.plist body
        // True when the property list alone decides the answer.
        bool fixed;
        bool expected;
    };
    const sCase cases[] = {
        {"<key>NetworkStandIn</key><true/>", true, true},
        {"<key>NetworkStandIn</key><false/>", true, false},
        {"<key>NetworkStandIn</key><string>no</string>", false, true},   // not a boolean: as without
        {"", false, true},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.plist);
        m_folders->writeBundlePlist("config", c.plist);
        Platform::reloadBundlePropertyLists();
        // Made after the lists are reloaded, so that the engine works with this case's
        // configuration.
        cEngine& engine = makeEngine();
        // Only the cases without a fixed answer get a source, and it reports the network as
        // reachable.
        if (!c.fixed)
            engine.setReachabilitySource([] { return true; });
        EXPECT_EQ(engine.isNetworkAvailable(), c.expected) << "before the first check";
        // More than 20000 ms after a last check at 0, so this second call is past the cached
        // period that covered the first.
        clock.set(30000);
        EXPECT_EQ(engine.isNetworkAvailable(), c.expected) << "after a check";
        // The services' reachability reads the same answer.
        EXPECT_EQ(tgnReachability::reachabilityForInternetConnection()->currentReachabilityStatus(),
                  c.expected ? tgnReachability::kReachableViaWiFi : tgnReachability::kNotReachable);
        EXPECT_EQ(tgnReachability::reachabilityForLocalWiFi()->currentReachabilityStatus(),
                  c.expected ? tgnReachability::kReachableViaWiFi : tgnReachability::kNotReachable);
        // Back to the starting time, so the next case's new engine also begins inside the cached
        // period.
        clock.set(1000);
        m_engine.reset();
    }
    Platform::reloadBundlePropertyLists();
}

TEST_F(EngineTest, ServicesAreBuiltInTheirOrder)
{
    cEngine& engine = makeEngine();
    std::vector<std::string> seen;
    // The hook runs before each service is created and gets its index, counted from 1.
    engine.setServiceHook([&](int index, const char* name) {
        // Before step n exactly the n - 1 services before it exist.
        std::string expected(probes().size(), '0');
        // For index 3 this gives "11000000000000": two services exist and the third is about to be
        // built.
        for (int i = 0; i < index - 1; ++i)
            expected[static_cast<size_t>(i)] = '1';
        EXPECT_EQ(existing(), expected) << "before " << name;
        seen.push_back(name);
    });
    EXPECT_EQ(existing(), "00000000000000");
    ASSERT_TRUE(Engine::startEngineSubsystems(engine));
    EXPECT_TRUE(engine.m_subsystemsStarted);
    EXPECT_EQ(existing(), "11111111111111");
    // An assertion that stops the test, because the loop below indexes both lists by the same i.
    ASSERT_EQ(seen.size(), probes().size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], probes()[i].name);

    // A second call builds nothing.
    seen.clear();
    // The repeated call still reports success, but the hook is not reached.
    EXPECT_TRUE(Engine::startEngineSubsystems(engine));
    EXPECT_TRUE(seen.empty());

    // The engine deletes its ten services, not the four globals.
    m_engine.reset();
    EXPECT_EQ(existing(), "00000000001111");
}

TEST_F(EngineTest, ThrowingServiceStopsStartUpThroughTheFatalErrorPath)
{
    struct sCase {
        // The hook index at which the fault occurs, counted from 1; the matching probe is at index
        // - 1.
        int index;
        std::function<void()> thrower;
        const char* text;
    };
    // One case for each kind of thrown value: a string literal, std::string, a standard exception,
    // a wide string, and an int, which has no text and is reported as "unknown error". The indexes
    // cover the first and the last service, and both the engine's own services and the globals.
    const sCase cases[] = {
        {1, [] { throw "first failed"; }, "first failed"},
        {8, [] { throw std::string("graphics failed"); }, "graphics failed"},
        {11, [] { throw std::runtime_error("store failed"); }, "store failed"},
        {14, [] { throw Engine::cWString(L"last failed"); }, "last failed"},
        {5, [] { throw 42; }, "unknown error"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared for each case, since exactly one alert is expected below.
        Platform::clearShownAlerts();
        cEngine& engine = makeEngine();
        bool initCalled = false;
        // The assignment is also the return value, so the callback notes the call and reports
        // success in one step.
        engine.m_initCallback = [&](void*) { return initCalled = true; };
        engine.setServiceHook([&](int index, const char*) {
            if (index == c.index)
                c.thrower();
        });
        LogCapture log;
        EXPECT_FALSE(Engine::firstStart(engine));
        // The user's initialise callback must not run when a service is missing.
        EXPECT_FALSE(initCalled);
        EXPECT_FALSE(engine.m_subsystemsStarted);
        // Nothing runs half-built.
        EXPECT_EQ(existing(), "00000000000000");
        // Checked with an assertion because the next lines read the first alert.
        ASSERT_EQ(Platform::getShownAlerts().size(), 1u);
        EXPECT_EQ(Platform::getShownAlerts()[0].title, "Fatal error!");
        EXPECT_EQ(Platform::getShownAlerts()[0].message, c.text);
        EXPECT_TRUE(log.contains("(EE) engine: cannot create the " + std::string(probes()[c.index - 1].name)))
            << log.text();

        // A later attempt without the fault builds everything.
        engine.setServiceHook(nullptr);
        EXPECT_TRUE(Engine::firstStart(engine));
        EXPECT_TRUE(initCalled);
        EXPECT_EQ(existing(), "11111111111111");
        m_engine.reset();
        // These four outlive the engine; left in place, they would show up as ones in the next
        // case's check for no services.
        g_in_app_purchase = nullptr;
        g_achievements_system = nullptr;
        g_report_system = nullptr;
        g_leaderboards_system = nullptr;
    }
}

TEST_F(EngineTest, FileManagerFailureReachesTheUser)
{
    // The application directory is read from the bundle's packs.
    for (const char* pack : {"/a.pack", "/a.pack_hd"})
        ASSERT_TRUE(packtest::writePack(m_folders->bundle() + pack,
                                        {{"sys/constants.xml", "<constants><game app_directory=\"\"/></constants>"}}));
    // No hook is installed here, so the failure comes from start-up itself. Both packs hold the
    // same constants with an empty application directory, and the outcome does not depend on which
    // one is read.
    cEngine& engine = makeEngine();
    EXPECT_FALSE(Engine::firstStart(engine));
    ASSERT_EQ(Platform::getShownAlerts().size(), 1u);
    EXPECT_EQ(Platform::getShownAlerts()[0].title, "Fatal error!");
    EXPECT_EQ(Platform::getShownAlerts()[0].message, "app_directory not defined.");
    EXPECT_EQ(existing(), "00000000000000");
}

TEST_F(EngineTest, AMissingBundlePackStopsStartUpWithOneLineAndNothingWritten)
{
    // The bundle's list names a pack that is not there.
    std::string body;
    // Every key lists the same absent pack, so the result does not depend on the key that is
    // looked up.
    for (const char* key : {"960", "1136", "1472", "1024", "2048", "default"})
        body += std::string("<key>") + key + "</key><array><string>data.pack</string></array>";
    m_folders->writeBundlePlist("resource", body);
    LogCapture log;
    cEngine& engine = makeEngine();
    EXPECT_FALSE(Engine::firstStart(engine));
    EXPECT_EQ(existing(), "00000000000000");
    // The failure must be reported once, not again by each level it passes through.
    EXPECT_EQ(log.count("(EE)"), 1) << log.text();
    EXPECT_TRUE(log.contains("(EE) engine: cannot create the file manager: the bundle's data pack " +
                             m_folders->bundle() + "/data.pack is missing or cannot be read"))
        << log.text();
    // Unlike the other start-up failures tested here, this one appears in the log only.
    EXPECT_TRUE(Platform::getShownAlerts().empty());
    // The logs are closed before the documents folder is examined.
    closeLogs();
    EXPECT_TRUE(std::filesystem::is_empty(m_folders->documents())) << "something was written to the documents folder";
}

TEST_F(EngineTest, FalseInitialiseAnswerIsShownAndStartUpGoesOn)
{
    sStartParams params;
    params.initCallback = [](void*) { return false; };
    cEngine& engine = makeEngine(params);
    // A false answer from the callback raises the alert but firstStart still succeeds, whereas a
    // service that throws makes it fail.
    EXPECT_TRUE(Engine::firstStart(engine));
    EXPECT_TRUE(engine.m_subsystemsStarted);
    ASSERT_EQ(Platform::getShownAlerts().size(), 1u);
    EXPECT_EQ(Platform::getShownAlerts()[0].title, "Fatal error!");
    EXPECT_EQ(Platform::getShownAlerts()[0].message, "The user specific function is fail");
}

TEST_F(EngineTest, PackChoiceAndOddRetinaScale)
{
    struct sCase {
        // Names a device preset, or is null for the phone put together by hand in the loop.
        const char* preset;   // null: a non-retina phone
        const char* packLine;
        bool oddScale;
    };
    const sCase cases[] = {
        {"iphone5", "Use retina pack", false},
        {"iphone6plus", "Use retina pack", true},
        {"ipad", "Use retina pack", false},   // a non-retina iPad still takes the HD packs
        {nullptr, "Use normal pack", false},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.preset ? c.preset : "non-retina phone");
        Platform::sDeviceInfo device;
        if (c.preset) {
            ASSERT_TRUE(Platform::findDevicePreset(c.preset, device));
        } else {
            // The preset supplies the fields that are not replaced below; the result is a 320 by
            // 480 screen at scale 1.
            ASSERT_TRUE(Platform::findDevicePreset("iphone5", device));
            device.name = "old phone";
            device.modeWidth = 320;
            device.modeHeight = 480;
            device.boundsWidth = 320;
            device.boundsHeight = 480;
            device.scale = 1;
        }
        // Set before the engine is made, because the pack choice made during start-up depends on
        // the device.
        Platform::setDevice(device);
        // The flag is global: without this, the true left by the iphone6plus case would still be
        // there for the ipad case.
        g_odd_retina_scale = false;
        LogCapture log;
        cEngine& engine = makeEngine();
        ASSERT_TRUE(Engine::startEngineSubsystems(engine));
        // The sum must be 1, so just one of the two lines was logged; the next check tells which.
        EXPECT_EQ(log.count("Use retina pack") + log.count("Use normal pack"), 1) << log.text();
        EXPECT_TRUE(log.contains(c.packLine)) << log.text();
        EXPECT_EQ(g_odd_retina_scale, c.oddScale);
        m_engine.reset();
    }
}

namespace {

// Width and height differ, so a test can notice when they are swapped.
struct FakeView : Engine::iGLView {
    int getFramebufferWidth() const override { return 1136; }
    int getFramebufferHeight() const override { return 640; }
};

// Records the calls in order instead of showing anything.
struct FakeController : Engine::iRootViewController {
    std::vector<std::string> calls;
    void startBanner() override { calls.push_back("start"); }
    void stopBanner() override { calls.push_back("stop"); }
};

// Writes its name to a shared list on shutdown. The list is held by reference and has to outlive
// the component.
struct Component : Engine::iComponent {
    Component(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void shutdown() override { m_log.push_back(m_name); }
    std::vector<std::string>& m_log;
    std::string m_name;
};

} // namespace

TEST_F(EngineTest, FramebufferSizeComesHeightFirstFromTheView)
{
    cEngine& engine = makeEngine();
    // Two different marker values show that the array is left untouched while there is no view.
    int size[2] = {-1, -2};
    engine.getFramebufferSize(size);
    EXPECT_EQ(size[0], -1);
    EXPECT_EQ(size[1], -2);
    FakeView view;
    engine.m_glView = &view;
    engine.getFramebufferSize(size);
    // The height comes first: the view reports 1136 by 640 and the array receives 640, 1136.
    EXPECT_EQ(size[0], 640);
    EXPECT_EQ(size[1], 1136);
}

TEST_F(EngineTest, BannersReachTheControllerOnlyWhenEnabled)
{
    cEngine& engine = makeEngine();
    FakeController controller;
    engine.m_viewController = &controller;
    // Banners are off in a new engine, so neither call may reach the controller.
    engine.showBanner();
    engine.hideBanner();
    EXPECT_TRUE(controller.calls.empty());
    engine.m_bannersEnabled = true;
    engine.showBanner();
    engine.hideBanner();
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"start", "stop"}));

    // Banners stay enabled here, so showBanner gets as far as its controller check and logs the
    // failed condition.
    engine.m_viewController = nullptr;
    LogCapture log;
    engine.showBanner();
    EXPECT_TRUE(log.contains("_controller != 0")) << log.text();
}

TEST_F(EngineTest, ComponentsAreShutDownInListOrder)
{
    std::vector<std::string> calls;
    Component a(calls, "a"), b(calls, "b");
    cEngine& engine = makeEngine();
    // The reverse of the order of construction, so the result can only match if the list order is
    // followed.
    engine.m_components = {&b, &a};
    // Destroying the engine is what shuts the components down, so it is done here while both
    // components and the call list are still alive.
    m_engine.reset();
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"}));
}
