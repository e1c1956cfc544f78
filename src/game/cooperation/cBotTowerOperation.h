#pragma once
// One tower operation of the bot partner. States: 0 waiting, 1 appearing,
// 2 done (or nothing to do), 3 failed for lack of money.

namespace Engine { class iXML; }
class cCountDown;
class cTowerBase;
class cWorld;

class cBotTowerOperation {
public:
    enum eState { WAITING = 0, APPEARING = 1, DONE = 2, NO_MONEY = 3 };

    virtual ~cBotTowerOperation() = default;

    virtual void update(float dt) = 0;
    virtual int getState() const = 0;
    virtual bool isFinished() const { return getState() == DONE || getState() == NO_MONEY; }
    virtual void completeNow() = 0;
    virtual int getRequiredMoney() const = 0;
    virtual int getTowerType() const = 0;
};

// What the bot's operations share.
namespace bot {

// The attribute of the root's child as a number; 0 when either is missing.
float readFloat(const Engine::iXML* document, const char* child, const char* attribute);
unsigned readUnsigned(const Engine::iXML* document, const char* child, const char* attribute);
// The running level's world, null when no level runs.
cWorld* world();
// A point of the bot's side: in co-op, where the player's side is not.
bool isBotSide(const cWorld& world, const cTowerBase& tower);
// The partner's money (0 without a player state).
int partnerMoney();
// The first level's price of a kind; -1 when the tree has no such kind.
int firstPrice(int kind);
// One frame of an operation with a running level: the delay, then waiting
// becomes appearing, then the appearing time; true when that time expires
// (the operation completes now).
bool stepAppearing(float dt, cCountDown& delay, cCountDown& appearing, int& state, bool finished);

} // namespace bot
