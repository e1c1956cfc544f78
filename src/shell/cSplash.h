#pragma once
// Screen mode 0: the logos of "splash/splash.xml", one after another, each
// fading in, holding and fading out, centred on a screen cleared to the
// logo's colour. A tap hurries the current logo. While a logo holds, the
// second stage of the start-up runs (cApp::initServices).

#include "cColor.h"
#include "cResourceLoader.h"

#include <memory>

class gfxSprite;
namespace Engine {
class iXML;
}

class cSplash : public cResourceLoader {
public:
    static constexpr const char* kFileName = "splash/splash.xml";
    enum eState { FadingIn = 0, Holding = 1, FadingOut = 2, Finished = 3 };

    cSplash();
    ~cSplash() override;

    void precache() override;
    void release() override;
    int loadStep() override;
    // Answers the finished flag (set by the draw of the last state).
    virtual int update(float dt);
    // Answers the state.
    virtual int draw();
    void showNextLogo();

    int state() const { return m_state; }
    int logoIndex() const { return m_logoIndex; }
    float speed() const { return m_speed; }
    float timeout() const { return m_timeout; }
    float elapsed() const { return m_elapsed; }
    const Engine::cColor& backColor() const { return m_backColor; }
    const gfxSprite* logo() const { return m_logo.get(); }
    bool finished() const { return m_finished; }

private:
    Engine::iXML* m_document = nullptr;
    int m_logoIndex = 0;
    int m_state = FadingIn;
    bool m_finished = false;
    float m_elapsed = 0;
    float m_speed = 0.5f;
    float m_speedNormal = 0.5f;
    float m_speedHigh = 3.0f;
    float m_timeout = 3.0f;
    Engine::cColor m_backColor{0, 0, 0, 0};
    std::unique_ptr<gfxSprite> m_logo;
};
