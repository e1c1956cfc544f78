/*
 * Keeps the dispatcher's raw pointers valid: each watched name is remembered here, so that
 * destruction can take the delegate off the dispatcher.
 */
#include "cTransactionDelegate.h"

#include "cTransactions.h"

cTransactionDelegate::~cTransactionDelegate()
{
    if (cTransactions* dispatcher = cTransactions::m_this)
        for (const std::string& product : m_products)
            dispatcher->removeDelegate(product, this);
}

void cTransactionDelegate::watchFeature(const std::string& product)
{
    // Recorded even without a dispatcher; removing a name that was never registered does nothing.
    m_products.push_back(product);
    if (cTransactions* dispatcher = cTransactions::m_this)
        dispatcher->addDelegate(product, this);
}

int cTransactionDelegate::dispatch(const std::string& product, int state, int amount)
{
    cTransactions* dispatcher = cTransactions::m_this;
    return dispatcher ? dispatcher->notifyDelegates(product, state, amount) : 0;
}
