#include "online/cGameCenterController.h"

#include "Platform.h"

Engine::cGlobalPointer<cGameCenterDelegate> g_gc_delegate;

namespace {

const char* const kDelegateName = "GameCenter";

} // namespace

void cGameCenterDelegate::achievementViewControllerDidFinish()
{
    Platform::log("(II) [GameCenter] achievement view closed");
}

void cGameCenterDelegate::leaderboardViewControllerDidFinish()
{
    Platform::log("(II) [GameCenter] leaderboard view closed");
}

void cGameCenterAchievementsSystemDelegate::setProgress(const Engine::cString& id, uint32_t value)
{
    m_controller->reportAchievement(id, value);
}

void cGameCenterAchievementsSystemDelegate::showAchievements()
{
    m_controller->showAchievementView();
}

void cGameCenterLeaderboardsSystemDelegate::reportScore(const Engine::cString& id, uint32_t value)
{
    m_controller->reportScore(id, value);
}

void cGameCenterLeaderboardsSystemDelegate::showLeaderboards(int /*arg*/)
{
    m_controller->showLeaderboardView();
}

namespace Engine {

iGameCenterController* iGameCenterController::createInstance()
{
    return cGameCenterController::createInstance();
}

cGameCenterController* cGameCenterController::createInstance()
{
    return new cGameCenterController();
}

cGameCenterController::cGameCenterController()
    : m_standIn(std::make_unique<cGameCenterStandIn>())
    , m_alive(std::make_shared<char>())
{
    g_gc_delegate = new cGameCenterDelegate();
    m_leaderboardsDelegate = std::make_unique<cGameCenterLeaderboardsSystemDelegate>(this);
    // The hub gets a raw pointer while the controller keeps ownership, so the destructor must take
    // the delegate out before the member is destroyed.
    if (g_leaderboards_system)
        g_leaderboards_system->addDelegate(kDelegateName, m_leaderboardsDelegate.get());
    m_achievementsDelegate = std::make_unique<cGameCenterAchievementsSystemDelegate>(this);
    // Syncs; the player is not authenticated yet, so nothing reaches Game Center.
    if (g_achievements_system)
        g_achievements_system->addDelegate(kDelegateName, m_achievementsDelegate.get());
    loadConfig();
}

cGameCenterController::~cGameCenterController()
{
    g_gc_delegate = nullptr;
    // A hub keeps a "GameCenter" delegate of another controller that replaced ours.
    if (g_leaderboards_system) {
        cLeaderboardsSystemDelegate* removed = g_leaderboards_system->removeDelegate(kDelegateName);
        // Removal goes by name, so the pointer that comes out may belong to another controller; in
        // that case it is put back under the same name.
        if (removed && removed != m_leaderboardsDelegate.get())
            g_leaderboards_system->addDelegate(kDelegateName, removed);
    }
    if (g_achievements_system) {
        cAchievementsDelegate* removed = g_achievements_system->removeDelegate(kDelegateName);
        if (removed && removed != m_achievementsDelegate.get())
            g_achievements_system->addDelegate(kDelegateName, removed);
    }
}

bool cGameCenterController::isAuthenticated()
{
    return m_standIn->isAuthenticated();
}

void cGameCenterController::startAuthentication()
{
    // The completion runs from a later task. The weak pointer expires together with the
    // controller, and testing it first keeps the lambda from using a dead this.
    std::weak_ptr<char> alive = m_alive;
    m_standIn->authenticate([this, alive](const cString& error) {
        if (alive.expired())
            return;
        if (!error.empty()) {
            Platform::log("initGameCenter, Catch error in authenticateWithCompletionHandler: %s", error.c_str());
            return;
        }
        Platform::log("initGameCenter, init ok!");
        m_alias = m_standIn->getPlayerAlias();
    });
}

// True says only that the player is authenticated or that an attempt was started; the outcome
// shows later in isAuthenticated().
bool cGameCenterController::authenticate()
{
    if (!isAuthenticated())
        startAuthentication();
    return true;
}

bool cGameCenterController::loadConfig()
{
    startAuthentication();
    const Platform::cPlistValue& config = Platform::getBundlePropertyList("config");
    // Without a configuration both id maps stay empty, and each later report then returns false at
    // its lookup.
    if (config.isNone())
        return true;
    // emplace keeps an entry that is already there, so loading again adds new ids but does not
    // change known ones.
    for (const auto& entry : config["GCAhievements"].entries())
        m_achievementIds.emplace(entry.first, entry.second.asString());
    for (const auto& entry : config["GCLeaderboards"].entries())
        m_leaderboardIds.emplace(entry.first, entry.second.asString());
    return true;
}

bool cGameCenterController::isAvailable()
{
    return Platform::getOSVersion() >= 4.1f;
}

bool cGameCenterController::reportAchievement(const cString& id, uint32_t percent)
{
    if (!isAuthenticated())
        return false;
    const auto found = m_achievementIds.find(id);
    if (found == m_achievementIds.end())
        return false;
    // Values above 100 are capped: 250 becomes 100.0, while 40 becomes 40.0.
    const double completion = percent > 100 ? 100.0 : static_cast<double>(percent);
    m_standIn->reportAchievement(found->second, completion, [](const cString& error) {
        if (!error.empty())
            Platform::log("unlockAchievementGameCenter, Catch error in reportAchievementWithCompletionHandler: %s",
                          error.c_str());
    });
    // True means the report was handed over. A failure to store it reaches only the completion,
    // which logs it.
    return true;
}

bool cGameCenterController::reportScore(const cString& id, uint32_t value)
{
    if (!isAuthenticated())
        return false;
    const auto found = m_leaderboardIds.find(id);
    if (found == m_leaderboardIds.end())
        return false;
    m_standIn->reportScore(found->second, static_cast<int64_t>(value), [](const cString& error) {
        if (!error.empty())
            Platform::log("updateLeaderboardGameCenter, Catch error in reportScoreWithCompletionHandler: %s",
                          error.c_str());
    });
    return true;
}

void cGameCenterController::showAchievementView()
{
    if (!isAuthenticated())
        return;
    if (!g_gc_delegate) {
        Platform::fatalError("g_gc_delegate != 0", Platform::getSystemErrorCaption());
        return;
    }
    m_standIn->showAchievements();
    g_gc_delegate->achievementViewControllerDidFinish();
}

void cGameCenterController::showLeaderboardView()
{
    if (!isAuthenticated())
        return;
    if (!g_gc_delegate) {
        Platform::fatalError("g_gc_delegate != 0", Platform::getSystemErrorCaption());
        return;
    }
    m_standIn->showLeaderboards();
    g_gc_delegate->leaderboardViewControllerDidFinish();
}

} // namespace Engine
