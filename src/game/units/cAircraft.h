#pragma once
// The flying part of a unit: its shadow, drawn below it at the altitude.

#include <memory>

class gfxAnimation2;
namespace Engine { class iXML; }

class cAircraft {
public:
    cAircraft();
    virtual ~cAircraft();
    cAircraft(const cAircraft&) = delete;
    cAircraft& operator=(const cAircraft&) = delete;

    // Nothing without a child "aircraft"; else the altitudes and the shadow
    // (the unit's "base" tinted with "shadow_color"), flying.
    void load(const Engine::iXML* unitElement);
    void update(float dt);
    // The shadow at (x, y + altitude).
    void draw(float x, float y, float heading);

    int getState() const { return m_state; }
    float getAltitude() const { return m_altitude; }
    float getAltitudeLower() const { return m_altitudeLower; }
    gfxAnimation2* getShadow() const { return m_shadow.get(); }

private:
    float m_altitude = 0.0f;
    float m_altitudeUpper = 0.0f;
    float m_altitudeLower = 0.0f;
    int m_state = 0;
    std::unique_ptr<gfxAnimation2> m_shadow;
};
