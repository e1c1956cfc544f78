#pragma once
// Rooms: an entry of the lobby's room list, and the room the client is in with
// its players.

#include "Base.h"
#include "Hashtable.h"
#include "JString.h"
#include "JVector.h"

namespace Relay {
namespace LoadBalancing {

class Client;
class Player;

class Room : public Common::Base {
public:
    Room(const Common::JString& name, const Common::Hashtable& properties);
    Room(const Room& other);
    ~Room() override = default;
    Room& operator=(const Room& other) { return assignFrom(other); }

    virtual Room& assignFrom(const Room& other);
    virtual unsigned char getPlayerCount() const;
    using ToString::toString;
    // The one-flag form: the two-flag form without custom properties.
    Common::JString& toString(Common::JString& retStr, bool withTypes = false) const override;
    virtual Common::JString toString(bool withTypes, bool withCustomProperties) const;
    virtual bool isMutable() const { return false; }
    virtual void copyValues(const Room& other);
    virtual void applyProperties(const Common::Hashtable& properties);
    virtual Common::JString contentsToString(bool withTypes, bool withCustomProperties) const;

    const Common::JString& getName() const { return mName; }
    unsigned char getMaxPlayers() const { return mMaxPlayers; }
    bool getIsOpen() const { return mIsOpen; }
    const Common::Hashtable& getCustomProperties() const { return mCustomProperties; }

protected:
    Common::JString mName;
    unsigned char mPlayerCount = 0;
    unsigned char mMaxPlayers = 0;
    bool mIsOpen = true;
    Common::Hashtable mCustomProperties;
};

class MutableRoom : public Room {
public:
    MutableRoom(const Common::JString& name, const Common::Hashtable& properties, Client* client,
                const Common::JVector<Common::JString>& propsListedInLobby);
    // A room owns its players, so it is not copied; copyValues leaves the players out.
    MutableRoom(const MutableRoom& other) = delete;
    MutableRoom& operator=(const MutableRoom& other) = delete;
    // Destroys every player but the local one.
    ~MutableRoom() override;

    unsigned char getPlayerCount() const override;
    using Room::toString;
    Common::JString toString(bool withTypes, bool withCustomProperties) const override;
    virtual Common::JString toString(bool withTypes, bool withCustomProperties, bool withPlayers) const;
    bool isMutable() const override { return true; }
    void copyValues(const Room& other) override;
    void applyProperties(const Common::Hashtable& properties) override;
    virtual Player* createPlayer(int number, const Common::Hashtable& properties) const;
    virtual void destroyPlayer(const Player* player) const;
    using Room::contentsToString;
    Common::JString contentsToString(bool withTypes, bool withCustomProperties) const override;
    virtual Common::JString contentsToString(bool withTypes, bool withCustomProperties, bool withPlayers) const;

    bool isVisible() const { return mIsVisible; }
    const Common::JVector<Player*>& getPlayers() const { return mPlayers; }
    // The first player of that number, or null.
    const Player* findPlayer(int number) const;
    const Common::JVector<Common::JString>& getLobbyPropertyNames() const { return mPropsListedInLobby; }
    int getMasterClientNumber() const { return mMasterClientNumber; }
    int getLocalPlayerNumber() const { return mLocalPlayerNumber; }
    Client* getClient() const { return mClient; }

    // The room takes the player (unless it is the local one).
    void addPlayer(Player* player);
    // A number already in the room has the properties applied instead of a second player.
    void addPlayer(int number, const Common::Hashtable& properties);
    void addLocalPlayer(Player* player);
    bool removePlayer(int number);
    // Destroys every player but the local one and empties the list.
    bool removeAllPlayers();
    void applyPlayerProperties(int number, const Common::Hashtable& properties);
    // Takes the pointer out of the list without destroying the player.
    void forgetPlayer(const Player* player);

private:
    Client* mClient;
    bool mIsVisible = true;
    Common::JVector<Player*> mPlayers{40, 10};
    int mMasterClientNumber = 0;
    Common::JVector<Common::JString> mPropsListedInLobby;
    int mLocalPlayerNumber = -1;
};

// Makes the client's current rooms in pool blocks.
class MutableRoomFactory {
public:
    virtual ~MutableRoomFactory() = default;
    virtual MutableRoom* create(const Common::JString& name, const Common::Hashtable& properties, Client* client,
                                const Common::JVector<Common::JString>& propsListedInLobby);
    // Null is ignored.
    virtual void destroy(const MutableRoom* room);
};

} // namespace LoadBalancing
} // namespace Relay
