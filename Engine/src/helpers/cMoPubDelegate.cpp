/*
 * Passes the game's advertisement requests to the current interstitial, if there is one, and
 * spreads the state changes that come back to the registered handlers.
 */
#include "cMoPubDelegate.h"

#include "Platform.h"
#include "helpers/cInterstitialStandIn.h"

cMoPubDelegate::~cMoPubDelegate()
{
    m_stateChanged.clear();
}

void cMoPubDelegate::loadAd()
{
    Platform::log("LoadAd called");
    if (auto* interstitial = Engine::cInterstitialStandIn::current())
        interstitial->loadMopubInterstitial();
}

void cMoPubDelegate::showMoPub()
{
    Platform::log("ShowMoPub called");
    if (auto* interstitial = Engine::cInterstitialStandIn::current())
        interstitial->showMopubInterstitial();
}

bool cMoPubDelegate::onStateChanged(int state)
{
    m_state = state;
    // Set before the handlers run; state 5, a dismissal, gives 0 and state 1, a finished load,
    // gives 1.
    m_available = (state == 3 || state == 4 || state == 5) ? 0 : 1;
    Platform::log("mopub state changed: mopubstate=%d, state=%d", static_cast<int>(m_state), m_available);
    m_stateChanged.raise(m_state);
    return true;
}
