#pragma once
// The leaderboards hub: fans scores out to its named delegates (Game Center).
// Main thread only.

#include "cGlobalPointer.h"
#include "cString.h"

#include <cstdint>
#include <map>

namespace Engine {

class cLeaderboardsSystemDelegate {
public:
    virtual ~cLeaderboardsSystemDelegate() = default;
    virtual void reportScore(const cString& id, uint32_t value) = 0;
    virtual void showLeaderboards(int arg) = 0;
};

class cLeaderboardsSystem {
public:
    cLeaderboardsSystem() = default;
    // The delegates are not deleted.
    virtual ~cLeaderboardsSystem() = default;
    cLeaderboardsSystem(const cLeaderboardsSystem&) = delete;
    cLeaderboardsSystem& operator=(const cLeaderboardsSystem&) = delete;

    // Every delegate in ascending name order.
    virtual void reportScore(const cString& id, uint32_t value);
    virtual void showLeaderboards(int arg);

    // Stores or replaces (without deleting); not owned.
    void addDelegate(const cString& name, cLeaderboardsSystemDelegate* delegate);
    // Hands the delegate back without deleting it; null when none has the name.
    cLeaderboardsSystemDelegate* removeDelegate(const cString& name);

private:
    template <class F>
    void forEachDelegate(F call);

    std::map<cString, cLeaderboardsSystemDelegate*> m_delegates;
};

} // namespace Engine

// Storing a new hub deletes the previous one.
extern Engine::cGlobalPointer<Engine::cLeaderboardsSystem> g_leaderboards_system;
