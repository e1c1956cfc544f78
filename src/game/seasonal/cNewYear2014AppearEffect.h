#pragma once
// How the new-year 2014 bubble comes and goes: it zooms in from a point of
// the screen while Santa's particle sequence plays, and back out again.
// It advances the level's floating texts meanwhile.

#include "system/dialogs/cAppearEffect.h"

#include "cVector2.h"

#include <memory>

class cSantaClausEffect;

class cNewYear2014AppearEffect : public iAppearEffect {
public:
    cNewYear2014AppearEffect();
    ~cNewYear2014AppearEffect() override;

    // "delay", "appear_pos", "appear_anchor", "appear_time", "appear_use_zoom".
    void load(const Engine::iXML* element, const char* childName) override;
    void applyTransform(bool before) override;
    void start(bool show) override;
    void update(float dt) override;
    bool isFinished() const override { return m_appearTime <= m_elapsed; }
    bool isHiding() const override { return !m_appearing; }
    bool isAppearing() const { return m_appearing; }

    float getElapsed() const { return m_elapsed; }
    float getDelay() const { return m_delay; }
    const Engine::cVector2& getOffset() const { return m_offset; }
    cSantaClausEffect* getSanta() const { return m_santa.get(); }

private:
    float m_delay = 0;
    Engine::cVector2 m_appearPos;
    int m_appearAnchor = 0;
    float m_appearTime = 0;
    float m_elapsed = 0;
    bool m_appearing = true;
    float m_startZoom = 1.0f;
    Engine::cVector2 m_offset;
    float m_savedX = 0, m_savedY = 0, m_savedZoom = 1.0f;
    std::unique_ptr<cSantaClausEffect> m_santa;
};
