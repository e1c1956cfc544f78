#pragma once
// One tower on the map: its node of the tower tree and level, position,
// health and experience, its guns and its look. It aims and fires its guns
// at units, gains experience from the shots, takes hits, burns and
// explodes, can be repaired, set to repair itself, resurrected, shaken and
// upgraded, and writes a fixed block into the resume file.

#include "state/cHeroTowerProperties.h"
#include "state/iSerializable.h"

#include "cString.h"
#include "cVector2.h"

#include <cstdint>
#include <memory>
#include <vector>

class cBurn;
class cDampedSinEffect;
class cEmitter;
class cEnemyBase;
class cFloatingText;
class cGlow;
class cNode;
class gfxAnimation2;
class gfxSprite;
namespace Engine { class iXML; }

// The damped-sine shake of a hazard.
struct sShakeParameters {
    float amplitude = 0.0f;
    float attenuation = 0.0f;
    float frequency = 0.0f;
    float windowStart = 0.0f;
    float windowEnd = 0.0f;
};

// A gun's animated sprite with its recoil: out by delta, then back.
class cGunAnimated {
public:
    explicit cGunAnimated(const Engine::iXML* element);
    virtual ~cGunAnimated();
    cGunAnimated(const cGunAnimated&) = delete;
    cGunAnimated& operator=(const cGunAnimated&) = delete;

    void update(float dt);
    // Starts a recoil; a shot during one does not restart it.
    void fire();
    void draw(const Engine::cVector2& point, float angle, float scale);
    int getState() const { return m_state; }
    float getOffset() const { return m_offset; }

private:
    int m_state = 0;
    float m_offset = 0.0f;
    float m_speed = 25.0f;
    float m_delta = 2.0f;
    std::unique_ptr<gfxAnimation2> m_animation;
};

class cGun {
public:
    // Tolerance of the aim (the Part's "step 5 degrees").
    static constexpr float kAimTolerance = 0.08726646f;

    cGun(const Engine::iXML* element, const cNode* node);
    virtual ~cGun();
    cGun(const cGun&) = delete;
    cGun& operator=(const cGun&) = delete;

    // The gun point; also where the fire effects sit.
    void setPosition(const Engine::cVector2& point);
    void setTarget(cEnemyBase* target);
    // Reload time 1 / shots per second (none for 0 or less).
    void setAttackSpeed(float shotsPerSecond);
    void setLevel(int level) { m_level = level; }
    // The experience of a fired shot (its power), else 0.
    float update(float dt);
    // 0 the animated sprite, 1 the fire effects.
    void draw(int layer);
    void setShake(bool on, const sShakeParameters& parameters);
    void setAngles(float angle) { m_angle = m_targetAngle = angle; }

    float getAngle() const { return m_angle; }
    float getTargetAngle() const { return m_targetAngle; }
    float getReloadTime() const { return m_reloadTime; }
    float getCooldown() const { return m_cooldown; }
    const Engine::cVector2& getMuzzleOffset() const { return m_muzzleOffset; }
    const Engine::cVector2& getMuzzlePoint() const { return m_muzzlePoint; }
    const Engine::cVector2& getGunPoint() const { return m_gunPoint; }
    cEnemyBase* getTarget() const { return m_target; }
    const Engine::cString& getBulletName() const { return m_bulletName; }
    bool isFlamethrower() const { return m_flamethrower; }
    float getForestalling() const { return m_forestalling; }
    cEmitter* getFireEffect() const { return m_fire.get(); }
    cGunAnimated* getAnimated() const { return m_animated.get(); }
    bool isShaking() const { return m_shaking; }

private:
    // Where the target will be after the lead time.
    Engine::cVector2 predicted(const cEnemyBase& target) const;

    const cNode* m_node = nullptr;
    float m_angle = 0.0f;
    float m_targetAngle = 0.0f;
    float m_reloadTime = 1.0f;
    float m_cooldown = 0.0f;
    float m_rotationSpeed = 15.0f;
    float m_forestalling = 0.0f;
    bool m_flamethrower = false;
    int m_level = 0;
    Engine::cVector2 m_muzzleOffset;
    Engine::cVector2 m_muzzlePoint;
    Engine::cVector2 m_gunPoint;
    cEnemyBase* m_target = nullptr;
    std::unique_ptr<cGunAnimated> m_animated;
    Engine::cString m_bulletName;
    std::unique_ptr<cEmitter> m_fire;
    std::unique_ptr<cEmitter> m_fire2;
    bool m_shaking = false;
    std::unique_ptr<cDampedSinEffect> m_shake;
    bool m_shakeStartPending = false;
};

class cTowerBase : public iSerializable {
public:
    static constexpr const char* kLookFile = "game/towers.xml";
    static constexpr size_t kBlockSize = 30;

    // look: the document of "game/towers.xml" (null: no graphics, no guns).
    cTowerBase(const Engine::iXML* look, int kind, const cNode* node);
    ~cTowerBase() override;
    cTowerBase(const cTowerBase&) = delete;
    cTowerBase& operator=(const cTowerBase&) = delete;

    // The 30-byte block: level, ready flag, auto repair, position, health,
    // experience, radius and its square.
    void save(Engine::iFile* file) override;
    // Reads the block; the level is clamped to 0 to 2, a short block leaves
    // the tower as it was.
    void load(Engine::iFile* file) override;
    // 0.5 for the positions of an old file (10700 or lower) read on a retina
    // iPad with the standard display scale, else 1.
    static float legacyPositionScale(uint32_t version, bool iPad, bool retina, bool nonStandardScale);

    virtual void draw(float scale);
    // 0 guns, 1 fire effects, 2 head, 3 burn, 5 all in that order.
    virtual void drawLayer(int layer, float scale);
    // Aims and fires the guns (when mayFire), gains experience; true when
    // the tower is destroyed.
    virtual bool update(float dt, bool mayFire);
    virtual void setPosition(const Engine::cVector2& position);
    virtual const Engine::cVector2& getPosition() const { return m_position; }
    virtual void copyFrom(const cTowerBase& old);
    virtual void repair(float amount, bool uncounted);
    virtual bool isReadyToUpgrade() const;
    virtual bool canUpgrade() const;
    // ceil(health x 100 / full health); 0 for a full health of 0 or less.
    virtual int getHealthPercent() const;
    virtual float getRadius() const { return m_selfRadius; }
    // round((1 - health / full) x repair price); 0 without a full health.
    virtual int getRepairCost() const;
    // ceil(health / full x sell value); 0 without a full health.
    virtual int getSellPrice() const;
    virtual void hit(float damage, const Engine::cVector2& point);
    virtual void setHighlighted(bool on);

    void setLevel(int level);
    // Branch 0, 1 or -1; inStars set on return when the price is in stars.
    int getUpgradePrice(int branch, bool& inStars) const;
    float makeReady();
    void setAutoRepair(bool on);
    void resurrect();
    void kill() { m_health = 0.0f; }
    void setShake(bool on, const sShakeParameters& parameters);
    void applyProperties(const cHeroTowerProperties& properties);
    // The node from the tree of the application by the properties' path:
    // only branches 0 and 1 are walked, stopping at the deepest node there is.
    void rebuildNode();
    float squaredDistanceTo(const Engine::cVector2& point) const;

    // The share of the level's experience bar: (experience - e0) / (e1 - e0)
    // capped at 1; 1 when e1 <= e0.
    float getExperienceFraction() const;
    static float experienceFraction(float experience, float e0, float e1);

    int getKind() const { return m_kind; }
    int getLevel() const { return m_level; }
    const cNode* getNode() const { return m_node; }
    void setNode(const cNode* node) { m_node = node; }
    float getHealth() const { return m_health; }
    float getFullHealth() const;
    float getExperience() const { return m_experience; }
    bool isAutoRepair() const { return m_autoRepair; }
    bool isReadyAnnounced() const { return m_readyAnnounced; }
    bool isShaking() const { return m_shaking; }
    bool isDestroyed() const { return m_health <= 0.0f; }
    const cHeroTowerProperties& getProperties() const { return m_properties; }
    cHeroTowerProperties& getProperties() { return m_properties; }
    const std::vector<std::unique_ptr<cGun>>& getGuns() const { return m_guns; }
    const std::vector<cEnemyBase*>& getTargets() const { return m_targets; }
    cBurn* getBurn() const { return m_burn.get(); }
    gfxSprite* getPlatform() const { return m_platform.get(); }
    gfxSprite* getHead() const { return m_head.get(); }

    bool m_upgradePrepaid = false;
    // False while the tower waits for its star payment: no fire, hits or repair.
    bool m_active = true;

private:
    void setBurnHealth();
    void autoRepairEffect();
    void floatText(const std::string& text);

    int32_t m_kind = 0;
    int32_t m_level = 0;
    const cNode* m_node = nullptr;
    bool m_readyAnnounced = false;
    bool m_autoRepair = false;
    cHeroTowerProperties m_properties;
    Engine::cVector2 m_position;
    float m_health = 1.0f;
    float m_experience = 0.0f;
    float m_selfRadius = 20.0f;
    std::unique_ptr<gfxSprite> m_platform;
    std::unique_ptr<gfxSprite> m_head;
    std::vector<std::unique_ptr<cGun>> m_guns;
    std::vector<cEnemyBase*> m_targets;
    std::unique_ptr<cBurn> m_burn;
    std::unique_ptr<cGlow> m_glow;
    std::unique_ptr<cFloatingText> m_floatingTexts;
    float m_selfRadiusSquared = 400.0f;
    bool m_shaking = false;
    sShakeParameters m_shakeParameters;
};
