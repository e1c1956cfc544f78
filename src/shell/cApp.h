#pragma once
// The game's application layer: the engine callbacks (initialise, frame
// update and render, pause, profile reload, resource reload, shut-down),
// the six screen modes and the switch between them, the overlay chain, the
// banner and interstitial rules, and the application globals through which
// every screen, overlay and manager is reached. Every global may be null;
// users test it first. Main thread only.

#include "cString.h"
#include "cVector2.h"
#include "game/cooperation/iCloudMessaging.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class cActionDialog;
class cAddStarsDialog;
class cBotsList;
class cBuyStars;
class cChristmasActionGreetingView;
class cComplexReminder;
class cExplodingManager;
class cFacebookComponent;
class cFreeStars;
class cGame;
class cGameSoundManager;
class cGameState;
class cMainMenu;
class cMessageBox;
class cNotification;
class cOptions;
class cPerks;
class cPrices;
class cPrizeBoxAdditionalContol;
class cProgressBar;
class cPromoComics;
class cRateMe;
class cResourceUpdater;
class cSelectionManager;
class cShop;
class cSplash;
class cSuppliesControl;
class cSurvivalFBDelegate;
class cToolTip;
class cTournamentEventManager;
class cTournamentNotification;
class cTowersHierarchy;
class cTransactions;
class cTutorialManager;
namespace Engine {
class cFacebookStoriesManager;
class iGameCenterController;
class cView;
} // namespace Engine
namespace tgn {
class cSavedProfile;
}

class cApp {
public:
    enum eMode { MODE_SPLASH = 0, MODE_MAIN_MENU = 1, MODE_SELECTION = 2, MODE_LEVEL = 3, MODE_SHOP = 4,
                 MODE_OPTIONS = 5 };
    enum eState { STATE_NOT_STARTED = 0, STATE_RUNNING = 1, STATE_LOADING = 2 };

    // The colour a frame is cleared to before any screen draws (red, green,
    // blue, alpha): the splash and loading frames are black.
    static constexpr float kClearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Seconds between two interstitials shown through the rate limit.
    static constexpr uint32_t kInterstitialIntervalMs = 60 * 1000;

    // ---- engine callbacks --------------------------------------------------------
    // Installs the update, render, pause, reload-profile, key and resource
    // reload callbacks (each when its service exists), the ad adapter, the
    // image loader, the score server and the Game Center controller. True.
    static bool onInit(void* userData);
    // Saves and deletes everything in a fixed order; every global is null after. True.
    static bool onShutdown(void* userData);
    // The first update's start: game state, screens, overlays, managers, mode 0.
    static void start();
    // The second stage (online services, sounds, perks, tool tips, particles,
    // tournament); only the first call does anything.
    static void initServices();
    static void onUpdate(float dt);
    static void onRender();
    // 1 pausing, 0 resuming.
    static void onPause(int paused);
    static void onReloadProfile();
    // A null snapshot resets the profile instead.
    static void restoreProfile(tgn::cSavedProfile* snapshot);
    static void checkAppVersion();
    // Whether the May 9 greeting needs no showing: a language other than
    // "ru", the greeting already seen, or the "may9" action inactive.
    static bool isGreetingDone();
    // The back request becomes (code is 117 or 533); answers that.
    static bool onKey(unsigned int key, Engine::cView* view);
    static bool onChar(wchar_t character, Engine::cView* view);
    static void onResourcesReload();

    // Deletes the game state (when there is one) and makes a new one.
    static cGameState* replaceGameState();

    // ---- modes -----------------------------------------------------------------------
    // Outside 0..5 is refused with an error line; the current mode changes nothing.
    static void setMode(int mode, int purge);
    // Plays that mission of the world with that number as soon as the game
    // runs and no screen is loading (scripted runs); an unknown world is
    // logged and dropped.
    static void requestMission(int worldNumber, int mission);
    // Enters the requested mission when it can; true when it did.
    static bool applyMissionRequest();
    static void purgeMode(int mode);
    static void loadingStep();

    // ---- banners and advertisements ---------------------------------------------------
    static void showBanner();
    static void hideBanner();
    static bool showInterstitial(const char* placement, bool force);
    static bool areAdsEnabled();

    // ---- accessors ------------------------------------------------------------------------
    static cNotification* getNotification();
    static cPrizeBoxAdditionalContol* getPrizeBoxControl();
    static cTutorialManager* getTutorialManager();
    static CloudMessagingHolder* getCloudMessaging();
    static cBotsList* getBotsDelegate();
    // The translated "string" of the file's element; empty (and logged) when missing.
    static void getText(Engine::cWString& out, const char* element, const char* file);
    static bool isAchievementCompleted(const int* kind);
    static int getCompletedAchievementsMask();
    static int getAllNotificationsMask() { return static_cast<int>(0xfcffffffu); }
    static Engine::cString getPromoCode();
    static bool hasPromoCode() { return !getPromoCode().empty(); }
    static int getPromoCodeBonusPercent() { return 30; }
    // "Missions: N, Score: S" over the configured worlds' mission scores
    // (logged as "Backup %s"); empty without a game state or worlds file.
    static std::string getProfileBackupName();
    // While backups are allowed: the engine's backup with that name, unless
    // force is null and the name is the one of the previous call.
    static void runProfileBackup(const bool* force);
    static void playMusic(const char* name);
    static void setSoundPaused(bool paused);
    // Quits as a window close does (resign, background, terminate).
    static void quit();

    // ---- touch polling over the per-frame cache ------------------------------------------
    struct sFingerState {
        bool down = false;
        bool changed = false;
    };
    static int getTouchCount();
    // The raw state of pointer i; creates its cache entry on first use.
    static bool pollTouch(unsigned int i, Engine::cVector2* point = nullptr);
    // pollTouch and not consumed.
    static bool isTouchDown(unsigned int i, Engine::cVector2* point = nullptr);
    // Whether pointer i's down state changed at the start of this frame.
    static bool isTouchChanged(unsigned int i);
    static bool isTouchConsumed(unsigned int i);
    // Pointers 9 and above share one flag.
    static void consumeTouch(unsigned int i);
    static float getTapDistance();
    // Frame start: clears the consumed flags and refreshes every cached pointer.
    static void refreshTouches();

    // ---- application globals -------------------------------------------------------------
    static int m_state;
    static int m_mode;
    // A requested world number and mission; -1: none.
    static int m_requestedWorld;
    static int m_requestedMission;
    static Engine::iGameCenterController* m_gameCenter;
    static cGameState* m_gameState;
    static cProgressBar* m_loadingBar;
    static cSplash* m_splash;
    static cMainMenu* m_mainMenu;
    static cSelectionManager* m_selection;
    static cGame* m_game;
    static cShop* m_shop;
    static cOptions* m_options;
    static cTowersHierarchy* m_towersHierarchy;
    static cResourceUpdater* m_resourceUpdater;
    static cGameSoundManager* m_gameSounds;
    static cPerks* m_perks;
    static cToolTip* m_toolTip;
    static cExplodingManager* m_particles;
    static cTournamentNotification* m_tournamentNotification;
    static cTournamentEventManager* m_tournamentEvents;
    static cTransactions* m_transactions;
    static cBuyStars* m_buyStars;
    static cFreeStars* m_freeStars;
    static cRateMe* m_rateMe;
    static cActionDialog* m_actionDialog;
    static cAddStarsDialog* m_addStarsDialog;
    static cChristmasActionGreetingView* m_christmasView;
    static cPromoComics* m_promoComics;
    static cMessageBox* m_greetingBox;
    static cPrices* m_prices;
    static cComplexReminder* m_reminder;
    static cSuppliesControl* m_suppliesControl;
    static std::unique_ptr<CloudMessagingHolder> m_cloudMessaging;
    static std::unique_ptr<cBotsList> m_botsList;
    // Owned by the Facebook implementation; cleared with it.
    static cSurvivalFBDelegate* m_survivalFBDelegate;
    static cFacebookComponent* m_facebook;
    static std::unique_ptr<Engine::cFacebookStoriesManager> m_storiesManager;
    static std::map<int, Engine::cString> m_achievementNames;
    static bool m_versionChanged;
    static bool m_greetingDone;
    // Set by a back key of the frame, cleared at the end of every update.
    static bool m_backRequest;
    static std::map<unsigned int, sFingerState> m_fingers;
    static bool m_touchConsumed[10];
    static float m_tapDistance;
    // The mail composer is on screen: update and render are held.
    static bool m_modalPause;
    static Engine::cString m_musicName;
    static Engine::cString m_menuMusic;
    static int m_bannerState;
    // Wall-clock milliseconds of the last rate-limited interstitial.
    static uint32_t m_lastInterstitial;
    // Set when a prize box was destroyed; cleared when the resume file is deleted.
    static bool m_prizeBoxFlag;
    // Whether start has run since the last onInit.
    static bool m_started;
    // Lets runProfileBackup start backups.
    static bool m_backupEnabled;

private:
    static void updateScreen(float dt);
    static void levelStep(float dt);
    static bool walkOverlays(float dt);
    static void deleteGlobals();
};
