#pragma once
// Purchase results for the screens that wait on a product: a delegate
// watches product names; the purchase dispatcher reports each result of a
// watched product to it (state 0 purchased, 1 restored, 2 failed, 3
// cancelled). A delegate stops watching when it is destroyed.

#include <string>
#include <vector>

class cTransactionDelegate {
public:
    enum eState { kPurchased = 0, kRestored = 1, kFailed = 2, kCancelled = 3 };

    cTransactionDelegate() = default;
    virtual ~cTransactionDelegate();
    cTransactionDelegate(const cTransactionDelegate&) = delete;
    cTransactionDelegate& operator=(const cTransactionDelegate&) = delete;

    void watchFeature(const std::string& product);
    // 1 when the result was dealt with.
    virtual int onTransaction(const std::string& product, int state, int amount) = 0;

    // Reports a result to every delegate watching the product; how many took it.
    static int dispatch(const std::string& product, int state, int amount);

private:
    std::vector<std::string> m_products;
};

// The store's callback until the full purchase dispatcher exists: the
// permanent daily bonus ("DailyBonus") sets "daily_permanent_bonus_buy"
// and saves; every result then goes to the watching delegates.
class cTransactionDispatch {
public:
    static constexpr const char* kDailyBonusProduct = "DailyBonus";
    // Lists the bonus product and becomes the purchase service's callback
    // when it has none.
    static void install();
    static void uninstall();
};
