/*
 * Takes one client from a master server to a game server and back, as a state machine over mState.
 * CONNECT starts encryption, then authentication; a later DISCONNECT either opens the next address
 * or ends the session, depending on the state. Entering a room takes two requests: the master
 * server answers with an address, then a create or join goes to the game server, built from
 * mRoomName, mLastJoinType and the current room. The listener hears the result of the whole chain.
 * State is set before a link is opened or closed, because the status that follows is read against
 * it.
 */
#include "Client.h"

#include "Properties.h"
#include "Runtime.h"
#include "StatusCode.h"
#include "ValueObject.h"

namespace Relay {
namespace LoadBalancing {

using Common::Hashtable;
using Common::JString;
using Common::JVector;
using Common::Object;
using Common::ValueObject;
namespace States = PeerStates;

namespace {
JString& defaultMasterServer()
{
    // Built on first use and shared by all clients in the process, so there is no dependence on
    // the order in which static objects are initialised.
    static JString address(L"127.0.0.1:4530");
    return address;
}
} // namespace

void Client::setDefaultMasterServer(const JString& address)
{
    // Affects later calls of connect() without an address. A client that has already connected
    // keeps its own copy in mMasterserver and returns there.
    defaultMasterServer() = address;
}

const JString& Client::getDefaultMasterServer()
{
    return defaultMasterServer();
}

namespace {

// These three are kept in mLastJoinType while the client changes servers, so that the final result
// reaches the callback matching the original request.
constexpr unsigned char JOIN_RANDOM = 253;
constexpr unsigned char JOIN = 254;
constexpr unsigned char CREATE = 255;
// Kept in mLastLobbyJoinType to tell two identical lobby answers apart: one the owner asked for,
// and one that is still part of connecting.
constexpr unsigned char LOBBY_BY_OWNER = 251;
constexpr unsigned char LOBBY_AUTOMATIC = 252;

const Hashtable& emptyTable()
{
    // Failed results pass this table by reference to the listener; being static, it outlives the
    // callback.
    static const Hashtable table;
    return table;
}

// The custom entries of a table that still have a value.
Hashtable reduced(const Hashtable& properties)
{
    // For example, {"a": 1, "b": null} comes back as {"a": 1}. Callers apply the full table first
    // and use this form for reporting only.
    return withoutNullValues(customPropertiesOf(properties));
}

Hashtable tableParameter(const Object& value)
{
    return ValueObject<Hashtable>(value).getDataCopy();
}

} // namespace

Client::Client(Listener& listener, const JString& applicationId, const JString& appVersion, const JString& username,
               unsigned char connectionProtocol, const AuthenticationData& authenticationData)
    : Peer(*this, connectionProtocol)
    , mListener(listener)
    , mAppId(applicationId)
    , mAppVersion(appVersion)
    , mAuthenticationData(authenticationData)
{
    // The local player exists from the start, under number -1 and without a room. A game server's
    // answer later replaces it with one that has a real number.
    mLocalPlayer = getMutablePlayerFactory().create(-1, Hashtable(), nullptr, this);
    if (mLocalPlayer)
        mLocalPlayer->setName(username);
}

Client::~Client()
{
    getMutableRoomFactory().destroy(mCurrentlyJoinedRoom);
    getMutablePlayerFactory().destroy(mLocalPlayer);
    // The room list holds raw pointers to snapshots created here, so they must be released one by
    // one.
    clearRoomList();
}

MutablePlayerFactory& Client::getMutablePlayerFactory()
{
    static MutablePlayerFactory factory;
    return factory;
}

MutableRoomFactory& Client::getMutableRoomFactory()
{
    static MutableRoomFactory factory;
    return factory;
}

Room* Client::createRoomSnapshot(const JString& name, const Hashtable& properties)
{
    return Common::MemoryManagement::allocate<Room>(name, properties);
}

void Client::destroyRoomSnapshot(Room* room)
{
    Common::MemoryManagement::deallocate(room);
}

MutableRoom& Client::getCurrentRoom()
{
    // Lets answers and events be applied even when no room was requested before: an unnamed, empty
    // room is made on demand. The returned reference becomes invalid as soon as replaceCurrentRoom
    // succeeds again.
    if (!mCurrentlyJoinedRoom)
        replaceCurrentRoom(JString(), Hashtable(), JVector<JString>());
    return *mCurrentlyJoinedRoom;
}

bool Client::onMasterForRooms() const
{
    // These are the states in which a room answer from the master server is still expected. Once
    // one has been accepted, the state moves to DisconnectingFromMasterserver, so a second answer
    // no longer passes this test.
    return mState == States::Authenticated || mState == States::JoinedLobby
        || mState == States::AuthenticatedComingFromGameserver;
}

bool Client::isOnGameServer() const
{
    // A range test: it relies on the order of the values in PeerStates, with the game server steps
    // lying between these two. Inserting or moving a state there changes what counts as being on a
    // game server.
    return mState >= States::ConnectingToGameserver && mState <= States::DisconnectingFromGameserver;
}

void Client::replaceCurrentRoom(const JString& name, const Hashtable& properties,
                                const JVector<JString>& propsListedInLobby)
{
    // The new room is created before the old one is destroyed. A failed creation keeps the old
    // room, and the arguments may still refer to data of the old room while they are read.
    MutableRoom* fresh = getMutableRoomFactory().create(name, properties, this, propsListedInLobby);
    if (!fresh)
        return;
    getMutableRoomFactory().destroy(mCurrentlyJoinedRoom);
    mCurrentlyJoinedRoom = fresh;
}

void Client::replaceLocalPlayer(int number)
{
    // A new number needs a new player object, so the custom properties and the name are carried
    // over. The name travels as the PLAYERNAME entry of the table, not as a separate argument.
    Hashtable properties = mLocalPlayer->getCustomProperties();
    properties.put(Properties::Player::PLAYERNAME, mLocalPlayer->getName());
    MutablePlayer* fresh = getMutablePlayerFactory().create(number, properties, mCurrentlyJoinedRoom, this);
    if (!fresh)
        return;
    // The room has to drop its pointer before the player is destroyed, otherwise it would keep one
    // to freed memory.
    if (mCurrentlyJoinedRoom)
        mCurrentlyJoinedRoom->forgetPlayer(mLocalPlayer);
    getMutablePlayerFactory().destroy(mLocalPlayer);
    mLocalPlayer = fresh;
}

void Client::clearRoomList()
{
    // mRoomList and mRoomNameList run in parallel: entry i of one belongs to entry i of the other.
    // Snapshots are freed first, then both lists are emptied together.
    for (unsigned int i = 0; i < mRoomList.getSize(); ++i)
        destroyRoomSnapshot(mRoomList[i]);
    mRoomList.removeAllElements();
    mRoomNameList.removeAllElements();
}

// ---- operations --------------------------------------------------------------

bool Client::connect()
{
    return connect(JString(defaultMasterServer()));
}

bool Client::connect(const JString& masterServerAddress, const char*)
{
    // Remembered beyond this call, because leaving a game server reconnects to this same address.
    mMasterserver = masterServerAddress;
    mState = States::Connecting;
    return BeamPeer::connect(masterServerAddress);
}

void Client::disconnect()
{
    // With this state the DISCONNECT status ends in onDisconnected. In one of the two
    // server-changing states it would open another connection instead.
    mState = States::Disconnecting;
    BeamPeer::disconnect();
}

bool Client::opJoinLobby()
{
    if (mState == States::JoinedLobby || mState == States::Joined)
        return false;
    // Marks the coming answer as asked for by the owner, so it is reported through
    // onJoinLobbyResult. The automatic join after authentication calls the Peer method directly
    // and sets its own mark.
    mLastLobbyJoinType = LOBBY_BY_OWNER;
    return Peer::opJoinLobby();
}

bool Client::opLeaveLobby()
{
    if (mState != States::JoinedLobby)
        return false;
    return Peer::opLeaveLobby();
}

bool Client::opCreateRoom(const JString& roomName, bool isVisible, bool isOpen, unsigned char maxPlayers,
                          const Hashtable& customRoomProperties, const JVector<JString>& propsListedInLobby)
{
    if (mState == States::Joined)
        return false;
    mRoomName = roomName;
    // The same method serves both rounds. On the master server only the name, the flags and the
    // player's name are sent; custom room properties, lobby names and the player's custom
    // properties wait for the game server.
    const bool onGame = isOnGameServer();
    Hashtable playerProperties = onGame ? mLocalPlayer->getCustomProperties() : Hashtable();
    if (mLocalPlayer->getName().length())
        playerProperties.put(Properties::Player::PLAYERNAME, mLocalPlayer->getName());
    if (!Peer::opCreateRoom(roomName, isVisible, isOpen, maxPlayers, onGame ? customRoomProperties : Hashtable(),
                            playerProperties, onGame ? propsListedInLobby : JVector<JString>()))
        return false;
    using namespace Properties::Room;
    // The local room stores the complete wish, including what the master server was not sent.
    // After the change of servers, the second round reads its flags, player limit, properties and
    // lobby names back from here.
    Hashtable roomProperties = customPropertiesOf(customRoomProperties);
    roomProperties.put(IS_OPEN, isOpen);
    roomProperties.put(IS_VISIBLE, isVisible);
    roomProperties.put(MAX_PLAYERS, maxPlayers);
    roomProperties.put(PROPS_LISTED_IN_LOBBY, propsListedInLobby.getCArray(),
                       static_cast<short>(propsListedInLobby.getSize()));
    // Reached only once the request was accepted for sending, so a refused request leaves the
    // current room as it was.
    replaceCurrentRoom(roomName, roomProperties, propsListedInLobby);
    return true;
}

bool Client::opJoinRoom(const JString& roomName)
{
    if (mState == States::Joined)
        return false;
    mRoomName = roomName;
    Hashtable playerProperties = isOnGameServer() ? mLocalPlayer->getCustomProperties() : Hashtable();
    if (mLocalPlayer->getName().length())
        playerProperties.put(Properties::Player::PLAYERNAME, mLocalPlayer->getName());
    if (!Peer::opJoinRoom(roomName, playerProperties))
        return false;
    // The room starts without properties; they arrive with the game server's answer and are
    // applied there.
    replaceCurrentRoom(roomName, Hashtable(), JVector<JString>());
    return true;
}

bool Client::opJoinRandomRoom(const Hashtable& customRoomProperties, unsigned char maxPlayers)
{
    if (mState == States::Joined || !Peer::opJoinRandomRoom(customRoomProperties, maxPlayers))
        return false;
    // The name is not known yet. The master server's answer puts it into mRoomName, and the game
    // server is then asked for that room by an ordinary join.
    replaceCurrentRoom(JString(), customPropertiesOf(customRoomProperties), JVector<JString>());
    return true;
}

bool Client::opLeaveRoom()
{
    if (mState != States::Joined || !Peer::opLeaveRoom())
        return false;
    // Set only after the request was accepted, so a refusal leaves the client Joined. The listener
    // hears of the leave much later, once the client is authenticated on the master server again.
    mState = States::Leaving;
    return true;
}

bool Client::opAuthenticate(const JString& appId, const JString& appVersion, bool encrypted, const JString& userId)
{
    // A call from outside authenticates with empty data. The connection sequence goes straight to
    // the Peer method with mAuthenticationData and does not pass through here.
    return Peer::opAuthenticate(appId, appVersion, encrypted, userId, AuthenticationData());
}

bool Client::opFindFriends(const JString* friendsToFind, short numFriendsToFind)
{
    // One query at a time: the answer carries no names and is matched to mFriendList by position,
    // so a second query would overwrite the list the first answer belongs to.
    if (isOnGameServer() || mIsFetchingFriendList)
        return false;
    mFriendList.clear();
    // A null array or a count of zero or less leaves the list empty. The order of the names given
    // here is the order in which the answer is read.
    for (short i = 0; friendsToFind && i < numFriendsToFind; ++i)
        mFriendList.emplace_back(friendsToFind[i]);
    // If the request is refused the flag stays false, so the next attempt is not blocked.
    mIsFetchingFriendList = Peer::opFindFriends(friendsToFind, numFriendsToFind);
    return mIsFetchingFriendList;
}

bool Client::opSetPropertiesOfPlayer(int playerNumber, const Hashtable& properties)
{
    return mState == States::Joined && Peer::opSetPropertiesOfPlayer(playerNumber, properties);
}

bool Client::opSetPropertiesOfRoom(const Hashtable& properties)
{
    return mState == States::Joined && Peer::opSetPropertiesOfRoom(properties);
}

// ---- reports -----------------------------------------------------------------

void Client::connectionStepFailed(int errorCode, const JString& errorString)
{
    // A failure on the game server does not end the session. It is stored, the client returns to
    // the master server, and reportConnected delivers it as the result of the room request. Like
    // isOnGameServer, this test depends on the order of the state values.
    if (mState >= States::ConnectedToGameserver && mState <= States::Joining) {
        mHasCachedError = true;
        mCachedErrorCode = errorCode;
        mCachedErrorString = errorString;
        mState = States::DisconnectingFromGameserver;
        BeamPeer::disconnect();
        return;
    }
    // Everywhere else the failure ends the connection and is reported at once as a connect result.
    mState = States::Disconnecting;
    BeamPeer::disconnect();
    mListener.onConnectResult(errorCode, errorString);
}

void Client::noGameServer()
{
    // Nothing could connect to an empty address: end here rather than wait for it.
    connectionStepFailed(ErrorCode::NO_GAME_SERVER, L"no game server address");
}

void Client::reportConnected(bool comingBack)
{
    // The first authentication reports a connect result. Coming back from a game server means
    // either a failed room entry or a completed leave, and the stored error decides which.
    if (!comingBack) {
        mListener.onConnectResult(0, JString());
        return;
    }
    if (mHasCachedError) {
        // Copied and cleared before the callback, so a listener that starts a new room request
        // from it does not meet the old error again. With mLastJoinType JOIN and code 7, the
        // listener gets onJoinRoomResult with player 0, two empty tables and 7.
        const int code = mCachedErrorCode;
        const JString text = mCachedErrorString;
        mHasCachedError = false;
        mCachedErrorCode = 0;
        mCachedErrorString = JString();
        reportRoomResult(mLastJoinType, 0, emptyTable(), emptyTable(), code, text);
        return;
    }
    mListener.onLeaveRoomResult(0, JString());
}

void Client::reportRoomResult(unsigned char joinKind, int localPlayerNumber, const Hashtable& roomProperties,
                              const Hashtable& playerProperties, int errorCode, const JString& errorString)
{
    switch (joinKind) {
    case JOIN_RANDOM:
        mListener.onJoinRandomRoomResult(localPlayerNumber, roomProperties, playerProperties, errorCode, errorString);
        break;
    case JOIN:
        mListener.onJoinRoomResult(localPlayerNumber, roomProperties, playerProperties, errorCode, errorString);
        break;
    case CREATE:
        mListener.onCreateRoomResult(localPlayerNumber, roomProperties, playerProperties, errorCode, errorString);
        break;
    default:
        break;
    }
}

Hashtable Client::applyRoomProperties(const Hashtable& properties)
{
    if (!properties.getSize())
        return Hashtable();
    // The room receives the whole table, entries with null values included; the caller gets back
    // only the custom entries that have a value, for the listener.
    getCurrentRoom().applyProperties(properties);
    return reduced(properties);
}

Hashtable Client::applyPlayerProperties(int number, const Hashtable& properties)
{
    getCurrentRoom().applyPlayerProperties(number, properties);
    return reduced(properties);
}

// ---- answers -----------------------------------------------------------------

void Client::onOperationResponse(const Beam::ResponseMessage& response)
{
    const short returnCode = response.getReturnCode();
    switch (response.getOperationCode()) {
    case OperationCode::AUTHENTICATE: {
        if (returnCode) {
            connectionStepFailed(returnCode, response.getDebugMessage());
            return;
        }
        // Authentication on the master server. Whether this is a first connection or a return is
        // kept in the new state, because an automatic lobby join must still be able to tell when
        // its own answer arrives.
        if (mState == States::Connected || mState == States::ConnectedComingFromGameserver) {
            const bool comingBack = mState == States::ConnectedComingFromGameserver;
            mState = comingBack ? States::AuthenticatedComingFromGameserver : States::Authenticated;
            const JString secret =
                ValueObject<JString>(response.getParameterForCode(ParameterCode::SECRET)).getDataCopy();
            // The secret obtained here goes out with the authentication on the game server, which
            // passes the same mAuthenticationData. Clients of type NONE do not keep one.
            if (secret.length() && mAuthenticationData.getType() != AuthenticationType::NONE)
                mAuthenticationData.setSecret(secret);
            // With the automatic lobby join, the connect or leave result is held back until the
            // lobby has answered.
            if (mAutoJoinLobby) {
                if (Peer::opJoinLobby())
                    mLastLobbyJoinType = LOBBY_AUTOMATIC;
                else
                    connectionStepFailed(ErrorCode::ROOM_REQUEST_REFUSED, L"lobby request refused");
            } else {
                reportConnected(comingBack);
            }
        } else if (mState == States::ConnectedToGameserver) {
            // The secret has served its purpose on this game server; the next master server
            // authentication starts without it and may supply another.
            mAuthenticationData.setSecret(JString());
            // Set before the request is sent: it marks the coming room answer as the game
            // server's, and it lies in the range where a failure is stored for the way back.
            mState = States::Joining;
            MutableRoom& room = getCurrentRoom();
            bool queued = false;
            if (mLastJoinType == CREATE) {
                // The lobby names are copied first, since opCreateRoom replaces the room they come
                // from.
                const JVector<JString> names = room.getLobbyPropertyNames();
                queued = opCreateRoom(mRoomName, room.isVisible(), room.getIsOpen(), room.getMaxPlayers(),
                                      room.getCustomProperties(), names);
            } else {
                // Both a named and a random join arrive here. They send the same request and
                // differ again only when the result is reported.
                queued = opJoinRoom(mRoomName);
            }
            // A request that cannot be repeated here is the end of this attempt.
            if (!queued)
                connectionStepFailed(ErrorCode::ROOM_REQUEST_REFUSED, L"room request refused");
        }
        return;
    }
    case OperationCode::JOIN_LOBBY: {
        const bool automatic = mLastLobbyJoinType == LOBBY_AUTOMATIC;
        // Read before the state becomes JoinedLobby, which would erase the information.
        const bool comingBack = mState == States::AuthenticatedComingFromGameserver;
        if (automatic) {
            mState = States::JoinedLobby;
            reportConnected(comingBack);
            return;
        }
        // Reported before the state changes, so that the listener may join
        // again from it; a state the listener chose stays.
        const int before = mState;
        mListener.onJoinLobbyResult();
        if (mState == before)
            mState = States::JoinedLobby;
        return;
    }
    case OperationCode::LEAVE_LOBBY:
        mState = States::Authenticated;
        mListener.onLeaveLobbyResult();
        return;
    case OperationCode::JOIN_RANDOM_ROOM:
        if (!onMasterForRooms())
            return;
        if (returnCode) {
            mListener.onJoinRandomRoomResult(0, emptyTable(), emptyTable(), returnCode, response.getDebugMessage());
            return;
        }
        mRoomName = ValueObject<JString>(response.getParameterForCode(ParameterCode::ROOM_NAME)).getDataCopy();
        mGameserver = ValueObject<JString>(response.getParameterForCode(ParameterCode::ADDRESS)).getDataCopy();
        if (!mGameserver.length()) {
            noGameServer();
            return;
        }
        // The DISCONNECT that follows sees this state and connects to mGameserver.
        mState = States::DisconnectingFromMasterserver;
        BeamPeer::disconnect();
        mLastJoinType = JOIN_RANDOM;
        return;
    case OperationCode::JOIN_ROOM:
    case OperationCode::CREATE_ROOM:
        // An answer nothing waits for (a second one, or one after leaving) changes nothing.
        if (mState == States::Joining)
            handleGameRoomAnswer(response);
        else if (onMasterForRooms())
            handleMasterRoomAnswer(response);
        return;
    case OperationCode::LEAVE:
        getCurrentRoom().removeAllPlayers();
        // Outside a room the player goes back to number -1 but keeps its name and custom
        // properties for the next one.
        replaceLocalPlayer(-1);
        mIsFetchingFriendList = false;
        // Sends the client back to mMasterserver through the DISCONNECT status; onLeaveRoomResult
        // follows after authentication there, or after the automatic lobby join.
        mState = States::DisconnectingFromGameserver;
        BeamPeer::disconnect();
        return;
    case OperationCode::FIND_FRIENDS:
        handleFindFriendsAnswer(response);
        return;
    default:
        return;
    }
}

void Client::handleMasterRoomAnswer(const Beam::ResponseMessage& response)
{
    const bool create = response.getOperationCode() == OperationCode::CREATE_ROOM;
    // A refusal by the master server is final and needs no change of server: the state stays, and
    // the owner may try again.
    if (response.getReturnCode()) {
        reportRoomResult(create ? CREATE : JOIN, 0, emptyTable(), emptyTable(), response.getReturnCode(),
                         response.getDebugMessage());
        return;
    }
    mGameserver = ValueObject<JString>(response.getParameterForCode(ParameterCode::ADDRESS)).getDataCopy();
    if (!mGameserver.length()) {
        noGameServer();
        return;
    }
    if (create) {
        const JString name =
            ValueObject<JString>(response.getParameterForCode(ParameterCode::ROOM_NAME)).getDataCopy();
        // The server's name wins when it sends one, for instance for a room created without a
        // name. An empty answer keeps the requested name for the second round.
        if (name.length())
            mRoomName = name;
    }
    mState = States::DisconnectingFromMasterserver;
    BeamPeer::disconnect();
    mLastJoinType = create ? CREATE : JOIN;
}

void Client::handleGameRoomAnswer(const Beam::ResponseMessage& response)
{
    if (response.getReturnCode()) {
        connectionStepFailed(response.getReturnCode(), response.getDebugMessage());
        return;
    }
    mState = States::Joined;
    MutableRoom& room = getCurrentRoom();
    const int number = ValueObject<int>(response.getParameterForCode(ParameterCode::PLAYER_NUMBER)).getDataCopy();
    // The player gets its real number before it enters the room, because replacing it destroys the
    // old object.
    replaceLocalPlayer(number);
    room.addLocalPlayer(mLocalPlayer);
    const Hashtable players = tableParameter(response.getParameterForCode(ParameterCode::PLAYER_PROPERTIES));
    for (unsigned int i = 0; i < players.getSize(); ++i) {
        const ValueObject<int> key(players.getKeys()[i]);
        // Entries whose key is not an integer cannot be a player number and are skipped, in both
        // loops alike.
        if (key.getType() != Common::TypeCode::INTEGER)
            continue;
        room.addPlayer(key.getDataCopy(), ValueObject<Hashtable>(players[i]).getDataCopy());
    }
    const Hashtable roomProperties =
        applyRoomProperties(tableParameter(response.getParameterForCode(ParameterCode::ROOM_PROPERTIES)));
    Hashtable playerProperties;
    // All players are in the room by now, so this pass can apply their properties and collect the
    // reduced tables under the same numbers. Players {1: {"a": 1, "b": null}} are reported as {1:
    // {"a": 1}}.
    for (unsigned int i = 0; i < players.getSize(); ++i) {
        const ValueObject<int> key(players.getKeys()[i]);
        if (key.getType() != Common::TypeCode::INTEGER)
            continue;
        playerProperties.putObjects(players.getKeys()[i],
                                    ValueObject<Hashtable>(applyPlayerProperties(
                                        key.getDataCopy(), ValueObject<Hashtable>(players[i]).getDataCopy())));
    }
    reportRoomResult(mLastJoinType, number, roomProperties, playerProperties, 0, response.getDebugMessage());
}

void Client::handleFindFriendsAnswer(const Beam::ResponseMessage& response)
{
    // Cleared before the checks below, so a failed or malformed answer also allows a new query.
    mIsFetchingFriendList = false;
    if (response.getReturnCode())
        return;
    const Object online = response.getParameterForCode(ParameterCode::FIND_FRIENDS_RESPONSE_ONLINE_LIST);
    const Object rooms = response.getParameterForCode(ParameterCode::FIND_FRIENDS_RESPONSE_ROOM_ID_LIST);
    const ValueObject<bool*> flags(online);
    const ValueObject<JString*> names(rooms);
    // The raw data is cast to bool and string arrays next, which is valid only for these types.
    if (flags.getType() != Common::TypeCode::BOOLEAN || names.getType() != Common::TypeCode::STRING)
        return;
    const bool* flagData = static_cast<const bool*>(flags.getData());
    const JString* nameData = static_cast<const JString*>(names.getData());
    const unsigned int flagCount = static_cast<unsigned int>(flags.getSizes()[0]);
    const unsigned int nameCount = static_cast<unsigned int>(names.getSizes()[0]);
    // Matched by position, each array with its own bound. With three friends asked for and two
    // flags received, the third keeps its initial online value.
    for (unsigned int i = 0; i < mFriendList.size(); ++i) {
        if (flagData && i < flagCount)
            mFriendList[i].mIsOnline = flagData[i];
        if (nameData && i < nameCount)
            mFriendList[i].mRoom = nameData[i];
    }
    const std::int32_t now = static_cast<std::int32_t>(Common::getTimeMillis());
    // A clock value of exactly 0 is stored as 1, so a finished update never leaves the time at 0.
    mFriendListUpdateTime = now ? now : 1;
    mListener.onFindFriendsResult();
}

// ---- status --------------------------------------------------------------------

void Client::onStatusChanged(int statusCode)
{
    using namespace Beam::StatusCode;
    switch (statusCode) {
    case EXCEPTION_ON_CONNECT:
    case EXCEPTION:
    case INTERNAL_RECEIVE_EXCEPTION:
    case TIMEOUT_DISCONNECT:
    case DISCONNECT_BY_SERVER:
    case DISCONNECT_BY_SERVER_USER_LIMIT:
    case DISCONNECT_BY_SERVER_LOGIC: {
        mListener.onConnectionError(statusCode);
        const int peerState = getPeerState();
        // The listener may already have disconnected from within the callback, and the link may be
        // down by itself; only a link still in use is closed.
        if (peerState != Beam::PeerState::DISCONNECTED && peerState != Beam::PeerState::DISCONNECTING)
            disconnect();
        return;
    }
    case CONNECT:
        if (mState == States::Disconnecting) {
            // A link cancelled while it was opening: finish the disconnect.
            BeamPeer::disconnect();
            return;
        }
        // The state before the link opened says which server this is. Besides the two cases named
        // here, the remaining one is the return from a game server, prepared under DISCONNECT as
        // ConnectingToMasterserver.
        if (mState == States::ConnectingToGameserver)
            mState = States::ConnectedToGameserver;
        else if (mState == States::Connecting)
            mState = States::Connected;
        else
            mState = States::ConnectedComingFromGameserver;
        establishEncryption();
        return;
    case ENCRYPTION_ESTABLISHED:
        // Sent only after encryption is in place, on either server, with whatever secret is held
        // at that moment.
        Peer::opAuthenticate(mAppId, mAppVersion, true, playerName(), mAuthenticationData);
        return;
    case ENCRYPTION_FAILED_TO_ESTABLISH:
        connectionStepFailed(ENCRYPTION_FAILED_TO_ESTABLISH, L"Encryption failed to establish");
        return;
    case DISCONNECT:
        // An answer still outstanding cannot arrive over a closed link; without this,
        // opFindFriends would refuse every later call.
        mIsFetchingFriendList = false;
        // Two of the states mean a change of servers and open the next link without telling the
        // listener. Any other state is a real end.
        if (mState == States::DisconnectingFromGameserver) {
            mState = States::ConnectingToMasterserver;
            BeamPeer::connect(mMasterserver);
        } else if (mState == States::DisconnectingFromMasterserver) {
            mState = States::ConnectingToGameserver;
            BeamPeer::connect(mGameserver);
        } else {
            mState = States::Disconnected;
            mListener.onDisconnected();
        }
        return;
    case QUEUE_OUTGOING_RELIABLE_WARNING:
    case QUEUE_OUTGOING_UNRELIABLE_WARNING:
    case QUEUE_OUTGOING_ACKS_WARNING:
    case QUEUE_INCOMING_RELIABLE_WARNING:
    case QUEUE_INCOMING_UNRELIABLE_WARNING:
    case QUEUE_SENT_WARNING:
        mListener.onWarning(statusCode);
        return;
    case SEND_ERROR:
        mListener.onClientError(statusCode);
        return;
    case -1:
    case -2:
        mListener.onServerError(statusCode);
        return;
    default:
        return;
    }
}

// ---- events --------------------------------------------------------------------

void Client::onEvent(const Beam::EventMessage& event)
{
    switch (event.getCode()) {
    case EventCode::JOIN: {
        const int number = ValueObject<int>(event.getParameterForCode(ParameterCode::PLAYER_NUMBER)).getDataCopy();
        MutableRoom& room = getCurrentRoom();
        // The client's own join is also announced, but its player was already added with the room
        // answer.
        if (number != mLocalPlayer->getNumber())
            room.addPlayer(number, tableParameter(event.getParameterForCode(ParameterCode::PLAYER_PROPERTIES)));
        const ValueObject<int*> list(event.getParameterForCode(ParameterCode::PLAYER_LIST));
        JVector<int> numbers;
        // Anything other than integer data leaves the list of numbers empty instead of being read
        // as an array.
        if (const int* data = static_cast<const int*>(list.getType() == Common::TypeCode::INTEGER ? list.getData()
                                                                                                 : nullptr))
            for (int i = 0; i < list.getSizes()[0]; ++i)
                numbers.addElement(data[i]);
        mListener.onPlayerJoined(number, numbers, room.findPlayer(number));
        return;
    }
    case EventCode::LEAVE: {
        const int number = ValueObject<int>(event.getParameterForCode(ParameterCode::PLAYER_NUMBER)).getDataCopy();
        // Removed before the listener is told, so the room it looks at no longer contains the
        // player.
        getCurrentRoom().removePlayer(number);
        mListener.onPlayerLeft(number);
        return;
    }
    case EventCode::PROPERTIES_CHANGED: {
        const int target =
            ValueObject<int>(event.getParameterForCode(ParameterCode::TARGET_PLAYER_NUMBER)).getDataCopy();
        const Hashtable changes = tableParameter(event.getParameterForCode(ParameterCode::PROPERTIES));
        Hashtable roomChanges;
        Hashtable playerChanges;
        // Target 0 stands for the room; other values are player numbers.
        if (target == 0)
            roomChanges = applyRoomProperties(changes);
        else
            playerChanges = applyPlayerProperties(target, changes);
        if (playerChanges.getSize())
            mListener.onPlayerPropertiesChange(target, playerChanges);
        else
            mListener.onRoomPropertiesChange(roomChanges);
        return;
    }
    case EventCode::ROOM_LIST: {
        // This event carries the full list, so the old snapshots are dropped. Pointers taken from
        // the earlier list are invalid from here on.
        clearRoomList();
        const Hashtable list = tableParameter(event.getParameterForCode(ParameterCode::ROOM_LIST));
        for (unsigned int i = 0; i < list.getSize(); ++i) {
            const JString name = ValueObject<JString>(list.getKeys()[i]).getDataCopy();
            Room* room = createRoomSnapshot(name, ValueObject<Hashtable>(list[i]).getDataCopy());
            // A snapshot that could not be created is left out of both lists, which keeps their
            // positions matched.
            if (!room)
                continue;
            mRoomList.addElement(room);
            mRoomNameList.addElement(name);
        }
        mListener.onRoomListUpdate();
        return;
    }
    case EventCode::ROOM_LIST_UPDATE: {
        const Hashtable list = tableParameter(event.getParameterForCode(ParameterCode::ROOM_LIST));
        for (unsigned int i = 0; i < list.getSize(); ++i) {
            const JString name = ValueObject<JString>(list.getKeys()[i]).getDataCopy();
            const Hashtable properties = ValueObject<Hashtable>(list[i]).getDataCopy();
            // This event carries changes only. The position, negative when the name is unknown,
            // chooses between removing, updating and adding.
            const int index = mRoomNameList.getIndexOf(name);
            const Object* removed = properties.getValue(Properties::Room::REMOVED);
            if (removed && ValueObject<bool>(removed).getDataCopy()) {
                // A removal for a room that was never listed is ignored. Otherwise the snapshot is
                // freed while its pointer is still in the list, then the same position is taken
                // out of both lists.
                if (index >= 0) {
                    destroyRoomSnapshot(mRoomList[static_cast<unsigned int>(index)]);
                    mRoomList.removeElementAt(static_cast<unsigned int>(index));
                    mRoomNameList.removeElementAt(static_cast<unsigned int>(index));
                }
            } else if (index >= 0) {
                mRoomList[static_cast<unsigned int>(index)]->applyProperties(properties);
            } else if (Room* room = createRoomSnapshot(name, properties)) {
                mRoomList.addElement(room);
                mRoomNameList.addElement(name);
            }
        }
        mListener.onRoomListUpdate();
        return;
    }
    case EventCode::APP_STATS:
        mPeerCount = ValueObject<int>(event.getParameterForCode(ParameterCode::PEER_COUNT)).getDataCopy();
        mMasterPeerCount = ValueObject<int>(event.getParameterForCode(ParameterCode::MASTER_PEER_COUNT)).getDataCopy();
        mGameCount = ValueObject<int>(event.getParameterForCode(ParameterCode::GAME_COUNT)).getDataCopy();
        mListener.onAppStatsUpdate();
        return;
    default:
        // Codes not handled above are treated as the application's own events and passed on with
        // the sender's number and the data, without changing any state here.
        mListener.onCustomEvent(ValueObject<int>(event.getParameterForCode(ParameterCode::PLAYER_NUMBER)).getDataCopy(),
                                event.getCode(), event.getParameterForCode(ParameterCode::DATA));
        return;
    }
}

void Client::onDebugOutput(int debugLevel, const JString& text)
{
    mListener.onDebugOutput(debugLevel, text);
}

} // namespace LoadBalancing
} // namespace Relay
