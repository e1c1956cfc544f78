/*
 * Holds the engine's lifetime: the constructor takes the start parameters, firstStart has the
 * services built and runs the initialise callback, and run hands control to the installed
 * application loop. buildServices creates the services in order and undoes them if one throws;
 * deleteServices serves both that failure and the destructor. The start parameters, the
 * application loop and four of the service pointers live outside the engine object. The network
 * check, cached between calls, stands apart from this sequence.
 */
#include "EngineLinux/cEngine.h"

#include "EngineAssert.h"
#include "Platform.h"
#include "cAchievementsSystem.h"
#include "cInAppPurchase.h"
#include "cLeaderboardsSystem.h"
#include "file/cFileManager.h"
#include "graphics/cGraphics.h"
#include "iReportSystem.h"
#include "input/cInput.h"
#include "logic/cConstants.h"
#include "logic/cLogic.h"
#include "logic/cSettings.h"
#include "logic/cStringManager.h"
#include "logic/cTimer.h"
#include "online/cInAppPurchase_linux.h"
#include "online/cReportSystem.h"
#include "resource/cResourceManager.h"
#include "sound/cSoundManager.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <exception>
#include <string>

// checkScreenScale sets this before the services are built; nothing here clears it.
bool g_odd_retina_scale = false;

namespace Engine {

sStartParams g_startParams;

namespace {

// Built on the first call, so setApplicationLoop works even from another file's static
// initialiser.
ApplicationLoop& applicationLoop()
{
    static ApplicationLoop loop;
    return loop;
}

// Some interface other than the loopback one is up, running and has an
// IPv4 or IPv6 address.
bool interfaceReachable()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool reachable = false;
    for (const ifaddrs* entry = list; entry && !reachable; entry = entry->ifa_next) {
        // getifaddrs may list an interface without an address, with a null ifa_addr.
        if (!entry->ifa_addr)
            continue;
        const int family = entry->ifa_addr->sa_family;
        const unsigned flags = entry->ifa_flags;
        reachable = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
                    !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return reachable;
}

// The text of what a service constructor threw.
cString thrownText(std::exception_ptr error)
{
    // Rethrowing is the way to learn the type behind an exception_ptr. Strings thrown as plain
    // values do not derive from std::exception, so they need their own handlers; a null char
    // pointer gives an empty text.
    try {
        std::rethrow_exception(error);
    } catch (const char* text) {
        return text ? cString(text) : cString();
    } catch (const std::string& text) {
        return cString(text);
    } catch (const std::wstring& text) {
        return cString(cWString(text));
    } catch (const std::exception& e) {
        return cString(e.what());
    } catch (...) {
        return cString("unknown error");
    }
}

// Picks out the one error type that buildServices logs without calling fatalError.
bool isBundlePackError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const cFileManager::cBundlePackError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Whether the screen's mode is not 1 or 2 times its bounds on a retina device.
void checkScreenScale()
{
    if (Platform::getOSVersion() <= 3.2f)
        return;
    const Platform::sDeviceInfo& device = Platform::getDevice();
    // The longer sides are compared, so orientation does not matter. With bounds of 480, modes of
    // 480 and 960 are ordinary, while 1136 sets the flag on a retina device.
    const int modeSide = std::max(device.modeWidth, device.modeHeight);
    const int boundsSide = static_cast<int>(std::max(device.boundsWidth, device.boundsHeight));
    if (modeSide != boundsSide && modeSide != 2 * boundsSide && Platform::isRetina())
        g_odd_retina_scale = true;
}

} // namespace

// ---- iEngine ---------------------------------------------------------------------

iEngine::~iEngine()
{
    // The loop walks a copy and the member is already empty, so a component that changes
    // m_components during shutdown cannot upset the iteration. By now a cEngine has deleted its
    // services, since derived destructors run first.
    const std::vector<iComponent*> components = m_components;
    m_components.clear();
    for (iComponent* component : components)
        if (component)
            component->shutdown();
}

int iEngine::run()
{
    if (g_in_app_purchase)
        g_in_app_purchase->update();
    if (m_frameHook)
        m_frameHook(m_frameHookData);
    return 0;
}

void iEngine::callEventHook()
{
    if (m_eventHook)
        m_eventHook();
}

bool iEngine::onInit()
{
    // Without a callback, initialising counts as successful.
    return m_initCallback ? m_initCallback(m_userData) : true;
}

bool iEngine::onShutdown()
{
    return m_shutdownCallback ? m_shutdownCallback(m_userData) : true;
}

void iEngine::runBackup(const cString&) {}

void iEngine::showBanner()
{
    if (!m_bannersEnabled)
        return;
    ENGINE_SOFT_ASSERT(m_viewController != nullptr, "_controller != 0");
    // Tested again so that a missing controller leads to no call, whatever the soft assert does.
    if (m_viewController)
        m_viewController->startBanner();
}

void iEngine::hideBanner()
{
    if (!m_bannersEnabled)
        return;
    ENGINE_SOFT_ASSERT(m_viewController != nullptr, "_controller != 0");
    if (m_viewController)
        m_viewController->stopBanner();
}

cEngine* createEngine(const sStartParams& params)
{
    return new cEngine(params);
}

void fatalError(const cString& message, const cString& caption)
{
    Platform::fatalError(message.c_str(), caption.c_str(), nullptr);
}

void setApplicationLoop(ApplicationLoop loop)
{
    applicationLoop() = std::move(loop);
}

const ApplicationLoop& getApplicationLoop()
{
    return applicationLoop();
}

// ---- cEngine -----------------------------------------------------------------------

cEngine::cEngine(const sStartParams& params) : m_reachability(interfaceReachable)
{
    m_initCallback = params.initCallback;
    m_shutdownCallback = params.shutdownCallback;
    m_userData = params.userData;
    m_textLimit = 60;
    // Copied to the global because buildServices hands its address to the input and graphics
    // services, when params may be long gone.
    g_startParams = params;
    Platform::detectDevice();
    // config.plist "NetworkStandIn" fixes the answer for scripted runs.
    const Platform::cPlistValue& standIn = Platform::getBundlePropertyList("config")["NetworkStandIn"];
    if (standIn.type() == Platform::cPlistValue::Bool) {
        const bool reachable = standIn.asBool();
        m_reachability = [reachable] { return reachable; };
        // Set here too, since isNetworkAvailable can answer from the cached value before it first
        // asks the source.
        m_networkAvailable = reachable;
    }
}

cEngine::~cEngine()
{
    deleteServices();
}

// Reverse of the creation order in buildServices, so a service goes before those built ahead of
// it. Resetting an empty pointer does nothing, which lets this run after a partial build, and the
// cleared flag allows another start.
void cEngine::deleteServices()
{
    m_logic.reset();
    m_soundManager.reset();
    m_graphics.reset();
    m_input.reset();
    m_timer.reset();
    m_stringManager.reset();
    m_settings.reset();
    m_constants.reset();
    m_resourceManager.reset();
    m_fileManager.reset();
    m_subsystemsStarted = false;
}

int cEngine::run()
{
    const ApplicationLoop& loop = applicationLoop();
    if (!loop) {
        Platform::log("(EE) engine: no application loop is installed; run returns at once");
        return 1;
    }
    return loop(*this);
}

void cEngine::getFramebufferSize(int size[2]) const
{
    if (!m_glView)
        return;
    size[1] = m_glView->getFramebufferWidth();
    size[0] = m_glView->getFramebufferHeight();
}

void cEngine::setReachabilitySource(ReachabilitySource source)
{
    // An empty source restores the interface check. The cached answer stays, so the new source is
    // first asked once the current interval has run out.
    m_reachability = source ? std::move(source) : ReachabilitySource(interfaceReachable);
}

bool cEngine::isNetworkAvailable()
{
    const uint32_t now = Platform::getClockMilliseconds();
    // Unsigned subtraction stays right when the millisecond clock wraps: a last check at
    // 4294967000 and now at 500 give 796, so the cached answer is used. The source is asked again
    // only after more than 20000 ms.
    if (static_cast<uint32_t>(now - m_lastNetworkCheck) <= 20000)
        return m_networkAvailable;
    m_lastNetworkCheck = now;
    m_networkAvailable = m_reachability();
    return m_networkAvailable;
}

bool cEngine::buildServices()
{
    const bool hd = Platform::isRetina() || Platform::isIPad();
    const cString packExtension = hd ? "pack_hd" : "pack";
    Platform::log(hd ? "Use retina pack" : "Use normal pack");

    // What this attempt stored in the service globals, taken back on failure.
    bool purchaseStored = false, achievementsStored = false, reportStored = false, leaderboardsStored = false;

    struct sStep {
        const char* name;
        std::function<void()> create;
    };
    const sStep steps[] = {
        {"file manager", [&] { m_fileManager = std::make_unique<cFileManager>("", packExtension); }},
        {"resource manager", [&] { m_resourceManager = std::make_unique<cResourceManager>(); }},
        {"constants", [&] { m_constants = std::make_unique<cConstants>("sys/constants.xml"); }},
        {"settings", [&] { m_settings = std::make_unique<cSettings>("sys/settings.xml"); }},
        {"string manager", [&] { m_stringManager = std::make_unique<cStringManager>(); }},
        {"frame timer", [&] { m_timer = std::make_unique<cTimer>(); }},
        {"input service", [&] { m_input = std::make_unique<cInput>(&g_startParams); }},
        {"graphics device", [&] { m_graphics = std::make_unique<cGraphics>(&g_startParams); }},
        {"sound manager", [&] { m_soundManager = std::make_unique<cSoundManager>(); }},
        {"logic loop", [&] { m_logic = std::make_unique<cLogic>(); }},
        {"purchase service",
         [&] {
             // The flag is set only after the constructor has returned and the global is stored,
             // so a throwing constructor leaves the global as it was. The three steps below work
             // the same way.
             g_in_app_purchase = new cInAppPurchase_linux();
             purchaseStored = true;
         }},
        {"achievements system",
         [&] {
             g_achievements_system = new cAchievementsSystem();
             achievementsStored = true;
         }},
        {"report system",
         [&] {
             g_report_system = new cReportSystem();
             reportStored = true;
         }},
        {"leaderboards system",
         [&] {
             g_leaderboards_system = new cLeaderboardsSystem();
             leaderboardsStored = true;
         }},
    };

    int index = 0;
    for (const sStep& step : steps) {
        // Counted up before the hook, so positions start at 1 and the constants, for example, are
        // step 3. A throw from the hook takes the same path as a throw from the service.
        ++index;
        try {
            if (m_serviceHook)
                m_serviceHook(index, step.name);
            step.create();
        } catch (...) {
            // The failed service freed itself (its owner never received it);
            // the ones built before it go again, so nothing runs half-built.
            const std::exception_ptr error = std::current_exception();
            const cString text = thrownText(error);
            Platform::log("(EE) engine: cannot create the %s: %s", step.name, text.c_str());
            if (leaderboardsStored)
                g_leaderboards_system = nullptr;
            if (reportStored)
                g_report_system = nullptr;
            if (achievementsStored)
                g_achievements_system = nullptr;
            if (purchaseStored)
                g_in_app_purchase = nullptr;
            deleteServices();
            // Incomplete program data: the line above says it all, and the
            // error log would be the first thing written to the documents folder.
            if (!isBundlePackError(error))
                fatalError(text, "Fatal error!");
            return false;
        }
    }
    return true;
}

bool startEngineSubsystems(cEngine& engine)
{
    if (engine.m_subsystemsStarted)
        return true;
    checkScreenScale();
    if (!engine.buildServices())
        return false;
    // Set only after a full build, so a failed attempt may be repeated.
    engine.m_subsystemsStarted = true;
    Platform::log("(II) engine: services started");
    return true;
}

bool firstStart(cEngine& engine)
{
    if (!engine.m_subsystemsStarted && !startEngineSubsystems(engine))
        return false;
    // Runs on each call of firstStart, also when the services already existed.
    if (!engine.onInit())
        fatalError("The user specific function is fail", "Fatal error!");
    return true;
}

} // namespace Engine
