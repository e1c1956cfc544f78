#include "cTournament.h"

#include "Conversions.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "notifications/cNotification.h"
#include "iXML.h"
#include "cServerScore.h"
#include "system/cXmlHolder.h"

#include <ctime>

namespace {
// The local day number.
int32_t today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 1000 + local.tm_yday;
}
} // namespace

cTournamentEventManager* cTournamentEventManager::m_this = nullptr;

cTournamentEventManager::cTournamentEventManager()
{
    m_this = this;
    const cXmlHolder document{Engine::cString(kFileName)};
    if (document)
        m_worldNumber << document->getAttribute("tournament_world_number");
}

cTournamentEventManager::~cTournamentEventManager()
{
    if (m_this == this)
        m_this = nullptr;
}

void cTournamentEventManager::onFacebookLogin(bool success, uint32_t word)
{
    if (success && g_facebook_component)
        g_facebook_component->getUserInfo("me", word, nullptr);
}

void cTournamentEventManager::onFacebookUserInfo(const sFacebookUser& user, uint32_t word)
{
    m_user = user;
    if (g_facebook_component)
        g_facebook_component->getUserGameFriends(user.id, word, nullptr);
}

void cTournamentEventManager::getUserFriendsCallback(const std::vector<sFacebookUser>& friends, uint32_t)
{
    Platform::log("getUserFriendsCallback fb frnd list size=%d", static_cast<int>(friends.size()));
    m_friends = friends;
}

void cTournamentEventManager::markGiftSent()
{
    Platform::log("(II) tournament: the daily gift was sent");
}

void cTournamentEventManager::onGiftReceived(const std::string& senderId, int32_t stars)
{
    Platform::log("(II) tournament: a gift of %d stars from %s", stars, senderId.c_str());
}

void cTournamentEventManager::update(float dt)
{
    m_idCountdown -= dt;
    if (m_idCountdown <= 0) {
        m_idCountdown = kIdInterval;
        if (cServerScore* server = cServerScore::m_this)
            server->requestTournamentId();
    }
}

void cTournamentEventManager::showNetworkUnavailable()
{
    Engine::cWString text;
    cApp::getText(text, "networkisnotawailable", "common/messages.xml");
    if (cNotification* notification = cApp::getNotification())
        notification->show(cNotification::kTournamentNotice, text);
}

void cTournamentEventManager::submitScore(int score)
{
    if (score > m_bestScore)
        m_bestScore = score;
    Platform::log("(II) tournament: score %d would be sent", m_bestScore);
}

void cTournamentEventManager::markPlayedToday()
{
    cGameState::setInt("tournament_played_day", today());
}

int cTournamentEventManager::getRewardMultiplier() const
{
    return cGameState::getInt("tournament_played_day", 0) == today() ? 1 : 3;
}
