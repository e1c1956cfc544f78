#pragma once
// The level's bonus star ("btnbonus", id 11): revealed where a unit dropped
// it, it waits "delay" seconds, flies to "to_pos" in "fly_time" seconds while
// scaling to "to_scale" (playing "zvezda_fly" once), then starts the "bonus"
// action and hides. A tap on it is the level's (the bonus dialog).

#include "system/buttons/guiButton.h"

#include "cVector2.h"

class cGameSoundManager;

class cBonusButton : public guiButton {
public:
    cBonusButton(int id, const Engine::iXML* parent, const char* tag);

    void draw() override;
    int update(float frameTime) override;
    void setPosition(const Engine::cVector2& position) override;

    // Shows it at that point with its wait and flight ahead.
    void reveal(const Engine::cVector2& position);
    void setSounds(cGameSoundManager* sounds) { m_sounds = sounds; }

    const Engine::cVector2& getCurrentPosition() const { return m_current; }
    const Engine::cVector2& getTargetPosition() const { return m_target; }
    float getScale() const { return m_scale; }
    float getTargetScale() const { return m_targetScale; }
    bool isSoundPlayed() const { return m_soundPlayed; }

private:
    void readAttributes(const Engine::iXML* element);

    Engine::cVector2 m_target{0, 0};
    Engine::cVector2 m_current{0, 0};
    float m_delay = 0.0f;
    float m_flyTime = 0.0f;
    float m_startDelay = 0.0f;
    float m_startFlyTime = 0.0f;
    float m_scale = 1.0f;
    float m_targetScale = 1.0f;
    bool m_soundPlayed = false;
    cGameSoundManager* m_sounds = nullptr;
};
