#pragma once
// The root view controller and its display-link frame driver: owns the
// rendering context and the OpenGL view, builds the engine's services and
// runs the game's initialise callback at the first activation, and runs one
// engine frame per display-link tick. Hosts the banner and interstitial
// advertisements (over their stand-ins) and fixes the interface to landscape.

#include "cGLView.h"
#include "iEngine.h"

#include <memory>

class cOSAppController;
class cAppWindow;

namespace Engine {
class cBannerStandIn;
class cInterstitialStandIn;
}

class cOSViewController : public Engine::iRootViewController {
public:
    enum eOrientation { LandscapeLeft = 1, LandscapeRight = 2 };

    cOSViewController();
    ~cOSViewController() override;
    cOSViewController(const cOSViewController&) = delete;
    cOSViewController& operator=(const cOSViewController&) = delete;

    // Context, view, banner, interstitial; the links in the engine. False when
    // the rendering context cannot be made.
    bool initWithAppController(cOSAppController& appController);

    void startProcessing();
    void stopProcessing();
    virtual void initedNotify() {}
    virtual void startProcessingNotify() {}
    virtual void stopProcessingNotify() {}
    // The per-frame text step.
    void process();

    // Banner.
    void initBanner();
    void startBanner() override;
    void stopBanner() override;

    // Interstitial.
    void loadMopubInterstitial();
    void showMopubInterstitial();

    // Opens the URL outside the program (there is no web view here).
    void showInternalBrowser(const Engine::cString& url);
    void onCloseWebButton() {}
    virtual void showViewController() {}
    virtual void closeViewController() {}
    void initMoreGamesController() {}
    void initSubscribeController() {}
    void showSubscribe() {}
    void showMoreGames() {}

    // The two landscape orientations.
    int supportedInterfaceOrientations() const { return LandscapeLeft | LandscapeRight; }

    bool isProcessing() const { return m_processing; }
    bool isInited() const { return m_inited; }
    // Start-up failed at the first activation (no initialise callback, no frames).
    bool hasStartFailed() const { return m_startFailed; }
    bool m_active = false;   // no effect on the frame driver

    cGLView* getView() const { return m_view.get(); }
    iGLContext* getContext() const { return m_gl_context.get(); }
    Engine::cBannerStandIn* getBanner() const { return m_banner.get(); }
    Engine::cInterstitialStandIn* getInterstitial() const { return m_mopub_interstitial.get(); }

protected:
    cOSAppController* m_app_controller = nullptr;   // not owned
    std::shared_ptr<iGLContext> m_gl_context;
    std::unique_ptr<cGLView> m_view;
    cAppWindow* m_window = nullptr;
    float m_screen_frame[4] = {0, 0, 0, 0};

private:
    std::unique_ptr<Engine::cBannerStandIn> m_banner;
    std::unique_ptr<Engine::cInterstitialStandIn> m_mopub_interstitial;
    bool m_processing = false;
    bool m_inited = false;
    bool m_startFailed = false;
};

// The frame driver: a display link of the main run loop calls workProcessing
// once per tick while processing runs.
class cOSv3ViewController : public cOSViewController {
public:
    ~cOSv3ViewController() override;

    void initedNotify() override;
    void startProcessingNotify() override;
    void stopProcessingNotify() override;

    // One engine frame: logic update, framebuffer bind, logic render, the
    // purchase service's update, the engine's frame hook, present; then the
    // text step. Nothing at all while g_engine_paused is set; only the text
    // step when the context cannot be made current.
    void workProcessing();

    bool isAnimating() const { return m_animating; }
    double getInterval() const { return m_interval; }

private:
    double m_interval = 1;
    bool m_animating = false;
};
