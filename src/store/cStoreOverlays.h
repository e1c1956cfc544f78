#pragma once
// The store and promotion overlays the shell keeps in its overlay chain.
// The stars-added notice is the level dialogs' cAddStarsDialog.

#include "cActionDialog.h"
#include "cBuyStars.h"
#include "cChristmasActionGreetingView.h"
#include "game/dialogs/cAddStarsDialog.h"
#include "system/dialogs/cDialog.h"

#include "cString.h"

namespace Engine {
// Recomputes, stores and answers the profile int "money_group" from
// "purchase_count" and "total_money_purchases".
unsigned updateMoneyGroup();
// Today's day number minus the profile int "date_install", which a first
// call sets to today (answering 0).
int getDaysSinceInstall();
// getDaysSinceInstall() / 7.
int getWeeksSinceInstall();
} // namespace Engine

// The offer wall: points earned on it become stars through the callback
// (the game installs cGameState::addStars), each point once.
using TapjoyPointsCallback = bool (*)(int points);
void setTapjoyPointsCallback(TapjoyPointsCallback callback);
TapjoyPointsCallback getTapjoyPointsCallback();
// Connects the offer-wall client with config.plist's "TapJoyAppID" and
// "TapjoyAppSecretKey" and subscribes the one TapjoyEventDelegate.
void initTapjoy();
void releaseTapjoy();
bool isTapjoyStarted();
// Presents the wall over the root view controller.
void showTapjoyOffers();

namespace Engine { class cOfferWallStandIn; }

// The observer of the offer-wall client and of the application's activity.
// Points on the wall are spent first (only while a game state exists) and
// the amount the wall confirms is credited, so a failed spend or a quit
// before the spend costs the player nothing; points reported while a spend
// is out are ignored.
class TapjoyEventDelegate {
public:
    explicit TapjoyEventDelegate(Engine::cOfferWallStandIn& client);
    ~TapjoyEventDelegate();
    TapjoyEventDelegate(const TapjoyEventDelegate&) = delete;
    TapjoyEventDelegate& operator=(const TapjoyEventDelegate&) = delete;

    void getUpdatedPoints(int points);
    void spentPoints(int points);
    // Both error notices (points and spend).
    void getUpdatedPointsError();
    void spendPointsError();
    void earnedCurrency(int points);
    void notifyCloseShowOffers();
    void applicationDidBecomeActive();
    void applicationWillResignActive();

    bool isSpendPending() const { return m_spendPending; }

private:
    Engine::cOfferWallStandIn& m_client;
    int m_clientObserver = 0;
    int m_appObserver = 0;
    bool m_spendPending = false;
};
// The one delegate while the offer wall is started (null otherwise).
TapjoyEventDelegate* getTapjoyEventDelegate();
