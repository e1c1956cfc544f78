#pragma once
// The bot friends of the player state: all of them in file order, those
// already handed out as partners since the last profile reset, and the
// listeners told of each bot handed out.

#include "cFriendInfo.h"

#include "cSingleton.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class cBotsStore : public Engine::cSingleton<cBotsStore> {
public:
    using Callback = void (*)(const cFriendInfo& info, void* user);

    cBotsStore() = default;
    ~cBotsStore() override = default;

    // Empties everything, then has the bots list deliver its bots again.
    void reset();
    // The friends whose id has not been used, in file order.
    std::vector<cFriendInfo> unusedFriends() const;
    // The first friend of that id; the default record when there is none.
    cFriendInfo findFriend(const std::string& id) const;
    // Marks an unused friend as used and tells the listeners; an unknown or
    // used id changes nothing.
    void useFriend(const std::string& id);
    // A random unused bot marked as used; false when every bot has played.
    bool chooseBot(cFriendInfo* chosen = nullptr);

    void addListener(Callback callback, void* user) { m_listeners.emplace(callback, user); }
    void removeListener(Callback callback, void* user) { m_listeners.erase({callback, user}); }
    size_t getListenerCount() const { return m_listeners.size(); }

    void setAllFriends(std::vector<cFriendInfo> friends) { m_allFriends = std::move(friends); }
    const std::vector<cFriendInfo>& getAllFriends() const { return m_allFriends; }
    const std::vector<cFriendInfo>& getUsedFriends() const { return m_usedFriends; }

private:
    std::set<std::pair<Callback, void*>> m_listeners;
    std::vector<cFriendInfo> m_allFriends;
    std::vector<cFriendInfo> m_usedFriends;
};
