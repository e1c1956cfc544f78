/*
 * Keeps two lists of bot friends, the full one and the one already handed out, and works out the
 * free bots by comparing the two by id on each request. A random pick goes through the same
 * marking step as a pick by id, so listeners hear of both.
 */
#include "cBotsStore.h"

#include "cBotsList.h"

#include "shell/cApp.h"

#include "Random.h"

#include <algorithm>

void cBotsStore::reset()
{
    m_allFriends.clear();
    m_usedFriends.clear();
    // Listeners go as well, so whoever still wants news of bots must register again after a reset.
    m_listeners.clear();
    if (const cBotsList* list = cApp::getBotsDelegate())
        list->deliver();
}

std::vector<cFriendInfo> cBotsStore::unusedFriends() const
{
    std::vector<cFriendInfo> unused;
    for (const cFriendInfo& info : m_allFriends)
        if (std::find(m_usedFriends.begin(), m_usedFriends.end(), info) == m_usedFriends.end())
            unused.push_back(info);
    return unused;
}

cFriendInfo cBotsStore::findFriend(const std::string& id) const
{
    for (const cFriendInfo& info : m_allFriends)
        if (info.m_id == id)
            return info;
    return cFriendInfo();
}

void cBotsStore::useFriend(const std::string& id)
{
    const std::vector<cFriendInfo> unused = unusedFriends();
    const auto found = std::find_if(unused.begin(), unused.end(), [&id](const cFriendInfo& f) { return f.m_id == id; });
    if (found == unused.end())
        return;
    m_usedFriends.push_back(*found);
    const cFriendInfo info = findFriend(id);
    // A listener may change the set: walk a copy.
    const auto listeners = m_listeners;
    for (const auto& listener : listeners)
        listener.first(info, listener.second);
}

bool cBotsStore::chooseBot(cFriendInfo* chosen)
{
    const std::vector<cFriendInfo> unused = unusedFriends();
    if (unused.empty())
        return false;
    // The upper bound has to be exclusive: with three free bots the index must be 0, 1 or 2.
    const int index = Engine::randomInt(0, static_cast<int>(unused.size()));
    useFriend(unused[static_cast<size_t>(index)].m_id);
    if (chosen)
        *chosen = unused[static_cast<size_t>(index)];
    return true;
}
