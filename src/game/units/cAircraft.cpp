/*
 * Animates and draws a flying unit's shadow; without an "aircraft" child load leaves the state at
 * 0, and update and draw then do nothing.
 */
#include "cAircraft.h"

#include "system/XmlChild.h"
#include "system/drawing/gfxAnimation2.h"

#include "cColor.h"
#include "Conversions.h"
#include "iXML.h"

cAircraft::cAircraft() = default;
cAircraft::~cAircraft() = default;

void cAircraft::load(const Engine::iXML* unitElement)
{
    const Engine::iXML* aircraft = childOf(unitElement, "aircraft");
    if (!aircraft)
        return;
    m_altitude << aircraft->getAttribute("altitude");
    // The plain altitude fills both bounds first, so "altitude_lower" is read over a usable
    // starting value.
    m_altitudeUpper = m_altitudeLower = m_altitude;
    m_altitudeLower << aircraft->getAttribute("altitude_lower");
    m_shadow = std::make_unique<gfxAnimation2>(unitElement, "base");
    Engine::cColor color(1, 1, 1, 1);
    color << aircraft->getAttribute("shadow_color");
    m_shadow->setColor(color.toABGR());
    m_shadow->setPlaying(true);
    m_state = 1;
}

void cAircraft::update(float dt)
{
    if (m_state == 1 && m_shadow)
        m_shadow->update(dt);
}

void cAircraft::draw(float x, float y, float heading)
{
    if (m_state == 1 && m_shadow)
        m_shadow->draw(x, y + m_altitude, heading, 1.0f, 1.0f);
}
