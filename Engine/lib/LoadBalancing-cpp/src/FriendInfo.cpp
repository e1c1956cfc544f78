/*
 * Builds a friend entry and appends it to a string as text, for example "{Ann on, in room R1}" or
 * "{Ann off}".
 */
#include "FriendInfo.h"

namespace Relay {
namespace LoadBalancing {

FriendInfo::FriendInfo(const Common::JString& name, bool isOnline, const Common::JString& roomName)
    : mName(name)
    , mIsOnline(isOnline)
    , mRoom(roomName)
{
}

Common::JString& FriendInfo::toString(Common::JString& retStr, bool) const
{
    retStr += L"{";
    retStr += mName;
    // An offline friend ends here, so a stored room name is not printed.
    if (!mIsOnline)
        return retStr += L" off}";
    retStr += L" on, ";
    if (mRoom.length())
        retStr += Common::JString(L"in room ") + mRoom;
    else
        retStr += L"not in a room";
    return retStr += L"}";
}

} // namespace LoadBalancing
} // namespace Relay
