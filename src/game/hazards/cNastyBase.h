#pragma once
// Nasties: short hazards of the seasonal hard choice. Each plays its
// introduction effects and sounds, does one thing to the level and ends:
// cNasty1 ("n00") takes money, cNasty2 ("n01") shakes towers so they stop
// firing, cNasty3 ("n02") toughens and tints the current wave.

#include "cHazardParts.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersManager.h"

#include <cstdint>
#include <memory>
#include <vector>

class cNastyBase {
public:
    virtual ~cNastyBase() = default;
    virtual void draw() {}
    virtual void update(float dt) { (void)dt; }
    virtual bool isApplicable() { return true; }
    virtual void start() { m_active = true; }
    virtual void stop() {}
    virtual void pause() { m_paused = true; }
    virtual void resume() { m_paused = false; }
    virtual void load(const Engine::iXML* element);

    bool isActive() const { return m_active; }
    bool isPaused() const { return m_paused; }
    const hazards::EffectList& getMainEffects() const { return m_mainEffects; }

protected:
    // The common start of an update: false when nothing more happens.
    bool beginUpdate(float dt);
    // Introduction in screen space, then main effects when given.
    void drawIntro(const hazards::EffectList* mainInScreen);
    void end();

    bool m_paused = false;
    bool m_active = false;
    hazards::sSounds m_sounds;
    hazards::EffectList m_appearingEffects;
    hazards::EffectList m_mainEffects;
    float m_appearingDelay = 0.0f;
    float m_appearingTime = 0.0f;
    float m_appearingElapsed = 0.0f;
    float m_mainDelay = 0.0f;
    float m_mainTime = 0.0f;
    float m_mainElapsed = 0.0f;
};

// Takes a drawn amount of money, a multiple of the ratio.
class cNasty1 : public cNastyBase {
public:
    void draw() override;
    void update(float dt) override;
    bool isApplicable() override;
    void load(const Engine::iXML* element) override;
    // The money taken at the pulse (for the statistic panel); -1 before.
    int getTaken() const { return m_taken; }
    bool isPulsing() const { return m_pulsing; }

private:
    unsigned m_low = 0;
    unsigned m_high = 0;
    unsigned m_ratio = 1;
    std::vector<Engine::cVector2> m_startPoints;
    Engine::cVector2 m_aim;
    Engine::cVector2 m_arc;
    float m_maxScale = 0.0f;
    unsigned m_period = 0;
    float m_pulseDelay = 0.0f;
    float m_pulseTime = 0.0f;
    float m_pulseElapsed = 0.0f;
    bool m_pulseStarted = false;
    bool m_pulsing = false;
    int m_taken = -1;
};

// Shakes the first towers so that they stop firing for a while.
class cNasty2 : public cNastyBase, public iTowerRemovedListener {
public:
    ~cNasty2() override;
    void draw() override;
    void update(float dt) override;
    bool isApplicable() override;
    void stop() override;
    void load(const Engine::iXML* element) override;
    void onTowerRemoved(int index) override { removeTowerEffect(index); }
    void removeTowerEffect(int index);
    const sShakeParameters& getShake() const { return m_shake; }

private:
    void withdraw();

    unsigned m_towersCount = 0;
    sShakeParameters m_shake;
    bool m_hasSparkChildren = false;
    bool m_shaken = false;
};

// Toughens the queued units of the current wave and tints every unit.
class cNasty3 : public cNastyBase {
public:
    void draw() override;
    void update(float dt) override;
    void load(const Engine::iXML* element) override;
    uint32_t getColor() const { return m_color; }
    float getHealthFactor() const { return m_healthFactor; }
    float getSpeedFactor() const { return m_speedFactor; }

private:
    float m_healthFactor = 0.0f;
    float m_speedFactor = 0.0f;
    uint32_t m_color = 0xFFFFFFFFu;
    bool m_scaled = false;
};

using NastyList = std::vector<std::shared_ptr<cNastyBase>>;

// A new nasty of that kind ("n00" to "n02") loaded from the child of that
// name, appended to the list, not started; null when it cannot be made.
cNastyBase* createNasty(NastyList& list, const Engine::iXML* nasties, const char* name);
void drawNasties(NastyList& list);
void updateNasties(NastyList& list, float dt);
void stopNasties(NastyList& list);
bool isNastyActive(const NastyList& list);
void deleteNasties(NastyList& list);
