#pragma once
// The game's interstitial-ad state: asks the root view controller's
// interstitial to load or show, keeps the last state it reports and raises
// m_stateChanged with each new one. Created by the game's initialise
// callback; main thread only.

#include "cMultiListenerSignal.h"
#include "cSingleton.h"

#include <cstdint>

class cMoPubDelegate : public Engine::cSingleton<cMoPubDelegate> {
public:
    enum eState : int32_t {
        STATE_LOADING = 0,
        STATE_LOADED = 1,
        STATE_FAILED = 2,
        STATE_DISMISSED = 5,
    };

    cMoPubDelegate() = default;
    // Deletes every slot attached to m_stateChanged.
    ~cMoPubDelegate() override;

    // Nothing when the view controller's interstitial does not exist.
    void loadAd();
    void showMoPub();

    // Called with each new state; always answers true.
    bool onStateChanged(int state);

    cMultiListenerSignal1<int> m_stateChanged;
    int32_t m_state = 0;
    // 0 after the states 3, 4 and 5, else 1.
    int m_available = 0;
};
