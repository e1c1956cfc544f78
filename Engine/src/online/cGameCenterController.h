#pragma once
// The Game Center controller over the local Game Center stand-in, and the
// two delegates through which the hubs reach it.

#include "cAchievementsSystem.h"
#include "cGlobalPointer.h"
#include "cLeaderboardsSystem.h"
#include "iGameCenterController.h"
#include "online/cGameCenterStandIn.h"

#include <map>
#include <memory>

// Receives the view-finished messages of the Game Center views.
class cGameCenterDelegate {
public:
    void achievementViewControllerDidFinish();
    void leaderboardViewControllerDidFinish();
};

// Exists while a controller does.
extern Engine::cGlobalPointer<cGameCenterDelegate> g_gc_delegate;

class cGameCenterAchievementsSystemDelegate : public Engine::cAchievementsDelegate {
public:
    explicit cGameCenterAchievementsSystemDelegate(Engine::iGameCenterController* controller)
        : m_controller(controller)
    {
    }
    void setProgress(const Engine::cString& id, uint32_t value) override;
    int getProgress(const Engine::cString&) override { return 0; }
    void showAchievements() override;
    void hideAchievements() override {}

private:
    Engine::iGameCenterController* m_controller;   // not owned
};

class cGameCenterLeaderboardsSystemDelegate : public Engine::cLeaderboardsSystemDelegate {
public:
    explicit cGameCenterLeaderboardsSystemDelegate(Engine::iGameCenterController* controller)
        : m_controller(controller)
    {
    }
    void reportScore(const Engine::cString& id, uint32_t value) override;
    void showLeaderboards(int arg) override;

private:
    Engine::iGameCenterController* m_controller;   // not owned
};

namespace Engine {

class cGameCenterController : public iGameCenterController {
public:
    static cGameCenterController* createInstance();

    // Registers "GameCenter" with both hubs (when they exist) and loads the configuration.
    cGameCenterController();
    // Leaves both hubs.
    ~cGameCenterController() override;

    bool isAuthenticated() override;
    bool authenticate() override;
    cString playerAlias() override { return m_alias; }
    void showAchievementView() override;
    void showLeaderboardView() override;
    bool reportAchievement(const cString& id, uint32_t percent) override;
    bool reportScore(const cString& id, uint32_t value) override;
    bool isAvailable() override;
    bool loadConfig() override;

    cGameCenterStandIn& getStandIn() { return *m_standIn; }

private:
    void startAuthentication();

    cString m_alias;
    std::map<cString, cString> m_leaderboardIds;
    std::map<cString, cString> m_achievementIds;
    std::unique_ptr<cGameCenterStandIn> m_standIn;
    std::unique_ptr<cGameCenterLeaderboardsSystemDelegate> m_leaderboardsDelegate;
    std::unique_ptr<cGameCenterAchievementsSystemDelegate> m_achievementsDelegate;
    std::shared_ptr<char> m_alive;
};

} // namespace Engine
