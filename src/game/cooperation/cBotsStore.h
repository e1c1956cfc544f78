#pragma once
// The bot identities of co-op play, one store per game state. For now it
// holds the friend lists and their listeners; the bot list request comes
// with co-op play.

#include "cSingleton.h"
#include "state/iSerializable.h"

#include <functional>
#include <string>
#include <vector>

// One bot identity.
class cFriendInfo : public iSerializable {
public:
    void save(Engine::iFile* file) override;
    void load(Engine::iFile* file) override;

    std::string m_name;
};

class cBotsStore : public Engine::cSingleton<cBotsStore> {
public:
    using Listener = std::function<void()>;

    cBotsStore() = default;

    // Clears the friend lists and listeners and asks for the bot list again.
    void reset();

    void addListener(Listener listener) { m_listeners.push_back(std::move(listener)); }
    size_t listenerCount() const { return m_listeners.size(); }
    int requestCount() const { return m_requests; }

    std::vector<cFriendInfo> m_friends;
    std::vector<cFriendInfo> m_gameFriends;

private:
    std::vector<Listener> m_listeners;
    int m_requests = 0;
};
