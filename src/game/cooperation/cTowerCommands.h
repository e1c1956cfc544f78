#pragma once
// The co-op commands. Request commands ("connect", "create_room",
// "join_room") give the link its parameters and never travel; game
// commands mirror a tower action, a supply, a wave call or the side
// selection on the partner's device, where createCommand rebuilds them
// from the received table and execute applies them.

#include "cBeamRequestCommand.h"

#include "cVector2.h"

#include <memory>
#include <string>

class cTowerBase;

namespace Cooperation {

// ---- request commands ----------------------------------------------------------

// {1: the master server address}.
class cConnect : public cBeamRequestCommand {
public:
    cConnect();
    void execute() override {}
};

// {1: room name, 2: short 2, 3: {"map", "type_game"}, 4: {0: "map", 1: "type_game"}}.
class cCreateRoom : public cBeamRequestCommand {
public:
    cCreateRoom();
    void execute() override {}
};

// {1: short 2, 2: {"map", "type_game"}}.
class cJoinRoom : public cBeamRequestCommand {
public:
    cJoinRoom();
    void execute() override {}
};

// ---- game commands -------------------------------------------------------------

// {1: kind, 2: x, 3: y}; without a tower kind -1 at 0,0.
class cTowerAdded : public cBeamRequestCommand {
public:
    cTowerAdded() = default;
    explicit cTowerAdded(const cTowerBase* tower);
    cTowerAdded(int kind, const Engine::cVector2& at);
    void execute() override;
};

// The commands that name a tower by its position: {1: x, 2: y}.
class cTowerAt : public cBeamRequestCommand {
protected:
    cTowerAt() = default;
    cTowerAt(const char* name, const Engine::cVector2& at);
    Engine::cVector2 position() const;
};

class cTowerSold : public cTowerAt {
public:
    cTowerSold() = default;
    explicit cTowerSold(const Engine::cVector2& at) : cTowerAt("tower_sold", at) {}
    void execute() override;
};

class cTowerCured : public cTowerAt {
public:
    cTowerCured() = default;
    explicit cTowerCured(const Engine::cVector2& at) : cTowerAt("tower_cured", at) {}
    void execute() override;
};

class cTowerKilled : public cTowerAt {
public:
    cTowerKilled() = default;
    explicit cTowerKilled(const Engine::cVector2& at) : cTowerAt("tower_killed", at) {}
    void execute() override;
};

class cTowerResurrected : public cTowerAt {
public:
    cTowerResurrected() = default;
    explicit cTowerResurrected(const Engine::cVector2& at) : cTowerAt("tower_resurrected", at) {}
    void execute() override;
};

// {1: x, 2: y, 3: bool branch}.
class cTowerUpgraded : public cTowerAt {
public:
    cTowerUpgraded() = default;
    cTowerUpgraded(const Engine::cVector2& at, bool branch);
    void execute() override;
};

// {1: the receiver's side, 2: mission, 3: picture address, 4: name}. Built
// by the joiner: draws its own side and gives the receiver the other one.
class cSelectionSideByRoomOwner : public cBeamRequestCommand {
public:
    cSelectionSideByRoomOwner() = default;
    cSelectionSideByRoomOwner(int mission, const std::string& picture, const std::string& name);
    void execute() override;
};

// {1: mission, 2: picture address, 3: name}.
class cSelectionSideByRoomOwnerResponse : public cBeamRequestCommand {
public:
    cSelectionSideByRoomOwnerResponse() = default;
    cSelectionSideByRoomOwnerResponse(int mission, const std::string& picture, const std::string& name);
    void execute() override;
};

// No payload: the wave handshake.
class cFight : public cBeamRequestCommand {
public:
    cFight();
    void execute() override;
};

// {1: supply type, 2: float, 3: float}.
class cSupplyApplied : public cBeamRequestCommand {
public:
    cSupplyApplied() = default;
    cSupplyApplied(int type, float first, float second);
    void execute() override;
};

// ---- factory and helpers -------------------------------------------------------

// A new command for the table's name (exact case), or null.
std::unique_ptr<iRequestCommand> createCommand(const Relay::Common::Hashtable& table);
// "supplies_auto_repair", ... for 0 to 3; empty otherwise.
std::string supplyTypeToString(int type);
// Sends through the co-op link when it exists; answers whether the link took it.
bool send(const iRequestCommand& command);
// Sends "supply" and reports "cooperation_supply_applied" when the link took it.
bool sendSupplyApplied(int type);

} // namespace Cooperation
