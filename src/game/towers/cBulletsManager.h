#pragma once
// The bullets of a level: the types of "game/bullets.xml", and every shot
// flying in a straight line to the aim point fixed when it was fired, where
// it does its damage once. Tower bullets hurt their target in full and other
// units near the aim point by a share falling with the distance; turret
// bullets hurt the towers near the aim point.

#include "system/cXmlHolder.h"

#include "cString.h"
#include "cVector2.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class cEmitter;
class cEnemyBase;
class cNode;
class gfxSprite;
namespace Engine { class iXML; }

class cBulletBase {
public:
    // A turret bullet: level 0, power x powerFactor, hurts towers.
    cBulletBase(const Engine::iXML* type, const Engine::cVector2& from, const Engine::cVector2& to,
                float powerFactor);
    // A tower bullet of the gun's level.
    cBulletBase(const Engine::iXML* type, const Engine::cVector2& from, const Engine::cVector2& to, int level,
                const cNode* node, uint8_t side);
    virtual ~cBulletBase();
    cBulletBase(const cBulletBase&) = delete;
    cBulletBase& operator=(const cBulletBase&) = delete;

    virtual void setTarget(cEnemyBase* target) { m_target = target; }
    virtual void draw();
    // Flies on; true once it has arrived. A speed of 0 or less arrives at once.
    virtual bool update(float dt);
    virtual bool isHitNow() const { return !m_hit && m_remaining <= 0.0f; }
    virtual void setHit(bool hit) { m_hit = hit; }
    virtual int isFlame() const { return 0; }

    // The units of the level by grid cell, for the splash of many hits in
    // one bullets' update (the units neither move nor leave meanwhile).
    struct sUnitIndex;
    // The damage at the aim point: towers for a turret bullet, units for a
    // tower bullet (through the index when it holds the level's units).
    void applyHit(sUnitIndex* units = nullptr);

    // The element name of its type.
    const Engine::cString& getTypeName() const { return m_typeName; }
    const Engine::cVector2& getPosition() const { return m_position; }
    const Engine::cVector2& getAimPoint() const { return m_aimPoint; }
    bool hitsTowers() const { return m_hitsTowers; }
    float getDirection() const { return m_direction; }
    float getRemaining() const { return m_remaining; }
    float getRange() const { return m_range; }
    float getPower() const { return m_power; }
    float getSpeed() const { return m_speed; }
    float getScale() const { return m_scale; }
    cEnemyBase* getTarget() const { return m_target; }
    uint8_t getSide() const { return m_side; }
    const Engine::cString& getSoundName() const { return m_soundName; }
    bool isSoundAtEnd() const { return m_soundAtEnd; }

protected:
    void read(const Engine::iXML* type, int level);

    Engine::cVector2 m_position;
    Engine::cVector2 m_aimPoint;
    bool m_hitsTowers = false;
    float m_direction = 0.0f;
    float m_rotation = 0.0f;
    float m_rotateSpeed = 0.0f;
    float m_remaining = 0.0f;
    float m_distance = 0.0f;
    cEnemyBase* m_target = nullptr;
    const cNode* m_node = nullptr;
    bool m_hit = false;
    float m_scale = 1.0f;
    float m_minScale = 1.0f;
    float m_scaleSpan = 0.0f;
    float m_flown = 0.0f;
    float m_range = 0.0f;
    float m_power = 0.0f;
    float m_speed = 0.0f;
    std::unique_ptr<gfxSprite> m_sprite;
    bool m_soundAtEnd = false;
    Engine::cString m_soundName;
    uint8_t m_side = 0;
    Engine::cString m_typeName;
};

// Sets every unit it damages on fire.
class cBulletFlame : public cBulletBase {
public:
    using cBulletBase::cBulletBase;
    int isFlame() const override { return 1; }
};

// A row of particle effects across the line of flight; it has arrived when
// it reached the aim point and its effects have died out.
class cBulletFireball : public cBulletBase {
public:
    cBulletFireball(const Engine::iXML* type, const Engine::cVector2& from, const Engine::cVector2& to,
                    float powerFactor);
    cBulletFireball(const Engine::iXML* type, const Engine::cVector2& from, const Engine::cVector2& to, int level,
                    const cNode* node, uint8_t side);
    ~cBulletFireball() override;

    void draw() override;
    bool update(float dt) override;

    // Where effect i sits: the position moved (i x delta - halfSpan) across the flight.
    Engine::cVector2 getEffectPoint(unsigned i) const;
    unsigned getCount() const { return m_count; }
    const std::vector<std::unique_ptr<cEmitter>>& getEmitters() const { return m_emitters; }

private:
    void makeRow(const Engine::iXML* type);

    unsigned m_count = 1;
    float m_delta = 0.0f;
    float m_halfSpan = 0.0f;
    std::vector<std::unique_ptr<cEmitter>> m_emitters;
};

class cBulletsManager {
public:
    static constexpr const char* kFile = "game/bullets.xml";

    cBulletsManager();
    virtual ~cBulletsManager();
    cBulletsManager(const cBulletsManager&) = delete;
    cBulletsManager& operator=(const cBulletsManager&) = delete;

    void clear() { m_bullets.clear(); }
    bool hasBullet(const Engine::cString& name) const;
    // A turret bullet; its power, 0 and no bullet for an unknown name.
    float fire(const Engine::cString& name, const Engine::cVector2& from, const Engine::cVector2& to,
               float powerFactor);
    // A tower bullet at the target; side 1 when the gun stands on the
    // partner's side. Its power; 0 and no bullet without a game state, a
    // running level or a known name.
    float fireAt(const Engine::cString& name, const Engine::cVector2& from, const Engine::cVector2& to,
                 const cNode* node, int level, cEnemyBase* target, const Engine::cVector2& gunPosition);
    // Flies every bullet, hits those that arrived, deletes the finished ones.
    void update(float dt);
    void draw();

    const std::list<std::unique_ptr<cBulletBase>>& getBullets() const { return m_bullets; }

private:
    const Engine::iXML* typeOf(const Engine::cString& name) const;
    template <typename... Args>
    cBulletBase* make(const Engine::iXML* type, Args&&... args);

    cXmlHolder m_document;
    std::list<std::unique_ptr<cBulletBase>> m_bullets;
};
