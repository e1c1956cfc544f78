/*
 * Sorts the player into a spending group, counts the days since installation and runs the offer
 * wall. Points move in a loop: closing the wall asks the client for the balance, a positive
 * balance is spent at once, and the client's answer hands the spent amount to the registered
 * callback. The delegate ties these steps together by observing the client. initTapjoy has to
 * succeed before offers can be shown, and releaseTapjoy ends both objects.
 */
#include "cStoreOverlays.h"

#include "DateTime.h"
#include "Platform.h"
#include "cProfile.h"
#include "online/cOfferWallStandIn.h"
#include "shell/cApp.h"
#include "state/cGameState.h"

namespace {
TapjoyPointsCallback s_tapjoyCallback = nullptr;
// Made by initTapjoy, deleted by releaseTapjoy.
Engine::cOfferWallStandIn* s_tapjoyClient = nullptr;
// Lives and dies with the client, to which it keeps a reference.
TapjoyEventDelegate* s_tapjoyDelegate = nullptr;
} // namespace

unsigned Engine::updateMoneyGroup()
{
    const int32_t count = cGameState::getInt("purchase_count", 0);
    const float total = cGameState::getFloat("total_money_purchases", 0.0f);
    // One purchase of up to 5.0 is group 1: a single 5.00 purchase is a payer too.
    int32_t group = 0;
    // Either condition is enough: two purchases totalling 3.0 give group 2, one of 4.99 gives
    // group 1, and none with a total of 0 gives group 0.
    if (total > 5.0f || count > 1)
        group = 2;
    else if (count > 0)
        group = 1;
    cGameState::setInt("money_group", group);
    return static_cast<unsigned>(group);
}

int Engine::getDaysSinceInstall()
{
    const int32_t today = Engine::countDaysOfDate(Platform::getLocalWallTime());
    auto& ints = Engine::cProfile::sProps<int>::m_props;
    const auto found = ints.find(Engine::cString("date_install"));
    // The first call records today as the installation day, so counting starts there. With day
    // 20000 stored, day 20010 gives 10; a clock set back gives a negative number.
    if (found == ints.end()) {
        ints[Engine::cString("date_install")] = today;
        return 0;
    }
    return today - found->second;
}

int Engine::getWeeksSinceInstall()
{
    // Whole weeks only: 13 days give 1.
    return Engine::getDaysSinceInstall() / 7;
}

// While the callback is null, reported points are left unspent on the client.
void setTapjoyPointsCallback(TapjoyPointsCallback callback)
{
    s_tapjoyCallback = callback;
}

TapjoyPointsCallback getTapjoyPointsCallback()
{
    return s_tapjoyCallback;
}

// ---- the offer wall ---------------------------------------------------------------------

TapjoyEventDelegate::TapjoyEventDelegate(Engine::cOfferWallStandIn& client) : m_client(client)
{
    using Notice = Engine::cOfferWallStandIn::eNotice;
    // The observer captures this object, so its handle is kept for the destructor to remove.
    m_clientObserver = client.addObserver([this](Notice notice, int32_t value) {
        switch (notice) {
        case Notice::Points: getUpdatedPoints(value); break;
        case Notice::PointsError: getUpdatedPointsError(); break;
        case Notice::Spent: spentPoints(value); break;
        case Notice::SpendError: spendPointsError(); break;
        case Notice::Earned: earnedCurrency(value); break;
        case Notice::Closed: notifyCloseShowOffers(); break;
        }
    });
    m_appObserver = Platform::addAppEventObserver([this](Platform::eAppEvent event) {
        if (event == Platform::eAppEvent::DidBecomeActive)
            applicationDidBecomeActive();
        else if (event == Platform::eAppEvent::WillResignActive)
            applicationWillResignActive();
    });
}

TapjoyEventDelegate::~TapjoyEventDelegate()
{
    // Both observers must go before the object does, or a later notice would call into a deleted
    // delegate.
    m_client.removeObserver(m_clientObserver);
    Platform::removeAppEventObserver(m_appObserver);
}

void TapjoyEventDelegate::getUpdatedPoints(int points)
{
    // The answer of a spend still out will tell what was taken.
    if (m_spendPending || points < 1 || !s_tapjoyCallback || !cApp::m_gameState)
        return;
    Platform::log("[TapjoyDelegate] Update points: %d", points);
    // Set before the request, so that an answer arriving during the call is already expected by
    // spentPoints.
    m_spendPending = true;
    m_client.spendPoints(points);
}

void TapjoyEventDelegate::spentPoints(int points)
{
    // An answer without an open request is ignored, so one request is credited at most once.
    if (!m_spendPending)
        return;
    m_spendPending = false;
    if (points < 1)
        return;
    // Credits the amount the client reports as spent, not the balance seen earlier. A callback
    // that returns false is only logged; nothing is repeated.
    if (!s_tapjoyCallback || !s_tapjoyCallback(points))
        Platform::log("(WW) [TapjoyDelegate] %d points spent with no game state to take them", points);
}

void TapjoyEventDelegate::getUpdatedPointsError()
{
    Platform::log("getUpdatedPointsError");
}

void TapjoyEventDelegate::spendPointsError()
{
    getUpdatedPointsError();
    // Reopens the way for the next balance notice, which would otherwise be ignored as long as a
    // spend seemed to be out.
    m_spendPending = false;
}

void TapjoyEventDelegate::earnedCurrency(int points)
{
    (void)points;
}

void TapjoyEventDelegate::notifyCloseShowOffers()
{
    // Starts the collection: the balance comes back as a Points notice and is then spent.
    m_client.getPoints();
}

void TapjoyEventDelegate::applicationDidBecomeActive()
{
    Platform::log("[TapjoyDelegate] applicationDidBecomeActive");
}

void TapjoyEventDelegate::applicationWillResignActive()
{
    Platform::log("[TapjoyDelegate] applicationWillResignActive");
}

TapjoyEventDelegate* getTapjoyEventDelegate()
{
    return s_tapjoyDelegate;
}

void initTapjoy()
{
    // A repeated call keeps the running client and its observers.
    if (s_tapjoyClient)
        return;
    const Platform::cPlistValue& config = Platform::getBundlePropertyList("config");
    if (config.isNone()) {
        Platform::log("[TapjoyDelegate] Error. Can't find config.plist");
        return;
    }
    const Platform::cPlistValue& appId = config["TapJoyAppID"];
    // The type is checked before the text is read; a missing, wrong or empty value leaves the
    // offer wall off.
    if (appId.type() != Platform::cPlistValue::String || appId.asString().empty()) {
        Platform::log("[TapjoyDelegate] Error. Can't TapJoyAppID key in  config.plist");
        return;
    }
    const Platform::cPlistValue& secret = config["TapjoyAppSecretKey"];
    if (secret.type() != Platform::cPlistValue::String || secret.asString().empty()) {
        Platform::log("[TapjoyDelegate] Error. Can't TapjoyAppSecretKey key in config.plist");
        return;
    }
    s_tapjoyClient = new Engine::cOfferWallStandIn(appId.asString().c_str(), secret.asString().c_str());
    // Needs the finished client, because the constructor registers with it immediately.
    s_tapjoyDelegate = new TapjoyEventDelegate(*s_tapjoyClient);
    Platform::log("(II) offer wall: started");
}

void releaseTapjoy()
{
    // The delegate goes first, since its destructor still calls the client. Deleting null does
    // nothing, so this also works before a start, and the cleared pointers allow a new initTapjoy.
    delete s_tapjoyDelegate;
    s_tapjoyDelegate = nullptr;
    delete s_tapjoyClient;
    s_tapjoyClient = nullptr;
}

bool isTapjoyStarted()
{
    return s_tapjoyClient != nullptr;
}

void showTapjoyOffers()
{
    if (!s_tapjoyClient) {
        Platform::log("(WW) [TapjoyDelegate] the offer wall is not started");
        return;
    }
    Platform::log("(II) [TapjoyDelegate] presenting the offer wall over the root view controller");
    s_tapjoyClient->showOffers();
}
