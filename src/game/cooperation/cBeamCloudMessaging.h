#pragma once
// The co-op link over the realtime room service: a NetworkLogic made
// afresh by each connect, serviced once a frame. After connecting it joins
// a random room of the same world first and creates one of its own when
// that fails, alternating until a room is entered; the joiner proposes the
// sides once it is in the room.

#include "NetworkLogic.h"
#include "cCommandManager.h"
#include "cSysLogOutputListener.h"
#include "iCloudMessaging.h"

#include <memory>
#include <string>

class cBeamCloudMessaging : public iCloudMessaging {
public:
    static constexpr const char* kDefaultMasterServer = "127.0.0.1";
    static constexpr const char* kDefaultAppId = "5c7e2b90-41d8-4f6a-9b3e-0d2a7c5e8f14";

    cBeamCloudMessaging();
    ~cBeamCloudMessaging() override;

    void connect() override;
    void disconnect() override;
    void createGame() override;
    void joinRandomGame() override;
    bool send(const iRequestCommand& command) override;
    void emptyHook() override {}
    void update(float* dt) override;
    int getState() const override;

    // config.plist "RealtimeMasterServer": a host name or address, with an
    // optional ":port" (the default port 4530 otherwise).
    static std::string masterServerAddress();
    // config.plist "RealtimeAppId".
    static std::string applicationId();

    NetworkLogic* getLogic() const { return m_logic.get(); }
    bool isJoining() const { return m_joining; }

private:
    cSysLogOutputListener m_output;
    cCommandManager m_commands;
    std::unique_ptr<NetworkLogic> m_logic;
    // Set while the last room request was a random join.
    bool m_joining = false;
};
