/*
 * Holds the state of a room, and for the client's current room also its players and master client.
 * Property tables update the fields through applyProperties, where a missing key keeps the old
 * value. The mutable room owns the players in its list except the local one, which is recognised
 * by mLocalPlayerNumber, so that number has to be set before the local player enters the list. The
 * master client is the lowest player number, kept up to date as players are added and removed,
 * with 0 for none.
 */
#include "Room.h"

#include "MemoryManagement.h"
#include "Player.h"
#include "Properties.h"
#include "ValueObject.h"

namespace Relay {
namespace LoadBalancing {

using Common::Hashtable;
using Common::JString;
using Common::JVector;

// ---- Room --------------------------------------------------------------------

Room::Room(const JString& name, const Hashtable& properties)
    : mName(name)
{
    // Named with its class because virtual calls in a constructor do not reach a derived override;
    // MutableRoom applies the table again for its own part.
    Room::applyProperties(properties);
}

Room::Room(const Room& other)
    : Base(other)
    , mName(other.mName)
    , mPlayerCount(other.mPlayerCount)
    , mMaxPlayers(other.mMaxPlayers)
    , mIsOpen(other.mIsOpen)
    , mCustomProperties(other.mCustomProperties)
{
}

Room& Room::assignFrom(const Room& other)
{
    // Self-assignment is skipped; otherwise the virtual copyValues lets a derived room copy its
    // own fields too.
    if (&other != this)
        copyValues(other);
    return *this;
}

unsigned char Room::getPlayerCount() const
{
    // The count as last told by a property table; MutableRoom counts its own list instead.
    return mPlayerCount;
}

void Room::copyValues(const Room& other)
{
    mName = other.mName;
    mPlayerCount = other.mPlayerCount;
    mMaxPlayers = other.mMaxPlayers;
    mIsOpen = other.mIsOpen;
    mCustomProperties = other.mCustomProperties;
}

void Room::applyProperties(const Hashtable& properties)
{
    using namespace Properties::Room;
    if (const Common::Object* value = properties.getValue(MAX_PLAYERS))
        mMaxPlayers = Common::ValueObject<unsigned char>(value).getDataCopy();
    if (const Common::Object* value = properties.getValue(IS_OPEN))
        mIsOpen = Common::ValueObject<bool>(value).getDataCopy();
    if (const Common::Object* value = properties.getValue(PLAYER_COUNT))
        mPlayerCount = Common::ValueObject<unsigned char>(value).getDataCopy();
    mCustomProperties.merge(customPropertiesOf(properties));
    // Dropping nulls has to follow the merge, so that a null value first replaces the stored one
    // and then disappears with its key.
    mCustomProperties = withoutNullValues(mCustomProperties);
}

JString& Room::toString(JString& retStr, bool withTypes) const
{
    return retStr += toString(withTypes, false);
}

JString Room::toString(bool withTypes, bool withCustomProperties) const
{
    return mName + L"={" + contentsToString(withTypes, withCustomProperties) + L"}";
}

JString Room::contentsToString(bool withTypes, bool withCustomProperties) const
{
    JString out = mName + L" pl: " + mPlayerCount + L" max: " + mMaxPlayers + L" open: " + mIsOpen;
    if (withCustomProperties && mCustomProperties.getSize()) {
        out += L" props:";
        mCustomProperties.toString(out, withTypes);
    }
    return out;
}

// ---- MutableRoom ---------------------------------------------------------------

MutableRoom::MutableRoom(const JString& name, const Hashtable& properties, Client* client,
                         const JVector<JString>& propsListedInLobby)
    : Room(name, properties)
    , mClient(client)
    , mPropsListedInLobby(propsListedInLobby)
{
    // The base constructor ran just Room's version, which does not read IS_VISIBLE, and mIsVisible
    // got its default of true after that. This second pass reads it; merging the same custom
    // properties again changes nothing.
    MutableRoom::applyProperties(properties);
}

MutableRoom::~MutableRoom()
{
    // The local player is left alone, as it belongs to whoever passed it in. In a destructor the
    // virtual destroyPlayer resolves to this class's version, so a subclass that makes its players
    // in another way has to remove them in its own destructor.
    for (unsigned int i = 0; i < mPlayers.getSize(); ++i)
        if (mPlayers[i]->getNumber() != mLocalPlayerNumber)
            destroyPlayer(mPlayers[i]);
}

unsigned char MutableRoom::getPlayerCount() const
{
    // The size is cut to one byte, so the result holds for up to 255 players.
    return static_cast<unsigned char>(mPlayers.getSize());
}

void MutableRoom::copyValues(const Room& other)
{
    Room::copyValues(other);
    if (!other.isMutable())
        return;
    // The players and the local player number stay those of this room; the master client number
    // comes from the source.
    const MutableRoom& source = static_cast<const MutableRoom&>(other);
    mClient = source.mClient;
    mIsVisible = source.mIsVisible;
    mMasterClientNumber = source.mMasterClientNumber;
    mPropsListedInLobby = source.mPropsListedInLobby;
}

void MutableRoom::applyProperties(const Hashtable& properties)
{
    if (const Common::Object* value = properties.getValue(Properties::Room::IS_VISIBLE))
        mIsVisible = Common::ValueObject<bool>(value).getDataCopy();
    Room::applyProperties(properties);
}

Player* MutableRoom::createPlayer(int number, const Hashtable& properties) const
{
    // The player points back to this room. An override must be matched by one of destroyPlayer,
    // since the two have to use the same allocator.
    return Common::MemoryManagement::allocate<Player>(number, properties, this);
}

void MutableRoom::destroyPlayer(const Player* player) const
{
    Common::MemoryManagement::deallocate(player);
}

JString MutableRoom::toString(bool withTypes, bool withCustomProperties) const
{
    return toString(withTypes, withCustomProperties, false);
}

JString MutableRoom::toString(bool withTypes, bool withCustomProperties, bool withPlayers) const
{
    return mName + L"={" + contentsToString(withTypes, withCustomProperties, withPlayers) + L"}";
}

JString MutableRoom::contentsToString(bool withTypes, bool withCustomProperties) const
{
    return contentsToString(withTypes, withCustomProperties, false);
}

JString MutableRoom::contentsToString(bool withTypes, bool withCustomProperties, bool withPlayers) const
{
    // Custom properties are switched off in the base text because they are added further down;
    // otherwise they would appear twice.
    JString out = JString(L"masterClient: ") + mMasterClientNumber + L" " + Room::contentsToString(withTypes, false)
        + L" visible: " + mIsVisible;
    if (mPropsListedInLobby.getSize()) {
        out += L" propsListedInLobby: ";
        mPropsListedInLobby.toString(out);
    }
    if (withCustomProperties && mCustomProperties.getSize()) {
        out += L" props: ";
        mCustomProperties.toString(out, withTypes);
    }
    if (withPlayers && mPlayers.getSize()) {
        out += L" players: ";
        for (unsigned int i = 0; i < mPlayers.getSize(); ++i) {
            if (i)
                out += L", ";
            out += mPlayers[i]->toString(withTypes, withCustomProperties);
        }
    }
    return out;
}

const Player* MutableRoom::findPlayer(int number) const
{
    for (unsigned int i = 0; i < mPlayers.getSize(); ++i)
        if (mPlayers[i]->getNumber() == number)
            return mPlayers[i];
    return nullptr;
}

void MutableRoom::addPlayer(Player* player)
{
    if (!player)
        return;
    const unsigned int before = mPlayers.getSize();
    // An unchanged size means the list could not take the player. Since the room has taken
    // ownership, it destroys a remote player here, and the caller must not use the pointer after
    // the call.
    if (mPlayers.addElement(player) == before) {
        // No room in the list: the player is not kept.
        if (player->getNumber() != mLocalPlayerNumber)
            destroyPlayer(player);
        return;
    }
    // Keeps the lowest number: adding 3, then 1, then 5 gives master 3, then 1, and 5 changes
    // nothing.
    if (mMasterClientNumber == 0 || mMasterClientNumber > player->getNumber())
        mMasterClientNumber = player->getNumber();
}

void MutableRoom::addPlayer(int number, const Hashtable& properties)
{
    // A repeated number updates the player in place, so pointers to it stay valid and the list
    // gets no duplicate.
    if (findPlayer(number)) {
        applyPlayerProperties(number, properties);
        return;
    }
    addPlayer(createPlayer(number, properties));
}

void MutableRoom::addLocalPlayer(Player* player)
{
    if (!player)
        return;
    // Set before the add, so that a failed add does not destroy the caller's player.
    mLocalPlayerNumber = player->getNumber();
    addPlayer(player);
}

bool MutableRoom::removePlayer(int number)
{
    for (unsigned int i = 0; i < mPlayers.getSize(); ++i) {
        if (mPlayers[i]->getNumber() != number)
            continue;
        if (number != mLocalPlayerNumber)
            destroyPlayer(mPlayers[i]);
        // The slot is removed after the player is destroyed, as the pointer is read from it. The
        // method returns in this pass, so the shifted indexes do no harm to the outer loop.
        mPlayers.removeElementAt(i);
        if (number == mMasterClientNumber) {
            // Starts again from none and takes the lowest remaining number: when 1 leaves a room
            // of 1, 5 and 3, the master goes 0, 5, 3. An empty room ends with 0.
            mMasterClientNumber = 0;
            for (unsigned int j = 0; j < mPlayers.getSize(); ++j)
                if (mMasterClientNumber == 0 || mPlayers[j]->getNumber() < mMasterClientNumber)
                    mMasterClientNumber = mPlayers[j]->getNumber();
        }
        return true;
    }
    return false;
}

bool MutableRoom::removeAllPlayers()
{
    for (unsigned int i = 0; i < mPlayers.getSize(); ++i)
        if (mPlayers[i]->getNumber() != mLocalPlayerNumber)
            destroyPlayer(mPlayers[i]);
    // The local player leaves the list too, but the object lives on.
    mPlayers.removeAllElements();
    return true;
}

void MutableRoom::applyPlayerProperties(int number, const Hashtable& properties)
{
    // An unknown number changes nothing.
    for (unsigned int i = 0; i < mPlayers.getSize(); ++i)
        if (mPlayers[i]->getNumber() == number)
            mPlayers[i]->applyProperties(properties);
}

void MutableRoom::forgetPlayer(const Player* player)
{
    // Runs backwards so that a removal shifts just entries already visited. The test before the
    // decrement ends the loop at 0 without the unsigned index wrapping into the body. Pointers are
    // compared, and the player itself is not read.
    for (unsigned int i = mPlayers.getSize(); i-- > 0;)
        if (mPlayers[i] == player)
            mPlayers.removeElementAt(i);
}

// ---- factory -------------------------------------------------------------------

MutableRoom* MutableRoomFactory::create(const JString& name, const Hashtable& properties, Client* client,
                                        const JVector<JString>& propsListedInLobby)
{
    return Common::MemoryManagement::allocate<MutableRoom>(name, properties, client, propsListedInLobby);
}

void MutableRoomFactory::destroy(const MutableRoom* room)
{
    Common::MemoryManagement::deallocate(room);
}

} // namespace LoadBalancing
} // namespace Relay
