#pragma once
// Sounds and effects of towers and bullets, with the holiday variants
// ("feast<n>_<name>") of the world being played.

#include "cString.h"
#include "cVector2.h"

class cEmitter;
class cGameSoundManager;

namespace tower_effects {

// The holiday number of the world being played; 0 when none.
int holidayNumber();
// The level's sounds; null without a level or sounds.
cGameSoundManager* sounds();
// The holiday variant of the name when that sound exists, else the name.
Engine::cString soundName(const Engine::cString& name);
void play(const Engine::cString& name);
// The holiday variant of the effect first, then the name; null when neither
// exists or there is no particle manager.
cEmitter* spawn(const char* name, const Engine::cVector2& point);
// Whether the renderer measures at least 25 frames per second.
bool smooth();

} // namespace tower_effects
