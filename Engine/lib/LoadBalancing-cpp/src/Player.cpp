/*
 * Keeps a player's number, name and custom properties with a pointer to its room, which the player
 * does not own. Property tables enter through applyProperties, both at construction and on later
 * updates. Assignment runs through assignFrom to the virtual copyValues, so a mutable player also
 * takes over the client that its name changes are sent through.
 */
#include "Player.h"

#include "Client.h"
#include "MemoryManagement.h"
#include "Properties.h"
#include "ValueObject.h"

namespace Relay {
namespace LoadBalancing {

using Common::Hashtable;
using Common::JString;

Player::Player(int number, const Hashtable& properties, const MutableRoom* room)
    : mNumber(number)
    , mRoom(room)
{
    // Called here as Player's own rules: no derived part exists yet.
    Player::applyProperties(properties);
}

Player::Player(const Player& other)
    : Base(other)
    , mNumber(other.mNumber)
    , mName(other.mName)
    , mCustomProperties(other.mCustomProperties)
    , mRoom(other.mRoom)
{
}

Player& Player::assignFrom(const Player& other)
{
    if (&other != this)
        copyValues(other);
    return *this;
}

void Player::copyValues(const Player& other)
{
    mNumber = other.mNumber;
    mName = other.mName;
    mCustomProperties = other.mCustomProperties;
    mRoom = other.mRoom;
}

void Player::applyProperties(const Hashtable& properties)
{
    // A table without the name key leaves the present name as it is, so partial updates work.
    if (const Common::Object* name = properties.getValue(Properties::Player::PLAYERNAME))
        mName = Common::ValueObject<JString>(name).getDataCopy();
    // Nulls are filtered after the merge, because a null value is how a stored property is taken
    // away: {"team": null} removes "team". Filtering the incoming table first would leave the old
    // value in place.
    mCustomProperties.merge(customPropertiesOf(properties));
    mCustomProperties = withoutNullValues(mCustomProperties);
}

JString& Player::toString(JString& retStr, bool withCustomProperties) const
{
    return retStr += toString(withCustomProperties, false);
}

JString Player::toString(bool withCustomProperties, bool withTypes) const
{
    // Player 3 named Ann gives "3={num: 3 name: Ann}".
    return JString().assign(mNumber) + L"={" + contentsToString(withCustomProperties, withTypes) + L"}";
}

JString Player::contentsToString(bool withCustomProperties, bool withTypes) const
{
    JString out = JString(L"num: ") + mNumber + L" name: " + mName;
    if (withCustomProperties && mCustomProperties.getSize()) {
        out += L" props: ";
        mCustomProperties.toString(out, withTypes);
    }
    return out;
}

MutablePlayer::MutablePlayer(int number, const Hashtable& properties, const MutableRoom* room, Client* client)
    : Player(number, properties, room)
    , mClient(client)
{
}

void MutablePlayer::copyValues(const Player& other)
{
    // The client is copied just from a mutable source; isMutable is the type check for the cast,
    // so a class that answers true must derive from MutablePlayer.
    Player::copyValues(other);
    if (other.isMutable())
        mClient = static_cast<const MutablePlayer&>(other).mClient;
}

void MutablePlayer::setName(const JString& name)
{
    if (name == mName)
        return;
    mName = name;
    if (!mClient)
        return;
    Hashtable change;
    change.put(Properties::Player::PLAYERNAME, name);
    mClient->opSetPropertiesOfPlayer(mNumber, change);
}

MutablePlayer* MutablePlayerFactory::create(int number, const Hashtable& properties, const MutableRoom* room,
                                            Client* client)
{
    return Common::MemoryManagement::allocate<MutablePlayer>(number, properties, room, client);
}

void MutablePlayerFactory::destroy(const MutablePlayer* player)
{
    Common::MemoryManagement::deallocate(player);
}

} // namespace LoadBalancing
} // namespace Relay
