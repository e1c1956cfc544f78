#pragma once
// What a capture of the map's mission view shows: the mission frames'
// colours as tools/menuart draws them and where each button stands.

namespace map_shots {

const int kGold = 0xf0c81e, kSilver = 0xc8c8d2, kBronze = 0xb06e32, kOpen = 0x286ee6, kLocked = 0x808080;

// The grid of scheme 4,3 and padding 200,170 centred in 1024 x 768: the
// centre of mission m's button.
inline int missionX(int m) { return 212 + 200 * (m % 4); }
inline int missionY(int m) { return 214 + 170 * (m / 4); }

} // namespace map_shots
