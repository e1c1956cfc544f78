/*
 * Plays tower sounds and spawns particle effects, preferring a seasonal variant while a holiday
 * world is being played. Existence is tested in two ways: soundName asks the sound manager first,
 * whereas spawn simply tries the variant and falls back when no emitter comes back. play takes its
 * name unchanged, so a caller that wants the variant passes the name through soundName first.
 */
#include "TowerEffects.h"

#include "game/cGame.h"
#include "game/world/cWorld.h"
#include "system/particles/cExplodingManager.h"
#include "system/cGameSoundManager.h"
#include "system/drawing/gfxRenderer.h"

#include "shell/cApp.h"
#include "state/cGameState.h"

#include <string>

namespace tower_effects {

int holidayNumber()
{
    return cApp::m_gameState ? cWorld::getHolidayWorld(cApp::m_gameState->m_lastWorld) : 0;
}

cGameSoundManager* sounds()
{
    cGame* game = cGame::get();
    return game ? game->m_sounds : nullptr;
}

Engine::cString soundName(const Engine::cString& name)
{
    const int holiday = holidayNumber();
    cGameSoundManager* manager = sounds();
    if (holiday != 0 && manager) {
        // Holiday 2 and the name "shot" give "feast2_shot".
        const Engine::cString seasonal(("feast" + std::to_string(holiday) + "_" + name).c_str());
        if (manager->hasSound(seasonal))
            return seasonal;
    }
    return name;
}

void play(const Engine::cString& name)
{
    if (cGameSoundManager* manager = sounds(); manager && !name.empty())
        manager->play(name);
}

cEmitter* spawn(const char* name, const Engine::cVector2& point)
{
    if (!cApp::m_particles || !name)
        return nullptr;
    const int holiday = holidayNumber();
    if (holiday != 0) {
        const std::string seasonal = "feast" + std::to_string(holiday) + "_" + name;
        if (cEmitter* emitter = cApp::m_particles->spawn(seasonal.c_str(), &point))
            return emitter;
    }
    return cApp::m_particles->spawn(name, &point);
}

bool smooth()
{
    return gfxRenderer::getInstance()->getFPS() >= 25.0f;
}

} // namespace tower_effects
