#pragma once
// The store and promotion overlays the shell keeps in its overlay chain.
// Their pages come with the store; until then each is a dialog without a
// layout that stays hidden, so the chain passes over it. The stars-added
// notice is the level dialogs' cAddStarsDialog.

#include "cBuyStars.h"
#include "game/dialogs/cAddStarsDialog.h"
#include "system/dialogs/cDialog.h"

#include "cString.h"

#include <string>
#include <vector>

// The queued offer-message overlay: show(true) takes the next queued message
// once its delay is over; nothing is queued yet.
class cActionDialog : public cDialog {
public:
    void show(bool visible) override
    {
        if (!visible)
            cDialog::show(false);
    }
    // Queues an action's offer (kept by name until the offer pages exist).
    void queueOffer(const std::string& action, const Engine::cWString& text)
    {
        (void)text;
        m_queued.push_back(action);
    }
    const std::vector<std::string>& queued() const { return m_queued; }

private:
    std::vector<std::string> m_queued;
};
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
