#include "store/cTransactionDelegate.h"

#include <algorithm>

namespace {

std::vector<cTransactionDelegate*>& watchers()
{
    static std::vector<cTransactionDelegate*> list;
    return list;
}

} // namespace

cTransactionDelegate::~cTransactionDelegate()
{
    auto& list = watchers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void cTransactionDelegate::watchFeature(const std::string& product)
{
    if (std::find(m_products.begin(), m_products.end(), product) == m_products.end())
        m_products.push_back(product);
    auto& list = watchers();
    if (std::find(list.begin(), list.end(), this) == list.end())
        list.push_back(this);
}

int cTransactionDelegate::dispatch(const std::string& product, int state, int amount)
{
    // A copy: a delegate may go away while it handles the result.
    const std::vector<cTransactionDelegate*> list = watchers();
    int taken = 0;
    for (cTransactionDelegate* delegate : list) {
        auto& live = watchers();
        if (std::find(live.begin(), live.end(), delegate) == live.end())
            continue;
        const auto& products = delegate->m_products;
        if (std::find(products.begin(), products.end(), product) != products.end())
            taken += delegate->onTransaction(product, state, amount);
    }
    return taken;
}
