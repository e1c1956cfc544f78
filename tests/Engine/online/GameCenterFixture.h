/*
 * Gives each test its own pair of global hubs, a temporary documents folder and a Game Center
 * controller built on demand. SetUp writes the configuration before it creates the managers and
 * hubs; a test then calls signIn, or createController followed by drain when it needs the moment
 * before authentication. The sign-in answer arrives through the platform's main-thread queue, so
 * it shows after drain. That queue and the progress map are global, so both ends of a test clear
 * them.
 */
#pragma once
// The achievements and leaderboards hubs with the Game Center controller over
// its stand-in, in temporary folders with the real profile store.

#include "cAchievementsSystem.h"
#include "cLeaderboardsSystem.h"
#include "iGameCenterController.h"
#include "online/cGameCenterController.h"

#include "Platform.h"
#include "cProfile.h"
#include "file/cFileManager.h"
#include "resource/cResourceManager.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

const std::string kGameCenterConfig = R"(
<key>GCAhievements</key>
<dict>
  <key>first_blood</key><string>gc.first_blood</string>
  <key>veteran</key><string>gc.veteran</string>
</dict>
<key>GCLeaderboards</key>
<dict>
  <key>World_1</key><string>gc.world1</string>
  <key>World_2</key><string>gc.world2</string>
</dict>
<key>GameCenterStandIn</key>
<dict>
  <key>PlayerAlias</key><string>Ace</string>
</dict>)";

class GameCenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::clearMainThreadTasks();
        progress().clear();
        folders.writeBundlePlist("config", kGameCenterConfig);
        files = std::make_unique<Engine::cFileManager>("", "pack");
        resources = std::make_unique<Engine::cResourceManager>();
        g_achievements_system = new Engine::cAchievementsSystem();
        g_leaderboards_system = new Engine::cLeaderboardsSystem();
    }

    void TearDown() override
    {
        // The controller leaves the leaderboards hub when it is destroyed, so it has to go while
        // the hubs still exist.
        controller.reset();
        g_achievements_system = nullptr;
        g_leaderboards_system = nullptr;
        if (profile) {
            // Destroying the profile would otherwise be a chance to save it into the temporary
            // folder.
            profile->setSaveSuppressed(true);
            profile.reset();
        }
        resources.reset();
        files.reset();
        Platform::clearMainThreadTasks();
        progress().clear();
    }

    static Engine::cProfile::sProps<unsigned int>::map_type& progress()
    {
        return Engine::cProfile::sProps<unsigned int>::m_props;
    }

    void startProfile() { profile = std::make_unique<Engine::cProfile>("user"); }
    // The new instance is built before reset destroys the previous one, so a test that plays a
    // restart empties controller first.
    void createController() { controller.reset(Engine::iGameCenterController::createInstance()); }
    // A controller whose player is authenticated.
    void signIn()
    {
        createController();
        drain();
        // A failed ASSERT returns from signIn alone; the calling test carries on.
        ASSERT_TRUE(controller->isAuthenticated());
    }

    Engine::cGameCenterStandIn& standIn()
    {
        // Needs a controller: call createController or signIn first.
        return static_cast<Engine::cGameCenterController&>(*controller).getStandIn();
    }
    const std::map<Engine::cString, double>& achievements() { return standIn().getData().achievements; }
    const std::map<Engine::cString, int64_t>& scores() { return standIn().getData().scores; }
    std::string filePath() const { return folders.documents() + "/" + Engine::cGameCenterStandIn::kFileName; }

    static void drain()
    {
        // A task may queue another, so passes repeat until one runs nothing; the limit of 20 keeps
        // a task that requeues itself from hanging the test.
        for (int i = 0; i < 20 && Platform::runMainThreadTasks() > 0; ++i) {
        }
    }

    TempFolders folders;
    LogCapture log;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> resources;
    std::unique_ptr<Engine::cProfile> profile;
    std::unique_ptr<Engine::iGameCenterController> controller;
};
