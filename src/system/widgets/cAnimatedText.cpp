#include "cAnimatedText.h"

#include "system/drawing/cGlow.h"

#include "Conversions.h"
#include "NumberCast.h"
#include "iXML.h"

#include <cmath>
#include <cstdio>

cAnimatedText::cAnimatedText(int id, const Engine::iXML* parent, const char* tag) : guiText(id, parent, tag)
{
    Engine::iXML* child = nullptr;
    if (parent && tag && parent->getChild(Engine::cString(tag), child) && child) {
        m_speed << child->getAttribute("speed");
        m_glow = std::make_unique<cGlow>(0.5f, 0.9f, 0.5f);
    }
}

cAnimatedText::~cAnimatedText() = default;

void cAnimatedText::draw()
{
    if (m_glow)
        m_glow->begin();
    guiText::draw();
    if (m_glow)
        m_glow->end();
}

int cAnimatedText::update(float frameTime)
{
    if (m_glow)
        m_glow->update(frameTime);
    if (m_rate != 0.0f) {
        m_current += frameTime * m_rate;
        const float target = static_cast<float>(m_target);
        if ((m_rate > 0.0f && m_current >= target) || (m_rate < 0.0f && m_current <= target)) {
            m_current = target;
            m_rate = 0.0f;
        }
        showCurrent();
    }
    return m_id;
}

bool cAnimatedText::isFinished()
{
    return m_rate == 0.0f || m_target == Engine::clampedCast<int>(m_current);
}

void cAnimatedText::setValue(int value, bool immediately)
{
    // A count without duration (speed 0 or less) lands at once rather than
    // dividing by it.
    if (immediately || !(m_speed > 0.0f)) {
        m_target = value;
        m_current = static_cast<float>(value);
        m_rate = 0.0f;
        showCurrent();
        return;
    }
    if (value == m_target)
        return;
    m_target = value;
    m_rate = (static_cast<float>(value) - std::ceil(m_current)) / m_speed;
    // Already showing the target (a count back to a value within the current
    // step): nothing is left to move.
    if (m_rate == 0.0f) {
        m_current = static_cast<float>(value);
        showCurrent();
    }
}

void cAnimatedText::showCurrent()
{
    char text[16];
    // At rest the target itself: a float holds large counts only roughly.
    const int shown = m_rate == 0.0f ? m_target : Engine::clampedCast<int>(std::ceil(m_current));
    std::snprintf(text, sizeof text, "%d", shown);
    Engine::cWString wide;
    for (const char* c = text; *c; ++c)
        wide.push_back(static_cast<wchar_t>(*c));
    setText(wide);
}

void cAnimatedText::getTextPosition(Engine::cVector2& out)
{
    out = getPosition();
}

void cAnimatedText::setGlowEnabled(bool enabled)
{
    if (m_glow)
        m_glow->setEnabled(enabled);
}
