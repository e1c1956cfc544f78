#pragma once
// The game's side of the co-op link. The room client comes with co-op
// play: until a room exists, sends are dropped and the state is 8 (no
// logic object).

#include <memory>
#include <string>

class iCloudMessaging {
public:
    static constexpr int kNoLogic = 8;
    virtual ~iCloudMessaging() = default;
    // Sends a command to the partner while in a room; answers whether it went.
    virtual bool send(const std::string& command) = 0;
    virtual void update(float* dt) = 0;
    virtual int getState() const = 0;
};

class cBeamCloudMessaging : public iCloudMessaging {
public:
    bool send(const std::string& command) override
    {
        (void)command;
        ++m_dropped;
        return false;
    }
    void update(float* dt) override
    {
        (void)dt;
        ++m_updates;
    }
    int getState() const override { return kNoLogic; }
    int dropped() const { return m_dropped; }
    int updates() const { return m_updates; }

private:
    int m_dropped = 0;
    int m_updates = 0;
};

using CloudMessagingHolder = std::unique_ptr<iCloudMessaging>;
