#pragma once
// Well-known keys of room and player property tables, and the filters that
// separate custom (string-keyed) properties from them.

#include "Hashtable.h"

namespace Relay {
namespace LoadBalancing {

namespace Properties {
namespace Room {
constexpr unsigned char MAX_PLAYERS = 255;
constexpr unsigned char IS_VISIBLE = 254;
constexpr unsigned char IS_OPEN = 253;
constexpr unsigned char PLAYER_COUNT = 252;
constexpr unsigned char REMOVED = 251;
constexpr unsigned char PROPS_LISTED_IN_LOBBY = 250;
} // namespace Room
namespace Player {
constexpr unsigned char PLAYERNAME = 255;
} // namespace Player
} // namespace Properties

// The entries whose keys are strings.
Common::Hashtable customPropertiesOf(const Common::Hashtable& properties);
// The entries whose values are not null.
Common::Hashtable withoutNullValues(const Common::Hashtable& properties);

} // namespace LoadBalancing
} // namespace Relay
