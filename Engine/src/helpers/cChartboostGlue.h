#pragma once
// Interstitials by location over a local stand-in of the Chartboost service.
// initChartboost starts the service from "ChartboostAppID" and
// "ChartboostAppSignature" of the bundle configuration (both non-empty) and
// fills the table from the game's location keys to the service's locations;
// showChartboostInterstitial (reached through Platform::showInterstitial)
// shows the interstitial cached for a location.
//
// The stand-in's section "ChartboostStandIn" holds "Cache": "load" (default)
// or "fail", or a list of them taken one per cache request, the last
// repeating; cache results arrive through the main-thread queue. The
// identifiers from the configuration are never logged. Main thread only.

#include "cString.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Engine {

class cChartboostStandIn {
public:
    cChartboostStandIn();
    ~cChartboostStandIn();
    cChartboostStandIn(const cChartboostStandIn&) = delete;
    cChartboostStandIn& operator=(const cChartboostStandIn&) = delete;

    void startWithAppId(const cString& appId, const cString& appSignature);
    bool isStarted() const { return m_started; }

    // Caches nothing until the service is started.
    void cacheInterstitial(const cString& location);
    bool hasCachedInterstitial(const cString& location) const;
    void showInterstitial(const cString& location);

    // Every cache and show request the service received, in order.
    const std::vector<cString>& cacheRequests() const { return m_cacheRequests; }
    const std::vector<cString>& shownLocations() const { return m_shown; }

private:
    struct sScript;
    std::unique_ptr<sScript> m_script;
    bool m_started = false;
    std::set<cString> m_cached;
    std::set<cString> m_pending;
    std::vector<cString> m_cacheRequests;
    std::vector<cString> m_shown;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The service the glue uses (made afresh by initChartboost).
cChartboostStandIn& chartboostService();
// The location table: game key to service location (empty until initChartboost).
const std::map<cString, cString>& chartboostLocations();

} // namespace Engine

// Starts the glue; called once while the engine is built (starts afresh when
// called again).
void initChartboost();
// Shows an interstitial for the game's location key (null: "IAP Store");
// answers whether one was shown.
bool showChartboostInterstitial(const char* key);
