/*
 * Keeps one interstitial service and one table from game keys to service locations, both reached
 * through function-local statics. A location goes from requested to pending to cached, and showing
 * it uses up the cached entry. initChartboost replaces the service and refills the table;
 * showChartboostInterstitial translates a key, shows what is cached and then requests the next
 * one.
 */
#include "helpers/cChartboostGlue.h"

#include "Platform.h"
#include "helpers/cStandInScript.h"

namespace Engine {

namespace {

const char* const kDefaultLocation = "IAP Store";

std::unique_ptr<cChartboostStandIn>& serviceSlot()
{
    static std::unique_ptr<cChartboostStandIn> service;
    return service;
}

std::map<cString, cString>& locationTable()
{
    static std::map<cString, cString> table;
    return table;
}

// A missing entry or one that is not a string reads as empty text, which the start code treats as
// not configured.
cString configText(const Platform::cPlistValue& config, const char* key)
{
    const Platform::cPlistValue& value = config[key];
    return value.type() == Platform::cPlistValue::String ? value.asString() : cString();
}

} // namespace

struct cChartboostStandIn::sScript {
    cStandInScript caches{"ChartboostStandIn", "Cache", {"load", "fail"}, "load"};
};

cChartboostStandIn::cChartboostStandIn() : m_script(std::make_unique<sScript>()) {}

cChartboostStandIn::~cChartboostStandIn() = default;

void cChartboostStandIn::startWithAppId(const cString& appId, const cString& appSignature)
{
    // If either identifier is empty the service stays unstarted, and later cache requests are
    // recorded but load nothing.
    if (appId.empty() || appSignature.empty())
        return;
    m_started = true;
    Platform::log("(II) [Chartboost] started with \"ChartboostAppID\" and \"ChartboostAppSignature\"");
}

void cChartboostStandIn::cacheInterstitial(const cString& location)
{
    // Recorded before the checks, so the list also holds requests that are refused or repeated.
    m_cacheRequests.push_back(location);
    if (!m_started) {
        Platform::log("(WW) [Chartboost] not started: nothing cached for \"%s\"", location.c_str());
        return;
    }
    // A location already cached or on its way takes no entry from the script, so a repeated
    // request does not shift the outcomes of later ones.
    if (m_cached.count(location) || m_pending.count(location))
        return;
    m_pending.insert(location);
    const bool loads = m_script->caches.next() == "load";
    // Guards the bare this in the queued task: once the service is destroyed, a result still in
    // the queue is dropped.
    std::weak_ptr<int> alive = m_alive;
    Platform::postToMainThread([this, alive, location, loads] {
        if (alive.expired())
            return;
        // Cleared on failure too; otherwise the location would count as pending for good and could
        // not be requested again.
        m_pending.erase(location);
        if (loads)
            m_cached.insert(location);
        Platform::log("(II) [Chartboost] interstitial for \"%s\" %s", location.c_str(),
                      loads ? "cached" : "failed to load");
    });
}

bool cChartboostStandIn::hasCachedInterstitial(const cString& location) const
{
    return m_cached.count(location) != 0;
}

void cChartboostStandIn::showInterstitial(const cString& location)
{
    // erase answers how many entries it removed, so one step both tests for the interstitial and
    // uses it up.
    if (!m_cached.erase(location))
        return;
    m_shown.push_back(location);
    Platform::log("(II) [Chartboost] interstitial shown for \"%s\"", location.c_str());
}

cChartboostStandIn& chartboostService()
{
    auto& service = serviceSlot();
    if (!service)
        service = std::make_unique<cChartboostStandIn>();
    return *service;
}

const std::map<cString, cString>& chartboostLocations()
{
    return locationTable();
}

} // namespace Engine

void initChartboost()
{
    using namespace Engine;
    // Destroying the previous service also expires its m_alive, so its queued results are ignored.
    // References obtained earlier from chartboostService no longer hold after this.
    serviceSlot() = std::make_unique<cChartboostStandIn>();
    locationTable().clear();

    const Platform::cPlistValue& config = Platform::getBundlePropertyList("config");
    // Leaves the table empty, which makes showChartboostInterstitial answer false for any key,
    // null included.
    if (config.isNone())
        return;

    cChartboostStandIn& service = chartboostService();
    const cString appId = configText(config, "ChartboostAppID");
    const cString appSignature = configText(config, "ChartboostAppSignature");
    if (!appId.empty() && !appSignature.empty()) {
        service.startWithAppId(appId, appSignature);
        service.cacheInterstitial(kDefaultLocation);
    }

    // Filled even when the identifiers are missing: keys then resolve, but the unstarted service
    // has nothing to show.
    locationTable() = {
        {"Startup", "Startup"},
        {"HomeScreen", "Home Screen"},
        {"MainMenu", "Main Menu"},
        {"GameScreen", "Game Screen"},
        {"Achievements", "Achievements"},
        {"Quests", "Quests"},
        {"Pause", "Pause"},
        {"StartLevel", "Level Start"},
        {"LevelEnd", "Level Complete"},
        {"TurnComplete", "Turn Complete"},
        {"tavrell", "IAP Store"},
        {"ItemStore", "Item Store"},
        {"GameOver", "Game Over"},
        {"LeaderBoard", "Leaderboard"},
        {"Settings", "Settings"},
        {"Quit", "Quit"},
    };
}

bool showChartboostInterstitial(const char* key)
{
    using namespace Engine;
    const auto& table = locationTable();
    if (table.empty())
        return false;
    cString location = kDefaultLocation;
    if (key) {
        const auto found = table.find(key);
        // An unknown key neither shows nor requests anything.
        if (found == table.end())
            return false;
        location = found->second;
    }
    cChartboostStandIn& service = chartboostService();
    bool shown = false;
    if (service.hasCachedInterstitial(location)) {
        service.showInterstitial(location);
        shown = true;
    }
    // Must follow the show: while the location is still cached, this request would be ignored.
    // After a miss it starts the load that lets a later call succeed, so a first call may answer
    // false and the next one true.
    service.cacheInterstitial(location);
    return shown;
}
