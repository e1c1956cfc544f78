/*
 * Turns each lobby, room, friend, property and event operation into one Beam request. An operation
 * fills a Parameters table keyed by ParameterCode, wraps it in a RequestMessage with its
 * OperationCode, and returns what opCustom returns. The small helpers box plain values as Objects
 * and filter property tables. Many optional values are left out when empty or zero instead of
 * being sent as such. The bool result is not the server's answer, which comes later through the
 * BeamListener given to the constructor.
 */
#include "Peer.h"

#include "Properties.h"
#include "RequestMessage.h"
#include "ValueObject.h"

namespace Relay {
namespace LoadBalancing {

using Common::Hashtable;
using Common::JString;
using Common::JVector;
using Common::Object;
using Common::ValueObject;
using Parameters = Beam::RequestMessage::Parameters;

namespace {

// These helpers name the template type outright, so a value is boxed with exactly that type: a
// byte stays a byte and does not become an int.
Object byteValue(unsigned char value)
{
    return ValueObject<unsigned char>(value);
}
Object boolValue(bool value)
{
    return ValueObject<bool>(value);
}
Object stringValue(const JString& value)
{
    return ValueObject<JString>(value);
}
Object tableValue(const Hashtable& value)
{
    return ValueObject<Hashtable>(value);
}
// The custom properties of the local player and its name, when one was added.
Hashtable playerPropertiesOf(const Hashtable& properties)
{
    // The filter drops the name along with the other keys that are not custom, so the name has to
    // be fetched from the unfiltered table and put back.
    Hashtable out = customPropertiesOf(properties);
    // The value is already an Object, so it goes in through putObjects, which needs the key boxed
    // as well. A table without a name gives null here and adds nothing.
    if (const Object* name = properties.getValue(Properties::Player::PLAYERNAME))
        out.putObjects(Common::Helpers::KeyToObject::get(Properties::Player::PLAYERNAME), *name);
    return out;
}

Object stringArray(const JVector<JString>& names)
{
    return ValueObject<JString*>(names.getCArray(), static_cast<int>(names.getSize()));
}

} // namespace

Peer::Peer(Beam::BeamListener& listener, unsigned char connectionProtocol)
    : BeamPeer(listener, connectionProtocol)
{
}

bool Peer::opJoinLobby()
{
    // The true is the reliable flag, the same argument that opRaiseEvent fills from its own
    // parameter.
    return opCustom(Beam::RequestMessage(OperationCode::JOIN_LOBBY, Parameters()), true);
}

bool Peer::opLeaveLobby()
{
    return opCustom(Beam::RequestMessage(OperationCode::LEAVE_LOBBY, Parameters()), true);
}

bool Peer::opCreateRoom(const JString& roomName, bool isVisible, bool isOpen, unsigned char maxPlayers,
                        const Hashtable& customRoomProperties, const Hashtable& customLocalPlayerProperties,
                        const JVector<JString>& propsListedInLobby)
{
    using namespace Properties::Room;
    Parameters parameters;
    // An empty name is left out, so the request then carries no room name at all; opJoinRoom
    // refuses that case instead.
    if (roomName.length())
        parameters.put(ParameterCode::ROOM_NAME, stringValue(roomName));
    // Filtering comes before the entries below are added, so the open, visible and player limit
    // settings come from the arguments and not from the caller's table.
    Hashtable roomProperties = customPropertiesOf(customRoomProperties);
    // Only settings that differ from open, visible and no player limit are written. With isOpen
    // false, isVisible true and maxPlayers 4, the table gets IS_OPEN and MAX_PLAYERS but no
    // IS_VISIBLE.
    if (!isOpen)
        roomProperties.put(IS_OPEN, isOpen);
    if (!isVisible)
        roomProperties.put(IS_VISIBLE, isVisible);
    if (maxPlayers)
        roomProperties.put(MAX_PLAYERS, maxPlayers);
    // Written even for an empty list, so the room table has at least this entry and can be sent
    // below without a size check.
    roomProperties.putObjects(Common::Helpers::KeyToObject::get(PROPS_LISTED_IN_LOBBY), stringArray(propsListedInLobby));
    parameters.put(ParameterCode::ROOM_PROPERTIES, tableValue(roomProperties));
    const Hashtable playerProperties = playerPropertiesOf(customLocalPlayerProperties);
    if (playerProperties.getSize())
        parameters.put(ParameterCode::PLAYER_PROPERTIES, tableValue(playerProperties));
    parameters.put(ParameterCode::BROADCAST, boolValue(true));
    parameters.put(ParameterCode::CLEANUP_CACHE_ON_LEAVE, boolValue(true));
    return opCustom(Beam::RequestMessage(OperationCode::CREATE_ROOM, parameters), true);
}

bool Peer::opJoinRoom(const JString& roomName, const Hashtable& customLocalPlayerProperties)
{
    // A join needs a name; without one nothing is sent and the caller gets false.
    if (!roomName.length())
        return false;
    Parameters parameters;
    parameters.put(ParameterCode::ROOM_NAME, stringValue(roomName));
    const Hashtable playerProperties = playerPropertiesOf(customLocalPlayerProperties);
    if (playerProperties.getSize())
        parameters.put(ParameterCode::PLAYER_PROPERTIES, tableValue(playerProperties));
    parameters.put(ParameterCode::BROADCAST, boolValue(true));
    return opCustom(Beam::RequestMessage(OperationCode::JOIN_ROOM, parameters), true);
}

bool Peer::opJoinRandomRoom(const Hashtable& customRoomProperties, unsigned char maxPlayers)
{
    Hashtable expected = customPropertiesOf(customRoomProperties);
    // A limit of 0 sets no condition. With no custom properties either, the table stays empty and
    // ROOM_PROPERTIES is left out; with maxPlayers 4 it holds just MAX_PLAYERS.
    if (maxPlayers)
        expected.put(Properties::Room::MAX_PLAYERS, maxPlayers);
    Parameters parameters;
    if (expected.getSize())
        parameters.put(ParameterCode::ROOM_PROPERTIES, tableValue(expected));
    return opCustom(Beam::RequestMessage(OperationCode::JOIN_RANDOM_ROOM, parameters), true);
}

bool Peer::opLeaveRoom()
{
    return opCustom(Beam::RequestMessage(OperationCode::LEAVE, Parameters()), true);
}

bool Peer::opAuthenticate(const JString& appId, const JString& appVersion, bool encrypted, const JString& userId,
                          const AuthenticationData& authenticationData)
{
    Parameters parameters;
    parameters.put(ParameterCode::APPLICATION_ID, stringValue(appId));
    parameters.put(ParameterCode::APP_VERSION, stringValue(appVersion));
    if (userId.length())
        parameters.put(ParameterCode::USER_ID, stringValue(userId));
    // With type NONE no authentication parameter is sent, even if the object holds a secret,
    // parameters or data.
    if (authenticationData.getType() != AuthenticationType::NONE) {
        parameters.put(ParameterCode::AUTHENTICATION_TYPE, byteValue(authenticationData.getType()));
        // A secret takes the place of the other credentials: when there is one, the parameters and
        // data are not sent. Without it, each of those two goes out if it is not empty.
        if (authenticationData.getSecret().length()) {
            parameters.put(ParameterCode::SECRET, stringValue(authenticationData.getSecret()));
        } else {
            if (authenticationData.getParameters().length())
                parameters.put(ParameterCode::AUTHENTICATION_PARAMETERS,
                               stringValue(authenticationData.getParameters()));
            const std::vector<unsigned char>& data = authenticationData.getData();
            if (!data.empty())
                parameters.put(ParameterCode::AUTHENTICATION_DATA,
                               Object(data.data(), static_cast<int>(data.size())));
        }
    }
    // Channel 0 is spelled out only to reach the encryption argument behind it.
    return opCustom(Beam::RequestMessage(OperationCode::AUTHENTICATE, parameters), true, 0, encrypted);
}

bool Peer::opFindFriends(const JString* friendsToFind, short numFriendsToFind)
{
    // A null list, or a count of zero or less, sends nothing and returns false.
    if (!friendsToFind || numFriendsToFind <= 0)
        return false;
    Parameters parameters;
    parameters.put(ParameterCode::FIND_FRIENDS_REQUEST_LIST, ValueObject<JString*>(friendsToFind, numFriendsToFind));
    return opCustom(Beam::RequestMessage(OperationCode::FIND_FRIENDS, parameters), true);
}

// The table is sent as given, without the custom property filter used for create and join, so the
// caller decides which keys reach the server.
bool Peer::opSetPropertiesOfPlayer(int playerNumber, const Hashtable& properties)
{
    Parameters parameters;
    parameters.put(ParameterCode::PROPERTIES, tableValue(properties));
    parameters.put(ParameterCode::PLAYER_NUMBER, ValueObject<int>(playerNumber));
    parameters.put(ParameterCode::BROADCAST, boolValue(true));
    return opCustom(Beam::RequestMessage(OperationCode::SET_PROPERTIES, parameters), true);
}

// Uses the same operation as opSetPropertiesOfPlayer; leaving out PLAYER_NUMBER is what makes the
// request apply to the room.
bool Peer::opSetPropertiesOfRoom(const Hashtable& properties)
{
    Parameters parameters;
    parameters.put(ParameterCode::PROPERTIES, tableValue(properties));
    parameters.put(ParameterCode::BROADCAST, boolValue(true));
    return opCustom(Beam::RequestMessage(OperationCode::SET_PROPERTIES, parameters), true);
}

bool Peer::opRaiseEvent(bool reliable, const Object& content, unsigned char eventCode, unsigned char channelId,
                        unsigned char eventCaching, const int* targetPlayers, short numTargetPlayers,
                        unsigned char receiverGroup)
{
    Parameters parameters;
    parameters.put(ParameterCode::DATA, content);
    parameters.put(ParameterCode::CODE, byteValue(eventCode));
    // Caching mode 0 and, further down, receiver group 0 are left out of the request, whereas the
    // event code is sent even when it is 0.
    if (eventCaching)
        parameters.put(ParameterCode::CACHE, byteValue(eventCaching));
    // Needs both a pointer and a positive count; otherwise the event goes out without a target
    // list. Targets and receiver group are tested separately, so a request can carry both.
    if (targetPlayers && numTargetPlayers > 0)
        parameters.put(ParameterCode::TARGET_PLAYERS, ValueObject<int*>(targetPlayers, numTargetPlayers));
    if (receiverGroup)
        parameters.put(ParameterCode::RECEIVER_GROUP, byteValue(receiverGroup));
    return opCustom(Beam::RequestMessage(OperationCode::RAISE_EVENT, parameters), reliable, channelId);
}

bool Peer::opRaiseEvent(bool reliable, const Hashtable& content, unsigned char eventCode, unsigned char channelId,
                        unsigned char eventCaching, const int* targetPlayers, short numTargetPlayers,
                        unsigned char receiverGroup)
{
    // The cast settles the call on the Object overload above. The boxed table is a temporary that
    // lives until the whole call has returned, so the reference stays good throughout.
    return opRaiseEvent(reliable, static_cast<const Object&>(tableValue(content)), eventCode, channelId, eventCaching,
                        targetPlayers, numTargetPlayers, receiverGroup);
}

} // namespace LoadBalancing
} // namespace Relay
