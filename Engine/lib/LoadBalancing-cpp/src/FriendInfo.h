/*
 * Holds one friend's name, online flag and room name, read-only to everyone but Client.
 */
#pragma once
// An entry of the friend list.

#include "Base.h"
#include "JString.h"

namespace Relay {
namespace LoadBalancing {

class FriendInfo : public Common::Base {
public:
    FriendInfo(const Common::JString& name = Common::JString(), bool isOnline = false,
               const Common::JString& roomName = Common::JString());

    const Common::JString& getName() const { return mName; }
    bool getIsOnline() const { return mIsOnline; }
    const Common::JString& getRoom() const { return mRoom; }
    // A room name alone is not enough: an offline friend counts as outside any room.
    bool isInRoom() const { return mIsOnline && mRoom.length() > 0; }

    using ToString::toString;
    Common::JString& toString(Common::JString& retStr, bool withTypes = false) const override;

private:
    // There are no setters; this lets Client change the fields directly.
    friend class Client;
    Common::JString mName;
    bool mIsOnline;
    Common::JString mRoom;
};

} // namespace LoadBalancing
} // namespace Relay
