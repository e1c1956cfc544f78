/*
 * Gives the application a pure interface to implement, which Client holds by reference. Some
 * callbacks carry their data as arguments; others, such as onRoomListUpdate, only signal a change,
 * and the implementer then reads the new state from the client's getters. Tables, strings and
 * event content come as const references, so copy whatever is needed after the callback returns.
 */
#pragma once
// What the LoadBalancing client reports; every call arrives inside the owner's
// service call or one of the client's operations.

#include "Hashtable.h"
#include "JString.h"
#include "JVector.h"
#include "Logger.h"
#include "Object.h"

namespace Relay {
namespace LoadBalancing {

// A forward declaration is enough for the pointer below; an implementer that reads the player must
// include Player.h.
class Player;

class Listener : public Common::BaseListener {
public:
    ~Listener() override = default;

    virtual void onConnectionError(int errorCode) = 0;
    virtual void onClientError(int errorCode) = 0;
    virtual void onWarning(int warningCode) = 0;
    virtual void onServerError(int errorCode) = 0;
    virtual void onPlayerJoined(int playerNumber, const Common::JVector<int>& playerNumbers, const Player* player) = 0;
    virtual void onPlayerLeft(int playerNumber) = 0;
    virtual void onCustomEvent(int playerNumber, unsigned char eventCode, const Common::Object& eventContent) = 0;
    virtual void onConnectResult(int errorCode, const Common::JString& errorString) = 0;
    virtual void onDisconnected() = 0;
    // The create, join and random join results take the same arguments for success and failure, so
    // look at errorCode before using the player number or the tables.
    virtual void onCreateRoomResult(int localPlayerNumber, const Common::Hashtable& roomProperties,
                                    const Common::Hashtable& playerProperties, int errorCode,
                                    const Common::JString& errorString) = 0;
    virtual void onJoinRoomResult(int localPlayerNumber, const Common::Hashtable& roomProperties,
                                  const Common::Hashtable& playerProperties, int errorCode,
                                  const Common::JString& errorString) = 0;
    virtual void onJoinRandomRoomResult(int localPlayerNumber, const Common::Hashtable& roomProperties,
                                        const Common::Hashtable& playerProperties, int errorCode,
                                        const Common::JString& errorString) = 0;
    virtual void onLeaveRoomResult(int errorCode, const Common::JString& errorString) = 0;
    virtual void onJoinLobbyResult() = 0;
    virtual void onLeaveLobbyResult() = 0;
    // Carries no result itself; the friends are read with Client::getFriendList().
    virtual void onFindFriendsResult() = 0;
    virtual void onRoomListUpdate() = 0;
    virtual void onRoomPropertiesChange(const Common::Hashtable& changes) = 0;
    virtual void onPlayerPropertiesChange(int playerNumber, const Common::Hashtable& changes) = 0;
    virtual void onAppStatsUpdate() = 0;
};

} // namespace LoadBalancing
} // namespace Relay
