#pragma once
// One sign sprite (the hard-complexity sign) announced with the same
// animation as the wave number, after a start delay. It stays idle until
// started; then it waits out its delay, grows and fades in at the centre of
// the screen, holds and fades out.

#include "cWaveInfoEffect.h"

#include "cString.h"

#include <memory>

class gfxSprite;

class cWaveSplash {
public:
    // Reads "delay", "prefs" and "sign" of that document through the
    // resource manager; a missing file leaves the defaults and no sign.
    explicit cWaveSplash(const Engine::cString& fileName);
    virtual ~cWaveSplash();

    cWaveSplash(const cWaveSplash&) = delete;
    cWaveSplash& operator=(const cWaveSplash&) = delete;

    // State 1 with the countdown at the delay (again from the start when
    // already running).
    void start();
    void update(float frameTime);
    // The sign centred on the screen at the current scale and alpha; nothing
    // while idle or waiting out the delay.
    void draw();

    int getState() const { return m_anim.state; }
    float getAlpha() const { return m_anim.alpha; }
    float getScale() const { return m_anim.scale; }
    float getDelay() const { return m_delay; }
    float getCountdown() const { return m_countdown; }
    gfxSprite* getSign() const { return m_sign.get(); }
    const sAnnounceAnimation& animation() const { return m_anim; }

private:
    sAnnounceAnimation m_anim;
    float m_delay = 0.0f;
    float m_countdown = 0.0f;
    std::unique_ptr<gfxSprite> m_sign;
};
