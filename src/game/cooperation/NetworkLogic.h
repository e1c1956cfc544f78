/*
 * The owner drives the link from outside through three calls: setInput() leaves a request, run()
 * carries it out and services the client, and getState() shows how far the link has come. The
 * object holds its client by value and acts as that client's listener, while the output and the
 * command manager belong to someone else.
 */
#pragma once
// The co-op link's state machine over the LoadBalancing client: connect to
// the master server, join a random room or create one, raise commands as
// room events and hand received ones to the command provider, which
// executes them at once. Everything runs inside run().

#include "Client.h"

class OutputListener;
class iCommandManager;
class iRequestCommand;

// The listener base is private, so outside code cannot call the callbacks on this class; the
// client reaches them through the reference it gets in the constructor.
class NetworkLogic : private Relay::LoadBalancing::Listener {
public:
    // A normal start goes 0, 1, 2, 3, 4. A failed join or creation goes from 3 back to 2, leaving
    // a room goes 4, 5, 6, 2, and a requested exit ends with 7, 8.
    enum eState {
        STATE_INITIALIZED = 0,
        STATE_CONNECTING = 1,
        STATE_CONNECTED = 2,
        STATE_JOINING = 3,
        STATE_JOINED = 4,
        STATE_LEAVING = 5,
        STATE_LEFT = 6,
        STATE_DISCONNECTING = 7,
        STATE_DISCONNECTED = 8,
    };
    // Create and join act only when connected, leave only when joined, and exit in any state but
    // disconnecting and disconnected.
    enum eInput { INPUT_NONE = 0, INPUT_CREATE_GAME = 1, INPUT_JOIN_RANDOM_GAME = 2, INPUT_LEAVE_GAME = 3,
                  INPUT_EXIT = 4 };

    NetworkLogic(OutputListener* output, iCommandManager* commands, const Relay::Common::JString& appId,
                 const Relay::Common::JString& appVersion,
                 const Relay::LoadBalancing::AuthenticationData& authentication);
    ~NetworkLogic() override;

    // Only stores the request. A second call before run() replaces the first.
    void setInput(int input) { m_input = input; }
    int getInput() const { return m_input; }
    int getState() const { return m_state; }
    void run();
    // Raises the command's table as event 0 to the other players while in a
    // room; answers whether it went.
    bool sendEvent(const iRequestCommand& command);

private:
    // This and the next two do nothing without a command manager or when it returns no command.
    void connect();
    void createRoom();
    void joinRandomRoom();
    void line(const Relay::Common::JString& text);
    void describeRooms();
    bool fromPartner(int playerNumber) const;

    // Listener.
    void onDebugOutput(int debugLevel, const Relay::Common::JString& text) override;
    void onConnectionError(int errorCode) override;
    void onClientError(int errorCode) override;
    void onWarning(int warningCode) override;
    void onServerError(int errorCode) override;
    void onPlayerJoined(int playerNumber, const Relay::Common::JVector<int>& playerNumbers,
                        const Relay::LoadBalancing::Player* player) override;
    void onPlayerLeft(int playerNumber) override;
    void onCustomEvent(int playerNumber, unsigned char eventCode, const Relay::Common::Object& eventContent) override;
    void onConnectResult(int errorCode, const Relay::Common::JString& errorString) override;
    void onDisconnected() override;
    void onCreateRoomResult(int localPlayerNumber, const Relay::Common::Hashtable& roomProperties,
                            const Relay::Common::Hashtable& playerProperties, int errorCode,
                            const Relay::Common::JString& errorString) override;
    void onJoinRoomResult(int localPlayerNumber, const Relay::Common::Hashtable& roomProperties,
                          const Relay::Common::Hashtable& playerProperties, int errorCode,
                          const Relay::Common::JString& errorString) override;
    void onJoinRandomRoomResult(int localPlayerNumber, const Relay::Common::Hashtable& roomProperties,
                                const Relay::Common::Hashtable& playerProperties, int errorCode,
                                const Relay::Common::JString& errorString) override;
    void onLeaveRoomResult(int errorCode, const Relay::Common::JString& errorString) override;
    void onJoinLobbyResult() override;
    void onLeaveLobbyResult() override;
    // These notices are ignored; the room list is read from the client when describeRooms() needs
    // it.
    void onFindFriendsResult() override {}
    void onRoomListUpdate() override {}
    void onRoomPropertiesChange(const Relay::Common::Hashtable&) override {}
    void onPlayerPropertiesChange(int, const Relay::Common::Hashtable&) override {}
    void onAppStatsUpdate() override {}

    Relay::LoadBalancing::Client m_client;
    int m_state = STATE_INITIALIZED;
    int m_input = INPUT_NONE;
    // Not owned and may be null, in which case the text is dropped.
    OutputListener* m_output;
    // Not owned. When null, nothing can be connected, created or joined, and received commands are
    // not executed.
    iCommandManager* m_commands;
};
