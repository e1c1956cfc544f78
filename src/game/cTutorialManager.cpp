#include "game/cTutorialManager.h"

#include "cGameState.h"
#include "cProfileProperties.h"

bool cTutorialManager::isShown(int tutorial) const
{
    return tutorial >= 0 && tutorial < 32 && (m_shownMask & (1u << tutorial)) != 0;
}

void cTutorialManager::markShown(int tutorial)
{
    if (tutorial >= 0 && tutorial < 32)
        m_shownMask |= 1u << tutorial;
}

void cTutorialManager::reload()
{
    m_shownMask = static_cast<uint32_t>(cGameState::getInt(profilePropertyName(PP_TUTORIAL_ALREADY_SHOWN), 0));
}

void cTutorialManager::save() const
{
    cGameState::setInt(profilePropertyName(PP_TUTORIAL_ALREADY_SHOWN), static_cast<int32_t>(m_shownMask));
}
