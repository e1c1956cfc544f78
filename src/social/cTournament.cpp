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

cTournamentEventManager::cTournamentEventManager()
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (document)
        m_worldNumber << document->getAttribute("tournament_world_number");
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
