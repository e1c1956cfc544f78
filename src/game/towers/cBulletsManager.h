#pragma once
// The bullets in flight. For now the shots enemy turrets fire, kept in
// order; their flight and hits come with the bullet types.

#include "cString.h"
#include "cVector2.h"

#include <vector>

class cBulletsManager {
public:
    struct sShot {
        Engine::cString name;
        Engine::cVector2 from;
        Engine::cVector2 to;
        float powerFactor = 1.0f;
    };

    // A turret bullet; keeps the shot and answers its power factor.
    float fire(const Engine::cString& name, const Engine::cVector2& from, const Engine::cVector2& to,
               float powerFactor);
    const std::vector<sShot>& getShots() const { return m_shots; }
    void clear() { m_shots.clear(); }

private:
    std::vector<sShot> m_shots;
};
