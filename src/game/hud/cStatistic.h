#pragma once
// The money and lives panel of the level: two counters that follow the
// player's money and the base lives, glow when either runs low and open the
// money and lives exchange when tapped. It writes the mission's money,
// money spent, lives and enemies destroyed into the resume file.

#include "state/iSerializable.h"

#include <cstdint>
#include <functional>
#include <memory>

class cAnimatedText;
class cPlayerAvatar;
class cDialog;
class guiManager;

class cStatistic : public iSerializable {
public:
    static constexpr const char* kLayoutFile = "game/statistic.xml";
    // Bytes of the resume block: money, money spent, lives, enemies destroyed.
    static constexpr uint32_t kBlockSize = 16;

    cStatistic();
    ~cStatistic() override;
    cStatistic(const cStatistic&) = delete;
    cStatistic& operator=(const cStatistic&) = delete;

    // The block; a short block leaves everything as it was and marks the
    // resume file as failed (see loadFailed).
    void save(Engine::iFile* file) override;
    void load(Engine::iFile* file) override;

    // Both counters at once to the own money and the lives.
    void reset();
    void update(float dt);
    void draw();
    bool isDialogOpen() const;
    void openMoneyLivesDialog();
    // The open exchange's counters move to the current lives, money and
    // stars (after a purchase); nothing while it is closed.
    void refreshMoneyLivesDialog();
    void readLivesStart();
    void setPulse(bool on, float period, uint32_t count, float unused);
    // The running survival score for the tracked-friend avatar (survival only).
    void setSurvivalScore(int32_t score);
    // The tracked friend in survival, the partner in co-op, else none.
    cPlayerAvatar* getAvatar() const { return m_avatar.get(); }

    // Whether the counters glow: money at or below the threshold, lives at
    // or below that fraction of the starting lives.
    static bool moneyGlows(int32_t threshold, int32_t money);
    static bool livesGlow(float thresholdPercent, int32_t lives, int32_t livesStart);

    // The exchange dialog ("dialog_get_money_lives" of the layout, with its
    // video handlers) or another one; the panel shows it, runs its input
    // while it is shown and hides it on a press.
    void setExchangeDialog(std::unique_ptr<cDialog> dialog);
    cDialog* getExchangeDialog() const { return m_exchangeDialog.get(); }
    // Called when the panel opens the exchange (after its own steps).
    std::function<void()> m_onOpenExchange;

    int32_t getMoneyThreshold() const { return m_moneyThreshold; }
    float getLivesThresholdPercent() const { return m_livesThresholdPercent; }
    int32_t getLivesStart() const { return m_livesStart; }
    float getPulseScale() const { return m_pulseScale; }
    cAnimatedText* getMoneyText() const { return m_moneyText; }
    cAnimatedText* getLivesText() const { return m_livesText; }
    guiManager* getWidgets() const { return m_widgets.get(); }
    int getExchangeRequests() const { return m_exchangeRequests; }

private:
    cAnimatedText* m_moneyText = nullptr;
    int32_t m_moneyThreshold = 0;
    cAnimatedText* m_livesText = nullptr;
    float m_livesThresholdPercent = 0.0f;
    int32_t m_livesStart = 0;
    bool m_pulse = false;
    float m_pulsePeriod = 0.0f;
    float m_pulseTime = 0.0f;
    uint32_t m_pulseCount = 0;
    float m_pulseScale = 1.0f;
    std::unique_ptr<cPlayerAvatar> m_avatar;
    std::unique_ptr<guiManager> m_widgets;
    std::unique_ptr<cDialog> m_exchangeDialog;
    int m_exchangeRequests = 0;
};
