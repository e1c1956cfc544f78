#pragma once
// The store and promotion overlays the shell keeps in its overlay chain.
// Their pages come with the store; until then each is a dialog without a
// layout that stays hidden, so the chain passes over it. The stars-added
// notice is the level dialogs' cAddStarsDialog.

#include "cActionDialog.h"
#include "cBuyStars.h"
#include "game/dialogs/cAddStarsDialog.h"
#include "system/dialogs/cDialog.h"

#include "cString.h"

// The seasonal greeting overlay.
class cChristmasActionGreetingView : public cDialog {
public:
    // Reads its layout when a season needs it (none yet).
    void load() {}
};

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

// The offer wall: points it reports go to the callback.
using TapjoyPointsCallback = bool (*)(int points);
void setTapjoyPointsCallback(TapjoyPointsCallback callback);
TapjoyPointsCallback getTapjoyPointsCallback();
void initTapjoy();
void releaseTapjoy();
bool isTapjoyStarted();
