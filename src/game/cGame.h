#pragma once
// The level screen: one mission on the map with its camera, the enemy side,
// towers, bullets, wrecks, effects, the heads-up display of "game/game.xml"
// and the money and lives panel; a small state machine runs the waves, the
// victory or defeat, the hero-tower collection and the closing dialogs, and
// answers the shell a result code. The dialogs the level shows belong to
// their own classes: the level asks for them through the virtual show...
// hooks below (they only record the request here) and is told the buttons
// pressed through the on... operations.

#include "shell/cResourceLoader.h"
#include "state/iSerializable.h"

#include "cString.h"
#include "cVector2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class cFacebookStoriesManager;
}
class cBonusButton;
class cBonusDialog;
class cBulletsManager;
class cDialog;
class cGameOver;
class cInGameMenu;
class cNextMission;
class cDissolvingManager;
class cEmitter;
class cEnemyManager;
class cEntryPointMarkers;
class cFloatingText;
class cGameSoundManager;
class cGameState;
class cNextAttack;
class cPanZoom;
class cCollectHeroTowers;
class cTowersBar;
class cStatistic;
class cSurvivalOver;
class cTowersManager;
class cWaveInfoEffect;
class cWorld;
class cAmenityBase;
class cEvilView;
class cNastyBase;
class cNewPacks;
class cOlympicBonusView;
class cNewYearRescueView;
class cNewYear2013SantaClausEffect;
class cNewYear2014View;
class gfxSprite;
class guiManager;

class cGame : public iSerializable, public cResourceLoader {
public:
    static constexpr const char* kLayoutFile = "game/game.xml";
    static constexpr int kPrecacheCount = 17;
    static const char* const kPrecacheFiles[kPrecacheCount];

    enum eState {
        STATE_PLAY = 0,
        STATE_IN_GAME_MENU = 1,
        STATE_WAVE_END = 2,
        STATE_START_WAVE = 3,
        STATE_MISSION_WON = 4,
        STATE_COLLECT_AFTER_WIN = 5,
        STATE_COLLECT_AFTER_LOSS = 6,
        STATE_MISSION_LOST = 7,
        STATE_SURVIVAL_OVER = 8,
        STATE_NEW_YEAR_RESCUE_VIEW = 9,
    };

    // Ids of the heads-up display.
    enum eHud {
        HUD_BACK = 1,
        HUD_PAUSE_TITLE = 2,
        HUD_PAUSE = 3,
        HUD_START_WAVE = 4,
        HUD_SPEED_UP = 5,
        HUD_REPAIR = 7,
        HUD_RESURRECTION = 8,
        HUD_STRIKE = 9,
        HUD_GOD_HAND = 10,
        HUD_BONUS = 11,
        HUD_BANK = 12,
        HUD_WAITING = 14,
    };

    // The confirmation the level itself opens.
    // The star confirmations follow CONFIRM_HERO.
    enum eConfirmation {
        CONFIRM_NONE,
        CONFIRM_EXIT,
        CONFIRM_RESTART,
        CONFIRM_MISSIONS,
        CONFIRM_HERO,
        CONFIRM_NO_STARS,
        CONFIRM_NO_MONEY,
        CONFIRM_BUY_FOR_STARS,
        CONFIRM_HERO_SLOT,
        CONFIRM_SELL,
    };

    // What the mission-won dialog shows.
    struct sResults {
        int32_t killed = 0;
        int32_t built = 0;
        int32_t spent = 0;
        int32_t saved = 0;
        int32_t missionScore = 0;
        int32_t worldScore = 0;
        int32_t stars = 0;
        int32_t mission = 0;
        std::wstring worldName;
    };

    cGame();
    ~cGame() override;
    cGame(const cGame&) = delete;
    cGame& operator=(const cGame&) = delete;

    // The running level; null when none runs.
    static cGame* get();

    // The level block of the resume file. A damaged block marks the file as
    // failed; the mission then starts afresh.
    void save(Engine::iFile* file) override;
    void load(Engine::iFile* file) override;

    // ---- screen ----------------------------------------------------------------------
    // Builds the level over the game state's last world and mission: the HUD
    // of "game/game.xml", the managers, the statistic panel, world, camera,
    // markers and towers; then the mission starts (paused). False without a
    // game state or when the world or the mission cannot be loaded.
    bool loadLevel();
    // Drops everything the level built; cGame::get answers null again.
    void releaseLevel();
    void precache() override;
    int loadStep() override;
    void release() override;
    bool isLoaded() const { return m_world != nullptr; }
    // A new enemy side for the loaded world.
    void startEnemies();
    // One frame; the result code for the shell: 0 stay, 1 shop, 2 shop before
    // the next mission, 3 selection, 4 options, 5 selection after survival,
    // 6 main menu.
    virtual int update(float dt);
    virtual void draw();
    virtual void storeHeroSlots() {}

    // ---- rules -------------------------------------------------------------------------
    bool startWorldMission(int worldIndex, int mission);
    bool startMission(int mission);
    void restartMission();
    void restartWave();
    void nextMission();
    // Wave n; false (state 0, nothing started) when the mission has no such
    // wave: n compares unsigned, so -1 is refused too (not in tournament mode).
    bool startWave(int n);
    void playStep(float t);
    void finishWave(float dt);
    // The won mission's medal, stars, score and notices (finishWave's victory).
    void creditVictory(float dt);
    void enterCollection(int finalState);
    void finishCollection();
    void fullRestore();
    // The partial restore's video request; only the dismissal after it counts.
    void partialRestore();
    // The advertisement adapter's state change (5: dismissed).
    void onAdState(int state);

    // The medal for the lives kept: 4 gold (all), 3 silver (45 % or more), 2 bronze.
    static int medalFor(int32_t lives, int32_t livesStart);
    // The sub-step lengths of a play step of t seconds.
    static std::vector<float> subSteps(float t, bool speedUp, int factor);
    // Stars earned for the medal: the rise of the mission's best finish
    // money (stored), plus the co-op bonus; adds the rise to the world's stars.
    int32_t awardStars(int medal);
    // Both enemy factors after the medal.
    void autoBalance(int medal);
    // Stores the medal when better; counts a first medal once.
    void storeMedal(int medal);
    // Opens the next mission (or the next world's first).
    void unlockNext();
    void queueWorldNotifications();
    // Raises the mission's best score; answers the mission score.
    int32_t updateScore(sResults& results);
    sResults makeResults() const;

    // ---- dialog buttons (connected to the dialogs by their owners) --------------------
    void onMissionWonRestart() { restartMission(); }
    void onMissionWonNext();
    void onMissionWonMainMenu();
    void onMissionWonMissions();
    void onMissionLostRestart();
    void onMissionLostShop();
    void onMissionLostMainMenu();
    void onMissionLostMissions();
    void onMenuExit() { openConfirmation(CONFIRM_EXIT); }
    void onMenuRestart() { openConfirmation(CONFIRM_RESTART); }
    void onMenuMissions() { openConfirmation(CONFIRM_MISSIONS); }
    void onMenuResume();
    void onMenuShop();
    void onMenuOptions() { m_pendingResult = 4; }

    // ---- hooks for the dialogs, the tower bar and the abilities of other classes ------
    // Each records the request; their owners override or connect them.
    // The level's own dialogs (cGameDialogs.cpp) record the request too.
    virtual void showMissionWon(int medal, const sResults& results);
    virtual void hideMissionWon();
    virtual void showMissionLost();
    virtual void hideMissionLost();
    virtual void showSurvivalOver();
    virtual void showInGameMenu();
    virtual void hideInGameMenu();
    // The pressed id of the shown dialog this frame (0 none).
    virtual int processMissionWon(float dt);
    virtual int processMissionLost(float dt);
    virtual int processSurvivalOver(float dt);
    virtual int processInGameMenu(float dt);
    virtual void openGetMoneyLives() { ++m_moneyLivesRequests; }
    // (cGameLevelDialogs.cpp) "game/all_missions_completed.xml" and
    // "game/buy_next_missions.xml"; both hold the level while they exist.
    virtual void showAllMissionsCompleted();
    virtual void showBuyNextMissions();
    // The survival dialog's buttons: again, exit, continue for stars.
    void onSurvivalAgain();
    void onSurvivalExit();
    void onSurvivalContinue();
    void endSurvival();
    // The end of a survival game: its score to the tournament, the stars of
    // the waves not yet rewarded, both to the dialog; 0 without a game state.
    int32_t scoreSurvival();
    // The score of the survival game so far.
    int32_t survivalScore() const;
    // The supply type whose new-packs dialog opens after a win (-1: none):
    // the first type, 0 to 3, still locked whose unlock mission the finished
    // missions have reached.
    virtual int newPackToShow();
    // Marks the notice shown, saves and opens the new-packs dialog for that
    // type; its click shows the mission-won dialog.
    virtual void openNewPacks(int type);
    void onNewPacksClosed();
    // Ends the mission's timed report event with its reason.
    void endMissionEvent(const char* reason) const;
    // The advertisement adapter: show the loaded video / load the next.
    virtual void showVideo();
    virtual void loadNextVideo();
    // Tower bar: idle, its frame (the kind of a dragged tower, -1 none),
    // hero placement, the hero slots.
    virtual bool isTowersBarIdle() const;
    virtual int updateTowersBar(float dt);
    virtual bool isDragFromHeroSlot() const { return m_dragFromHero; }
    virtual void setHeroPlacement(bool on);
    virtual void readHeroSlots();
    virtual void writeHeroSlots(bool rebuild);
    // The bar, then the collection panel's banners.
    virtual void drawTowersBar();
    // The hero-tower collection panel: start, stop, idle, frame.
    virtual void startCollectionPanel(bool afterDefeat);
    virtual void stopCollectionPanel();
    virtual bool isCollectionPanelIdle() const;
    virtual void updateCollectionPanel(float dt);
    // Where the finger is, in map units (the point a dragged tower starts at).
    Engine::cVector2 touchOnMap() const;
    // A HUD press of 7 to 11: the supplies (the shop when one is wanted and
    // none is left) and the bonus.
    virtual void onAbilityButton(int id);
    // Starts or finishes a tutorial of the tutorial manager.
    virtual void onTutorial(int tutorial, bool start);

    cWorld* getWorld() const { return m_world.get(); }
    cEnemyManager* getEnemyManager() const { return m_enemyManager.get(); }
    cTowersManager* getTowersManager() const { return m_towersManager.get(); }
    cTowersBar* getTowersBar() const { return m_bar.get(); }
    cBulletsManager* getBulletsManager() const { return m_bulletsManager.get(); }
    cDissolvingManager* getDissolvingManager() const { return m_dissolving.get(); }
    cFloatingText* getFloatingTexts() const { return m_floatingTexts.get(); }
    cEntryPointMarkers* getEntryMarkers() const { return m_entryMarkers.get(); }
    cNextAttack* getNextAttack() const { return m_nextAttack.get(); }
    cStatistic* getStatistic() const { return m_statisticPanel.get(); }
    guiManager* getHud() const { return m_hud.get(); }
    cDialog* getConfirmation() const { return m_confirmation.get(); }
    cNextMission* getMissionWonDialog() const { return m_missionWon.get(); }
    cGameOver* getMissionLostDialog() const { return m_missionLost.get(); }
    cInGameMenu* getInGameMenu() const { return m_inGameMenu.get(); }
    cBonusDialog* getBonusDialog() const { return m_bonusDialog.get(); }
    cNewPacks* getNewPacksDialog() const { return m_newPacks.get(); }
    cOlympicBonusView* getOlympicView() const { return m_olympicView.get(); }
    // The Olympic offer exists and is shown (also while it hides).
    bool isOlympicViewActive() const;
    cSurvivalOver* getSurvivalOverDialog() const { return m_survivalOver.get(); }
    cDialog* getBuyMissionsDialog() const { return m_buyMissionsDialog.get(); }
    cDialog* getAllMissionsDialog() const { return m_allMissionsDialog.get(); }
    cDialog* getMessageDialog() const { return m_messageDialog.get(); }
    eConfirmation getConfirmationKind() const { return m_confirmKind; }
    int getState() const { return m_state; }
    void setState(int state) { m_state = state; }
    int getPendingResult() const { return m_pendingResult; }
    void setPendingResult(int result) { m_pendingResult = result; }
    // New lives for the bases to show.
    void setLives(int lives);

    // Level hooks of destroyed units.
    // Reveals the bonus star at the map point (a dropped bonus).
    virtual void showBonusButton(const Engine::cVector2& position);
    cBonusButton* getBonusButton() const { return m_bonusButton; }
    // A prize box button ("prize_button" of the layout) at the map point.
    virtual void addPrizeBox(const Engine::cVector2& position);
    // Whether the time-limited action of that name runs (the registry's
    // answer; false without it).
    virtual bool isBonusActionActive(const char* name) const;

    // ---- level dialogs and hooks of the towers manager --------------------------------
    struct sStarOffer {
        bool open = false;
        int money = 0;
        int stars = 0;
        int missing = 0;
    };
    // "game/confirmation_sell.xml"; its left button sells the selected tower.
    virtual void confirmSell();
    // (cGameDialogs.cpp) The star confirmations: "game/confirmation_nostars.xml"
    // (left: the star-buying dialog) or "game/confirmation_nomoney.xml" (left:
    // the towers manager's upgrade for stars), "game/confirmation_buy_for_stars.xml"
    // (left: the pending tower bought for stars, right: dropped), and the star
    // balance's own dialog.
    virtual void offerStars(int stars, bool inStars);
    virtual void offerBuyForStars(int money, int stars, int missing);
    virtual void openBuyStars();
    // The dialog that buys one more hero slot for that many stars ("hero" /
    // "confirmation_dialog" of "game/towers_bar.xml"); its buttons call the
    // tower bar's cHeroSlots::buySlot and closeDialog.
    virtual void openBuyHeroSlot(int stars);
    virtual void releaseResurrectionButton(const Engine::cVector2& touch) { (void)touch; }
    // Pause on or off: the HUD's pause control, the title, the game state.
    virtual void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    // Something of the level holds the input: a dialog, a hazard.
    virtual bool isModalActive() const;
    void addRepairMoney(int amount) { m_repairMoney += amount; }
    void requestShop() { m_shopRequested = true; }
    // Opens one of the level's own confirmations.
    void openConfirmation(eConfirmation kind);

    bool m_sellConfirmOpen = false;
    bool m_noMoneyOpen = false;
    bool m_noStarsOpen = false;
    int m_offeredStars = 0;
    sStarOffer m_buyForStars;
    int m_buyStarsRequests = 0;
    int m_buyHeroSlotRequests = 0;
    int m_buyHeroSlotPrice = 0;
    int m_resurrectionsUsed = 0;
    int m_repairMoney = 0;
    bool m_shopRequested = false;

    // Recorded requests of the hooks.
    bool m_missionWonShown = false;
    bool m_missionLostShown = false;
    bool m_survivalOverShown = false;
    bool m_inGameMenuShown = false;
    int m_shownMedal = 0;
    sResults m_shownResults;
    int m_moneyLivesRequests = 0;
    int m_allMissionsRequests = 0;
    int m_buyMissionsRequests = 0;
    int m_videoRequests = 0;
    int m_collectionFinalState = 0;

    uint16_t m_fullRestoreCost = 0;
    bool m_videoRewardPending = false;

    // ---- special abilities, supplies, tutorials, hazards and level hooks ------------
    // (cGameAbilities.cpp) The HUD controls they drive: 3 pause, 5 speed-up,
    // 7 auto repair, 8 resurrection, 9 security strike, 10 god hand, 11 bonus.
    enum eAbilityControl {
        CONTROL_PAUSE = 3,
        CONTROL_SPEEDUP = 5,
        CONTROL_REPAIR = 7,
        CONTROL_RESURRECTION = 8,
        CONTROL_STRIKE = 9,
        CONTROL_GODHAND = 10,
        CONTROL_BONUS = 11
    };
    // The looks of one supply button (the resurrection one also checks).
    struct sSupplyButton {
        bool visible = true;
        bool enabled = true;
        bool active = false;
        bool grey = false;
        bool locked = false;
        bool checked = false;
        float progress = 0.0f;
        Engine::cWString caption;
    };
    static constexpr const char* kHalloweenFile = "game/halloween_2013_complexity_selector_view.xml";
    static constexpr const char* kHalloweenBuffKey = "halloween_buff_number";
    // Uses one charge of the supply; true when one was there.
    bool useSupply(int type, int control, const char* name);
    virtual void updateSupplyButtons();
    // The press of a supply control (7 to 10): 1 when the shop is wanted.
    int pressSupply(int control);
    void runSecurityStrike();
    // One frame of the strike ring; nothing while none runs.
    void updateSecurityStrike(float dt);
    // The countdowns of auto repair and god hand.
    void updateAbilityCountdowns(float dt);
    bool applyPauseState();
    void setSpeedUp(bool on);
    void resumeSpeedUp();
    virtual void onAppPause();
    virtual void onResurrectionUsed();
    void openBonusDialog();
    void notifyPrizeBox();
    void resetPrizeBoxes();
    void startSantaClausEffect();
    virtual void showNewYearRescueView();
    // Replaces the new-year 2014 view by a new one and shows it.
    void showNewYear2014View();
    bool isNewYear2014ViewActive() const;
    cNewYear2014View* getNewYear2014View() const { return m_newYear2014View.get(); }
    // The rescue view's buttons: it closes and the play goes on.
    static void onRescueViewDone(void* data);
    bool applyHalloweenNasties();
    bool applyHalloweenAmenities();
    // After the level block: the seasonal figure shown again, unconditionally.
    void retryHalloweenOverlay();
    // The supply button of a countdown read from the resume file.
    void restoreCountdown(int control, float left, float duration, const char* counterKey);
    void reportTournamentLength(const char* reason);
    void reportTournamentRepairMoney(const cGameState* state, int wave);
    void reportTournamentSupply(const char* name);
    // Level steps: load (tutorials, supply buttons), wave start (hazards
    // stop), one frame, drawing and release.
    void onAbilitiesLoaded();
    // Tutorials 0, 1 and 7 of a started level.
    void startLevelTutorials();
    void onAbilitiesWaveStart(int wave);
    // 1 when the shop is wanted.
    int updateAbilities(float dt);
    // Amenities and hazards in map space; the supply buttons with their
    // rings; the seasonal views over the dialogs.
    void drawHazards();
    void drawSupplyButtons();
    void drawSeasonalViews();
    void releaseAbilities();
    bool isHazardActive() const;
    // The drawn supply buttons take the looks of m_supplyButtons.
    void syncSupplyWidgets();
    void highlightControl(int control, unsigned tip, bool on);
    // Points the tutorials use; the tower bar and hero slots give them.
    virtual Engine::cVector2 getTowerSlotPoint(int kind) const;
    virtual Engine::cVector2 getHeroSlotPoint() const;
    virtual void highlightHeroSlot(const Engine::cVector2& point, int kind);
    // A tower has been stored in a hero slot.
    virtual bool isHeroSlotPlaced() const;
    virtual void highlightPauseButton(bool on);
    virtual void highlightSpeedUpButton(bool on);
    // Tutorial 7 with its side tip 6 when the new packs were shown and it is
    // not done; true when it started (level load, back from the shop).
    bool startNewPacksTutorial();
    // Requests for dialogs and views other parts build; recorded here.
    // (cGameDialogs.cpp) Opens the bonus dialog; its offer shows the star-buying dialog.
    virtual void onBonusDialogRequested();
    virtual void onSantaClausRequested() { ++m_santaRequests; }
    virtual void onNotificationRequested(int kind, bool flag) { m_lastNotification = kind; m_lastNotificationFlag = flag; }
    sSupplyButton& supplyButton(int control) { return m_supplyButtons[static_cast<size_t>((control - CONTROL_REPAIR) & 3)]; }
    std::vector<std::shared_ptr<cNastyBase>>& getNasties() { return m_nasties; }
    std::vector<std::shared_ptr<cAmenityBase>>& getAmenities() { return m_amenities; }

    sSupplyButton m_supplyButtons[4];
    bool m_pauseChecked = false;
    bool m_speedUpChecked = false;
    bool m_pauseHighlighted = false;
    bool m_speedUpHighlighted = false;
    int m_heroSlotHighlight = -1;
    float m_autoRepairLeft = -1.0f;
    float m_autoRepairTime = 1.0f;
    float m_godHandLeft = -1.0f;
    float m_godHandTime = 1.0f;
    float m_strikeRadius = 0.0f;
    float m_strikeSpeed = 0.0f;
    float m_strikeCurrent = 0.0f;
    bool m_strikeRunning = false;
    bool m_strikeResumeSpeedUp = false;
    // The dialogs and views that stop the ability countdowns: the statistic
    // dialog, the pause menu, the lost dialog and the seasonal views.
    bool areCountdownsHeld() const;
    // The hero collection and the dialogs and views that keep the display's
    // controls, the supply buttons among them, from taking input.
    bool isHudInputHeld() const;
    int m_bonusDialogRequests = 0;
    int m_santaRequests = 0;
    int m_lastNotification = -1;
    bool m_lastNotificationFlag = false;
    // The dropped prize boxes (ids 1, 2, ...), the number added since the
    // last reset and those still waiting to be collected.
    std::shared_ptr<guiManager> m_prizeBoxes;
    int m_prizeBoxCount = 0;
    int visiblePrizeBoxes() const;
    // Their input step (a tapped box is collected) and drawing.
    void updatePrizeBoxes(float dt);
    void drawPrizeBoxes();
    // Santa's flight once all eight boxes are found (drawn with the boxes).
    std::unique_ptr<cNewYear2013SantaClausEffect> m_santaEffect;
    void updateSantaClausEffect(float dt);
    bool isSantaClausEffectRunning() const;
    bool m_bonusButtonVisible = false;
    std::vector<std::shared_ptr<cNastyBase>> m_nasties;
    std::vector<std::shared_ptr<cAmenityBase>> m_amenities;
    // The seasonal figure of this wave (mission 0 of world 100 only) and the rescue view.
    std::shared_ptr<cEvilView> m_evilView;
    bool m_halloweenActive = false;
    std::shared_ptr<cNewYearRescueView> m_rescueView;
    std::unique_ptr<cNewYear2014View> m_newYear2014View;
    // The supply buttons as drawn and tapped ("game/supplies_hud.xml").
    static constexpr const char* kSuppliesHudFile = "game/supplies_hud.xml";
    std::shared_ptr<guiManager> m_supplyWidgets;
    // The ring of dots round a running supply's button: lit for the time
    // left ("ring" of the supply buttons' file).
    std::shared_ptr<gfxSprite> m_ringDot;
    int m_ringDots = 0;
    float m_ringRadius = 0.0f;
    void drawSupplyRing(int control);
    // ---- end of the special abilities ----------------------------------------------------

    // Null until a level is loaded (or set by whoever drives a camera of its own).
    cPanZoom* m_camera = nullptr;
    // Not owned; the resume file's statistic and tower-bar blocks.
    iSerializable* m_statistic = nullptr;
    iSerializable* m_towersBar = nullptr;
    cGameSoundManager* m_sounds = nullptr;
    bool m_levelLoaded = true;

private:
    // The back control or the back key.
    void openInGameMenu();
    void reactToHud(int id);
    // True when a dialog reported a press.
    bool stepState(float dt);
    void stepPlay(float dt);
    void stepCollectAfterWin(float dt);
    void stepCollectAfterLoss(float dt);
    void confirmationPressed(eConfirmation kind, int result);
    void leaveTo(int result, bool stopMusic);
    void completePartialRestore();
    void resetForMission();
    bool anyEffectRunning() const;
    void playSound(const char* name);
    void checkControl(int id, bool checked);
    bool isControlChecked(int id);
    void buildHud(const Engine::iXML* layout);
    // (cGameDialogs.cpp) The won and lost dialogs and the pause menu with
    // their callbacks; their drawing over the HUD; their release.
    void createDialogs();
    void drawDialogs();
    // The bonus dialog's frame: true while it holds the level.
    bool updateBonusDialog(float dt);
    void drawBonusDialog();
    void releaseDialogs();
    // A press in the pause menu: the banner goes; result 1 (exit) starts the
    // new-packs tutorial once those packs were shown.
    void onInGameMenuPressed(int result);
    // A co-op exit: ends the timed "cooperation_end_mission" with the
    // reason, then the session (play mode 0) when one exists.
    void leaveCoopSession(const char* reason);
    // "cooperation_end_mission" with the result and the partner's kind.
    void reportCoopEnd(const char* result) const;
    // Mission start in co-op: wait for the partner's "fight" (a bot game runs at once).
    void startCoopMission();
    // A wave's end in co-op: pause and call the partner.
    void callPartnerAtWaveEnd();
    void onAdSignal(int state, void* data) { (void)data; onAdState(state); }
    // A star confirmation closed with that result.
    void starConfirmationPressed(eConfirmation kind, int result);
    void openStarConfirmation(eConfirmation kind, std::unique_ptr<cDialog> dialog);
    // (cGameLevelDialogs.cpp) Update steps of the message, buy-missions and
    // all-missions dialogs: true when the frame ends there with result.
    bool updateMessageDialog(float dt, int& result);
    bool updateBuyMissions(float dt, int& result);
    bool updateAllMissions(float dt, int& result);
    void createSurvivalOver();
    void drawSurvivalOver();
    void drawPurchaseDialogs();
    void drawMessageDialog();
    void releaseLevelMessages();
    // Replaces the message dialog by the layout of that file, shown.
    void openMessageDialog(const char* file);

    int m_state = STATE_PLAY;
    int m_pendingResult = 0;
    bool m_paused = false;
    bool m_published = false;
    bool m_awaitingVideo = false;
    std::unique_ptr<cWorld> m_world;
    std::unique_ptr<Engine::cFacebookStoriesManager> m_storiesManager;
    std::unique_ptr<cPanZoom> m_ownCamera;
    std::unique_ptr<cTowersManager> m_towersManager;
    std::unique_ptr<cBulletsManager> m_bulletsManager;
    std::unique_ptr<cDissolvingManager> m_dissolving;
    std::unique_ptr<cFloatingText> m_floatingTexts;
    std::unique_ptr<cEnemyManager> m_enemyManager;
    std::unique_ptr<cEntryPointMarkers> m_entryMarkers;
    std::unique_ptr<cNextAttack> m_nextAttack;
    // The tower bar; m_towersBar names it for the resume file.
    std::unique_ptr<cTowersBar> m_bar;
    std::unique_ptr<cCollectHeroTowers> m_collectPanel;
    // The bar's last drag came from a hero slot.
    bool m_dragFromHero = false;
    // m_sounds was taken from the shell by loadLevel.
    std::unique_ptr<cWaveInfoEffect> m_waveInfo;
    std::unique_ptr<cStatistic> m_statisticPanel;
    std::unique_ptr<guiManager> m_hud;
    cBonusButton* m_bonusButton = nullptr;   // owned by m_hud
    std::unique_ptr<cDialog> m_confirmation;
    std::unique_ptr<cNextMission> m_missionWon;
    std::unique_ptr<cGameOver> m_missionLost;
    std::unique_ptr<cInGameMenu> m_inGameMenu;
    std::unique_ptr<cBonusDialog> m_bonusDialog;
    std::unique_ptr<cNewPacks> m_newPacks;
    std::unique_ptr<cOlympicBonusView> m_olympicView;
    std::unique_ptr<cSurvivalOver> m_survivalOver;
    std::unique_ptr<cDialog> m_buyMissionsDialog;
    std::unique_ptr<cDialog> m_allMissionsDialog;
    std::unique_ptr<cDialog> m_messageDialog;
    // Attached to the advertisement adapter's state signal.
    bool m_adAttached = false;
    std::unique_ptr<gfxSprite> m_overlay;
    cEmitter* m_worldEffect = nullptr;
    eConfirmation m_confirmKind = CONFIRM_NONE;
    bool m_shellSounds = false;
};
