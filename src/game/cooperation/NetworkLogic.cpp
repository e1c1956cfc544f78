/*
 * Each run() acts on one pending input if the current state allows it, then services the client,
 * whose callbacks set the state that the next run() starts from. Connecting, creating and joining
 * get their parameters in one way: the command manager is asked for a command by name, and the
 * values are read from that command's data. In a room, sendEvent raises commands as events, and
 * onCustomEvent turns received events back into commands and executes them.
 */
#include "NetworkLogic.h"

#include "OutputListener.h"
#include "cBeamRequestCommand.h"
#include "iCommandManager.h"
#include "iRequestCommand.h"

#include "UTF8String.h"
#include "ValueObject.h"

using Relay::Common::Hashtable;
using Relay::Common::JString;
using Relay::Common::JVector;
using Relay::Common::ValueObject;

namespace {

// A table with just the command name under key 0. The command built from it carries its parameters
// from key 1 upwards.
Hashtable request(const wchar_t* name)
{
    Hashtable table;
    table.put(0, JString(name));
    return table;
}

JString quoted(const JString& text)
{
    return JString(L"\"") + text + L"\"";
}

JString described(const Relay::Common::ToString& value)
{
    JString out;
    value.toString(out, false);
    return out;
}

} // namespace

// The output and the command manager are kept as raw pointers and not deleted here, so both must
// outlive this object. Nothing connects yet; the first run() does that.
NetworkLogic::NetworkLogic(OutputListener* output, iCommandManager* commands, const JString& appId,
                           const JString& appVersion, const Relay::LoadBalancing::AuthenticationData& authentication)
    : m_client(*this, appId, appVersion, JString(L"iOS"), Relay::Beam::ConnectionProtocol::TCP, authentication)
    , m_output(output)
    , m_commands(commands)
{
    m_client.setAutoJoinLobby(true);
}

NetworkLogic::~NetworkLogic() = default;

void NetworkLogic::line(const JString& text)
{
    if (m_output)
        m_output->writeLine(text);
}

void NetworkLogic::run()
{
    // Exit is honoured in every state except the two that already end the link, so a repeated exit
    // does not call disconnect() twice.
    if (m_input == INPUT_EXIT && m_state != STATE_DISCONNECTING && m_state != STATE_DISCONNECTED) {
        m_client.disconnect();
        m_state = STATE_DISCONNECTING;
        line(L"terminating application");
    } else {
        switch (m_state) {
        case STATE_INITIALIZED:
            connect();
            m_state = STATE_CONNECTING;
            line(L"connecting");
            break;
        case STATE_CONNECTED:
            if (m_input == INPUT_JOIN_RANDOM_GAME) {
                joinRandomRoom();
                m_state = STATE_JOINING;
                line(L"joining random game");
            } else if (m_input == INPUT_CREATE_GAME) {
                // createRoom() sets the joining state itself, and only when it got a command;
                // without one the state stays connected.
                createRoom();
            }
            break;
        case STATE_JOINED:
            if (m_input == INPUT_LEAVE_GAME) {
                m_client.opLeaveRoom();
                m_state = STATE_LEAVING;
                line(L"");
                line(L"leaving game room");
            }
            break;
        // The left state lasts until the next run(), which makes a new join or creation possible
        // again.
        case STATE_LEFT: m_state = STATE_CONNECTED; break;
        default: break;
        }
    }
    // An input counts for one run() only: a join request set while still connecting is dropped and
    // must be set again. Clearing comes before service(), so an input set by a command executed
    // during service() survives until the next run().
    m_input = INPUT_NONE;
    m_client.service(true);
}

bool NetworkLogic::sendEvent(const iRequestCommand& command)
{
    if (m_state != STATE_JOINED)
        return false;
    // The table is fetched once, so the name written to the output below belongs to exactly what
    // was raised.
    const Hashtable table = command.getData();
    if (!m_client.opRaiseEvent(false, table, 0, 0, 0, nullptr, 0, 0))
        return false;
    if (m_output) {
        m_output->write(L"NetworkLogic::sendEvent:send");
        m_output->writeLine(JString(L"sent ") + JString(Cooperation::commandName(table).c_str()));
    }
    return true;
}

void NetworkLogic::connect()
{
    if (!m_commands)
        return;
    std::unique_ptr<iRequestCommand> command = m_commands->createCommand(request(L"connect"));
    if (!command)
        return;
    // Key 1 of the connect command holds the server address.
    const JString address = ValueObject<JString>(command->getData().getValue(1)).getDataCopy();
    m_client.connect(address);
    m_state = STATE_CONNECTING;
}

void NetworkLogic::createRoom()
{
    if (!m_commands)
        return;
    std::unique_ptr<iRequestCommand> command = m_commands->createCommand(request(L"create_room"));
    if (!command)
        return;
    // Keys of this command: 1 the room name, 2 the player limit as a short, 3 the room properties,
    // 4 the table of names for the lobby list. The values are copied out while the command is
    // still alive.
    const Hashtable& data = command->getData();
    const JString name = ValueObject<JString>(data.getValue(1)).getDataCopy();
    const short maxPlayers = ValueObject<short>(data.getValue(2)).getDataCopy();
    const Hashtable properties = ValueObject<Hashtable>(data.getValue(3)).getDataCopy();
    const Hashtable listed = ValueObject<Hashtable>(data.getValue(4)).getDataCopy();
    JVector<JString> lobby;
    // Names are read at 0 up to the size minus one, so the table must be numbered without gaps:
    // three names sit at 0, 1 and 2.
    for (int i = 0; i < static_cast<int>(listed.getSize()); ++i)
        lobby.addElement(ValueObject<JString>(listed.getValue(i)).getDataCopy());
    line(described(listed));
    // The limit travels as one byte. The mask keeps the low eight bits, so 4 stays 4 while 258
    // would become 2.
    m_client.opCreateRoom(name, true, true, static_cast<unsigned char>(maxPlayers & 0xFF), properties, lobby);
    m_state = STATE_JOINING;
    line(JString(L"creating game ") + quoted(name));
}

void NetworkLogic::joinRandomRoom()
{
    if (!m_commands)
        return;
    std::unique_ptr<iRequestCommand> command = m_commands->createCommand(request(L"join_room"));
    if (!command)
        return;
    // Here the player limit is at key 1 and the properties a room must have are at key 2.
    const Hashtable& data = command->getData();
    const short maxPlayers = ValueObject<short>(data.getValue(1)).getDataCopy();
    const Hashtable expected = ValueObject<Hashtable>(data.getValue(2)).getDataCopy();
    line(L"join room");
    // Keys and values are paired by position, one line for each expected property.
    for (unsigned int i = 0; i < expected.getSize(); ++i)
        line(described(expected.getKeys()[i]) + L" " + described(expected[i]));
    // The state is left alone here, because run() sets it to joining after the call.
    m_client.opJoinRandomRoom(expected, static_cast<unsigned char>(maxPlayers & 0xFF));
}

void NetworkLogic::describeRooms()
{
    const JVector<Relay::LoadBalancing::Room*>& rooms = m_client.getRoomList();
    // Null entries of the list are skipped.
    for (unsigned int i = 0; i < rooms.getSize(); ++i)
        if (rooms[i])
            line(described(*rooms[i]));
}

// True only for another member of the current room: the link must be joined, the number must not
// be our own, and it must appear in the room's player list. onCustomEvent relies on this before it
// executes anything.
bool NetworkLogic::fromPartner(int playerNumber) const
{
    if (m_state != STATE_JOINED)
        return false;
    // The method is const, but the client is read through a non-const reference; the cast only
    // gives access for the lookups below.
    Relay::LoadBalancing::Client& client = const_cast<Relay::LoadBalancing::Client&>(m_client);
    if (playerNumber == client.getLocalPlayer().getNumber())
        return false;
    const JVector<Relay::LoadBalancing::Player*>& players = client.getCurrentRoom().getPlayers();
    for (unsigned int i = 0; i < players.getSize(); ++i)
        if (players[i] && players[i]->getNumber() == playerNumber)
            return true;
    return false;
}

// ---- listener ----------------------------------------------------------------------

void NetworkLogic::onDebugOutput(int, const JString& text)
{
    if (m_output)
        m_output->writeDebug(text);
}

void NetworkLogic::onConnectionError(int errorCode)
{
    // A connection error goes straight to disconnected, without passing through disconnecting. The
    // client, server and warning notices below only write a line and leave the state as it is.
    m_state = STATE_DISCONNECTED;
    line(JString(L"received connection error ") + errorCode);
}

void NetworkLogic::onClientError(int errorCode)
{
    line(JString(L"received error ") + errorCode + L" from client");
}

void NetworkLogic::onWarning(int warningCode)
{
    line(JString(L"received warning ") + warningCode + L" from client");
}

void NetworkLogic::onServerError(int errorCode)
{
    line(JString(L"received error ") + errorCode + L" from server");
}

void NetworkLogic::onPlayerJoined(int playerNumber, const JVector<int>&, const Relay::LoadBalancing::Player* player)
{
    describeRooms();
    line(L"");
    line(JString(L"player ") + playerNumber + L" " + (player ? player->getName() : JString()) +
         L" has joined the game");
}

void NetworkLogic::onPlayerLeft(int playerNumber)
{
    line(L"");
    line(JString(L"player ") + playerNumber + L" has left the game");
    // One departure ends the whole connection, not just the room. The state is not touched here;
    // onDisconnected sets it once the client reports the end.
    m_client.disconnect();
}

void NetworkLogic::onCustomEvent(int playerNumber, unsigned char eventCode, const Relay::Common::Object& eventContent)
{
    if (m_output)
        m_output->write(L"Incoming event");
    // Commands come as event 0 from the other player of the room only.
    if (eventCode != 0 || !fromPartner(playerNumber)) {
        line(JString(L"event ") + static_cast<int>(eventCode) + L" from player " + playerNumber + L" ignored");
        return;
    }
    if (!m_commands)
        return;
    // The content is copied as a table, and the manager picks the command from it. If it returns
    // none, the event is dropped without a line.
    const Hashtable table = ValueObject<Hashtable>(eventContent).getDataCopy();
    std::unique_ptr<iRequestCommand> command = m_commands->createCommand(table);
    if (!command)
        return;
    line(JString(L"received ") + JString(Cooperation::commandName(table).c_str()));
    // This runs inside the service() call of run(), so a command must not delete this object while
    // it executes.
    command->execute();
}

void NetworkLogic::onConnectResult(int errorCode, const JString&)
{
    if (errorCode) {
        // run() starts nothing in this state; the link then waits for onDisconnected.
        m_state = STATE_DISCONNECTING;
        return;
    }
    m_state = STATE_CONNECTED;
    line(L"connected");
}

void NetworkLogic::onDisconnected()
{
    // run() has no step out of this state, so a new connection takes a new NetworkLogic.
    m_state = STATE_DISCONNECTED;
    line(L"disconnected");
}

void NetworkLogic::onCreateRoomResult(int, const Hashtable&, const Hashtable&, int errorCode,
                                      const JString& errorString)
{
    if (errorCode) {
        // Back to connected, so that another create or join request can be accepted.
        m_state = STATE_CONNECTED;
        line(JString(L"opCreateRoom() failed: ") + errorString);
        return;
    }
    m_state = STATE_JOINED;
    describeRooms();
    Relay::LoadBalancing::MutableRoom& room = m_client.getCurrentRoom();
    line(JString(L"game room ") + quoted(room.getName()) + L" has been created");
    line(described(room));
    line(L"regularly sending dummy events now");
}

void NetworkLogic::onJoinRoomResult(int, const Hashtable&, const Hashtable&, int errorCode, const JString& errorString)
{
    if (errorCode) {
        m_state = STATE_CONNECTED;
        line(JString(L"opJoinRoom() failed: ") + errorString);
        return;
    }
    m_state = STATE_JOINED;
    line(JString(L"game room ") + quoted(m_client.getCurrentRoom().getName()) + L" has been successfully joined");
    line(L"regularly sending dummy events now");
}

void NetworkLogic::onJoinRandomRoomResult(int, const Hashtable&, const Hashtable&, int errorCode,
                                          const JString& errorString)
{
    if (errorCode) {
        // With no room joined the link is connected again, which cBeamCloudMessaging::update
        // answers by creating a room.
        m_state = STATE_CONNECTED;
        line(JString(L"opJoinRandomRoom() failed: ") + errorString);
        return;
    }
    m_state = STATE_JOINED;
    describeRooms();
    Relay::LoadBalancing::MutableRoom& room = m_client.getCurrentRoom();
    line(JString(L"game room ") + quoted(room.getName()) + L" has been successfully joined");
    line(described(room));
    line(L"regularly sending dummy events now");
}

void NetworkLogic::onLeaveRoomResult(int errorCode, const JString& errorString)
{
    if (errorCode) {
        m_state = STATE_DISCONNECTING;
        line(JString(L"opLeaveRoom() failed: ") + errorString);
        return;
    }
    // The next run() turns this into the connected state.
    m_state = STATE_LEFT;
    line(L"game room has been successfully left");
}

void NetworkLogic::onJoinLobbyResult()
{
    describeRooms();
    line(L"joined lobby");
}

void NetworkLogic::onLeaveLobbyResult() { line(L"left lobby"); }
