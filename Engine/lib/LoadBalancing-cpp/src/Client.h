/*
 * Moves one session between two servers and reports the outcome to a Listener. A create or join
 * goes to the master server, whose answer names a game server; the client then connects there and
 * repeats the request, so the room name, join kind and credentials are kept in fields between the
 * steps. Requests go out through the operations built on Peer, answers come in through the Beam
 * callbacks, and private handlers split them by server. mState holds the PeerStates value of the
 * current step, and the getters read fields that those callbacks can change.
 */
#pragma once
// The LoadBalancing client: master server, lobby, game server and room, with
// the room list, the current room and its players, and the friend list.

#include "AuthenticationData.h"
#include "BeamListener.h"
#include "FriendInfo.h"
#include "Listener.h"
#include "Peer.h"
#include "Player.h"
#include "Room.h"

#include <cstdint>
#include <vector>

namespace Relay {
namespace LoadBalancing {

namespace PeerStates {
// The numbers skip 9 and 13, so compare a state by name and do not reach one by adding to another.
constexpr int Uninitialized = 0;
constexpr int Disconnected = 1;
constexpr int Connecting = 2;
constexpr int Connected = 3;
constexpr int Authenticated = 4;
constexpr int JoinedLobby = 5;
constexpr int DisconnectingFromMasterserver = 6;
constexpr int ConnectingToGameserver = 7;
constexpr int ConnectedToGameserver = 8;
constexpr int Joining = 10;
constexpr int Joined = 11;
constexpr int Leaving = 12;
constexpr int DisconnectingFromGameserver = 14;
constexpr int ConnectingToMasterserver = 15;
// States 16 and 17 are kept apart from Connected and Authenticated, so that coming back from a
// game server can be told from a first connect.
constexpr int ConnectedComingFromGameserver = 16;
constexpr int AuthenticatedComingFromGameserver = 17;
constexpr int Disconnecting = 18;
} // namespace PeerStates

namespace ErrorCode {
// A create or join the client could not repeat on the game server.
constexpr int ROOM_REQUEST_REFUSED = -3;
// A master server's answer to a create or join that names no game server.
constexpr int NO_GAME_SERVER = -4;
} // namespace ErrorCode

// Client is itself a Beam::BeamListener, the type Peer's constructor asks for, so one object can
// both send requests and take their answers.
class Client : public Peer, public Beam::BeamListener {
public:
    Client(Listener& listener, const Common::JString& applicationId, const Common::JString& appVersion,
           const Common::JString& username, unsigned char connectionProtocol = Beam::ConnectionProtocol::TCP,
           const AuthenticationData& authenticationData = AuthenticationData());
    ~Client() override;

    using Peer::opAuthenticate;
    using Peer::opCreateRoom;
    using Peer::opJoinRoom;

    // The master server connect() uses (a setting; the loopback server's port by default).
    static void setDefaultMasterServer(const Common::JString& address);
    // The address is static and so belongs to no single client: a change reaches each one that
    // later calls connect() without an address.
    static const Common::JString& getDefaultMasterServer();
    virtual bool connect();
    // The master server at that address; the application name is not used.
    bool connect(const Common::JString& masterServerAddress, const char* applicationName = nullptr) override;
    // Takes no player properties, unlike the Peer overload. The using declarations above matter
    // here: without them this declaration would hide Peer's version from callers of Client.
    virtual bool opCreateRoom(const Common::JString& roomName, bool isVisible = true, bool isOpen = true,
                              unsigned char maxPlayers = 0,
                              const Common::Hashtable& customRoomProperties = Common::Hashtable(),
                              const Common::JVector<Common::JString>& propsListedInLobby = Common::JVector<Common::JString>());
    virtual bool opJoinRoom(const Common::JString& roomName);
    virtual bool opAuthenticate(const Common::JString& appId, const Common::JString& appVersion, bool encrypted,
                                const Common::JString& userId);
    // This and destroyRoomSnapshot are a pair of virtuals: a subclass that allocates its own Room
    // type in one has to release it the matching way in the other.
    virtual Room* createRoomSnapshot(const Common::JString& name, const Common::Hashtable& properties);
    virtual void destroyRoomSnapshot(Room* room);
    static MutablePlayerFactory& getMutablePlayerFactory();
    static MutableRoomFactory& getMutableRoomFactory();

    // The peer's callbacks.
    void onOperationResponse(const Beam::ResponseMessage& response) override;
    void onStatusChanged(int statusCode) override;
    void onEvent(const Beam::EventMessage& event) override;
    void onDebugOutput(int debugLevel, const Common::JString& text) override;

    void disconnect() override;
    bool opJoinLobby() override;
    bool opLeaveLobby() override;
    bool opJoinRandomRoom(const Common::Hashtable& customRoomProperties = Common::Hashtable(),
                          unsigned char maxPlayers = 0) override;
    bool opLeaveRoom() override;
    bool opFindFriends(const Common::JString* friendsToFind, short numFriendsToFind) override;
    bool opSetPropertiesOfPlayer(int playerNumber, const Common::Hashtable& properties) override;
    bool opSetPropertiesOfRoom(const Common::Hashtable& properties) override;

    int getState() const { return mState; }
    MutableRoom& getCurrentRoom();
    const Common::JVector<Room*>& getRoomList() const { return mRoomList; }
    const Common::JVector<Common::JString>& getRoomNameList() const { return mRoomNameList; }
    void setAutoJoinLobby(bool autoJoinLobby) { mAutoJoinLobby = autoJoinLobby; }
    bool getAutoJoinLobby() const { return mAutoJoinLobby; }
    // Dereferences mLocalPlayer without a check, so it may be called only while that pointer is
    // set; playerName() below does allow for null.
    MutablePlayer& getLocalPlayer() { return *mLocalPlayer; }
    const std::vector<FriendInfo>& getFriendList() const { return mFriendList; }
    std::int32_t getFriendListAge() const { return mFriendListUpdateTime; }
    int getCountPlayersIngame() const { return mPeerCount; }
    int getCountGamesRunning() const { return mGameCount; }
    // Adds the players in games to those on the master server: with mPeerCount 40 and
    // mMasterPeerCount 5 the result is 45, while getCountPlayersIngame() gives 40.
    int getCountPlayersOnline() const { return mPeerCount + mMasterPeerCount; }
    const Common::JString& getMasterserverAddress() const { return mMasterserver; }
    const Common::JString& getGameserverAddress() const { return mGameserver; }

private:
    bool isOnGameServer() const;
    // Where the master server's answers to room requests are taken.
    bool onMasterForRooms() const;
    void replaceCurrentRoom(const Common::JString& name, const Common::Hashtable& properties,
                            const Common::JVector<Common::JString>& propsListedInLobby);
    void replaceLocalPlayer(int number);
    void connectionStepFailed(int errorCode, const Common::JString& errorString);
    void noGameServer();
    void reportConnected(bool comingBack);
    // joinKind is the one argument that the listener's create, join and random join results lack;
    // the others match theirs one for one.
    void reportRoomResult(unsigned char joinKind, int localPlayerNumber, const Common::Hashtable& roomProperties,
                          const Common::Hashtable& playerProperties, int errorCode,
                          const Common::JString& errorString);
    void handleMasterRoomAnswer(const Beam::ResponseMessage& response);
    void handleGameRoomAnswer(const Beam::ResponseMessage& response);
    void handleFindFriendsAnswer(const Beam::ResponseMessage& response);
    void clearRoomList();
    Common::Hashtable applyRoomProperties(const Common::Hashtable& properties);
    Common::Hashtable applyPlayerProperties(int number, const Common::Hashtable& properties);
    // Gives an empty name while there is no local player.
    Common::JString playerName() const { return mLocalPlayer ? mLocalPlayer->getName() : Common::JString(); }

    // Being a reference, it cannot be pointed at another listener later, and the listener must
    // outlive the client.
    Listener& mListener;
    Common::JString mAppId;
    Common::JString mAppVersion;
    Common::JString mMasterserver;
    Common::JString mGameserver;
    Common::JString mRoomName;
    int mState = PeerStates::Uninitialized;
    unsigned char mLastJoinType = 0;
    unsigned char mLastLobbyJoinType = 0;
    MutableRoom* mCurrentlyJoinedRoom = nullptr;
    Common::JVector<Room*> mRoomList;
    Common::JVector<Common::JString> mRoomNameList;
    int mPeerCount = 0;
    int mGameCount = 0;
    int mMasterPeerCount = 0;
    int mCachedErrorCode = 0;
    Common::JString mCachedErrorString;
    bool mHasCachedError = false;
    bool mAutoJoinLobby = true;
    MutablePlayer* mLocalPlayer = nullptr;
    std::vector<FriendInfo> mFriendList;
    std::int32_t mFriendListUpdateTime = 0;
    bool mIsFetchingFriendList = false;
    // Held by value, so the caller's object may go away after construction.
    AuthenticationData mAuthenticationData;
};

} // namespace LoadBalancing
} // namespace Relay
