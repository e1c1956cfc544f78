/*
 * Declares a common timed-effect base and three kinds that differ in what they grant. An amenity
 * is created and loaded through createAmenity, begins with start, and is then driven by update and
 * draw until it marks itself inactive. The base holds the flags, countdowns and effect lists, and
 * the kinds add their own closing phase or listener. The list owns its items through shared
 * pointers.
 */
#pragma once
// Amenities: the helpful twins of the nasties, the seasonal easy choice.
// cAmenity1 ("a00") gives money, cAmenity2 ("a01") resurrects every wreck
// and repairs for a while, cAmenity3 ("a02") weakens the current wave.

#include "cHazardParts.h"
#include "game/towers/cTowersManager.h"

#include <memory>
#include <vector>

// Pausing and being active are separate: a paused amenity still reports isActive, and its
// countdowns resume where they stopped.
class cAmenityBase {
public:
    virtual ~cAmenityBase() = default;
    virtual void draw() {}
    virtual void update(float dt) { (void)dt; }
    virtual bool isApplicable() { return true; }
    virtual void start();
    virtual void stop() {}
    virtual void pause() { m_paused = true; }
    virtual void resume() { m_paused = false; }
    virtual void load(const Engine::iXML* element);

    bool isActive() const { return m_active; }
    const hazards::EffectList& getMainEffects() const { return m_mainEffects; }

protected:
    // The common start: false when nothing more happens this update.
    bool beginUpdate(float dt);
    void end();

    bool m_paused = false;
    bool m_active = false;
    hazards::sSounds m_sounds;
    hazards::EffectList m_appearingEffects;
    // Counts down to 0 or below; draw shows nothing until then in the three kinds.
    float m_appearingDelay = 0.0f;
    hazards::EffectList m_mainEffects;
    float m_mainDelay = 0.0f;
    float m_mainTime = 0.0f;
    // Counts up to m_mainTime, at which point the main effects are over.
    float m_mainElapsed = 0.0f;
};

class cAmenity1 : public cAmenityBase {
public:
    void draw() override;
    void update(float dt) override;
    bool isApplicable() override { return !m_mainEffects.empty(); }
    void load(const Engine::iXML* element) override;
    int getGiven() const { return m_given; }
    bool isPulsing() const { return m_pulsing; }

private:
    unsigned m_low = 0;
    unsigned m_high = 0;
    // At least 1 after load, so it can serve as a divisor.
    unsigned m_ratio = 1;
    float m_pulseTime = 0.0f;
    float m_pulseElapsed = 0.0f;
    // Runs parallel to m_mainEffects, one start per effect at the same index.
    std::vector<Engine::cVector2> m_startPoints;
    Engine::cVector2 m_aim;
    Engine::cVector2 m_arc;
    float m_maxScale = 0.0f;
    unsigned m_period = 0;
    bool m_pulsing = false;
    // Stays -1 until the money is given.
    int m_given = -1;
};

class cAmenity2 : public cAmenityBase {
public:
    void draw() override;
    void update(float dt) override;
    bool isApplicable() override;
    void load(const Engine::iXML* element) override;

private:
    float m_repairTime = 0.0f;
    float m_repairElapsed = 0.0f;
    // True once update has switched auto repair on, so it knows to switch it off.
    bool m_done = false;
};

class cAmenity3 : public cAmenityBase {
public:
    ~cAmenity3() override;
    void draw() override;
    void update(float dt) override;
    bool isApplicable() override { return !m_mainEffects.empty(); }
    void stop() override;
    void load(const Engine::iXML* element) override;
    // The towers manager's draw pass: the effects at the towers.
    void drawTowerEffects();
    void removeTowerEffect(int index);

private:
    // What the towers manager calls while the main effect runs.
    struct sListener : iTowerRemovedListener {
        // Not owned; load sets it to the enclosing amenity.
        cAmenity3* owner = nullptr;
        void onTowerRemoved(int index) override { owner->removeTowerEffect(index); }
        void draw() override { owner->drawTowerEffects(); }
    };
    void withdraw();

    float m_healthFactor = 0.0f;
    float m_speedFactor = 0.0f;
    // Keeps the wave scaling and the listener registration to a single run.
    bool m_scaled = false;
    sListener m_listener;
};

using AmenityList = std::vector<std::shared_ptr<cAmenityBase>>;

// The returned pointer belongs to the list; null means nothing was added.
cAmenityBase* createAmenity(AmenityList& list, const Engine::iXML* amenities, const char* name);
void drawAmenities(AmenityList& list);
void updateAmenities(AmenityList& list, float dt);
void stopAmenities(AmenityList& list);
bool isAmenityActive(const AmenityList& list);
void deleteAmenities(AmenityList& list);
