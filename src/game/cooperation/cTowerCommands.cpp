/*
 * Builds the messages two co-op clients exchange and carries out those that arrive. Each message
 * is a table with its name at key 0 and its arguments from key 1; a constructor fills it for
 * sending, and execute on the other device reads the same keys back. Received tables pass through
 * createCommand, which picks the class by name. The tower, supply and fight commands act on the
 * running level, while the side commands agree on sides and a mission and then start it.
 */
#include "cTowerCommands.h"

#include "cBeamCloudMessaging.h"
#include "cSessionState.h"
#include "cSuppliesControl.h"
#include "iCloudMessaging.h"

#include "game/cGame.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersManager.h"
#include "game/world/cWorld.h"
#include "shell/cApp.h"
#include "state/cGameConfig.h"
#include "state/cGameState.h"

#include "iReportSystem.h"
#include "JString.h"
#include "JVector.h"
#include "Platform.h"
#include "Random.h"
#include "Runtime.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

namespace Cooperation {

using Relay::Common::Hashtable;
using Relay::Common::JString;

namespace {

JString text(const std::string& utf8) { return JString(utf8.c_str()); }

Hashtable named(const char* name)
{
    Hashtable table;
    table.put(0, JString(name));
    return table;
}

// {"map": the current world's number, "type_game": 100}.
Hashtable roomProperties()
{
    // Creating and joining both use this table, so two clients on the same world describe the same
    // kind of room. Without a game state the map is 0.
    const cGameState* state = cApp::m_gameState;
    Hashtable properties;
    properties.put(L"map", state ? static_cast<int>(cWorld::getWorldNumber(state->m_lastWorld)) : 0);
    properties.put(L"type_game", cGameConfig::m_this ? 100 : 0);
    return properties;
}

cTowersManager* runningTowers()
{
    cGame* game = cGame::get();
    return game ? game->getTowersManager() : nullptr;
}

// The last opened mission of the current world.
int lastOpenedMission(const cGameState& state)
{
    return state.getLastOpenedMission(cWorld::getWorldNumber(state.m_lastWorld));
}

int clampMission(int mission, const cGameState& state)
{
    // With mission 7 as the last opened, 9 becomes 7 and -3 becomes 0. The inner max keeps the
    // upper bound from falling below 0, which clamp does not allow.
    return std::clamp(mission, 0, std::max(lastOpenedMission(state), 0));
}

iCloudMessaging* link()
{
    CloudMessagingHolder* holder = cApp::getCloudMessaging();
    return holder ? holder->get() : nullptr;
}

void reportFound()
{
    if (g_report_system)
        g_report_system->logTimedEventWithParameters("cooperation_opponent_found", "reason", "found", nullptr);
}

} // namespace

// ---- request commands ------------------------------------------------------------

cConnect::cConnect()
{
    Hashtable table = named("connect");
    table.put(1, text(cBeamCloudMessaging::masterServerAddress()));
    setData(table);
}

cCreateRoom::cCreateRoom()
{
    Hashtable table = named("create_room");
    char name[16];
    // The clock is cut to 32 bits and printed as a signed number, so 4294967295 becomes "-1". The
    // longest result, "-2147483648", takes 12 bytes with its end mark and fits the buffer.
    const auto millis = static_cast<std::uint32_t>(Relay::Common::getTimeMillis());
    std::snprintf(name, sizeof name, "%d", static_cast<int>(static_cast<std::int32_t>(millis)));
    table.put(1, JString(name));
    table.put(2, static_cast<short>(2));
    table.put(3, roomProperties());
    // These are the names of the keys in roomProperties, so a key renamed there must be renamed
    // here too.
    Hashtable listed;
    listed.put(0, JString(L"map"));
    listed.put(1, JString(L"type_game"));
    table.put(4, listed);
    setData(table);
}

cJoinRoom::cJoinRoom()
{
    Hashtable table = named("join_room");
    table.put(1, static_cast<short>(2));
    table.put(2, roomProperties());
    setData(table);
}

// ---- tower commands --------------------------------------------------------------

cTowerAdded::cTowerAdded(const cTowerBase* tower)
    : cTowerAdded(tower ? tower->getKind() : -1, tower ? tower->getPosition() : Engine::cVector2(0.0f, 0.0f))
{
}

// A null tower arrives here as kind -1 at the origin. Kind, x and y must keep keys 1 to 3, where
// execute reads them.
cTowerAdded::cTowerAdded(int kind, const Engine::cVector2& at)
{
    Hashtable table = named("tower_added");
    table.put(1, kind);
    table.put(2, at.x);
    table.put(3, at.y);
    setData(table);
}

// Outside a level there are no towers and the message is dropped without an answer; the other
// tower commands do the same.
void cTowerAdded::execute()
{
    if (cTowersManager* towers = runningTowers())
        towers->partnerTowerAdded(readInt(1), Engine::cVector2(readFloat(2), readFloat(3)));
}

// Towers carry no shared number: both devices name a tower by its position alone, so the sender
// must give the same point the tower was added at.
cTowerAt::cTowerAt(const char* name, const Engine::cVector2& at)
{
    Hashtable table = named(name);
    table.put(1, at.x);
    table.put(2, at.y);
    setData(table);
}

Engine::cVector2 cTowerAt::position() const { return Engine::cVector2(readFloat(1), readFloat(2)); }

void cTowerSold::execute()
{
    if (cTowersManager* towers = runningTowers())
        towers->partnerTowerSold(position());
}

void cTowerCured::execute()
{
    if (cTowersManager* towers = runningTowers())
        towers->partnerTowerCured(position());
}

void cTowerKilled::execute()
{
    if (cTowersManager* towers = runningTowers())
        towers->partnerTowerKilled(position());
}

void cTowerResurrected::execute()
{
    if (cTowersManager* towers = runningTowers())
        towers->partnerTowerResurrected(position());
}

cTowerUpgraded::cTowerUpgraded(const Engine::cVector2& at, bool branch) : cTowerAt("tower_upgraded", at)
{
    // The base has already stored the name and position. The table is taken out, extended by key 3
    // and stored again, so nothing depends on whether getData gives a copy.
    Hashtable table = getData();
    table.put(3, branch);
    setData(table);
}

void cTowerUpgraded::execute()
{
    if (cTowersManager* towers = runningTowers())
        towers->partnerTowerUpgraded(position(), readBool(3));
}

// ---- side selection --------------------------------------------------------------

cSelectionSideByRoomOwner::cSelectionSideByRoomOwner(int mission, const std::string& picture,
                                                     const std::string& name)
{
    // Building this command already changes the local game: the draw decides the own side and the
    // partner is sent the opposite one, so a draw of 0 sends 1. Build it once per proposal,
    // because a second one would draw again and could contradict the first.
    const int own = Engine::randomInt(0, 2);
    const int other = own == 0 ? 1 : 0;
    if (cGameState* state = cApp::m_gameState) {
        state->m_coopSide = own;
        state->m_lastMission = mission;
    }
    Platform::log("(II) [coop] side %d, mission %d", own, mission);
    Hashtable table = named("side_selected");
    // The receiver takes this value as its own side without turning it round.
    table.put(1, other);
    table.put(2, mission);
    table.put(3, text(picture));
    table.put(4, text(name));
    setData(table);
}

void cSelectionSideByRoomOwner::execute()
{
    cGameState* state = cApp::m_gameState;
    if (!state || !g_report_system)
        return;
    // Only a search in progress takes a side; a side other than the two is
    // no proposal.
    const int side = readInt(1);
    if (side != 0 && side != 1) {
        Platform::log("(WW) [coop] side_selected dropped: side %d", side);
        return;
    }
    // Side 2 means undecided. Accepting a proposal sets it to 0 or 1, so a repeated proposal ends
    // here.
    if (cApp::m_mode == cApp::MODE_LEVEL || state->m_coopSide != 2) {
        Platform::log("(WW) [coop] side_selected dropped: no search in progress");
        return;
    }
    state->m_coopSide = side;
    // The proposed mission is lowered to what this player has opened: 12 with 9 opened becomes 9.
    // The answer carries the 9 back, so both sides play a mission open to both.
    const int mission = clampMission(std::min(readInt(2), lastOpenedMission(*state)), *state);
    state->m_lastMission = mission;
    Platform::log("(II) [coop] side %d, mission %d", side, mission);
    cSessionState* session = cSessionState::get();
    if (!session)
        return;
    // The partner's details and the mission go into the session before the switch to the level, so
    // that the level can find them there.
    session->m_partnerPicture = readText(3);
    session->m_partnerName = readText(4);
    session->m_mission = mission;
    cApp::setMode(cApp::MODE_LEVEL, 1);
    reportFound();
    if (iCloudMessaging* messaging = link())
        messaging->send(cSelectionSideByRoomOwnerResponse(mission, session->m_ownPicture, session->m_ownName));
}

cSelectionSideByRoomOwnerResponse::cSelectionSideByRoomOwnerResponse(int mission, const std::string& picture,
                                                                     const std::string& name)
{
    Hashtable table = named("side_selected_response");
    table.put(1, mission);
    table.put(2, text(picture));
    table.put(3, text(name));
    setData(table);
}

// Second half of the agreement, run by the client that made the proposal. Its side was fixed when
// the proposal was built, so only the mission and the partner's details are taken from the answer.
void cSelectionSideByRoomOwnerResponse::execute()
{
    cGameState* state = cApp::m_gameState;
    if (!state || !g_report_system)
        return;
    cSessionState* session = cSessionState::get();
    if (!session || !session->m_awaitingSides || cApp::m_mode == cApp::MODE_LEVEL) {
        Platform::log("(WW) [coop] side_selected_response dropped: not awaited");
        return;
    }
    // Cleared at once, so a second answer is dropped by the check above.
    session->m_awaitingSides = false;
    const int mission = clampMission(readInt(1), *state);
    state->m_lastMission = mission;
    session->m_partnerPicture = readText(2);
    session->m_partnerName = readText(3);
    session->m_mission = mission;
    cApp::setMode(cApp::MODE_LEVEL, 1);
    reportFound();
}

// ---- fight -----------------------------------------------------------------------

cFight::cFight() { setData(named("fight")); }

// A "fight" counts only while the local level waits for one; otherwise it is dropped and not
// remembered.
void cFight::execute()
{
    iCloudMessaging* messaging = link();
    cSessionState* session = cSessionState::get();
    if (!messaging || !session || !session->m_fightWaiting)
        return;
    // Clearing this before answering ends the exchange: when both clients wait, the first resumes
    // and answers, the second resumes and may answer too, and that last message finds the first no
    // longer waiting.
    session->m_fightWaiting = false;
    if (cGame* game = cGame::get()) {
        game->setPaused(false);
        game->resumeSpeedUp();
        Platform::log("(II) [coop] fight: resumed");
    }
    // At most one answer leaves while this flag is set, even if the level starts to wait again.
    if (!session->m_fightAnswered) {
        messaging->send(cFight());
        session->m_fightAnswered = true;
    }
}

// ---- supplies --------------------------------------------------------------------

cSupplyApplied::cSupplyApplied(int type, float first, float second)
{
    Hashtable table = named("supply");
    table.put(1, type);
    table.put(2, first);
    table.put(3, second);
    setData(table);
}

// Only the type is used here. How long the supply runs comes from this device's own layout file.
void cSupplyApplied::execute()
{
    if (cSuppliesControl* supplies = cSuppliesControl::get())
        supplies->apply(readInt(1));
}

std::string supplyTypeToString(int type)
{
    // The order follows the supply types of cSuppliesControl, where 0 is repair and 3 the god
    // hand. Any other number gives an empty string.
    static const char* const kNames[] = {"supplies_auto_repair", "supplies_resurrection", "supplies_security_strike",
                                         "supplies_god_hand"};
    return type >= 0 && type < 4 ? kNames[type] : std::string();
}

// False means there is no link or the link did not take the command.
bool send(const iRequestCommand& command)
{
    iCloudMessaging* messaging = link();
    return messaging && messaging->send(command);
}

bool sendSupplyApplied(int type)
{
    // The event is reported only for a supply that was sent, so a failed send leaves no trace in
    // the statistics.
    if (!send(cSupplyApplied(type, 0.0f, 0.0f)))
        return false;
    if (g_report_system)
        g_report_system->logEventWithParameters("cooperation_supply_applied", "type",
                                                supplyTypeToString(type & 3).c_str(), nullptr);
    return true;
}

// ---- factory ---------------------------------------------------------------------

namespace {

template <class T>
std::unique_ptr<iRequestCommand> made()
{
    return std::make_unique<T>();
}

// The received table replaces whatever the default constructor stored, so execute works on the
// sender's values.
template <class T>
std::unique_ptr<iRequestCommand> copied(const Hashtable& table)
{
    auto command = std::make_unique<T>();
    command->setData(table);
    return command;
}

} // namespace

std::unique_ptr<iRequestCommand> createCommand(const Hashtable& table)
{
    using Factory = std::unique_ptr<iRequestCommand> (*)(const Hashtable&);
    // The names must match those the constructors write, letter for letter. The three connection
    // commands ignore the received table and build their own content, such as a new room name; the
    // rest keep the table.
    static const std::pair<const char*, Factory> kCommands[] = {
        {"connect", [](const Hashtable&) { return made<cConnect>(); }},
        {"create_room", [](const Hashtable&) { return made<cCreateRoom>(); }},
        {"join_room", [](const Hashtable&) { return made<cJoinRoom>(); }},
        {"tower_added", &copied<cTowerAdded>},
        {"tower_sold", &copied<cTowerSold>},
        {"tower_cured", &copied<cTowerCured>},
        {"tower_killed", &copied<cTowerKilled>},
        {"tower_resurrected", &copied<cTowerResurrected>},
        {"tower_upgraded", &copied<cTowerUpgraded>},
        {"side_selected", &copied<cSelectionSideByRoomOwner>},
        {"side_selected_response", &copied<cSelectionSideByRoomOwnerResponse>},
        {"fight", &copied<cFight>},
        {"supply", &copied<cSupplyApplied>},
    };
    const std::string name = commandName(table);
    for (const auto& [known, factory] : kCommands)
        if (name == known)
            return factory(table);
    // An unknown name gives null, which the caller has to expect.
    return nullptr;
}

} // namespace Cooperation
