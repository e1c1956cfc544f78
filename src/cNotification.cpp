/*
 * Keeps one bit per notification kind, 0 to 31, and mirrors the mask in the player's profile.
 */
#include "cNotification.h"

#include "cGameState.h"
#include "cProfileProperties.h"

bool cNotification::isShown(int kind) const
{
    return kind >= 0 && kind < 32 && (m_shownMask & (1u << kind)) != 0;
}

void cNotification::markShown(int kind)
{
    // Shifting a 32-bit value by 32 or more is undefined, so such kinds are dropped.
    if (kind < 0 || kind >= 32)
        return;
    m_shownMask |= 1u << kind;
    cGameState::setInt(profilePropertyName(PP_NOTIFICATION_ALREADY_SHOWN), static_cast<int32_t>(m_shownMask));
}

void cNotification::reloadShownMask()
{
    m_shownMask = static_cast<uint32_t>(cGameState::getInt(profilePropertyName(PP_NOTIFICATION_ALREADY_SHOWN), 0));
}
