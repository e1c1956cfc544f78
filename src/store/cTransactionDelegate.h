#pragma once
// Purchase results for the screens that wait on a product: a delegate
// watches product names; the purchase dispatcher (cTransactions) reports
// each result of a watched product to it (state 0 purchased, 1 restored, 2
// failed, 3 cancelled). A delegate stops watching when it is destroyed.

#include <string>
#include <vector>

class cTransactionDelegate {
public:
    enum eState { kPurchased = 0, kRestored = 1, kFailed = 2, kCancelled = 3 };

    cTransactionDelegate() = default;
    virtual ~cTransactionDelegate();
    cTransactionDelegate(const cTransactionDelegate&) = delete;
    cTransactionDelegate& operator=(const cTransactionDelegate&) = delete;

    // Remembers the name and registers with the dispatcher when it exists.
    void watchFeature(const std::string& product);
    // 1 when the result was dealt with.
    virtual int onTransaction(const std::string& product, int state, int amount) = 0;

    // Reports a result to every delegate the dispatcher has for the product
    // (none without a dispatcher); how many answered 1.
    static int dispatch(const std::string& product, int state, int amount);

    const std::vector<std::string>& watchedFeatures() const { return m_products; }

private:
    std::vector<std::string> m_products;
};
