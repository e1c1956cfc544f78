#pragma once
// The level screen: the map of the mission being played with its camera,
// the enemy side, towers, bullets, wrecks and floating texts, and the blocks
// it writes into the resume file: its own level block, the statistic
// panel's (when it has one) and the tower bar's. The level's own block holds
// nothing yet. As a screen of the shell it precaches nothing yet and stays.

#include "cResourceLoader.h"
#include "iSerializable.h"

#include "cString.h"
#include "cVector2.h"

#include <memory>
#include <vector>

class cBulletsManager;
class cDissolvingManager;
class cEnemyManager;
class cEntryPointMarkers;
class cNextAttack;
class cFloatingText;
class cGameSoundManager;
class cPanZoom;
class cTowersManager;
class cWorld;
class cNastyBase;
class cAmenityBase;
class cEvilView;
class guiManager;
class cNewYearRescueView;
class cGameState;

class cGame : public iSerializable, public cResourceLoader {
public:
    static constexpr const char* kLayoutFile = "game/game.xml";

    cGame();
    ~cGame() override;
    cGame(const cGame&) = delete;
    cGame& operator=(const cGame&) = delete;

    // The running level; null when none runs.
    static cGame* get();

    void save(Engine::iFile* file) override { (void)file; }
    void load(Engine::iFile* file) override { (void)file; }

    // The load step: the world of the game state's last world, the camera
    // from the "zoom" of "game/game.xml" (both zooms 1.0 without it), the
    // enemy side (whose unit names the waves read), then the last mission,
    // the floating texts of its "floating", the towers, bullets and wrecks,
    // the tower tree's shop levels from the profile, the entry markers and
    // the next-attack indicator; the level is the one cGame::get answers and
    // wave 0 starts. False without a game state or when the world or mission
    // cannot be loaded.
    bool loadLevel();
    // Drops the world and the camera; cGame::get answers null again.
    void releaseLevel();
    // As the shell's level screen: the queued textures, then the level
    // itself (loadLevel) once they are in; release drops the level first.
    int loadStep() override;
    void release() override;
    bool isLoaded() const { return m_world != nullptr; }
    // A new enemy side for the loaded world, from the units file of the game
    // state's world (a mission start or restart).
    void startEnemies();
    // One frame of play (1, the shop, when the towers asked for it): the
    // camera's input and zoom, effects and markers, the wrecks, the units,
    // the towers, bullets and the world with its waves; once a wave is
    // sent out and no unit is left, the next wave starts. Answers the
    // screen's result code (0: stay).
    // 0 stay, 1 shop, 2 shop before the next mission, 3 selection, 4
    // options, 5 selection after survival, 6 main menu.
    virtual int update(float dt);
    // The map under the camera with the units, towers, their bars, the tower
    // in hand and the effects; then in screen units the entry markers, the
    // next-attack indicator and the tower info panel's buttons.
    virtual void draw();
    virtual void storeHeroSlots() {}

    cWorld* getWorld() const { return m_world.get(); }
    cEnemyManager* getEnemyManager() const { return m_enemyManager.get(); }
    cTowersManager* getTowersManager() const { return m_towersManager.get(); }
    cBulletsManager* getBulletsManager() const { return m_bulletsManager.get(); }
    cDissolvingManager* getDissolvingManager() const { return m_dissolving.get(); }
    cFloatingText* getFloatingTexts() const { return m_floatingTexts.get(); }
    cEntryPointMarkers* getEntryMarkers() const { return m_entryMarkers.get(); }
    cNextAttack* getNextAttack() const { return m_nextAttack.get(); }
    // New lives for the bases to show (a change rises over each as "+n").
    void setLives(int lives);
    // Starts wave n of the mission and shows n + 1 of the wave count; false
    // when the mission has no such wave.
    bool startWave(int n);

    // Level hooks of destroyed units; they do nothing until the bonus button,
    // the prize buttons and the rescue view exist.
    virtual void showBonusButton(const Engine::cVector2& position) { (void)position; }
    virtual void addPrizeBox(const Engine::cVector2& position) { (void)position; }
    // Whether the time-limited action of that name runs; none runs until the
    // bonus-action registry exists.
    virtual bool isBonusActionActive(const char* name) const
    {
        (void)name;
        return false;
    }

    // ---- level dialogs and hooks of the towers manager ------------------------------
    // The offer of a dialog the towers manager opened; the least level only
    // records it (the dialogs come with the level's overlays).
    struct sStarOffer {
        bool open = false;
        int money = 0;
        int stars = 0;
        int missing = 0;
    };
    // The sell confirmation ("game/confirmation_sell.xml").
    virtual void confirmSell() { m_sellConfirmOpen = true; }
    // The no-stars (inStars) or no-money dialog with the star price.
    virtual void offerStars(int stars, bool inStars)
    {
        m_noStarsOpen = inStars;
        m_noMoneyOpen = !inStars;
        m_offeredStars = stars;
    }
    // The buy-for-stars offer of a pending tower; the tower waits inactive.
    virtual void offerBuyForStars(int money, int stars, int missing);
    // The buy-stars dialog.
    virtual void openBuyStars() { ++m_buyStarsRequests; }
    // The resurrection button lets go unless the touch is on it.
    virtual void releaseResurrectionButton(const Engine::cVector2& touch) { (void)touch; }
    bool isPaused() const { return m_paused; }
    // A level dialog or hazard takes the input.
    virtual bool isModalActive() const
    {
        return m_sellConfirmOpen || m_noMoneyOpen || m_noStarsOpen || m_buyForStars.open || isHazardActive();
    }
    void addRepairMoney(int amount) { m_repairMoney += amount; }
    // The next step returns 1 (the shop).
    void requestShop() { m_shopRequested = true; }

    bool m_sellConfirmOpen = false;
    bool m_noMoneyOpen = false;
    bool m_noStarsOpen = false;
    int m_offeredStars = 0;
    sStarOffer m_buyForStars;
    int m_buyStarsRequests = 0;
    int m_resurrectionsUsed = 0;
    int m_repairMoney = 0;
    bool m_shopRequested = false;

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
    virtual void setPaused(bool paused);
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
    bool applyHalloweenNasties();
    bool applyHalloweenAmenities();
    void reportTournamentLength(const char* reason);
    void reportTournamentRepairMoney(const cGameState* state, int wave);
    void reportTournamentSupply(const char* name);
    // Level steps: load (tutorials, supply buttons), wave start (hazards
    // stop), one frame, drawing and release.
    void onAbilitiesLoaded();
    void onAbilitiesWaveStart(int wave);
    // 1 when the shop is wanted.
    int updateAbilities(float dt);
    void drawAbilities();
    void releaseAbilities();
    bool isHazardActive() const;
    // The drawn supply buttons take the looks of m_supplyButtons.
    void syncSupplyWidgets();
    // Points the tutorials use; the tower bar and hero slots give them.
    virtual Engine::cVector2 getTowerSlotPoint(int kind) const;
    virtual Engine::cVector2 getHeroSlotPoint() const;
    virtual void highlightHeroSlot(const Engine::cVector2& point, int kind) { (void)point; m_heroSlotHighlight = kind; }
    virtual bool isHeroSlotPlaced() const { return false; }
    virtual void highlightPauseButton(bool on);
    virtual void highlightSpeedUpButton(bool on);
    // Requests for dialogs and views other parts build; recorded here.
    virtual void onBonusDialogRequested() { ++m_bonusDialogRequests; }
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
    float m_autoRepairTime = 0.0f;
    float m_godHandLeft = -1.0f;
    float m_godHandTime = 0.0f;
    float m_strikeRadius = 0.0f;
    float m_strikeSpeed = 0.0f;
    float m_strikeCurrent = 0.0f;
    bool m_strikeRunning = false;
    bool m_strikeResumeSpeedUp = false;
    // Other dialogs that stop the countdowns (statistic, pause menu, lost,
    // seasonal views).
    bool m_countdownBlocked = false;
    int m_bonusDialogRequests = 0;
    int m_santaRequests = 0;
    int m_lastNotification = -1;
    bool m_lastNotificationFlag = false;
    int m_prizeBoxesVisible = 0;
    bool m_bonusButtonVisible = false;
    std::vector<std::shared_ptr<cNastyBase>> m_nasties;
    std::vector<std::shared_ptr<cAmenityBase>> m_amenities;
    // The seasonal figure of this wave (mission 0 of world 100 only) and the rescue view.
    std::shared_ptr<cEvilView> m_evilView;
    bool m_halloweenActive = false;
    std::shared_ptr<cNewYearRescueView> m_rescueView;
    // The supply buttons as drawn and tapped ("game/supplies_hud.xml").
    static constexpr const char* kSuppliesHudFile = "game/supplies_hud.xml";
    std::shared_ptr<guiManager> m_supplyWidgets;
    // ---- end of the special abilities ----------------------------------------------------

    // Null until a level is loaded (or set by whoever drives a camera of its own).
    cPanZoom* m_camera = nullptr;
    // Not owned; null while the level has no statistic panel or tower bar.
    iSerializable* m_statistic = nullptr;
    iSerializable* m_towersBar = nullptr;
    // The game's named sounds; not owned, null until the shell hands them in.
    cGameSoundManager* m_sounds = nullptr;
    // Whether a level is loaded; the shell's screen starts without one.
    bool m_levelLoaded = true;

private:
    bool m_paused = false;
    // loadLevel made this the level cApp::m_game names (it named none).
    bool m_published = false;
    std::unique_ptr<cWorld> m_world;
    std::unique_ptr<cPanZoom> m_ownCamera;
    std::unique_ptr<cTowersManager> m_towersManager;
    std::unique_ptr<cBulletsManager> m_bulletsManager;
    std::unique_ptr<cDissolvingManager> m_dissolving;
    std::unique_ptr<cFloatingText> m_floatingTexts;
    std::unique_ptr<cEnemyManager> m_enemyManager;
    std::unique_ptr<cEntryPointMarkers> m_entryMarkers;
    std::unique_ptr<cNextAttack> m_nextAttack;
    // m_sounds was taken from the shell by loadLevel.
    bool m_shellSounds = false;
};
