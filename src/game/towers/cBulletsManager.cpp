#include "game/towers/cBulletsManager.h"

float cBulletsManager::fire(const Engine::cString& name, const Engine::cVector2& from, const Engine::cVector2& to,
                            float powerFactor)
{
    m_shots.push_back(sShot{name, from, to, powerFactor});
    return powerFactor;
}
