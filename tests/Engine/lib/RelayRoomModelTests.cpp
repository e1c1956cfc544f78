// Rooms, players and friends of the LoadBalancing client: properties, the
// master-client rule, pool ownership and the printed forms.

#include "Client.h"
#include "FriendInfo.h"
#include "MemoryManagement.h"
#include "Player.h"
#include "Room.h"
#include "ValueObject.h"

#include <gtest/gtest.h>

#include <string>

using namespace Relay;
using namespace Relay::LoadBalancing;
using Common::Hashtable;
using Common::JString;
using Common::JVector;

namespace {

// Cuts each character down to a char so that results compare and print as std::string. It is exact
// just for text whose characters fit in a char, as in these tests.
std::string narrow(const JString& text)
{
    std::string out;
    for (unsigned int i = 0; i < text.length(); ++i)
        out += static_cast<char>(text.chars()[i]);
    return out;
}

// Mixes the kinds of key a room has to tell apart: byte keys for well-known properties (255 for
// the maximum of players, 253 for open), a string key for a custom property, and an int key that
// is neither. The casts matter, since a plain 255 would be stored as an int key.
Hashtable roomTable(unsigned char maxPlayers, bool open)
{
    Hashtable table;
    table.put(static_cast<unsigned char>(255), maxPlayers);
    table.put(static_cast<unsigned char>(253), open);
    table.put(L"map", 3);
    table.put(1, 7);
    return table;
}

// Blocks in use across every size class of the pool.
std::size_t blocksInUse()
{
    // Counts blocks, not bytes. The tests compare the sum before and after a scope, so a block
    // that is not returned shows up whatever its size class.
    auto& manager = Common::MemoryManagement::Internal::MemoryPoolManager::get();
    std::size_t total = 0;
    for (int i = 0; i < Common::MemoryManagement::Internal::MemoryPoolManager::POOL_COUNT; ++i)
        total += manager.getPool(i).getBlocksInUse();
    return total;
}

// The room comes from the factory and has to go back to it, so callers wrap the result in RoomPtr
// instead of using delete.
MutableRoom* makeRoom(const JString& name, const Hashtable& properties = Hashtable())
{
    return Client::getMutableRoomFactory().create(name, properties, nullptr, JVector<JString>());
}

struct RoomDeleter {
    void operator()(MutableRoom* room) const { Client::getMutableRoomFactory().destroy(room); }
};
using RoomPtr = std::unique_ptr<MutableRoom, RoomDeleter>;

} // namespace

TEST(RelayRoomModel, WellKnownAndCustomPropertiesOfARoom)
{
    Room room(L"r", roomTable(4, false));
    EXPECT_EQ(room.getMaxPlayers(), 4);
    EXPECT_FALSE(room.getIsOpen());
    EXPECT_EQ(room.getPlayerCount(), 0);
    Hashtable expected;
    expected.put(L"map", 3);
    // Of the four entries just "map" is custom: the byte keys are taken as well-known properties
    // and the int key 1 is dropped.
    EXPECT_EQ(room.getCustomProperties(), expected) << narrow(room.getCustomProperties().toString());

    Hashtable forget;
    // An empty Object as value is the mark for removal: applying it deletes "map" from the custom
    // properties instead of storing an empty entry.
    forget.putObjects(Common::Helpers::KeyToObject::get(L"map"), Common::Object());
    room.applyProperties(forget);
    EXPECT_EQ(room.getCustomProperties().getSize(), 0u);

    // A value of the wrong type reads as the empty value.
    Hashtable wrong;
    // The literal 9 is an int where a byte is expected, so the maximum falls from 4 to 0 and
    // doesn't keep its old value.
    wrong.put(static_cast<unsigned char>(255), 9);
    room.applyProperties(wrong);
    EXPECT_EQ(room.getMaxPlayers(), 0);
}

TEST(RelayRoomModel, VisibilityIsReadByTheMutableRoomOnly)
{
    Hashtable hidden;
    hidden.put(static_cast<unsigned char>(254), false);
    RoomPtr mutableRoom(makeRoom(L"m", hidden));
    EXPECT_FALSE(mutableRoom->isVisible());
    // The plain room neither keeps key 254 as a custom property nor mistakes it for the open flag,
    // which stays at its default of true.
    Room plain(L"p", hidden);
    EXPECT_EQ(plain.getCustomProperties().getSize(), 0u);
    EXPECT_TRUE(plain.getIsOpen());
}

TEST(RelayRoomModel, MasterClientIsTheLowestNumber)
{
    RoomPtr room(makeRoom(L"r"));
    const struct {
        bool add;
        int number;
        // The master is worked out anew after each change. With 3, 1 and 2 present it is 1;
        // removing 1 passes it to 2, then to 3, and an empty room reports 0.
        int master;
    } steps[] = {{true, 3, 3}, {true, 1, 1}, {true, 2, 1}, {false, 1, 2}, {false, 2, 3}, {false, 3, 0}};
    for (const auto& step : steps) {
        if (step.add)
            room->addPlayer(step.number, Hashtable());
        else
            EXPECT_TRUE(room->removePlayer(step.number));
        EXPECT_EQ(room->getMasterClientNumber(), step.master) << (step.add ? "add " : "remove ") << step.number;
    }
    // The room is empty by now, so an unknown number is answered with false.
    EXPECT_FALSE(room->removePlayer(7));
}

TEST(RelayRoomModel, RemoveAllPlayersSparesTheLocalPlayer)
{
    // Taken outside the inner scope, so that tables, players and the room have all been released
    // before the second count.
    const std::size_t before = blocksInUse();
    {
        // The test owns this player. The room only refers to it, unlike player 2 below, which the
        // room creates and must release itself.
        MutablePlayer* local = Client::getMutablePlayerFactory().create(1, Hashtable(), nullptr, nullptr);
        RoomPtr room(makeRoom(L"r"));
        room->addLocalPlayer(local);
        room->addPlayer(2, Hashtable());
        EXPECT_TRUE(room->removeAllPlayers());
        EXPECT_EQ(room->getPlayers().getSize(), 0u);
        EXPECT_EQ(local->getNumber(), 1);
        // Added again so that the room's destruction, too, meets a local player in its list and
        // has to spare it.
        room->addLocalPlayer(local);
        room.reset();
        EXPECT_EQ(local->getNumber(), 1) << "the room's end leaves the local player alive";
        // Destroyed after the room, which would otherwise still hold a pointer to it.
        Client::getMutablePlayerFactory().destroy(local);
    }
    EXPECT_EQ(blocksInUse(), before);
}

TEST(RelayRoomModel, AnExistingNumberIsUpdatedNotAddedTwice)
{
    const std::size_t before = blocksInUse();
    {
        MutablePlayer* local = Client::getMutablePlayerFactory().create(1, Hashtable(), nullptr, nullptr);
        RoomPtr room(makeRoom(L"r"));
        room->addLocalPlayer(local);
        Hashtable named;
        // In a player's table byte key 255 is the name, while in a room's table the same key is
        // the maximum of players.
        named.put(static_cast<unsigned char>(255), L"iOS");
        named.put(L"side", 2);
        // The local number inside a join answer, and a repeated join of another player.
        room->addPlayer(1, named);
        room->addPlayer(2, Hashtable());
        room->addPlayer(2, named);
        // Four adds leave two players, because the second add of 1 and of 2 found the number
        // already present.
        ASSERT_EQ(room->getPlayers().getSize(), 2u);
        // The pointer is compared, not the contents: the local player must be updated in place,
        // since the test and the room share this very object.
        EXPECT_EQ(room->getPlayers()[0], local);
        EXPECT_EQ(local->getName(), JString(L"iOS"));
        EXPECT_EQ(room->findPlayer(2)->getName(), JString(L"iOS"));
        EXPECT_TRUE(room->findPlayer(2)->getCustomProperties().contains(L"side"));
        // Takes the local player out of the list first, because the room lives until the end of
        // the scope and would otherwise outlast a player it still refers to.
        room->removeAllPlayers();
        Client::getMutablePlayerFactory().destroy(local);
    }
    EXPECT_EQ(blocksInUse(), before);
}

TEST(RelayRoomModel, PlayerNameAndCustomProperties)
{
    Hashtable table;
    table.put(static_cast<unsigned char>(255), L"p");
    table.put(L"side", 1);
    // A byte key that is not a known property is dropped, so "side" remains as the one custom
    // entry.
    table.put(static_cast<unsigned char>(7), 1);
    Player player(4, table, nullptr);
    EXPECT_EQ(player.getName(), JString(L"p"));
    EXPECT_EQ(player.getCustomProperties().getSize(), 1u);
    Hashtable wrong;
    // An int where text is expected empties the name; the earlier "p" is not kept.
    wrong.put(static_cast<unsigned char>(255), 5);
    player.applyProperties(wrong);
    EXPECT_EQ(player.getName(), JString());
}

TEST(RelayRoomModel, PrintedForms)
{
    Hashtable properties;
    // Key 252 carries the player count that the first expected line prints as "pl: 1".
    properties.put(static_cast<unsigned char>(252), static_cast<unsigned char>(1));
    properties.put(static_cast<unsigned char>(255), static_cast<unsigned char>(2));
    Room room(L"r", properties);

    Hashtable two;
    two.put(static_cast<unsigned char>(255), static_cast<unsigned char>(2));
    // This table has no 252 entry, so the printed count is 0 even though a player is added and
    // listed below.
    RoomPtr current(makeRoom(L"r", two));
    Hashtable named;
    named.put(static_cast<unsigned char>(255), L"p");
    current->addPlayer(1, named);

    Hashtable custom;
    custom.put(L"map", 3);
    Room withProps(L"q", custom);
    Player player(5, custom, nullptr);

    // The texts are compared letter by letter, down to spaces: an empty name leaves two blanks
    // before "props:". For a room the second flag adds the custom properties and the third the
    // player list. A friend who is off prints no room, even when one was given, and an empty room
    // name prints as "not in a room".
    const struct {
        JString printed;
        const char* expected;
    } cases[] = {
        {room.toString(), "r={r pl: 1 max: 2 open: true}"},
        {current->toString(false, false, true),
         "r={masterClient: 1 r pl: 0 max: 2 open: true visible: true players: 1={num: 1 name: p}}"},
        {withProps.toString(false, true), "q={q pl: 0 max: 0 open: true props:{\"map\"=3}}"},
        {withProps.toString(), "q={q pl: 0 max: 0 open: true}"},
        {player.toString(true, false), "5={num: 5 name:  props: {\"map\"=3}}"},
        {player.toString(false), "5={num: 5 name: }"},
        {FriendInfo(L"a", true, L"r").toString(), "{a on, in room r}"},
        {FriendInfo(L"a", true, L"").toString(), "{a on, not in a room}"},
        {FriendInfo(L"a", false, L"r").toString(), "{a off}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(narrow(c.printed), c.expected);
}
