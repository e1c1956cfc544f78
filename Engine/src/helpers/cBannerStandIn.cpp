/*
 * Moves a banner on and off screen from two separate inputs, the game's wish and the latest load
 * result. A change of either ends in update, which compares the wanted state with the visible one
 * and acts only on a difference. Load results come back later through the main-thread queue, so a
 * wish made meanwhile is simply picked up when the result arrives.
 */
#include "helpers/cBannerStandIn.h"

#include "helpers/cStandInScript.h"

namespace Engine {

struct cBannerStandIn::sService {
    cStandInScript loads{"BannerStandIn", "Load", {"load", "fail"}, "load"};
};

cBannerStandIn::cBannerStandIn()
{
    m_enabled = Platform::getBundlePropertyList("config")["iAdEnable"].asBool(false);
    if (!m_enabled)
        return;
    m_service = std::make_unique<sService>();
    m_offsetY = -kBannerShift;
    requestAd();
}

cBannerStandIn::~cBannerStandIn() = default;

void cBannerStandIn::startBanner()
{
    m_is_banner_enable = true;
    update();
}

void cBannerStandIn::stopBanner()
{
    m_is_banner_enable = false;
    update();
}

void cBannerStandIn::requestAd()
{
    // With banners disabled there is no service, so this check also keeps the script below from
    // being reached through null.
    if (!m_service || m_requestPending)
        return;
    m_requestPending = true;
    const bool loads = m_service->loads.next() == "load";
    Platform::log("(II) [Banner] advertisement requested");
    // The queued task holds a bare this; m_alive dies with the banner, so the expired check must
    // come before any member is touched.
    std::weak_ptr<int> alive = m_alive;
    Platform::postToMainThread([this, alive, loads] {
        if (alive.expired())
            return;
        m_requestPending = false;
        if (loads)
            bannerViewDidLoadAd();
        else
            bannerViewDidFailToReceiveAd();
    });
}

void cBannerStandIn::bannerViewDidLoadAd()
{
    Platform::log("(II) [Banner] advertisement loaded");
    m_is_banner_did_load = true;
    update();
}

void cBannerStandIn::bannerViewDidFailToReceiveAd()
{
    Platform::log("(II) [Banner] no advertisement received");
    m_is_banner_did_load = false;
    update();
}

void cBannerStandIn::update()
{
    const bool wanted = m_service && m_is_banner_enable && m_is_banner_did_load;
    if (wanted && !m_is_banner_visible)
        showIAdBanner();
    else if (!wanted && m_is_banner_visible)
        hideIAdBanner();
}

void cBannerStandIn::showIAdBanner()
{
    m_is_banner_visible = true;
    // The shifts are relative: -66 + 66 = 0 on screen, and back to -66 when hidden. Calling show
    // or hide twice in a row would make the offset drift; the visibility test in update prevents
    // that.
    m_offsetY += kBannerShift;
    ++m_showCount;
    Platform::log("(II) [Banner] animateAdBannerOn");
}

void cBannerStandIn::hideIAdBanner()
{
    m_is_banner_visible = false;
    m_offsetY -= kBannerShift;
    ++m_hideCount;
    Platform::log("(II) [Banner] animateAdBannerOff");
}

} // namespace Engine
