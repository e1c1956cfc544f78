#pragma once
// The daily reward dialog ("mainmenu/daily_reward_dialog.xml"): the packs in
// a list with today's marked, the collect button (1001) and the purchase of
// the permanent bonus (1000). Collecting runs the callback, spawns the
// appear effect on today's pack, ticks it after "effect_time" and closes
// after "close_delay".

#include "store/cTransactionDelegate.h"
#include "system/cCountDown.h"
#include "system/dialogs/cDialog.h"

#include <memory>
#include <string>

class cDailyRewardManager;
class guiListAdv;
class guiUnion;

class cDailyRewardDialog : public cDialog, public cTransactionDelegate {
public:
    static constexpr const char* kFileName = "mainmenu/daily_reward_dialog.xml";
    static constexpr int kBuyButtonId = 1000;
    static constexpr int kCollectButtonId = 1001;
    static constexpr int kFirstPackId = 100;
    using CollectCallback = void (*)(void* data);

    explicit cDailyRewardDialog(cDailyRewardManager* manager);
    ~cDailyRewardDialog() override;

    void setOnCollect(CollectCallback callback, void* data)
    {
        m_onCollect = callback;
        m_onCollectData = data;
    }

    void draw() override;
    // 1 once the close timer ran out after collecting.
    bool processInput(float frameTime) override;
    int onTransaction(const std::string& product, int state, int amount) override;

    // Bonus marks and the buy button from "daily_permanent_bonus_buy".
    void refreshBonusMarks(bool collecting);
    // The item the list scrolls to: min(day + visible / 2, count - 1).
    int scrollTarget() const;

    guiListAdv* list() const { return m_list; }
    guiUnion* pack(int index) const;
    bool collecting() const { return m_closeTimer != nullptr; }
    bool answered() const { return m_answered; }
    cDialog* popup() const { return m_popup.get(); }
    int scrolledTo() const { return m_scrolledTo; }

private:
    void scrollToToday();
    void onBuy();

    float m_closeDelay = 0.0f;
    float m_effectTime = 0.0f;
    std::string m_appearEffect;
    guiListAdv* m_list = nullptr;
    cDailyRewardManager* m_manager = nullptr;
    bool m_answered = false;
    std::unique_ptr<cDialog> m_popup;
    std::unique_ptr<cCountDown> m_closeTimer;
    std::unique_ptr<cCountDown> m_effectTimer;
    CollectCallback m_onCollect = nullptr;
    void* m_onCollectData = nullptr;
    int m_scrolledTo = -1;
};
