// The game shell's callbacks in the running engine: what onInit registers,
// the frame its render callback draws, onPause and onShutdown.

#include "shell/cApp.h"
#include "options/cProfileDialog.h"
#include "iInput.h"
#include "FrameCapture.h"
#include "platform/ShellTestSupport.h"

namespace {

// Fixture that runs the real engine with the game's own init and shutdown callbacks. The tests
// call launch() to start the application and tick() to advance it, then read the log, the
// framebuffer and the globals. GameStartTest below builds on it for the start, the services and
// the profile handling.
class AppTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Engine::sStartParams params;
        params.initCallback = cApp::onInit;
        params.shutdownCallback = cApp::onShutdown;
        m_engine.reset(Engine::createEngine(params));
    }
};

TEST_F(AppTest, TheFramesAreClearedToTheGameColour)
{
    launch();
    tick();
    ASSERT_TRUE(m_context->makeCurrent());
    const auto pixels = readFramebuffer(1136, 640);
    // Pixels are four bytes each, so these offsets are the first pixel, one halfway down and the
    // last. For 1136 by 640 the middle offset is 1454080, a multiple of 4, and so falls on a red
    // byte.
    for (size_t at : {size_t(0), pixels.size() / 2, pixels.size() - 4}) {
        // The colour is given as fractions of 1. The tolerance of 1 allows for rounding to whole
        // bytes.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixels[at + static_cast<size_t>(c)], cApp::kClearColor[c] * 255, 1) << "channel " << c;
        EXPECT_EQ(pixels[at + 3], 255);
    }
}

TEST_F(AppTest, PausingDropsTheTouchesAndShutDownStopsTheLoop)
{
    launch();
    EXPECT_TRUE(m_log->contains("onPause 0"));
    // The pointer is pressed and not released, so a touch is still held when the pause comes. It
    // has to be dropped there, or it would still count as held after the pause.
    view().pointerDown(cGLView::MouseSource, 0, 10, 10);
    ASSERT_EQ(Engine::iInput::m_this->getTouchCount(), 1);
    app().applicationWillResignActive();
    EXPECT_TRUE(m_log->contains("onPause 1"));
    EXPECT_EQ(Engine::iInput::m_this->getTouchCount(), 0);

    EXPECT_FALSE(Engine::iLogic::m_this->isStopped());
    EXPECT_EQ(m_application->finish(), 0);
    EXPECT_TRUE(Engine::iLogic::m_this->isStopped());
}

// A plain TEST without the fixture, so no engine exists and iLogic::m_this is null, which the
// first assertion confirms. Both callbacks must cope with that and still return true.
TEST(App, WithoutALogicLoopInitialisingInstallsNothingAndStillAnswersTrue)
{
    ASSERT_EQ(Engine::iLogic::m_this, nullptr);
    LogCapture log;
    EXPECT_TRUE(cApp::onInit(nullptr));
    EXPECT_TRUE(log.contains("(WW) cApp::onInit: no logic loop"));
    EXPECT_TRUE(cApp::onShutdown(nullptr));
    EXPECT_EQ(cApp::m_gameCenter, nullptr);
}

} // namespace

#include "state/cGameState.h"
#include "cProfile.h"
#include "shell/cProgressBar.h"
#include "shell/cSplash.h"
#include "notifications/cToolTip.h"
#include "tgn/cSavedProfile.h"
#include "tgn/cServiceManager.h"

#include <fstream>
#include <cstdlib>

namespace {

// Tests of the whole start, from the first update to the main menu and on to the shutdown.
class GameStartTest : public AppTest {
protected:
    void TearDown() override
    {
        // The environment belongs to the process, so a secret left behind would switch the
        // services on in later tests.
        unsetenv("BRICKGUARD_SERVICES_SECRET");
        AppTest::TearDown();
    }

    // Ticks until the main menu is the mode (the test bundle has no splash logos).
    bool untilMainMenu()
    {
        // The limit of 30 ticks makes a start that hangs in the splash return false instead of
        // looping for good. launch() must have been called before.
        for (int i = 0; i < 30 && cApp::m_mode != cApp::MODE_MAIN_MENU; ++i)
            tick();
        return cApp::m_mode == cApp::MODE_MAIN_MENU;
    }
};

TEST_F(GameStartTest, TheFirstUpdateStartsTheGameAndShutDownLeavesEveryGlobalNull)
{
    launch();
    tick();
    EXPECT_TRUE(m_log->contains("Screen size "));
    EXPECT_EQ(cApp::m_mode, cApp::MODE_SPLASH);
    // The globals have different types, so they are compared as plain addresses. These are the
    // ones the first update creates; the second stage adds more once the splash is left.
    for (const void* global :
         {static_cast<const void*>(cApp::m_gameState), static_cast<const void*>(cApp::m_loadingBar),
          static_cast<const void*>(cApp::m_splash), static_cast<const void*>(cApp::m_mainMenu),
          static_cast<const void*>(cApp::m_selection), static_cast<const void*>(cApp::m_game),
          static_cast<const void*>(cApp::m_shop), static_cast<const void*>(cApp::m_options),
          static_cast<const void*>(cApp::m_transactions), static_cast<const void*>(cApp::m_prices),
          static_cast<const void*>(cApp::m_reminder), static_cast<const void*>(cApp::m_greetingBox),
          static_cast<const void*>(cApp::getCloudMessaging()), static_cast<const void*>(cApp::getBotsDelegate())})
        EXPECT_NE(global, nullptr);
    EXPECT_EQ(cApp::m_gameSounds, nullptr) << "the second stage waits for the splash";
    EXPECT_EQ((*cApp::getCloudMessaging())->getState(), 8) << "no room yet";

    ASSERT_TRUE(untilMainMenu()) << m_log->text();
    EXPECT_EQ(cApp::m_splash, nullptr) << "purging the splash deletes it";
    EXPECT_NE(cApp::m_gameSounds, nullptr) << "leaving the splash without a logo still starts the second stage";
    EXPECT_NE(cApp::m_toolTip, nullptr);
    EXPECT_NE(cApp::m_particles, nullptr);
    EXPECT_NE(cApp::m_tournamentEvents, nullptr);
    EXPECT_TRUE(m_log->contains("(II) online services off"));
    EXPECT_EQ(tgn::cServiceManager::m_this, nullptr);

    // Called directly, while the application is still running, so the globals can be checked
    // before finish(). The list is longer than the one above because it includes what the second
    // stage created.
    EXPECT_TRUE(cApp::onShutdown(nullptr));
    for (const void* global :
         {static_cast<const void*>(cApp::m_gameState), static_cast<const void*>(cApp::m_loadingBar),
          static_cast<const void*>(cApp::m_splash), static_cast<const void*>(cApp::m_mainMenu),
          static_cast<const void*>(cApp::m_selection), static_cast<const void*>(cApp::m_game),
          static_cast<const void*>(cApp::m_shop), static_cast<const void*>(cApp::m_options),
          static_cast<const void*>(cApp::m_transactions), static_cast<const void*>(cApp::m_prices),
          static_cast<const void*>(cApp::m_reminder), static_cast<const void*>(cApp::m_greetingBox),
          static_cast<const void*>(cApp::m_gameSounds), static_cast<const void*>(cApp::m_toolTip),
          static_cast<const void*>(cApp::m_particles), static_cast<const void*>(cApp::m_tournamentEvents),
          static_cast<const void*>(cApp::m_tournamentNotification), static_cast<const void*>(cApp::m_perks),
          static_cast<const void*>(cApp::m_towersHierarchy), static_cast<const void*>(cApp::m_gameCenter),
          static_cast<const void*>(cApp::getCloudMessaging()), static_cast<const void*>(cApp::getBotsDelegate()),
          static_cast<const void*>(Engine::cProfile::m_this)})
        EXPECT_EQ(global, nullptr);
    EXPECT_EQ(m_application->finish(), 0) << "a second shut-down finds nothing to delete";
}

TEST_F(GameStartTest, TheServicesAskForTheirConfigurationOverHttpsOnlyWithASecretAndAHost)
{
    struct sCase {
        const char* secret;   // null: not set
        const char* host;
        bool on;
    };
    // Only the first case has both a well-formed secret and a usable host. The others break one
    // condition each: a secret too short, with a foreign character or not set, and a host that is
    // empty or carries path and query characters.
    const sCase cases[] = {
        {"0123456789abcdefABCDEF0123456789", "127.0.0.1:9", true},
        {"0123456789abcdefABCDEF012345678", "127.0.0.1:9", false},    // 31 characters
        {"0123456789abcdefABCDEF012345678!", "127.0.0.1:9", false},   // not a letter or digit
        {nullptr, "127.0.0.1:9", false},
        {"0123456789abcdefABCDEF0123456789", "", false},
        {"0123456789abcdefABCDEF0123456789", "evil/host?x=", false},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(std::string(c.secret ? c.secret : "no secret") + " @ " + c.host);
        // Each case needs a fresh engine, log and set of globals, so the fixture is torn down and
        // set up by hand. GoogleTest's own SetUp() is undone in the first round, and its own
        // TearDown() cleans up after the last.
        TearDown();
        SetUp();
        // Set after TearDown(), which removes the variable, and before launch(), since the start
        // decides whether the services run. The same holds for the host in the plist.
        if (c.secret)
            setenv("BRICKGUARD_SERVICES_SECRET", c.secret, 1);
        m_folders->writeBundlePlist("config", std::string("<key>ServicesHost</key><string>") + c.host + "</string>");
        Platform::reloadBundlePropertyLists();
        launch();
        ASSERT_TRUE(untilMainMenu());
        // Fatal on a mismatch, because the next check dereferences the manager.
        ASSERT_EQ(tgn::cServiceManager::m_this != nullptr, c.on);
        if (c.on) {
            EXPECT_EQ(tgn::cServiceManager::m_this->configurationUrl(),
                      std::string("https://") + c.host + "/config/brick_guard/services.xml");
            EXPECT_EQ(tgn::getServicesSecret(), c.secret);
        } else {
            // The first and the last occurrence are the same, so the line does not appear twice.
            // This would also hold if it were absent, which the next check rules out.
            EXPECT_EQ(m_log->text().find("(II) online services off"), m_log->text().rfind("(II) online services off"))
                << "one line";
            EXPECT_TRUE(m_log->contains("(II) online services off"));
        }
        if (c.secret) {
            EXPECT_EQ(m_log->text().find(c.secret), std::string::npos) << "the secret is never logged";
        }
        EXPECT_EQ(m_application->finish(), 0);
        EXPECT_EQ(tgn::cServiceManager::m_this, nullptr);
        unsetenv("BRICKGUARD_SERVICES_SECRET");
    }
}

TEST_F(GameStartTest, AReloadOrRestoreReplacesTheGameStateAndARestoreWithoutSnapshotResets)
{
    launch();
    tick();
    ASSERT_NE(cApp::m_gameState, nullptr);
    cApp::m_gameState->setStars(42);
    cApp::m_gameState->save();
    // Reloading deletes the current state and makes a new one from the stored file. A pointer to
    // the old state must not be kept across this call or restoreProfile(), so the tests read the
    // global again each time.
    cApp::onReloadProfile();
    ASSERT_NE(cApp::m_gameState, nullptr);
    EXPECT_EQ(cApp::m_gameState->getStars(), 42) << "the new state loads the stored profile";
    EXPECT_TRUE(m_log->contains("onReloadProfile"));

    // A null snapshot is a valid argument and means a reset, so the saved 42 stars must be gone.
    cApp::restoreProfile(nullptr);
    ASSERT_NE(cApp::m_gameState, nullptr);
    EXPECT_NE(cApp::m_gameState->getStars(), 42) << "no snapshot: the profile is reset";

    // A snapshot must hold the current profile's file and nothing else.
    tgn::cSavedProfile foreign({{"restored/one.txt", {'o', 'k'}}, {"../outside.txt", {'x'}}});
    cApp::restoreProfile(&foreign);
    ASSERT_NE(cApp::m_gameState, nullptr);
    // The refusal covers the whole snapshot: the first file has a harmless-looking path, yet it
    // must not be written either.
    EXPECT_FALSE(std::ifstream(m_folders->documents() + "/restored/one.txt").good());
    EXPECT_TRUE(m_log->contains("(WW) saved profile: refused"));

    // Three steps tell the snapshot from the live file: 42 is saved and captured, 7 is saved over
    // it, and the restore must bring back 42. Without the 7, an ignored snapshot would pass as
    // well.
    cApp::m_gameState->setStars(42);
    cApp::m_gameState->save();
    const std::string name = currentProfileFile();
    ASSERT_FALSE(name.empty());
    tgn::cSavedProfile own(std::vector<std::string>{name});
    ASSERT_TRUE(own.isValid());
    cApp::m_gameState->setStars(7);
    cApp::m_gameState->save();
    cApp::restoreProfile(&own);
    ASSERT_NE(cApp::m_gameState, nullptr);
    EXPECT_EQ(cApp::m_gameState->getStars(), 42) << "the snapshot's profile is loaded";
    EXPECT_EQ(m_application->finish(), 0);
}

} // namespace
