/*
 * Fans score reports and requests to show leaderboards out to delegates registered by name. Both
 * calls go through forEachDelegate, which walks a snapshot of the names and looks each one up
 * again in the live map that addDelegate and removeDelegate edit. No delegate is deleted here, so
 * a pointer must stay valid until it is removed or replaced.
 */
#include "cLeaderboardsSystem.h"

#include <vector>

Engine::cGlobalPointer<Engine::cLeaderboardsSystem> g_leaderboards_system;

namespace Engine {

// Calls every delegate in name order; a delegate removed by an earlier one
// while they are called is skipped.
template <class F>
void cLeaderboardsSystem::forEachDelegate(F call)
{
    std::vector<cString> names;
    for (const auto& entry : m_delegates)
        names.push_back(entry.first);
    for (const cString& name : names) {
        const auto found = m_delegates.find(name);
        if (found != m_delegates.end())
            call(found->second);
    }
}

void cLeaderboardsSystem::reportScore(const cString& id, uint32_t value)
{
    forEachDelegate([&](cLeaderboardsSystemDelegate* d) { d->reportScore(id, value); });
}

void cLeaderboardsSystem::showLeaderboards(int arg)
{
    forEachDelegate([&](cLeaderboardsSystemDelegate* d) { d->showLeaderboards(arg); });
}

void cLeaderboardsSystem::addDelegate(const cString& name, cLeaderboardsSystemDelegate* delegate)
{
    // Null is ignored, so the lambdas above can use the pointer unchecked; a name already present
    // gets the new delegate.
    if (delegate)
        m_delegates[name] = delegate;
}

cLeaderboardsSystemDelegate* cLeaderboardsSystem::removeDelegate(const cString& name)
{
    const auto found = m_delegates.find(name);
    if (found == m_delegates.end())
        return nullptr;
    cLeaderboardsSystemDelegate* delegate = found->second;
    m_delegates.erase(found);
    return delegate;
}

} // namespace Engine
