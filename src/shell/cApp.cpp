/*
 * Runs the game as one set of static functions and pointers, driven by callbacks that onInit hands
 * to the engine. onUpdate drives a state machine: the first loadingStep calls start, which builds
 * the screens; setMode precaches a screen and marks it as loading, loadingStep polls it until it
 * is ready, and updateScreen turns its results into the next setMode. onRender draws by the same
 * mode and state. The order is onInit, start, then initServices when the splash is left;
 * onShutdown saves first and deletes afterwards.
 */
#include "cApp.h"
#include "options/cProfileDialog.h"

#include "AppGlue.h"
#include "Conversions.h"
#include "Platform.h"
#include "cAchievementsSystem.h"
#include "store/cFreeStars.h"
#include "state/cGameConfig.h"
#include "state/cGameState.h"
#include "state/cResumeGame.h"
#include "cImageLoader.h"
#include "menus/cMainMenu.h"
#include "menus/cMessageBox.h"
#include "cMoPubDelegate.h"
#include "notifications/cNotification.h"
#include "cProfile.h"
#include "cProgressBar.h"
#include "map/cPromoComics.h"
#include "cResourceUpdater.h"
#include "map/cSelectionManager.h"
#include "shop/cShop.h"
#include "cSplash.h"
#include "game/supplies/cSuppliesControl.h"
#include "notifications/cToolTip.h"
#include "store/cTransactions.h"
#include "game/cGame.h"
#include "game/cPerks.h"
#include "game/cTowersHierarchy.h"
#include "game/world/cWorld.h"
#include "state/cProfileProperties.h"
#include "game/cTutorialManager.h"
#include "game/cooperation/cBotsDelegate.h"
#include "game/cooperation/cBeamCloudMessaging.h"
#include "game/cooperation/cBotsList.h"
#include "iEngine.h"
#include "iGameCenterController.h"
#include "graphics/cGraphics.h"
#include "helpers/cDeveloperMode.h"
#include "iGraphics.h"
#include "iInput.h"
#include "iLogic.h"
#include "iReportSystem.h"
#include "iResourceManager.h"
#include "iStringManager.h"
#include "iTime.h"
#include "iXML.h"
#include "options/cOptions.h"
#include "social/cServerScore.h"
#include "online/cFacebookStoriesManager.h"
#include "TwitterDelegate.h"
#include "social/cSurvivalFBDelegate.h"
#include "social/cRateMe.h"
#include "social/cTournamentNotification.h"
#include "sound/cSoundManager.h"
#include "store/cBonusActions.h"
#include "store/cComplexReminder.h"
#include "store/cPrices.h"
#include "store/cStoreOverlays.h"
#include "system/XmlChild.h"
#include "system/particles/cExplodingManager.h"
#include "system/cGameSoundManager.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxRenderer.h"
#include "tgn/ParseProfile.h"
#include "tgn/cSavedProfile.h"
#include "tgn/cServiceManager.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <string>

int cApp::m_state = cApp::STATE_NOT_STARTED;
// -1 is no screen at all, so the first setMode is not mistaken for a repeat of the current mode.
int cApp::m_mode = -1;
// A negative world means that no mission is waiting; applyMissionRequest resets both numbers once
// it has taken them.
int cApp::m_requestedWorld = -1;
int cApp::m_requestedMission = -1;
Engine::iGameCenterController* cApp::m_gameCenter = nullptr;
cGameState* cApp::m_gameState = nullptr;
cProgressBar* cApp::m_loadingBar = nullptr;
cSplash* cApp::m_splash = nullptr;
cMainMenu* cApp::m_mainMenu = nullptr;
cSelectionManager* cApp::m_selection = nullptr;
cGame* cApp::m_game = nullptr;
cShop* cApp::m_shop = nullptr;
cOptions* cApp::m_options = nullptr;
cTowersHierarchy* cApp::m_towersHierarchy = nullptr;
cResourceUpdater* cApp::m_resourceUpdater = nullptr;
cGameSoundManager* cApp::m_gameSounds = nullptr;
cPerks* cApp::m_perks = nullptr;
cToolTip* cApp::m_toolTip = nullptr;
cExplodingManager* cApp::m_particles = nullptr;
cTournamentNotification* cApp::m_tournamentNotification = nullptr;
cTournamentEventManager* cApp::m_tournamentEvents = nullptr;
cTransactions* cApp::m_transactions = nullptr;
cBuyStars* cApp::m_buyStars = nullptr;
cFreeStars* cApp::m_freeStars = nullptr;
cRateMe* cApp::m_rateMe = nullptr;
cActionDialog* cApp::m_actionDialog = nullptr;
cAddStarsDialog* cApp::m_addStarsDialog = nullptr;
cChristmasActionGreetingView* cApp::m_christmasView = nullptr;
cPromoComics* cApp::m_promoComics = nullptr;
cMessageBox* cApp::m_greetingBox = nullptr;
cPrices* cApp::m_prices = nullptr;
cComplexReminder* cApp::m_reminder = nullptr;
cSuppliesControl* cApp::m_suppliesControl = nullptr;
std::unique_ptr<CloudMessagingHolder> cApp::m_cloudMessaging;
std::unique_ptr<cBotsList> cApp::m_botsList;
cSurvivalFBDelegate* cApp::m_survivalFBDelegate = nullptr;
cFacebookComponent* cApp::m_facebook = nullptr;
std::unique_ptr<Engine::cFacebookStoriesManager> cApp::m_storiesManager;
std::map<int, Engine::cString> cApp::m_achievementNames;
bool cApp::m_versionChanged = false;
// Starts as done, so no greeting appears until start has asked isGreetingDone.
bool cApp::m_greetingDone = true;
bool cApp::m_modalPause = false;
Engine::cString cApp::m_musicName;
Engine::cString cApp::m_menuMusic;
int cApp::m_bannerState = 0;
uint32_t cApp::m_lastInterstitial = 0;
bool cApp::m_prizeBoxFlag = false;
bool cApp::m_started = false;
// Read by runProfileBackup. onReloadProfile and restoreProfile switch it off while they rebuild
// the state, so a half-built profile is not backed up.
bool cApp::m_backupEnabled = true;

namespace {

// Whether an interstitial went through the rate limit since the start.
bool s_interstitialShown = false;

// Nulls the caller's own pointer, on which the null checks throughout this class rely. Deleting
// null does nothing, so a second call is harmless.
template <class T>
void destroy(T*& pointer)
{
    delete pointer;
    pointer = nullptr;
}

// The services of the run-time settings: the secret (32 letters and
// digits) from the environment, the host (or the whole configuration URL)
// from config.plist. Empty URL when either is missing or malformed.
std::string servicesUrl(std::string& secret)
{
    const char* fromEnvironment = std::getenv("BRICKGUARD_SERVICES_SECRET");
    secret = fromEnvironment ? fromEnvironment : "";
    bool valid = secret.size() == 32;
    for (char c : secret)
        valid = valid && std::isalnum(static_cast<unsigned char>(c)) != 0;
    // A whole configuration URL (for scripted runs): https, or plain http
    // to 127.0.0.1 only.
    const std::string whole = Platform::getBundlePropertyList("config")["ServicesConfigURL"].asString();
    if (!whole.empty()) {
        // The loopback prefixes end in ':' or '/', so a longer host name that merely begins with
        // the same digits does not match.
        bool urlValid = whole.rfind("https://", 0) == 0 || whole.rfind("http://127.0.0.1:", 0) == 0 ||
                        whole.rfind("http://127.0.0.1/", 0) == 0;
        // Refuses spaces, control characters and DEL. The unsigned cast keeps bytes from 0x80 up
        // from comparing as negative numbers.
        for (char c : whole)
            urlValid = urlValid && static_cast<unsigned char>(c) > 0x20 && c != 0x7f;
        if (!valid || !urlValid) {
            // The secret is emptied together with the URL, so the caller gets both or neither.
            secret.clear();
            return std::string();
        }
        return whole;
    }
    const std::string host = Platform::getBundlePropertyList("config")["ServicesHost"].asString();
    // The test for an empty host is needed because the loop over no characters would leave the
    // flag true. A slash is not among the accepted characters, so the host cannot change the path
    // added below: "host:8443" passes, "host/x" does not.
    bool hostValid = !host.empty();
    for (char c : host)
        hostValid = hostValid && (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == ':');
    if (!valid || !hostValid) {
        secret.clear();
        return std::string();
    }
    return "https://" + host + "/config/brick_guard/services.xml";
}

void logBanner()
{
    Platform::log("[cApp::showBanner]");
}

} // namespace

// ---- engine callbacks ---------------------------------------------------------------

bool cApp::onInit(void*)
{
    // This state makes the first loadingStep call start; the screens and the game state are not
    // built here.
    m_state = STATE_NOT_STARTED;
    m_mode = -1;
    m_started = false;
    if (Engine::iLogic* logic = Engine::iLogic::m_this) {
        logic->setRenderCallback(onRender);
        logic->setUpdateCallback(onUpdate);
        // The lambdas only fit the engine's callback signatures to the static methods; the answers
        // of onKey and onChar are dropped on the way.
        logic->setPauseCallback([](bool paused) { onPause(paused ? 1 : 0); });
        logic->setReloadProfileCallback(onReloadProfile);
        if (Engine::iInput* input = Engine::iInput::m_this) {
            input->addKeyHandler([](unsigned key, Engine::cView* view) { onKey(key, view); }, nullptr);
            input->addCharHandler([](wchar_t c, Engine::cView* view) { onChar(c, view); }, nullptr);
        }
    } else {
        Platform::log("(WW) cApp::onInit: no logic loop, the game's callbacks are not installed");
    }
    if (Engine::iResourceManager* resources = Engine::iResourceManager::m_this)
        resources->setReloadHook([](Engine::iResourceManager*) { onResourcesReload(); });
    // The result of new is not kept here; shutdown reaches these three objects through their
    // m_this pointers.
    if (!cMoPubDelegate::m_this)
        new cMoPubDelegate();
    if (!Engine::cImageLoader::m_this)
        new Engine::cImageLoader();
    if (!cServerScore::m_this)
        new cServerScore();
    delete m_gameCenter;
    m_gameCenter = Engine::iGameCenterController::createInstance();
    return true;
}

cGameState* cApp::replaceGameState()
{
    // One state at a time: the old one goes before the new one is built.
    delete m_gameState;
    // Set to null in between, so code that looks at the pointer while the new state is being
    // constructed does not meet the deleted one.
    m_gameState = nullptr;
    m_gameState = new cGameState();
    return m_gameState;
}

void cApp::start()
{
    m_started = true;
    // 1. The sprite renderer over the virtual screen.
    int width = 1024, height = 768;
    // The 1024 x 768 set above remains when there is no graphics object.
    if (Engine::iGraphics* graphics = Engine::iGraphics::m_this) {
        width = graphics->getWidth();
        height = graphics->getHeight();
    }
    Platform::log("Screen size %d x %d", width, height);
    gfxRenderer::getInstance()->init(5000, width, height);

    // 2. Achievement names of the notification kinds.
    m_achievementNames.clear();
    {
        const cXmlHolder document{Engine::cString("common/notifications.xml")};
        if (const Engine::iXML* achievements = childOf(document.get(), "achievements")) {
            const size_t count = achievements->getChildCount();
            for (size_t i = 0; i < count; ++i) {
                Engine::iXML* child = nullptr;
                if (!achievements->getChild(i, child) || !child)
                    continue;
                // A child without an "id" counts as 30; otherwise the attribute's text is parsed
                // into the number.
                unsigned id = 30;
                if (!child->getAttribute("id").empty())
                    id << child->getAttribute("id");
                // emplace does not overwrite, so the first name of a repeated id stays: of two
                // children without an id, both asking for 30, the second is dropped.
                m_achievementNames.emplace(static_cast<int>(id), Engine::cString(child->getAttribute("name")));
            }
        }
        if (g_achievements_system)
            g_achievements_system->loadAchievementIds(document.get());
    }

    // 3-5. Co-op link, bots, loading bar.
    m_cloudMessaging = std::make_unique<CloudMessagingHolder>(std::make_unique<cBeamCloudMessaging>());
    m_botsList = std::make_unique<cBotsList>(std::make_unique<cBotsDelegate>());
    destroy(m_loadingBar);
    m_loadingBar = new cProgressBar();

    // 6. The game state. A profile left by an earlier start in this process
    // belongs to another run.
    if (Engine::cProfile* stale = Engine::cProfile::m_this) {
        // A profile writes itself when it is deleted; suppressing that keeps the old values from
        // reaching the file that is about to be read.
        stale->setSaveSuppressed(true);
        delete stale;
    }
    cGameState* state = replaceGameState();
    // Only a profile with content is loaded, but the save below runs in both cases.
    if (!cGameState::isProfileEmpty())
        state->load();
    state->save();

    // 7-9.
    if (cGameState::getInt("ads_disabled", -1) == -1)
        cGameState::setInt("ads_disabled", state->m_lite ? 0 : 1);
    // Also sets m_versionChanged, which the "fifty_percent" check near the end of this method
    // reads, so it has to run before that.
    checkAppVersion();
    {
        const char* id = cGameState::getString("parse_profile_obj_id", "");
        parseInit(id ? id : "");
    }

    // 10-14.
    m_reminder = new cComplexReminder();
    m_addStarsDialog = new cAddStarsDialog();
    m_suppliesControl = new cSuppliesControl();
    m_prices = new cPrices();
    createBonusActions();
    m_actionDialog = new cActionDialog();
    destroy(m_transactions);
    m_transactions = new cTransactions();
    // Without this mark composeMail stops before it writes a message.
    setMailPresenter();
    // The Facebook implementation owns the delegate from here on.
    m_survivalFBDelegate = new cSurvivalFBDelegate();
    // The order matters: the delegate is passed to the Facebook component, and the component to
    // the stories manager.
    m_facebook = initFacebook(m_survivalFBDelegate);
    m_storiesManager = std::make_unique<Engine::cFacebookStoriesManager>("facebook/facebook.xml", m_facebook);
    initTwitter();
    {
        std::string url, tag;
        cGameState::getConfigString(url, "TweetUrl");
        cGameState::getConfigString(tag, "TwitterHashTag");
        setTwitterShareParams(url, tag);
    }

    // 15. Screens and overlays.
    m_splash = new cSplash();
    // The screens are built before the first setMode below, which precaches the splash through its
    // pointer and skips a null one.
    m_mainMenu = new cMainMenu();
    m_selection = new cSelectionManager();
    m_game = new cGame();
    m_game->m_levelLoaded = false;
    m_shop = new cShop();
    m_options = new cOptions();
    m_christmasView = new cChristmasActionGreetingView();
    m_promoComics = new cPromoComics();
    delete m_buyStars;
    m_buyStars = new cBuyStars();
    delete m_freeStars;
    m_freeStars = new cFreeStars();
    delete m_rateMe;
    m_rateMe = new cRateMe();

    // 16-19.
    setMode(MODE_SPLASH, 1);
    // A first run counts as a version change too, as no version was stored. An action that is
    // already active is left to run on.
    if (cBonusActionBase* fifty = findBonusAction("fifty_percent"))
        if (m_versionChanged && !fifty->isActive())
            fifty->start();
    m_greetingBox = new cMessageBox();
    m_greetingDone = isGreetingDone();
}

// True means that the box is not to be shown. False needs three things together: Russian as the
// preferred language, no earlier greeting on record and a running "may9" action.
bool cApp::isGreetingDone()
{
    const std::string language = Platform::getPreferredLanguage();
    if (language != "ru")
        return true;
    if (cGameState::getInt("may9_greeting_dialog", 0) != 0)
        return true;
    return !isBonusActionActive("may9");
}

void cApp::initServices()
{
    // The sound object doubles as the mark that this second stage has run; a further call returns
    // here until deleteGlobals has destroyed it.
    if (m_gameSounds)
        return;
    std::string secret;
    const std::string url = servicesUrl(secret);
    // Without a URL only the online part is left out; the sounds, perks, tool tip and tournament
    // objects below are made in either case.
    if (url.empty()) {
        Platform::log("(II) online services off: BRICKGUARD_SERVICES_SECRET or config.plist ServicesHost is not set");
    } else {
        const char* user = cGameState::getString("login_client_user_id", "");
        // An empty or non-numeric id becomes 0.
        const int userId = user && *user ? std::atoi(user) : 0;
        tgn::initServices(secret, url, 7, userId, 1);
        cProfileDialog::attachServiceDelegates();
    }
    cGameState::attachLoginListener();
    m_gameSounds = new cGameSoundManager();
    m_perks = new cPerks();
    // Objects already set (by an earlier start) are replaced, not leaked.
    delete m_toolTip;
    m_toolTip = new cToolTip();
    // Kept when it exists, unlike its neighbours; onShutdown destroys it by itself, after
    // deleteGlobals.
    if (!m_particles)
        m_particles = new cExplodingManager();
    delete m_tournamentNotification;
    m_tournamentNotification = new cTournamentNotification();
    delete m_tournamentEvents;
    m_tournamentEvents = new cTournamentEventManager();
    if (g_report_system) {
        g_report_system->addPredefinedParameter("day_after_install",
                                                std::to_string(Engine::getDaysSinceInstall()).c_str());
        g_report_system->addPredefinedParameter("week_after_install",
                                                std::to_string(Engine::getWeeksSinceInstall()).c_str());
        g_report_system->addPredefinedParameter("user_money_group", std::to_string(Engine::updateMoneyGroup()).c_str());
    }
}

void cApp::onPause(int paused)
{
    Platform::log("onPause %d", paused);
    if (paused) {
        tgn::parseOnPause();
        // A finger lifted while the game is away might not be reported, so both the input's
        // touches and the game's own list are emptied.
        if (Engine::iInput* input = Engine::iInput::m_this)
            input->clearTouches();
        m_fingers.clear();
        if (m_mode == MODE_LEVEL)
            if (cGame* game = cGame::get())
                game->onAppPause();
        if (bonusActions)
            pauseBonusActions();
        if (m_gameState) {
            // The May 9 keys go once that action is over.
            if (bonusActions && !isBonusActionActive("may9")) {
                // The keys are erased before the save below, so the file is written without them.
                // isGreetingDone then reads its default of 0, and a later run of the action can
                // greet again.
                auto& ints = Engine::cProfile::sProps<int>::m_props;
                ints.erase(Engine::cString("may9_bonus_world_index"));
                ints.erase(Engine::cString("may9_greeting_dialog"));
            }
            m_gameState->save();
        }
    } else {
        tgn::parseOnResume();
        if (bonusActions)
            restoreBonusActions();
        // The check is made at every return to the game, so an edition installed in the meantime
        // is noticed.
        if (m_gameState && m_gameState->notifications() && isSiblingEditionInstalled())
            m_gameState->notifications()->show(cNotification::kSiblingEdition);
    }
    if (Engine::cSoundManager* sound = Engine::cSoundManager::m_this)
        sound->setPaused(paused != 0);
    Platform::log(" --- Game %spaused.", paused ? "" : "un");
}

// Rebuilds the game state from the stored profile and drops what is in memory. State,
// configuration and profile are deleted first, and the profile's own last save is suppressed, as
// it would put the old values over the data to be loaded.
void cApp::onReloadProfile()
{
    Platform::log("onReloadProfile");
    const bool backup = m_backupEnabled;
    m_backupEnabled = false;
    delete m_gameState;
    m_gameState = nullptr;
    delete cGameConfig::m_this;
    if (Engine::cProfile* profile = Engine::cProfile::m_this) {
        profile->setSaveSuppressed(true);
        delete profile;
    }
    m_gameState = new cGameState();
    m_gameState->load();
    // The earlier value comes back, not a plain true, so backups that were off before the reload
    // stay off.
    m_backupEnabled = backup;
}

// Replaces the current progress. With a snapshot the state is rebuilt, the snapshot is restored
// and then loaded; without one the present state is reset and loaded. The resume data is deleted
// in both cases, since it belongs to the progress being replaced.
void cApp::restoreProfile(tgn::cSavedProfile* snapshot)
{
    deleteResumeGame();
    if (snapshot) {
        // Only the current profile's own file may come back.
        const std::string allowed = currentProfileFile();
        // The account stays the one this device is logged in with: a snapshot
        // taken before the registration carries no user id.
        const char* userText = cGameState::getString("login_client_user_id", "");
        // Copied before the game state and the profile are deleted, as the text from getString
        // does not last.
        const std::string user = userText ? userText : "";
        const bool backup = m_backupEnabled;
        m_backupEnabled = false;
        delete m_gameState;
        m_gameState = nullptr;
        if (Engine::cProfile* profile = Engine::cProfile::m_this) {
            profile->setSaveSuppressed(true);
            delete profile;
        }
        m_gameState = new cGameState();
        // Runs after the old profile is gone and before load, so that load reads the restored
        // data.
        snapshot->restore(allowed);
        m_backupEnabled = backup;
        if (m_gameState) {
            m_gameState->load();
            // Only a positive number is put back, and it is saved at once: "42" replaces the
            // snapshot's id, while an empty text gives 0 and leaves the snapshot's value alone.
            if (std::atoi(user.c_str()) > 0) {
                cGameState::setString("login_client_user_id", user.c_str());
                m_gameState->save();
            }
        }
        return;
    } else if (m_gameState) {
        m_gameState->resetProfile();
    }
    if (m_gameState)
        m_gameState->load();
}

void cApp::checkAppVersion()
{
    const char* storedText = cGameState::getString("current_app_version", "");
    const std::string stored = storedText ? storedText : "";
    std::string running;
    getAppVersion(running, 0);
    // Compared before the new version is stored: with "v2.3" on record and "v2.3" running nothing
    // has changed, and a next start with "v2.4" sets the flag once.
    m_versionChanged = stored.empty() || stored != running;
    cGameState::setString("current_app_version", running.c_str());
    if (m_gameState)
        m_gameState->save();
}

bool cApp::onKey(unsigned int key, Engine::cView*)
{
    // The flag is only a request: updateScreen acts on it in the selection, shop and options
    // modes, and onUpdate clears it at the end of the frame.
    m_backRequest = key == 117 || key == 533;
    return m_backRequest;
}

bool cApp::onChar(wchar_t character, Engine::cView*)
{
    m_backRequest = character == 117 || character == 533;
    return m_backRequest;
}

void cApp::onResourcesReload()
{
    delete m_resourceUpdater;
    // While this object exists onUpdate serves it almost alone and onRender draws it in place of
    // the screen. A second reload replaces the updater and so begins again.
    m_resourceUpdater = new cResourceUpdater();
    cSelectionManager::onResourcesUpdated();
}

// Deletes what start and initServices created, apart from the objects that onShutdown releases
// itself. It runs after the last save of the game state and after the current screen was purged.
// An object added to start needs its own line here or in onShutdown, or it is leaked.
void cApp::deleteGlobals()
{
    destroy(m_buyStars);
    destroy(m_rateMe);
    destroy(m_freeStars);
    delete cMoPubDelegate::m_this;
    destroy(m_transactions);
    destroy(m_splash);
    destroy(m_game);
    destroy(m_options);
    destroy(m_shop);
    destroy(m_selection);
    destroy(m_mainMenu);
    destroy(m_toolTip);
    destroy(m_perks);
    destroy(m_towersHierarchy);
    destroy(m_gameState);
    destroy(m_loadingBar);
    destroy(m_gameSounds);
    destroyBonusActions();
    destroy(m_actionDialog);
    destroy(m_greetingBox);
    destroy(m_christmasView);
    destroy(m_prices);
    destroy(m_reminder);
    destroy(m_addStarsDialog);
    destroy(m_suppliesControl);
    destroy(m_tournamentNotification);
    destroy(m_tournamentEvents);
    destroy(m_promoComics);
}

bool cApp::onShutdown(void*)
{
    cGameState::savePaymentsHistory(false);
    tgn::parseProfileFinish();
    if (Engine::iLogic* logic = Engine::iLogic::m_this)
        logic->setStopped(true);
    // The level hands over its hero slots before the state is saved, not after.
    if (cGame* game = cGame::get())
        game->storeHeroSlots();
    if (m_gameState)
        m_gameState->save();
    // Must come before deleteGlobals, because it calls release on the current screen through the
    // pointer that is deleted there.
    purgeMode(m_mode);
    deleteGlobals();
    m_musicName.clear();
    if (Engine::cSoundManager* sound = Engine::cSoundManager::m_this)
        sound->stopMusic();
    destroy(m_particles);
    // The profile writes itself once more as it goes.
    delete Engine::cProfile::m_this;
    gfxRenderer::destroyInstance();
    delete Engine::cImageLoader::m_this;
    delete cServerScore::m_this;
    delete tgn::cServiceManager::m_this;
    releaseTwitter();
    // The stories manager was given the Facebook component, so it goes before that is released.
    // The two raw pointers below are only nulled, not deleted here.
    m_storiesManager.reset();
    releaseFacebook();
    m_facebook = nullptr;
    m_survivalFBDelegate = nullptr;
    releaseTapjoy();
    destroy(m_gameCenter);
    m_cloudMessaging.reset();
    m_botsList.reset();
    destroy(m_resourceUpdater);
    m_achievementNames.clear();
    m_started = false;
    m_state = STATE_NOT_STARTED;
    m_mode = -1;
    m_modalPause = false;
    return true;
}

// ---- modes ---------------------------------------------------------------------------

void cApp::setMode(int mode, int purge)
{
    // A request for the current mode does nothing, which is why applyMissionRequest changes m_mode
    // by hand before it enters a level again.
    if (mode == m_mode)
        return;
    // Refused before anything is changed, so the current screen goes on.
    if (mode < MODE_SPLASH || mode > MODE_OPTIONS) {
        Platform::log("(EE) cApp::setMode: no screen mode %d", mode);
        return;
    }
    // The second stage starts at the latest when the splash is left.
    if (m_mode == MODE_SPLASH)
        initServices();
    // From here onRender shows the loading bar and onUpdate leaves the screens alone, until
    // loadingStep finds the new one ready.
    m_state = STATE_LOADING;
    // Any value but 1 keeps the old screen's resources. The shop and the options are opened with
    // 0, so the level or menu below them can still be drawn and returned to without loading.
    if (purge == 1)
        purgeMode(m_mode);
    m_mode = mode;
    Platform::log(" --- Precaching resources for mode: %d", mode);
    switch (mode) {
    case MODE_SPLASH:
        hideBanner();
        if (m_splash)
            m_splash->precache();
        break;
    case MODE_MAIN_MENU:
    case MODE_SELECTION:
        setIdleTimerEnabled(true);
        showBanner();
        if (mode == MODE_MAIN_MENU && m_mainMenu)
            m_mainMenu->precache();
        if (mode == MODE_SELECTION && m_selection)
            m_selection->precache();
        break;
    case MODE_LEVEL:
        hideBanner();
        if (m_game)
            m_game->precache();
        break;
    case MODE_SHOP:
        hideBanner();
        if (m_shop)
            m_shop->precache();
        break;
    case MODE_OPTIONS:
        hideBanner();
        if (m_options)
            m_options->precache();
        break;
    default:
        break;
    }
}

// Only stores the request, so it may be made before the game has started; applyMissionRequest
// picks it up in a later frame.
void cApp::requestMission(int worldNumber, int mission)
{
    m_requestedWorld = worldNumber;
    m_requestedMission = mission;
}

// Enters the requested mission once a screen is running, and answers whether it did. On true
// onUpdate skips the overlays and the screen for that frame, as the mode has changed beneath them.
bool cApp::applyMissionRequest()
{
    if (m_requestedWorld < 0 || m_state != STATE_RUNNING || m_mode < 0 || !m_gameState)
        return false;
    const uint32_t number = static_cast<uint32_t>(m_requestedWorld);
    const int index = cWorld::getWorldIndex(number);
    const int mission = m_requestedMission;
    // Cleared before the index is tested, so a request for an unknown world is logged once and not
    // again in each frame.
    m_requestedWorld = m_requestedMission = -1;
    if (index < 0) {
        Platform::log("(WW) cApp: no world %u to play", number);
        return false;
    }
    Platform::log("(II) cApp: playing world %u mission %d", number, mission);
    m_gameState->m_lastWorld = index;
    m_gameState->m_lastMission = mission;
    m_gameState->m_gameMode = 0;
    // The selection screen is skipped: its tower tree is made here.
    delete m_towersHierarchy;
    m_towersHierarchy = new cTowersHierarchy(m_gameState->isTournament());
    if (m_mode == MODE_LEVEL) {
        // A level again: the running one goes first.
        purgeMode(MODE_LEVEL);
        // setMode would return at once for the mode that is already set, so another mode is put in
        // first. The level has been purged just above, hence the 0 in the next call.
        m_mode = MODE_SELECTION;
        setMode(MODE_LEVEL, 0);
    } else {
        setMode(MODE_LEVEL, 1);
    }
    return true;
}

void cApp::purgeMode(int mode)
{
    Platform::log(" --- Purge resources from mode: %d", mode);
    switch (mode) {
    case MODE_SPLASH:
        if (m_splash)
            m_splash->release();
        // The splash is deleted for good when it is left; the other screens only release their
        // resources and stay for the next visit.
        destroy(m_splash);
        break;
    case MODE_MAIN_MENU:
        if (m_mainMenu)
            m_mainMenu->release();
        break;
    case MODE_SELECTION:
        if (m_selection)
            m_selection->release();
        break;
    case MODE_LEVEL:
        if (m_game)
            m_game->release();
        break;
    case MODE_SHOP:
        if (m_shop)
            m_shop->release();
        break;
    case MODE_OPTIONS:
        if (m_options)
            m_options->release();
        break;
    default:
        break;
    }
}

void cApp::loadingStep()
{
    if (m_state == STATE_NOT_STARTED) {
        // Set before start, because the setMode inside start changes the state to loading. In the
        // other order that change would be overwritten and the splash would never be loaded.
        m_state = STATE_RUNNING;
        start();
        return;
    }
    if (m_state != STATE_LOADING)
        return;
    // A screen that does not exist counts as loaded, so a mode cannot hang in the loading state
    // for lack of its object.
    bool done = true;
    switch (m_mode) {
    case MODE_SPLASH:
        done = !m_splash || m_splash->loadStep() != 0;
        break;
    case MODE_MAIN_MENU:
        done = !m_mainMenu || m_mainMenu->loadStep() != 0;
        break;
    case MODE_SELECTION:
        if (m_selection) {
            // Only 1 ends the loading of this screen and of the options; for the others any value
            // but 0 does.
            done = m_selection->loadStep() == 1;
            if (m_christmasView)
                m_christmasView->load();
        }
        // The tower tree is built anew after each loading of the selection, so it follows the
        // present tournament setting.
        if (done) {
            delete m_towersHierarchy;
            m_towersHierarchy = new cTowersHierarchy(m_gameState && m_gameState->isTournament());
        }
        break;
    case MODE_LEVEL:
        // The banner is hidden again at each loading step of a level, not just on entry through
        // setMode.
        m_bannerState = 0;
        if (Engine::iEngine* engine = Engine::iEngine::m_this)
            engine->hideBanner();
        Platform::log("[cApp::hideBanner]");
        done = !m_game || m_game->loadStep() != 0;
        break;
    case MODE_SHOP:
        done = !m_shop || m_shop->loadStep() != 0;
        break;
    case MODE_OPTIONS:
        done = !m_options || m_options->loadStep() == 1;
        break;
    default:
        break;
    }
    if (!done)
        return;
    m_state = STATE_RUNNING;
    Platform::log(" --- Requested resources has been loaded.");
    // Loading may have taken long, so the clock is reset before the new screen's first update.
    if (Engine::iTime* time = Engine::iTime::m_this)
        time->reset();
}

// ---- frame update ----------------------------------------------------------------------

bool cApp::walkOverlays(float dt)
{
    // The order of the tests is the order of priority. True tells onUpdate that an overlay holds
    // the frame, and the screen below then gets no update.
    if (m_toolTip && m_toolTip->update(dt))
        return true;
    if (m_mode != MODE_SPLASH && m_mode != MODE_LEVEL) {
        if (m_tournamentEvents)
            m_tournamentEvents->update(dt);
        if (m_tournamentNotification && m_tournamentNotification->update(dt))
            return true;
    }
    // A dialog layer: its input step, then whether it is shown.
    auto dialog = [dt](cDialog* layer) {
        if (!layer)
            return false;
        layer->processInput(dt);
        return layer->isShown();
    };
    // The || chain stops at the first dialog that is shown, so those after it do not get their
    // input step in this frame.
    if (dialog(m_promoComics) || dialog(m_transactions) || dialog(m_addStarsDialog) || dialog(m_christmasView) ||
        dialog(m_rateMe) || dialog(m_buyStars) || dialog(m_freeStars))
        return true;
    if (m_mode != MODE_SPLASH && m_mode != MODE_LEVEL && m_actionDialog) {
        // Asked to show in every frame outside the splash and the levels; what isShown answers
        // afterwards decides whether it holds back the screen.
        m_actionDialog->show(true);
        if (dialog(m_actionDialog))
            return true;
    }
    return false;
}

void cApp::levelStep(float dt)
{
    if (!m_game)
        return;
    // The level's result picks the next screen. Results 1 and 2 both open the shop: after 1 the
    // level goes on when the shop closes, after 2 closing it leads to the selection. 3 and 5 go to
    // the selection with different views, 4 to the options and 6 to the main menu.
    const int result = m_game->update(dt);
    switch (result) {
    case 1:
    case 2:
        hideBanner();
        if (m_shop) {
            m_shop->m_returnMode = MODE_LEVEL;
            m_shop->m_showContinue = result == 2;
            m_shop->m_resumeLevel = result == 1;
        }
        // Purging is off, as the level stays loaded beneath the shop.
        setMode(MODE_SHOP, 0);
        break;
    case 3:
        hideBanner();
        if (m_selection)
            m_selection->m_requestedView = 2;
        setMode(MODE_SELECTION, 1);
        break;
    case 4:
        hideBanner();
        if (m_options) {
            m_options->m_fromLevel = true;
            m_options->m_returnMode = MODE_LEVEL;
        }
        setMode(MODE_OPTIONS, 0);
        break;
    case 5:
        if (m_selection)
            m_selection->m_requestedView = 3;
        setMode(MODE_SELECTION, 1);
        break;
    case 6:
        showBanner();
        setMode(MODE_MAIN_MENU, 1);
        break;
    default:
        break;
    }
}

void cApp::updateScreen(float dt)
{
    switch (m_mode) {
    case MODE_SPLASH: {
        if (!m_splash || m_splash->update(dt) != 1)
            break;
        if (cGameState::getInt("is_first_time_game_start", 1) != 0 &&
            cGameState::getInt("finish_missions_count", 0) == 0) {
            delete m_towersHierarchy;
            m_towersHierarchy = new cTowersHierarchy(m_gameState && m_gameState->isTournament());
        } else {
            setMode(MODE_MAIN_MENU, 1);
        }
        cGameState::setInt("is_first_time_game_start", 0);
        break;
    }
    case MODE_MAIN_MENU: {
        if (m_greetingBox && !m_greetingDone) {
            // The greeting holds back the whole menu until its box is finished. That is then
            // recorded in the profile, so isGreetingDone answers true at the next start, and the
            // box is deleted.
            if (!m_greetingBox->processInput(dt))
                break;
            m_greetingDone = true;
            cGameState::setInt("may9_greeting_dialog", 1);
            destroy(m_greetingBox);
        }
        const int result = m_mainMenu ? m_mainMenu->update(dt) : 0;
        if (result == 1) {
            hideBanner();
            if (m_options) {
                m_options->m_fromLevel = false;
                m_options->m_returnMode = MODE_MAIN_MENU;
            }
            setMode(MODE_OPTIONS, 0);
        } else if (result == 2 || result == 3) {
            if (m_selection)
                m_selection->m_requestedView = result == 2 ? 1 : 3;
            setMode(MODE_SELECTION, 1);
        }
        break;
    }
    case MODE_SELECTION: {
        const int result = m_selection ? m_selection->update(dt) : 0;
        if (result == 3) {
            hideBanner();
            setMode(MODE_LEVEL, 1);
        } else if (result == 2) {
            if (m_shop) {
                m_shop->m_returnMode = MODE_SELECTION;
                m_shop->m_showContinue = false;
                m_shop->m_resumeLevel = false;
            }
            setMode(MODE_SHOP, 0);
        } else if (result == 1) {
            setMode(MODE_MAIN_MENU, 1);
        }
        // The mode is tested again because a result handled above may have left the selection
        // already; the back request must not override that.
        if (m_backRequest && m_mode == MODE_SELECTION)
            setMode(MODE_MAIN_MENU, 1);
        break;
    }
    case MODE_LEVEL:
        levelStep(dt);
        break;
    case MODE_SHOP: {
        // The back request closes the shop just as its own input does.
        const bool closed = (m_shop && m_shop->processInput(dt)) || m_backRequest;
        if (!closed)
            break;
        m_backRequest = false;
        purgeMode(MODE_SHOP);
        const int back = m_shop ? m_shop->m_returnMode : MODE_MAIN_MENU;
        // Assigned directly instead of through setMode: the screen below was kept when the shop
        // opened, so it goes on at once without a loading phase.
        m_mode = back;
        if (back == MODE_LEVEL) {
            if (m_shop && m_shop->m_resumeLevel) {
                if (m_game) {
                    m_game->updateSupplyButtons();
                    m_game->startNewPacksTutorial();
                }
            } else {
                if (m_selection)
                    m_selection->m_requestedView = 2;
                // m_mode is the level's at this point, so the 1 makes setMode purge the level that
                // had been kept under the shop.
                setMode(MODE_SELECTION, 1);
            }
        } else {
            showBanner();
        }
        break;
    }
    case MODE_OPTIONS: {
        const bool closed = (m_options && m_options->processInput(dt)) || m_backRequest;
        if (closed) {
            purgeMode(MODE_OPTIONS);
            m_mode = m_options ? m_options->m_returnMode : MODE_MAIN_MENU;
            if (m_mode == MODE_MAIN_MENU)
                showBanner();
        }
        // In game mode 2 the level keeps running under the options. It matches onUpdate, where the
        // modal pause does not stop that mode either.
        if (m_gameState && m_gameState->m_gameMode == 2)
            levelStep(dt);
        break;
    }
    default:
        break;
    }
}

void cApp::onUpdate(float dt)
{
    // Done first, so that everything below works with this frame's touches.
    refreshTouches();
    if (Engine::cImageLoader* images = Engine::cImageLoader::m_this)
        images->update(dt);
    if (cServerScore* score = cServerScore::m_this)
        score->update();
    if (m_resourceUpdater) {
        // Until the updater answers 1, the rest of the frame is skipped, loading included. The
        // game goes on in the frame after its deletion.
        if (m_resourceUpdater->update() == 1)
            destroy(m_resourceUpdater);
        m_backRequest = false;
        return;
    }
    if (bonusActions) {
        updateBonusActions(dt);
        if (cBonusActionBase* fifty = findBonusAction("fifty_percent"))
            fifty->isAvailable();
    }
    // Set by composeMail and lifted by mailComposeFinished. The back request is dropped, so a
    // press made during the pause does not act on a screen afterwards.
    if (m_modalPause && !(m_gameState && m_gameState->m_gameMode == 2)) {
        m_backRequest = false;
        return;
    }
    tgn::updateServices(dt);
    if (m_reminder && m_mode != MODE_SPLASH)
        m_reminder->update();
    if (m_state == STATE_RUNNING) {
        if (cTutorialManager* tutorials = getTutorialManager())
            tutorials->update(dt);
        if (m_mode != MODE_SPLASH)
            if (cNotification* notification = getNotification())
                notification->update(dt);
        if (m_gameSounds)
            m_gameSounds->update(dt);
        // The order counts: a mission request is served before the overlays, and the screen is
        // updated only if neither has taken the frame.
        if (!applyMissionRequest() && !walkOverlays(dt))
            updateScreen(dt);
    }
    // Two tests, as the holder may exist and still be empty.
    if (m_cloudMessaging && *m_cloudMessaging)
        (*m_cloudMessaging)->update(&dt);
    // Cleared after the screens had their chance to read it, so a press does not last beyond its
    // frame.
    m_backRequest = false;
    // Comes last, so a mode chosen in this frame gets its first loading step at once. On the very
    // first frame this call runs start.
    loadingStep();
}

// ---- render ----------------------------------------------------------------------------

void cApp::onRender()
{
    if (m_modalPause)
        return;
    // Until start has created the renderer there is nothing to draw with, so the buffers are
    // cleared directly.
    if (!gfxRenderer::hasInstance()) {
        glClearColor(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        return;
    }
    gfxRenderer* renderer = gfxRenderer::getInstance();
    renderer->beginScene();
    renderer->setProjection(Engine::cVector2(0, 0),
                            Engine::cVector2(static_cast<float>(screenWidth), static_cast<float>(screenHeight)));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    renderer->clear(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]);
    // Just one of three pictures is drawn: the resource update, the loading bar or the running
    // screen. An update goes before loading.
    if (m_resourceUpdater) {
        m_resourceUpdater->draw();
    } else if (m_state == STATE_LOADING) {
        renderer->clear(0, 0, 0, 1);
        if (m_loadingBar)
            m_loadingBar->draw();
    } else if (m_state == STATE_RUNNING) {
        switch (m_mode) {
        case MODE_SPLASH:
            renderer->clear(0, 0, 0, 1);
            if (m_splash)
                m_splash->draw();
            break;
        case MODE_MAIN_MENU:
            if (m_mainMenu)
                m_mainMenu->draw();
            if (m_greetingBox && !m_greetingDone) {
                Engine::cWString text;
                getText(text, "may9greeting", "common/messages.xml");
                m_greetingBox->setText(text, 0);
                // The box is first shown from here, not from updateScreen, which only handles its
                // input.
                if (!m_greetingBox->isShown())
                    m_greetingBox->show(true);
                m_greetingBox->draw();
            }
            break;
        case MODE_SELECTION:
            if (m_selection)
                m_selection->draw();
            break;
        case MODE_LEVEL:
            if (m_game)
                m_game->draw();
            break;
        case MODE_SHOP:
            // The screen from which the shop was opened is drawn first and the shop over it; the
            // options below do the same with the menu or the level.
            if (m_shop && m_shop->m_returnMode == MODE_SELECTION && m_selection)
                m_selection->draw();
            if (m_shop && m_shop->m_returnMode == MODE_LEVEL && m_game)
                m_game->draw();
            if (m_shop)
                m_shop->draw();
            break;
        case MODE_OPTIONS:
            if (m_options && m_options->m_returnMode == MODE_MAIN_MENU && m_mainMenu)
                m_mainMenu->draw();
            if (m_options && m_options->m_returnMode == MODE_LEVEL && m_game)
                m_game->draw();
            if (m_options)
                m_options->draw();
            break;
        default:
            break;
        }
        // The overlays follow the screen, and a later one covers an earlier one, so the action
        // dialog ends up on top.
        if (m_christmasView)
            m_christmasView->draw();
        if (m_buyStars)
            m_buyStars->draw();
        if (m_freeStars)
            m_freeStars->draw();
        if (m_rateMe)
            m_rateMe->draw();
        if (cTutorialManager* tutorials = getTutorialManager())
            tutorials->draw();
        if (m_mode != MODE_SPLASH)
            if (cNotification* notification = getNotification())
                notification->draw();
        if (m_mode != MODE_SPLASH && m_mode != MODE_LEVEL && m_tournamentNotification)
            m_tournamentNotification->draw();
        if (m_promoComics)
            m_promoComics->draw();
        if (m_toolTip)
            m_toolTip->draw();
        if (m_addStarsDialog)
            m_addStarsDialog->draw();
        if (m_transactions)
            m_transactions->draw();
        if (m_actionDialog)
            m_actionDialog->draw();
    }
    renderer->endScene();
    // The developer overlay over the whole frame, in frame-buffer pixels.
    if (auto* graphics = dynamic_cast<Engine::cGraphics*>(Engine::iGraphics::m_this)) {
        if (graphics->getDeveloperMode()->isEnabled()) {
            // Entries 2 and 3 of the viewport are its width and height. The projection is changed
            // only after endScene, so the game's own frame keeps the virtual screen units.
            GLint viewport[4] = {0, 0, 0, 0};
            glGetIntegerv(GL_VIEWPORT, viewport);
            renderer->setProjection(Engine::cVector2(0, 0), Engine::cVector2(static_cast<float>(viewport[2]),
                                                                               static_cast<float>(viewport[3])));
            graphics->drawDeveloperOverlay();
        }
    }
}

// ---- banners and advertisements ---------------------------------------------------------

void cApp::showBanner()
{
    // A player who has bought stars gets no banner, and the engine is not asked for one.
    if (m_gameState && cGameState::getInt("buy_stars_count", 0) > 0) {
        m_bannerState = 0;
        return;
    }
    cNotification* notification = getNotification();
    if (notification && !notification->isIdle()) {
        // State 2 records a banner wanted while a notification is busy, without a call to the
        // engine; state 1 means that the engine was asked to show it.
        m_bannerState = 2;
        logBanner();
        return;
    }
    m_bannerState = 1;
    if (Engine::iEngine* engine = Engine::iEngine::m_this)
        engine->showBanner();
    logBanner();
}

void cApp::hideBanner()
{
    m_bannerState = 0;
    if (Engine::iEngine* engine = Engine::iEngine::m_this)
        engine->hideBanner();
    Platform::log("[cApp::hideBanner]");
}

bool cApp::showInterstitial(const char* placement, bool force)
{
    const uint32_t now = Platform::getClockMilliseconds();
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to 0x100 it is 512
    // ms. The separate flag is needed because the stored time starts at 0, which would otherwise
    // read as an earlier showing.
    if (!force && s_interstitialShown && now - m_lastInterstitial < kInterstitialIntervalMs)
        return false;
    // The fixed placement is tried first and does not depend on "ads_disabled"; only the caller's
    // placement below does.
    bool shown = Platform::showInterstitial(Engine::cString("tavrell"));
    if (!shown) {
        if (!m_gameState || cGameState::getInt("ads_disabled", 0) == 1)
            return false;
        shown = Platform::showInterstitial(Engine::cString(placement ? placement : ""));
    }
    // A forced interstitial and a failed one leave the interval as it was, so neither delays the
    // next regular one.
    if (shown && !force) {
        m_lastInterstitial = now;
        s_interstitialShown = true;
    }
    return shown;
}

bool cApp::areAdsEnabled()
{
    // Without a game state the answer is no; a missing setting reads as 0 and leaves the
    // advertisements on.
    return m_gameState && cGameState::getInt("ads_disabled", 0) != 1;
}

// ---- accessors -----------------------------------------------------------------------------

cNotification* cApp::getNotification()
{
    // Callers should ask each time and not keep the pointer, since it comes from a game state that
    // reloads and restores delete. The same holds for the prize box control and the tutorials
    // below.
    return m_gameState ? m_gameState->notifications() : nullptr;
}

cPrizeBoxAdditionalContol* cApp::getPrizeBoxControl()
{
    return m_gameState ? m_gameState->prizeBoxControl() : nullptr;
}

cTutorialManager* cApp::getTutorialManager()
{
    return m_gameState ? m_gameState->tutorials() : nullptr;
}

CloudMessagingHolder* cApp::getCloudMessaging()
{
    return m_cloudMessaging.get();
}

cBotsList* cApp::getBotsDelegate()
{
    return m_botsList.get();
}

void cApp::getText(Engine::cWString& out, const char* element, const char* file)
{
    // Emptied first, so a missing file or element leaves an empty text and not the caller's old
    // one.
    out.clear();
    const cXmlHolder document{Engine::cString(file ? file : "")};
    const Engine::iXML* child = childOf(document.get(), element);
    if (!child) {
        Platform::log("can't find text message %s / %s ", file ? file : "", element ? element : "");
        return;
    }
    out = child->getAttribute("string");
    if (Engine::iStringManager* strings = Engine::iStringManager::m_this)
        out = strings->translate(out);
}

bool cApp::isAchievementCompleted(const int* kind)
{
    if (!kind || !g_achievements_system || m_achievementNames.empty())
        return false;
    const auto found = m_achievementNames.find(*kind);
    if (found == m_achievementNames.end())
        return false;
    // Progress above 99 counts as completed, the same limit as in the mask below.
    return g_achievements_system->getProgress(found->second) > 99;
}

int cApp::getCompletedAchievementsMask()
{
    uint32_t mask = 0;
    if (!g_achievements_system)
        return 0;
    for (const auto& entry : m_achievementNames) {
        // Ids that differ by 256 share a bit: 5 and 261 both set bit 5, which is 32. Results
        // outside 0 to 31, negative ones included, have no bit, and the test keeps the shift in
        // range.
        const int kind = entry.first % 256;
        if (kind >= 0 && kind < 32 && g_achievements_system->getProgress(entry.second) > 99)
            mask |= 1u << kind;
    }
    return static_cast<int>(mask);
}

Engine::cString cApp::getPromoCode()
{
    if (!m_gameState)
        return Engine::cString();
    const char* code = cGameState::getString("promocode", "");
    return Engine::cString(code ? code : "");
}

// Adds up the mission scores of the worlds and returns a label such as "Missions: 12, Score:
// 3400". runProfileBackup also uses the text to tell whether progress was made. Without a game
// state or a world list it is empty.
std::string cApp::getProfileBackupName()
{
    if (!m_gameState)
        return std::string();
    const cXmlHolder document{Engine::cString(cWorld::kWorldsFile)};
    const Engine::iXML* worlds = childOf(document.get(), "worlds");
    if (!worlds)
        return std::string();
    // The smaller count is used, so the loop exceeds neither the game state's worlds nor the
    // file's entries.
    const int count = std::min<int>(m_gameState->getWorldCount(), static_cast<int>(worlds->getChildCount()));
    // Summed in 64 bits, as many int scores together can exceed an int. A mission without a score
    // adds 0.
    int64_t score = 0;
    for (int index = 0; index < count; ++index) {
        const Engine::iXML* world = cWorld::getWorldXml(document.get(), index);
        if (!world)
            continue;
        uint32_t number = 0;
        number << world->getAttribute("world_number");
        const cXmlHolder missions{Engine::cString(world->getAttribute("path"))};
        if (!missions)
            continue;
        int32_t missionCount = static_cast<int32_t>(missions->getChildCount(Engine::cString("mission")));
        m_gameState->capMissionCount(number, missionCount);
        for (int32_t mission = 0; mission < missionCount; ++mission)
            score += cGameState::getInt(
                formatProfileProperty2(PP_WORLD_MISSION_SCORE, static_cast<int>(number), mission), 0);
    }
    const std::string name = "Missions: " + std::to_string(cGameState::getInt("finish_missions_count", 0)) +
                             ", Score: " + std::to_string(score);
    Platform::log("Backup %s", name.c_str());
    return name;
}

void cApp::runProfileBackup(const bool* force)
{
    if (!m_backupEnabled)
        return;
    static std::string previous;
    const std::string name = getProfileBackupName();
    // The last label serves as the mark of change: with the same mission count and score as before
    // no new backup is made. Passing a pointer at all is what forces one; the value behind it is
    // not read.
    if (!force && name == previous)
        return;
    previous = name;
    Platform::log("runBackup %s", name.c_str());
    if (Engine::iEngine* engine = Engine::iEngine::m_this)
        engine->runBackup(Engine::cString(name));
}

void cApp::playMusic(const char* name)
{
    Engine::cSoundManager* sound = Engine::cSoundManager::m_this;
    // Null forgets the name as well as stopping the music, so the same track can be started again
    // later.
    if (!name) {
        m_musicName.clear();
        if (sound)
            sound->stopMusic();
        return;
    }
    // A repeated request for the current track returns here, so the music does not start over.
    if (m_musicName == name)
        return;
    m_musicName = name;
    // An empty name is remembered but plays nothing, and it does not stop what is playing; only
    // null does that.
    if (!m_musicName.empty() && sound)
        sound->playMusic(m_musicName);
}

void cApp::setSoundPaused(bool paused)
{
    if (Engine::cSoundManager* sound = Engine::cSoundManager::m_this)
        sound->setPaused(paused);
}

void cApp::quit() { Platform::requestQuit(); }
