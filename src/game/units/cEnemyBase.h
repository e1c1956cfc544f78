#pragma once
// One enemy unit on the map: built from its element of the world's units
// file, it follows a path with a small sideways offset, may carry turrets,
// troops and a shadow, burns, leaves tracks and a wreck, and pays money when
// destroyed. A unit that gets through costs the player a base life.

#include "cString.h"
#include "cVector2.h"

#include <array>
#include <cstdint>
#include <list>
#include <memory>

class cAircraft;
class cAnimParts;
class cCannon;
class cCountDown;
class cEmitter;
class cMatrix;
class cPath;
class cSmoke;
class cTroopCarrier;
class gfxAnimation2;
namespace Engine { class iXML; }

// 0 soldier, 1 truck, 2 car, 3 light tank, 4 heavy tank, 5 troop carrier,
// 6 fighter, 7 airship, 8 bomber, 9 prize box, 10 escort, 11 escort leader.
using eEnemyType = int;

class cEnemyBase {
public:
    static constexpr int kTypeCount = 12;
    // update results
    enum { kGoesOn = 0, kDied = 1, kGotThrough = 2, kGone = 3 };

    // Units of each type loaded since the counters were cleared ("shoot_period").
    static std::array<uint32_t, kTypeCount> s_shootCounters;

    // The names of a type's effects and sounds (types above 11 read as 11).
    static const char* hitEffectName(eEnemyType type);
    static const char* partsEffectName(eEnemyType type);

    // Reads "kind" and "path_deviation" and draws the deviation.
    cEnemyBase(const Engine::iXML* element, eEnemyType type);
    virtual ~cEnemyBase();
    cEnemyBase(const cEnemyBase&) = delete;
    cEnemyBase& operator=(const cEnemyBase&) = delete;

    // False without an element. color (0xAABBGGRR) tints the base, the
    // turrets and the animated parts.
    virtual bool load(uint32_t color);
    virtual void setPath(cPath* path, int pathId, float startPos);
    virtual void draw();
    // kGoesOn, kDied (remove it, handle the death), kGotThrough (it cost a
    // life), kGone (through without cost, or it cannot run).
    virtual int update(float dt);
    virtual bool isAlive() const;
    virtual void setPosition(const Engine::cVector2& position) { m_position = position; }
    // The path point ahead samples on (the unit's position for 0 or past the end).
    virtual const Engine::cVector2& getPositionAhead(float ahead) const;
    virtual Engine::cVector2 getHealthDelta() const { return m_healthDelta; }
    // ceil(health x 100 / maxHealth); 0 when the full health is not positive.
    virtual int getHealthPercent() const;
    virtual float getSelfRadius() const { return m_selfRadius; }
    // The stronger slow wins; an equal one restarts the time.
    virtual void slowDown(float factor, float time);
    // Only a strictly smaller factor replaces a running one.
    virtual void weaken(float factor, float time);
    // damageKind 0 ordinary, 1 fire (starts burning), 2 burning.
    virtual void explode(float damage, int damageKind, uint8_t side);
    // Samples left on the path; 0xFFFFFFFF without a path.
    virtual uint32_t getRemainingWay() const;
    // speed_move, speed_attack, hit_power, health, perk, money.
    virtual void applyWaveFactors(const float factors[6]);

    void setColor(uint32_t color);
    bool isSlowed() const;
    float getSlowFactor() const { return m_slowFactor; }
    float getDefenceFactor() const { return m_defenceFactor; }
    bool isBurning() const { return m_blaze != nullptr; }
    // The death explosions still playing.
    bool hasLiveEmitters() const;

    eEnemyType getType() const { return m_type; }
    unsigned getKind() const { return m_kind; }
    int getPathId() const { return m_pathId; }
    cPath* getPath() const { return m_path; }
    float getPathPos() const { return m_pathPos; }
    const Engine::cVector2& getPosition() const { return m_position; }
    float getHeading() const { return m_heading; }
    float getHealth() const { return m_health; }
    float getMaxHealth() const { return m_maxHealth; }
    void setHealth(float health) { m_health = health; }
    uint32_t getMoney() const { return m_money; }
    float getSpeed() const { return m_speed; }
    int getBonusChance() const { return m_bonusChance; }
    bool isWithoutDamage() const { return m_withoutDamage; }
    uint8_t getSide() const { return m_side; }
    const Engine::cVector2& getDeviation() const { return m_deviation; }
    int getPrizeIndex() const { return m_prizeIndex; }
    void setPrizeIndex(int index) { m_prizeIndex = index; }
    void setKillTroops(bool kill) { m_killTroops = kill ? 1 : 0; }
    const std::list<std::unique_ptr<cCannon>>& getCannons() const { return m_cannons; }
    const std::list<std::unique_ptr<cAnimParts>>& getParts() const { return m_parts; }
    cTroopCarrier* getTroopCarrier() const { return m_troopCarrier.get(); }
    cAircraft* getAircraft() const { return m_aircraft.get(); }
    gfxAnimation2* getBase() const { return m_base.get(); }

private:
    void die();

    const Engine::iXML* m_xml = nullptr;
    int m_pathId = 0;
    int m_bonusChance = 0;
    unsigned m_kind = 0;
    eEnemyType m_type = 0;
    bool m_withoutDamage = false;
    float m_heading = 0.0f;
    float m_pathPos = 0.0f;
    Engine::cVector2 m_position{0, 0};
    Engine::cVector2 m_healthDelta{0, 0};
    std::unique_ptr<gfxAnimation2> m_base;
    std::list<std::unique_ptr<cCannon>> m_cannons;
    std::list<std::unique_ptr<cAnimParts>> m_parts;
    std::list<std::unique_ptr<cSmoke>> m_smokes;
    std::unique_ptr<cTroopCarrier> m_troopCarrier;
    std::unique_ptr<cAircraft> m_aircraft;
    uint8_t m_side = 0;
    std::unique_ptr<gfxAnimation2> m_blaze;
    uint32_t m_money = 1;
    float m_speed = 1.0f;
    float m_health = 1.0f;
    float m_maxHealth = 1.0f;
    float m_selfRadius = 0.0f;
    float m_trackDelta = 10.0f;
    Engine::cString m_trackName;
    Engine::cString m_wreckName;
    Engine::cVector2 m_prevPosition{0, 0};
    Engine::cVector2 m_deviation{0, 0};
    float m_lastTrackPos = 0.0f;
    cPath* m_path = nullptr;
    std::unique_ptr<cMatrix> m_matrix;
    int m_prizeIndex = 0;
    std::unique_ptr<cCountDown> m_slow;
    float m_slowFactor = 1.0f;
    std::unique_ptr<cCountDown> m_defence;
    float m_defenceFactor = 1.0f;
    std::list<std::unique_ptr<cEmitter>> m_emitters;
    uint8_t m_killTroops = 0;
    float m_timeStopBeforeShoot = 0.0f;
    // Where the last hit landed; the death effects start there.
    Engine::cVector2 m_hitPoint{0, 0};
};
