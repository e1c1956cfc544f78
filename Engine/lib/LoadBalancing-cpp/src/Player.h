#pragma once
// A player of the current room, and the local player whose name changes go to
// the server.

#include "Base.h"
#include "Hashtable.h"
#include "JString.h"

namespace Relay {
namespace LoadBalancing {

class Client;
class MutableRoom;

class Player : public Common::Base {
public:
    Player(int number, const Common::Hashtable& properties, const MutableRoom* room);
    ~Player() override = default;
    Player(const Player& other);
    Player& operator=(const Player& other) { return assignFrom(other); }

    virtual Player& assignFrom(const Player& other);
    using ToString::toString;
    // The one-flag form: the flag shows the custom properties, without types.
    Common::JString& toString(Common::JString& retStr, bool withCustomProperties = false) const override;
    virtual Common::JString toString(bool withCustomProperties, bool withTypes) const;
    virtual bool isMutable() const { return false; }
    virtual void copyValues(const Player& other);
    virtual void applyProperties(const Common::Hashtable& properties);
    virtual Common::JString contentsToString(bool withCustomProperties, bool withTypes) const;

    int getNumber() const { return mNumber; }
    const Common::JString& getName() const { return mName; }
    const Common::Hashtable& getCustomProperties() const { return mCustomProperties; }
    const MutableRoom* getRoom() const { return mRoom; }

protected:
    int mNumber;
    Common::JString mName;
    Common::Hashtable mCustomProperties;
    const MutableRoom* mRoom;
};

class MutablePlayer : public Player {
public:
    MutablePlayer(int number, const Common::Hashtable& properties, const MutableRoom* room, Client* client);
    ~MutablePlayer() override = default;
    MutablePlayer(const MutablePlayer& other) = default;
    MutablePlayer& operator=(const MutablePlayer& other)
    {
        assignFrom(other);
        return *this;
    }

    bool isMutable() const override { return true; }
    void copyValues(const Player& other) override;

    // A new name is sent to the server as player property 255; an equal one sends nothing.
    void setName(const Common::JString& name);

private:
    Client* mClient;
};

// Makes the client's local players in pool blocks.
class MutablePlayerFactory {
public:
    virtual ~MutablePlayerFactory() = default;
    virtual MutablePlayer* create(int number, const Common::Hashtable& properties, const MutableRoom* room,
                                  Client* client);
    // Null is ignored.
    virtual void destroy(const MutablePlayer* player);
};

} // namespace LoadBalancing
} // namespace Relay
