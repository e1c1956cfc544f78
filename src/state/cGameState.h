#pragma once
// The player's state over the engine's profile store: the two currencies
// (in-mission money of both co-op sides and the stars), the base lives, the
// world and mission being played, the game mode, the speed-up and pause
// flags, the hero towers of the tower bar, world scores, the auto-balance
// limits, the edition settings, and the objects that live as long as the
// profile. Values persist only through save and load (and the few immediate
// writes of the typed access). One instance at a time, held by the shell in
// cApp::m_gameState. Main thread only.

#include "cHeroTowerProperties.h"
#include "game/cooperation/cBotsStore.h"

#include "cString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class cNotification;
class cPrizeBoxAdditionalContol;
class cTutorialManager;
namespace Engine {
class cProfile;
}

class cGameState {
public:
    // Profile counts and world numbers above this are refused as damage.
    static constexpr int32_t kMaxStoredCount = 4096;
    // World indices that have auto-balance factor keys: 0 to 8.
    static constexpr int32_t kFactorWorlds = 9;

    // A value that never sits plainly in memory: value XOR a mask drawn once.
    class cMasked {
    public:
        cMasked();
        int32_t get() const { return m_value ^ m_mask; }
        // Values of 0 or less are stored as 0.
        void set(int32_t value) { m_value = (value > 0 ? value : 0) ^ m_mask; }

    private:
        int32_t m_mask;
        int32_t m_value;
    };

    // Builds a fresh profile in memory (newProfile): fields, masks, bots
    // store, notification queue, prize-box control, mail callback, the
    // auto-balance limits of "game/complexity.xml", the edition settings and
    // the game configuration, the world tables, the tutorial manager and the
    // profile hook.
    cGameState();
    virtual ~cGameState();
    cGameState(const cGameState&) = delete;
    cGameState& operator=(const cGameState&) = delete;

    // ---- typed profile access (the engine's property maps only) ----------------
    static int32_t getInt(const char* key, int32_t def);
    static void setInt(const char* key, int32_t value);
    static void addInt(const char* key, int32_t delta);
    static float getFloat(const char* key, float def);
    static void setFloat(const char* key, float value);
    // The value copied into one static text (valid until the next call), or
    // def unchanged when the key is absent. Copy it before the next call.
    static const char* getString(const char* key, const char* def);
    static void setString(const char* key, const char* value);
    static int32_t getTime(const char* key, int32_t def);
    static void setTime(const char* key, int32_t seconds);

    // ---- bundle configuration ("config.plist") ---------------------------------
    // -1 without the file, 0 for a missing key.
    static int getConfigInt(const char* key);
    static bool getConfigBool(const char* key);
    // On an iPad key + "_hd" first; empty when absent.
    static void getConfigString(std::string& out, const char* key);

    // ---- currencies, lives, flags ---------------------------------------------
    int32_t getMoney(const bool& partner) const;
    bool setMoney(const int32_t& value, const bool& partner);
    int32_t getStars() const { return m_stars.get(); }
    bool setStars(int32_t value);
    // Without a game state false; else stars += amount (the sum clamped to
    // 0 .. INT32_MAX), logged, saved.
    static bool addStars(int amount);
    int32_t getLives() const { return m_lives.get(); }
    void setLives(int32_t lives) { m_lives.set(lives); }
    void setComplexity(int32_t value);
    bool isTournament() const { return m_gameMode == 1; }
    // In a co-op game (play mode 2) with a session, the session's factor.
    int32_t getSpeedUpFactor() const;
    bool isSpeedUp() const { return m_speedUp; }
    void setPaused(bool paused);
    static int countBits(const uint32_t& mask);
    bool isFirstMission() const;

    // ---- worlds and progress ------------------------------------------------------
    int32_t getWorldCount() const;
    bool isWorldComingSoon(uint32_t index) const;
    void capMissionCount(const uint32_t& worldNumber, int32_t& count) const;
    void applyMissionCaps() const;
    int32_t getLastOpenedMission(const uint32_t& worldNumber) const;
    // By world number; 0 past the end or above kMaxStoredCount (no growth).
    int32_t getWorldScore(uint32_t worldNumber) const;
    // Grows the table; numbers above kMaxStoredCount are refused.
    void setWorldScore(uint32_t worldNumber, int32_t score);
    cHeroTowerProperties& getHeroTowerProperties(int32_t slot);
    void setHeroTowerProperties(int32_t slot, const cHeroTowerProperties& properties);
    const std::map<int32_t, cHeroTowerProperties>& heroTowers() const { return m_heroTowers; }

    // ---- auto-balance factors (world indices 0 to 8; others read the default) ---
    float getWorldSpeedFactor(int32_t worldIndex) const;
    float getWorldHealthFactor(int32_t worldIndex) const;
    float getSpeedFactor() const { return getWorldSpeedFactor(m_lastWorld); }
    float getHealthFactor() const { return getWorldHealthFactor(m_lastWorld); }
    void setSpeedFactor(float value);
    void setHealthFactor(float value);

    // ---- profile lifecycle ----------------------------------------------------------
    // The defaults of a new profile; announce logs that one was created.
    void newProfile(bool announce = true);
    void load();
    // False when the profile was not written (inside a batch: not yet).
    bool save();
    // While one is open, save only notes that a save is due; the last one
    // closed saves once, so what changed inside reaches the disk together.
    class cSaveBatch {
    public:
        explicit cSaveBatch(cGameState& state) : m_state(state) { ++m_state.m_saveBatches; }
        ~cSaveBatch();
        cSaveBatch(const cSaveBatch&) = delete;
        cSaveBatch& operator=(const cSaveBatch&) = delete;

    private:
        cGameState& m_state;
    };
    void resetProfile();
    static Engine::cProfile* getProfile();
    static bool isProfileEmpty();
    // Hands the purchase journal to the profile mirror; with throttle, at most
    // once a minute at first, then every 80 seconds of the platform clock.
    static void savePaymentsHistory(bool throttle);
    // The mail composer's result callback: rewards a sent subscription (kind
    // 1) or tell-a-friend (kind 2) mail once per profile.
    static void onSocialReward(int result, int kind);
    // The profile store's hook for profiles it creates.
    static void onNewProfile();
    static void attachLoginListener();
    static void onLoginUserId(int userId, const Engine::cString& sessionKey);

    cNotification* notifications() const { return m_notifications.get(); }
    cTutorialManager* tutorials() const { return m_tutorials.get(); }
    cPrizeBoxAdditionalContol* prizeBoxControl() const { return m_prizeBoxControl.get(); }
    cBotsStore& bots() { return m_bots; }

    std::unique_ptr<cNotification> m_notifications;
    std::unique_ptr<cPrizeBoxAdditionalContol> m_prizeBoxControl;
    std::string m_edition;
    int32_t m_complexity = 0;
    float m_balanceMin = 0.7f;
    float m_balanceMax = 1.0f;
    float m_balanceDecrease = 0.05f;
    int32_t m_editionType = -1;
    bool m_lite = true;
    cMasked m_ownMoney;
    cMasked m_partnerMoney;
    cMasked m_stars;
    cMasked m_lives;
    // Index of the world being played (0-based).
    int32_t m_lastWorld = 0;
    int32_t m_lastMission = 0;
    int32_t m_waves = 0;
    int32_t m_speedUpFactor = 6;
    bool m_speedUp = false;
    bool m_paused = false;
    bool m_collectingHeroes = false;
    int32_t m_selectedHeroSlot = 0;
    int32_t m_prizeBoxState[3] = {0, 0, 0};
    bool m_resumeFlag = true;
    std::map<int32_t, cHeroTowerProperties> m_heroTowers;
    int32_t m_enemiesDestroyed = 0;
    int32_t m_moneySpent = 0;
    std::unique_ptr<cTutorialManager> m_tutorials;
    std::vector<int32_t> m_worldScores;
    int32_t m_gameMode = 0;
    int32_t m_coopSide = 2;
    cBotsStore m_bots;

private:
    int m_saveBatches = 0;
    bool m_saveDue = false;

    void readAutoBalance();
    void loadHeroTowers();
    void saveHeroTowers();
    static void applyVolumes(float sound, float music);
};
