/*
 * Carries an animation along with its owner: place turns the offset into a position and stores it
 * with the angle, and draw uses both, so place must run first.
 */
#include "cAnimParts.h"

#include "system/drawing/cMatrix.h"
#include "system/drawing/gfxAnimation2.h"

#include "Conversions.h"
#include "iXML.h"

cAnimParts::cAnimParts(const Engine::iXML* element) : m_animation(std::make_unique<gfxAnimation2>(element))
{
    if (element)
        m_offset << element->getAttribute("position");
    m_animation->setPlaying(true);
}

cAnimParts::~cAnimParts() = default;

void cAnimParts::place(const Engine::cVector2& base, float angle, const cMatrix& matrix)
{
    m_angle = angle;
    // For base (100, 50), offset (10, 0) and a quarter-turn matrix with rows (0, -1) and (1, 0),
    // the result is (100, 60).
    m_placed.x = base.x + matrix.m_m[0][0] * m_offset.x + matrix.m_m[0][1] * m_offset.y;
    m_placed.y = base.y + matrix.m_m[1][0] * m_offset.x + matrix.m_m[1][1] * m_offset.y;
}

void cAnimParts::setColor(uint32_t color)
{
    m_animation->setColor(color);
}

void cAnimParts::update(float dt)
{
    m_animation->update(dt);
}

void cAnimParts::draw()
{
    m_animation->draw(m_placed.x, m_placed.y, m_angle, 1.0f, 1.0f);
}
