#pragma once
// The Game Center controller: authentication of the local player, the maps
// from the game's achievement and leaderboard ids to Game Center's (bundle
// configuration "GCAhievements" and "GCLeaderboards"), reports and views.
// While it lives it is the "GameCenter" delegate of both hubs.

#include "cString.h"

#include <cstdint>

namespace Engine {

class iGameCenterController {
public:
    // Asked of the platform each time.
    virtual bool isAuthenticated() = 0;
    // True at once when authenticated; otherwise starts the authentication
    // (its result arrives on the main thread) and answers true.
    virtual bool authenticate() = 0;
    // Empty until an authentication succeeded.
    virtual cString playerAlias() = 0;
    virtual void showAchievementView() = 0;
    virtual void showLeaderboardView() = 0;
    // False when not authenticated or the id has no mapping; percentages
    // above 100 are reported as 100.
    virtual bool reportAchievement(const cString& id, uint32_t percent) = 0;
    virtual bool reportScore(const cString& id, uint32_t value) = 0;
    virtual bool isAvailable() = 0;
    // Starts the authentication and reads the id maps.
    virtual bool loadConfig() = 0;
    virtual ~iGameCenterController() = default;

    // A new controller; the caller owns it.
    static iGameCenterController* createInstance();
};

} // namespace Engine
