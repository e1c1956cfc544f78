/*
 * Passes Facebook's answers on to the tournament manager, which is looked up through its singleton
 * pointer on each call and may not exist. Login answers also go to the registered listeners, and
 * gifts that arrive without a manager wait in m_heldGifts until takeHeldGifts collects them.
 */
#include "cSurvivalFBDelegate.h"

#include "cTournament.h"

void cSurvivalFBDelegate::onLogin(int error, int loginState, uint32_t word)
{
    // The manager hears of the login before the listeners do, so they find it already informed.
    if (cTournamentEventManager* tournament = cTournamentEventManager::m_this)
        tournament->onFacebookLogin(error == 0, word);
    // A listener may remove itself while it is told.
    const std::set<iLoginResponseListener*> listeners = m_listeners;
    // Membership is checked in the live set each time, so a listener removed by an earlier one is
    // not called through a stale pointer.
    for (iLoginResponseListener* listener : listeners)
        if (m_listeners.count(listener))
            listener->onLoginResponse(error, loginState);
}

void cSurvivalFBDelegate::onUserInfo(int, const sFacebookUser& user, uint32_t word)
{
    if (cTournamentEventManager* tournament = cTournamentEventManager::m_this)
        tournament->onFacebookUserInfo(user, word);
}

void cSurvivalFBDelegate::onUserFriends(int error, const std::vector<sFacebookUser>& friends, uint32_t word)
{
    if (error == 0)
        if (cTournamentEventManager* tournament = cTournamentEventManager::m_this)
            tournament->getUserFriendsCallback(friends, word);
}

void cSurvivalFBDelegate::onInviteSent(int code, const std::string&, const std::string&, uint32_t)
{
    if (code == 0)
        if (cTournamentEventManager* tournament = cTournamentEventManager::m_this)
            tournament->markGiftSent();
}

int32_t cSurvivalFBDelegate::giftStars(const std::string& data)
{
    // "25S" gives 25, while "S", "25" and "2x5S" give 0; nine digits reach at most 999999999,
    // which fits int32_t.
    if (data.empty() || data.back() != 'S')
        return 0;
    const std::string digits = data.substr(0, data.size() - 1);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<int32_t>(std::stol(digits));
}

int32_t cSurvivalFBDelegate::onAppRequestReceived(int error, const std::string& senderId, const std::string& data,
                                                  uint32_t)
{
    if (error != 0 || data.empty())
        return 0;
    if (cTournamentEventManager* tournament = cTournamentEventManager::m_this)
        tournament->onGiftReceived(senderId, giftStars(data));
    else
        m_heldGifts.emplace_back(senderId, giftStars(data));
    return 1;
}

std::vector<std::pair<std::string, int32_t>> cSurvivalFBDelegate::takeHeldGifts()
{
    std::vector<std::pair<std::string, int32_t>> gifts;
    // The swap leaves the held list empty, so each gift is handed out once.
    gifts.swap(m_heldGifts);
    return gifts;
}

void cSurvivalFBDelegate::addLoginResponseListener(iLoginResponseListener* listener)
{
    if (listener)
        m_listeners.insert(listener);
}

void cSurvivalFBDelegate::removeLoginResponseListener(iLoginResponseListener* listener)
{
    m_listeners.erase(listener);
}
