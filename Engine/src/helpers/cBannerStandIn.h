#pragma once
// The banner advertisement of the root view controller over a local stand-in
// of the banner service. The wish (startBanner/stopBanner), whether an
// advertisement is loaded and whether the banner is on screen are kept
// apart: the banner is on screen exactly while it is wished and loaded, so an
// advertisement that loads after the wish is shown, and a failure hides it.
//
// Configuration ("config"): "iAdEnable" (bool) enables banners; the section
// "BannerStandIn" holds "Load": "load" (default) or "fail", or a list of them
// taken one per advertisement request, the last repeating. The service asks
// for an advertisement when the banner is created and on requestAd; results
// arrive through the main-thread queue. Main thread only.

#include <memory>

namespace Engine {

class cBannerStandIn {
public:
    // The banner view rests this far above the top of the screen.
    static constexpr float kBannerShift = 66.0f;

    // initBanner: reads "iAdEnable"; when enabled, creates the banner view off
    // screen and asks the service for an advertisement.
    cBannerStandIn();
    ~cBannerStandIn();
    cBannerStandIn(const cBannerStandIn&) = delete;
    cBannerStandIn& operator=(const cBannerStandIn&) = delete;

    // Banners enabled by the configuration (the engine's m_bannersEnabled).
    bool isEnabled() const { return m_enabled; }

    void startBanner();
    void stopBanner();

    // Asks the service for the next advertisement (as it does by itself now
    // and then); ignored while a request is under way or banners are disabled.
    void requestAd();

    bool isWanted() const { return m_is_banner_enable; }
    bool isLoaded() const { return m_is_banner_did_load; }
    bool isOnScreen() const { return m_is_banner_visible; }
    bool isRequestPending() const { return m_requestPending; }
    // The banner's top edge in points: -kBannerShift off screen, 0 on it.
    float offsetY() const { return m_offsetY; }
    // How often the banner moved on and off screen.
    int showCount() const { return m_showCount; }
    int hideCount() const { return m_hideCount; }

private:
    // The service's callbacks.
    void bannerViewDidLoadAd();
    void bannerViewDidFailToReceiveAd();

    void update();
    void showIAdBanner();
    void hideIAdBanner();

    struct sService;
    std::unique_ptr<sService> m_service;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    bool m_enabled = false;
    bool m_is_banner_enable = false;     // the game wants the banner
    bool m_is_banner_did_load = false;   // an advertisement is loaded
    bool m_is_banner_visible = false;    // the banner is on screen
    bool m_requestPending = false;
    float m_offsetY = -kBannerShift;
    int m_showCount = 0;
    int m_hideCount = 0;
};

} // namespace Engine
