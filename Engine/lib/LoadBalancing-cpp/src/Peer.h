/*
 * Declares the numeric codes of the realtime protocol and a peer class that offers its operations
 * as methods. The three code sets are separate number spaces: 230 is AUTHENTICATE as an operation,
 * ROOM_LIST as an event and ADDRESS as a parameter, so a code has a meaning just together with its
 * namespace. The values have to agree with the server's, so an existing one can't be renumbered on
 * this side alone. A true result of an operation is not yet the server's answer.
 */
#pragma once
// The lobby and room operations of the realtime service as requests of the peer.
// Every operation answers whether the request was queued.

#include "AuthenticationData.h"
#include "BeamPeer.h"
#include "Hashtable.h"
#include "JString.h"
#include "JVector.h"
#include "Object.h"

namespace Relay {
namespace LoadBalancing {

namespace OperationCode {
constexpr unsigned char AUTHENTICATE = 230;
constexpr unsigned char JOIN_LOBBY = 229;
constexpr unsigned char LEAVE_LOBBY = 228;
constexpr unsigned char CREATE_ROOM = 227;
constexpr unsigned char JOIN_ROOM = 226;
constexpr unsigned char JOIN_RANDOM_ROOM = 225;
constexpr unsigned char LEAVE = 254;
// The same number can differ between operation and event: 253 raises an event here, while an
// incoming event 253 reports changed properties, whose operation is 252.
constexpr unsigned char RAISE_EVENT = 253;
constexpr unsigned char SET_PROPERTIES = 252;
constexpr unsigned char FIND_FRIENDS = 222;
} // namespace OperationCode

namespace EventCode {
constexpr unsigned char JOIN = 255;
constexpr unsigned char LEAVE = 254;
constexpr unsigned char PROPERTIES_CHANGED = 253;
constexpr unsigned char ROOM_LIST = 230;
constexpr unsigned char ROOM_LIST_UPDATE = 229;
constexpr unsigned char APP_STATS = 226;
} // namespace EventCode

namespace ParameterCode {
constexpr unsigned char ADDRESS = 230;
constexpr unsigned char PEER_COUNT = 229;
constexpr unsigned char GAME_COUNT = 228;
constexpr unsigned char MASTER_PEER_COUNT = 227;
constexpr unsigned char USER_ID = 225;
constexpr unsigned char APPLICATION_ID = 224;
constexpr unsigned char ROOM_LIST = 222;
constexpr unsigned char SECRET = 221;
constexpr unsigned char APP_VERSION = 220;
constexpr unsigned char AUTHENTICATION_TYPE = 217;
constexpr unsigned char AUTHENTICATION_PARAMETERS = 216;
constexpr unsigned char AUTHENTICATION_DATA = 214;
// Parameter 255 is the room name, but key 255 inside a property table is the maximum player count
// or the player name (see Properties.h), so the two kinds of key must not be mixed.
constexpr unsigned char ROOM_NAME = 255;
constexpr unsigned char PLAYER_NUMBER = 254;
constexpr unsigned char TARGET_PLAYER_NUMBER = 253;
constexpr unsigned char PLAYER_LIST = 252;
// Shares 252 with PLAYER_LIST, so one parameter table cannot hold both; the operation or event the
// table belongs to tells which is meant.
constexpr unsigned char TARGET_PLAYERS = 252;
constexpr unsigned char PROPERTIES = 251;
constexpr unsigned char BROADCAST = 250;
constexpr unsigned char PLAYER_PROPERTIES = 249;
constexpr unsigned char ROOM_PROPERTIES = 248;
constexpr unsigned char CACHE = 247;
constexpr unsigned char RECEIVER_GROUP = 246;
constexpr unsigned char DATA = 245;
constexpr unsigned char CODE = 244;
constexpr unsigned char CLEANUP_CACHE_ON_LEAVE = 241;
constexpr unsigned char FIND_FRIENDS_REQUEST_LIST = 1;
// Equal to the request list's code without conflict, since one belongs to the request and the
// other to the response.
constexpr unsigned char FIND_FRIENDS_RESPONSE_ONLINE_LIST = 1;
constexpr unsigned char FIND_FRIENDS_RESPONSE_ROOM_ID_LIST = 2;
} // namespace ParameterCode

class Peer : public Beam::BeamPeer {
public:
    explicit Peer(Beam::BeamListener& listener,
                  unsigned char connectionProtocol = Beam::ConnectionProtocol::TCP);
    ~Peer() override = default;

    virtual bool opJoinLobby();
    virtual bool opLeaveLobby();
    virtual bool opCreateRoom(const Common::JString& roomName, bool isVisible, bool isOpen, unsigned char maxPlayers,
                              const Common::Hashtable& customRoomProperties,
                              const Common::Hashtable& customLocalPlayerProperties,
                              const Common::JVector<Common::JString>& propsListedInLobby);
    // Refused for an empty name.
    virtual bool opJoinRoom(const Common::JString& roomName, const Common::Hashtable& customLocalPlayerProperties);
    virtual bool opJoinRandomRoom(const Common::Hashtable& customRoomProperties, unsigned char maxPlayers);
    virtual bool opLeaveRoom();
    virtual bool opAuthenticate(const Common::JString& appId, const Common::JString& appVersion, bool encrypted,
                                const Common::JString& userId, const AuthenticationData& authenticationData);
    // Refused without names or with a count of 0.
    virtual bool opFindFriends(const Common::JString* friendsToFind, short numFriendsToFind);
    virtual bool opSetPropertiesOfPlayer(int playerNumber, const Common::Hashtable& properties);
    virtual bool opSetPropertiesOfRoom(const Common::Hashtable& properties);
    // The defaults name no target players: a null list with a count of 0. Default arguments follow
    // the static type of the call, so an override should repeat the same values. An override also
    // hides the Hashtable overload in the derived class unless a using declaration brings it back.
    virtual bool opRaiseEvent(bool reliable, const Common::Object& parameters, unsigned char eventCode,
                              unsigned char channelId = 0, unsigned char eventCaching = 0,
                              const int* targetPlayers = nullptr, short numTargetPlayers = 0,
                              unsigned char receiverGroup = 0);
    // A hashtable as event content.
    bool opRaiseEvent(bool reliable, const Common::Hashtable& parameters, unsigned char eventCode,
                      unsigned char channelId = 0, unsigned char eventCaching = 0, const int* targetPlayers = nullptr,
                      short numTargetPlayers = 0, unsigned char receiverGroup = 0);
};

} // namespace LoadBalancing
} // namespace Relay
