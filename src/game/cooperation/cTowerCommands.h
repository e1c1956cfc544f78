#pragma once
// The co-op commands that mirror a tower action or a fired supply on the
// partner's device.
// Each is built from the tower's kind, position or upgrade branch and
// written as its name and numbered fields for the link.

#include "cVector2.h"

#include <string>

namespace Cooperation {

struct cTowerAdded {
    static constexpr const char* kName = "tower_added";
    cTowerAdded(int kind, const Engine::cVector2& at) : kind(kind), x(at.x), y(at.y) {}
    std::string encode() const;
    int kind;
    float x;
    float y;
};

// "tower_sold", "tower_cured", "tower_killed", "tower_resurrected": a point.
struct cTowerAt {
    cTowerAt(const char* name, const Engine::cVector2& at) : name(name), x(at.x), y(at.y) {}
    std::string encode() const;
    const char* name;
    float x;
    float y;
};

struct cTowerSold : cTowerAt {
    explicit cTowerSold(const Engine::cVector2& at) : cTowerAt("tower_sold", at) {}
};
struct cTowerCured : cTowerAt {
    explicit cTowerCured(const Engine::cVector2& at) : cTowerAt("tower_cured", at) {}
};
struct cTowerKilled : cTowerAt {
    explicit cTowerKilled(const Engine::cVector2& at) : cTowerAt("tower_killed", at) {}
};
struct cTowerResurrected : cTowerAt {
    explicit cTowerResurrected(const Engine::cVector2& at) : cTowerAt("tower_resurrected", at) {}
};

struct cTowerUpgraded {
    static constexpr const char* kName = "tower_upgraded";
    cTowerUpgraded(const Engine::cVector2& at, bool left) : x(at.x), y(at.y), left(left) {}
    std::string encode() const;
    float x;
    float y;
    bool left;
};

// A supply fired on this side: "supply" {1: type, 2: float, 3: float}.
struct cSupplyApplied {
    static constexpr const char* kName = "supply";
    cSupplyApplied(int type, float first, float second) : type(type), first(first), second(second) {}
    std::string encode() const;
    int type;
    float first;
    float second;
};

// Sends the text when the co-op link exists; answers whether it went.
bool send(const std::string& command);
// Sends the supply command when the link exists and reports
// "cooperation_supply_applied" when it went.
bool sendSupplyApplied(const cSupplyApplied& command);

} // namespace Cooperation
