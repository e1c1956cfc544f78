#pragma once
// The root view controller's interstitial advertisement over a local stand-in
// of the interstitial service. Each state change goes to the game's ad-state
// object (cMoPubDelegate) when it exists: 0 loading, 1 loaded, 2 failed,
// 5 dismissed; a failure or a dismissal schedules a new load after 3 seconds.
// The loading flag is cleared by every load result, whether or not the
// ad-state object exists.
//
// Configuration ("config"): "MoPubUnitAdId" (a non-empty text) enables the
// interstitial. The section "MoPubStandIn" drives the stand-in:
//   "Load": "load" (default), "fail" or "expire" (loads, then expires), or a
//           list of them taken one per load, the last repeating;
//   "Show": "dismiss" (default: appears, then is dismissed) or "stay" (stays
//           on screen until dismissInterstitial).
// Results arrive through the main-thread queue; timers run on the platform
// clock. Main thread only.

#include <memory>

namespace Engine {

class cInterstitialStandIn {
public:
    static constexpr unsigned kRetryDelayMs = 3000;

    // Reads "MoPubUnitAdId"; when set, creates the service's interstitial
    // and starts loading an advertisement. The newest instance is current().
    cInterstitialStandIn();
    ~cInterstitialStandIn();
    cInterstitialStandIn(const cInterstitialStandIn&) = delete;
    cInterstitialStandIn& operator=(const cInterstitialStandIn&) = delete;

    // The interstitial of the root view controller; null while none exists.
    static cInterstitialStandIn* current();

    // Nothing while a load started here is under way or without an ad unit;
    // else reports state 0 and loads.
    void loadMopubInterstitial();
    // Shows a loaded advertisement; loads one when none is ready.
    void showMopubInterstitial();

    // The user closes the advertisement on screen (the "stay" outcome).
    void dismissInterstitial();

    bool hasInterstitial() const { return m_service != nullptr; }
    bool isLoading() const { return m_is_mopub_loading; }
    bool isReady() const;
    bool isOnScreen() const;
    bool isRetryScheduled() const { return m_retryTimer != 0; }

private:
    // The service's callbacks.
    void interstitialDidLoadAd();
    void interstitialDidFailToLoadAd();
    void interstitialWillAppear() {}
    void interstitialDidAppear();
    void interstitialWillDisappear() {}
    void interstitialDidDisappear();
    void interstitialDidExpire();

    void report(int state);
    void scheduleLoad();

    struct sService;
    friend struct sService;
    std::unique_ptr<sService> m_service;
    bool m_is_mopub_loading = false;
    int m_retryTimer = 0;
};

} // namespace Engine
