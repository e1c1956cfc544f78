/*
 * Fans achievement progress out to a map of named delegates. One of them, created and registered
 * by the constructor, keeps the numbers in the profile's unsigned-integer properties and is the
 * one progress is read from. Adding a delegate runs a sync, which replays the stored progress of
 * the listed ids to the other delegates. Loading or adding ids does not sync by itself, so
 * delegates already registered hear of new ids at the next sync.
 */
#include "cAchievementsSystem.h"

#include "Conversions.h"
#include "cProfile.h"
#include "iXML.h"

Engine::cGlobalPointer<Engine::cAchievementsSystem> g_achievements_system;

namespace Engine {

namespace {

// Calls every delegate in name order. A delegate may change the registrations
// while it is called: each name is looked up again, and one removed
// meanwhile is skipped.
template <class Map, class F>
void forEachDelegate(const Map& delegates, F call, const char* except = nullptr)
{
    std::vector<cString> names;
    for (const auto& entry : delegates)
        if (!except || entry.first != except)
            names.push_back(entry.first);
    for (const cString& name : names) {
        // A delegate registered during the walk is not in the copied names and is not called this
        // time.
        const auto found = delegates.find(name);
        if (found != delegates.end())
            call(found->second);
    }
}

} // namespace

const char* const cAchievementsSystem::kProfileDelegateName = "profile_achievents_delegate";

void cProfileAchieventsDelegate::setProgress(const cString& id, uint32_t value)
{
    // Without a live profile the value is dropped, not kept for later.
    if (!cProfile::m_this)
        return;
    cProfile::sProps<unsigned int>::m_props[id] = value;
}

// Returns -1 for an id with no entry, which sync tells apart from a stored 0.
int cProfileAchieventsDelegate::getProgress(const cString& id)
{
    if (!cProfile::m_this)
        return -1;
    const auto& props = cProfile::sProps<unsigned int>::m_props;
    const auto it = props.find(id);
    return it == props.end() ? -1 : static_cast<int>(it->second);
}

cAchievementsSystem::cAchievementsSystem()
    : m_profileDelegate(std::make_unique<cProfileAchieventsDelegate>())
{
    // The map holds a raw pointer while m_profileDelegate keeps ownership, so removing this name
    // does not destroy the object.
    addDelegate(kProfileDelegateName, m_profileDelegate.get());
}

cAchievementsSystem::~cAchievementsSystem() = default;

void cAchievementsSystem::setProgress(const cString& id, uint32_t value)
{
    forEachDelegate(m_delegates, [&](cAchievementsDelegate* d) { d->setProgress(id, value); });
}

void cAchievementsSystem::showAchievements()
{
    forEachDelegate(m_delegates, [](cAchievementsDelegate* d) { d->showAchievements(); });
}

void cAchievementsSystem::hideAchievements()
{
    forEachDelegate(m_delegates, [](cAchievementsDelegate* d) { d->hideAchievements(); });
}

void cAchievementsSystem::loadAchievementIds(const iXML* xml)
{
    if (!xml)
        return;
    // Cleared before the lookup, so a document without "items" empties the list, while a null one
    // leaves it as it was.
    m_ids.clear();
    iXML* items = nullptr;
    if (!xml->getChild("items", items) || !items)
        return;
    const size_t count = items->getChildCount();
    m_ids.resize(count);
    for (size_t i = 0; i < count; ++i) {
        iXML* child = nullptr;
        if (items->getChild(i, child) && child)
            m_ids[i] << child->getAttribute("name");
    }
}

void cAchievementsSystem::addAchievementId(const cString& id)
{
    m_ids.push_back(id);
}

void cAchievementsSystem::sync()
{
    // Works on a copy because a delegate called below may change m_ids, which would invalidate the
    // loop.
    const std::vector<cString> ids = m_ids;
    for (const cString& id : ids) {
        if (id.empty())
            continue;   // an item without a name is no achievement
        // Looked up again for each id, since a delegate called for the previous one may have
        // removed it; the sync then ends.
        const auto found = m_delegates.find(kProfileDelegateName);
        if (found == m_delegates.end())
            return;
        cAchievementsDelegate* profile = found->second;
        int value = profile->getProgress(id);
        // An id seen for the first time is written as 0 before it is passed on, so a stored 7 goes
        // out as 7 and a missing entry as 0.
        if (value == -1) {
            profile->setProgress(id, 0);
            value = 0;
        }
        const uint32_t progress = static_cast<uint32_t>(value);
        forEachDelegate(
            m_delegates, [&](cAchievementsDelegate* d) { d->setProgress(id, progress); }, kProfileDelegateName);
    }
}

int cAchievementsSystem::getProgress(const cString& id)
{
    const auto found = m_delegates.find(kProfileDelegateName);
    return found == m_delegates.end() ? -1 : found->second->getProgress(id);
}

void cAchievementsSystem::addDelegate(const cString& name, cAchievementsDelegate* delegate)
{
    if (!delegate)
        return;
    // A name already in use gets the new pointer, and the old delegate is not deleted.
    m_delegates[name] = delegate;
    sync();
}

cAchievementsDelegate* cAchievementsSystem::removeDelegate(const cString& name)
{
    const auto found = m_delegates.find(name);
    if (found == m_delegates.end())
        return nullptr;
    cAchievementsDelegate* delegate = found->second;
    m_delegates.erase(found);
    return delegate;
}

} // namespace Engine
