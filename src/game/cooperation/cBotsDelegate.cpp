/*
 * Turns each bot of the delivered list into a friend record and replaces the store's friends in
 * one call, keeping the order.
 */
#include "cBotsDelegate.h"

#include "cBotsList.h"
#include "cBotsStore.h"

void cBotsDelegate::onBotsListReady(const cBotsList& list)
{
    cBotsStore* store = cBotsStore::m_this;
    if (!store)
        return;
    std::vector<cFriendInfo> friends;
    friends.reserve(list.getBots().size());
    for (const cBot& bot : list.getBots())
        friends.emplace_back(bot.m_id, bot.m_name, bot.m_email, bot.m_picture);
    store->setAllFriends(std::move(friends));
}
