/*
 * Plays the part of an advertisement service and adds the loading, reporting and retry rules
 * around it. A request enters through loadMopubInterstitial or showMopubInterstitial and passes to
 * sService; its results come back as callbacks, mostly through the main-thread queue, which update
 * the loading flag, report the state and set the retry timer. The service tracks a loaded
 * advertisement and one on screen as separate facts. With "Load" set to fail and then load, the
 * first load fails and the one 3000 ms later succeeds, provided the ad-state object exists to let
 * the retry be scheduled.
 */
#include "helpers/cInterstitialStandIn.h"

#include "Platform.h"
#include "cMoPubDelegate.h"
#include "helpers/cStandInScript.h"

#include <functional>

namespace Engine {

namespace {

cInterstitialStandIn* s_current = nullptr;

} // namespace

// The stand-in of the service's interstitial: one advertisement at a time,
// loaded, shown and dismissed as the configuration says.
struct cInterstitialStandIn::sService {
    enum class eLoad { None, Loading, Ready };

    explicit sService(cInterstitialStandIn& o) : owner(o)
    {
        // Read once here, so one outcome holds for every show of this service; of a list only the
        // first entry counts.
        cStandInScript shows("MoPubStandIn", "Show", {"dismiss", "stay"}, "dismiss");
        stays = shows.next() == "stay";
    }

    // Runs f from the main-thread queue unless the service is gone by then.
    void post(std::function<void()> f)
    {
        // The posted functions hold a raw this, and the weak token tells them whether it still
        // exists. The service must stay the sole owner of alive, or queued functions would run
        // after its destruction.
        std::weak_ptr<int> token = alive;
        Platform::postToMainThread([token, f] {
            if (!token.expired())
                f();
        });
    }

    void loadAd()
    {
        // The result of the load under way answers this request too.
        if (load == eLoad::Loading)
            return;
        if (load == eLoad::Ready) {
            // Answered inside the caller's own call, not through the queue, and without taking an
            // entry from the script.
            owner.interstitialDidLoadAd();
            return;
        }
        load = eLoad::Loading;
        const cString outcome = loads.next();
        Platform::log("(II) [MoPub] interstitial load requested");
        post([this, outcome] {
            if (outcome == "fail") {
                load = eLoad::None;
                owner.interstitialDidFailToLoadAd();
                return;
            }
            load = eLoad::Ready;
            owner.interstitialDidLoadAd();
            if (outcome == "expire")
                post([this] {
                    // A show between the two queued steps has already used the advertisement up,
                    // so nothing is left to expire.
                    if (load != eLoad::Ready)
                        return;
                    load = eLoad::None;
                    owner.interstitialDidExpire();
                });
        });
    }

    void show()
    {
        if (load != eLoad::Ready || onScreen)
            return;
        // Used up at once, so another can load while this one is on screen; onScreen holds back a
        // second show until the dismissal.
        load = eLoad::None;
        onScreen = true;
        Platform::log("(II) [MoPub] interstitial shown");
        owner.interstitialWillAppear();
        post([this] {
            owner.interstitialDidAppear();
            if (!stays)
                post([this] { dismiss(); });
        });
    }

    void dismiss()
    {
        // The queued dismissal can arrive after dismissInterstitial has closed the advertisement,
        // and must not report it twice.
        if (!onScreen)
            return;
        owner.interstitialWillDisappear();
        // Cleared before the callback so that isOnScreen is already false when the dismissal is
        // reported.
        onScreen = false;
        owner.interstitialDidDisappear();
    }

    cInterstitialStandIn& owner;
    cStandInScript loads{"MoPubStandIn", "Load", {"load", "fail", "expire"}, "load"};
    bool stays = false;
    eLoad load = eLoad::None;
    bool onScreen = false;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

cInterstitialStandIn::cInterstitialStandIn()
{
    s_current = this;
    const Platform::cPlistValue& unit = Platform::getBundlePropertyList("config")["MoPubUnitAdId"];
    if (unit.type() != Platform::cPlistValue::String || unit.asString().empty())
        return;
    Platform::log("(II) [MoPub] interstitial created for the ad unit of \"MoPubUnitAdId\"");
    m_service = std::make_unique<sService>(*this);
    // Calls the service directly, so this first load neither reports state 0 nor sets the loading
    // flag. A loadMopubInterstitial in the meantime does both and shares the result.
    m_service->loadAd();
}

cInterstitialStandIn::~cInterstitialStandIn()
{
    // The timer's function captures this, so it must not outlive the object.
    if (m_retryTimer)
        Platform::cancelRunLoopTimer(m_retryTimer);
    // A newer instance may have taken the place already and must keep it.
    if (s_current == this)
        s_current = nullptr;
}

cInterstitialStandIn* cInterstitialStandIn::current()
{
    return s_current;
}

bool cInterstitialStandIn::isReady() const
{
    return m_service && m_service->load == sService::eLoad::Ready;
}

bool cInterstitialStandIn::isOnScreen() const
{
    return m_service && m_service->onScreen;
}

void cInterstitialStandIn::loadMopubInterstitial()
{
    // Without an interstitial no result would ever clear the flag.
    if (!m_service || m_is_mopub_loading)
        return;
    report(cMoPubDelegate::STATE_LOADING);
    // Must be set before the call below: with an advertisement ready, loadAd reports the result at
    // once and clears the flag, and setting it afterwards would block all later loads.
    m_is_mopub_loading = true;
    m_service->loadAd();
}

void cInterstitialStandIn::showMopubInterstitial()
{
    if (!m_service)
        return;
    if (isReady())
        m_service->show();
    else
        loadMopubInterstitial();
}

void cInterstitialStandIn::dismissInterstitial()
{
    if (m_service)
        m_service->dismiss();
}

void cInterstitialStandIn::interstitialDidLoadAd()
{
    Platform::log("MoPubAd loaded");
    m_is_mopub_loading = false;
    report(cMoPubDelegate::STATE_LOADED);
}

void cInterstitialStandIn::interstitialDidFailToLoadAd()
{
    Platform::log("MoPubAd loading failed");
    m_is_mopub_loading = false;
    if (!cMoPubDelegate::m_this)
        return;
    report(cMoPubDelegate::STATE_FAILED);
    scheduleLoad();
}

void cInterstitialStandIn::interstitialDidAppear()
{
    Platform::log("MoPubAd appeared");
}

void cInterstitialStandIn::interstitialDidDisappear()
{
    Platform::log("MoPubAd dismissed");
    if (!cMoPubDelegate::m_this)
        return;
    report(cMoPubDelegate::STATE_DISMISSED);
    scheduleLoad();
}

void cInterstitialStandIn::interstitialDidExpire()
{
    Platform::log("MoPudAd expired");
}

void cInterstitialStandIn::report(int state)
{
    if (cMoPubDelegate::m_this)
        cMoPubDelegate::m_this->onStateChanged(state);
}

void cInterstitialStandIn::scheduleLoad()
{
    if (m_retryTimer)
        return;
    m_retryTimer = Platform::addRunLoopTimer(kRetryDelayMs, false, [this] {
        // Cleared first, so that a failure of the load started here can schedule the next retry.
        m_retryTimer = 0;
        loadMopubInterstitial();
    });
}

} // namespace Engine
