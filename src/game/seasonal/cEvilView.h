#pragma once
// The seasonal figure of "game/halloween_2013_complexity_selector_view.xml":
// after its delay (shorter at speed-up) it pauses the level and fades in
// under falling snow, then opens the difficulty selector; either choice
// sends it away again.

#include "cString.h"

#include <memory>

class cAppearEffect;
class cHalloween2013ComplexitySelector;
class cParticleEffect;
class guiImage;

class cEvilView {
public:
    static constexpr const char* kFileName = "game/halloween_2013_complexity_selector_view.xml";

    cEvilView();
    ~cEvilView();
    cEvilView(const cEvilView&) = delete;
    cEvilView& operator=(const cEvilView&) = delete;

    // Only decides: -1 always, 0 never, else by the appearing chance; never
    // without a figure.
    bool tryShow(int mode);
    bool isShown() const { return m_shown; }
    void update(float dt);
    void draw();

    float getProbability() const { return m_probability; }
    bool isWaiting() const { return m_waiting; }
    guiImage* getImage() const { return m_image.get(); }
    cParticleEffect* getSnow() const { return m_snow.get(); }
    cHalloween2013ComplexitySelector* getSelector() const { return m_selector.get(); }
    cAppearEffect* getAppearEffect() const { return m_appearEffect.get(); }

private:
    void appear();
    void fade(float dt);
    void onAppeared(void*);
    void onDisappeared(void*);
    void disappear();

    bool m_shown = false;
    bool m_waiting = true;
    std::unique_ptr<guiImage> m_image;
    std::unique_ptr<cAppearEffect> m_appearEffect;
    float m_probability = 0.0f;
    std::unique_ptr<cHalloween2013ComplexitySelector> m_selector;
    std::unique_ptr<cParticleEffect> m_snow;
    Engine::cString m_snowSound;
    Engine::cString m_evilSound;
    float m_evilSoundDelay = 0.0f;
    float m_appearDelay = 0.0f;
    float m_fadeTime = 0.0f;
    float m_fadeDelay = 0.0f;
    float m_elapsed = 0.0f;
};
