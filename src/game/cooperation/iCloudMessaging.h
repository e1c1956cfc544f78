#pragma once
// The game's side of the co-op link: connection, room requests, commands to
// the partner and the per-frame service. States as NetworkLogic numbers
// them; 8 (disconnected) while no connection was made.

#include <memory>

class iRequestCommand;

class iCloudMessaging {
public:
    static constexpr int kNoLogic = 8;
    virtual ~iCloudMessaging() = default;
    virtual void connect() = 0;
    virtual void disconnect() = 0;
    virtual void createGame() = 0;
    virtual void joinRandomGame() = 0;
    // Raises the command into the room; answers whether the link took it
    // (only inside a room). The caller keeps the command.
    virtual bool send(const iRequestCommand& command) = 0;
    virtual void emptyHook() = 0;
    virtual void update(float* dt) = 0;
    virtual int getState() const = 0;
};

using CloudMessagingHolder = std::unique_ptr<iCloudMessaging>;
