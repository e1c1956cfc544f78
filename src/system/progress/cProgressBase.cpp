#include "cProgressBase.h"

#include "system/drawing/gfxSprite.h"

#include <algorithm>

cProgressBase::cProgressBase() = default;

cProgressBase::~cProgressBase() = default;

void cProgressBase::load(const Engine::iXML* element)
{
    if (!element)
        return;
    m_progress = std::make_unique<gfxSprite>(element, "progress");
    m_progress->getRect(m_fullRect);
    m_frame = std::make_unique<gfxSprite>(element, "frame");
    applyValue();
    m_loaded = true;
}

void cProgressBase::applyValue()
{
    if (!m_progress)
        return;
    // Regions hold x, y, width, height. A value below 0 draws an empty bar
    // rather than a region of negative width (which would draw mirrored).
    Engine::cRect rect = m_fullRect;
    rect.right = std::max(0.0f, m_fullRect.right * 0.01f * m_value);
    m_progress->setRect(rect);
}

void cProgressBase::setValue(float value)
{
    if (!m_shown)
        return;
    if (value == m_value && value < 100.0f)
        return;
    m_value = std::min(value, 100.0f);
    applyValue();
}

float cProgressBase::getBarWidth() const
{
    if (!m_progress)
        return 0.0f;
    Engine::cRect rect;
    m_progress->getRect(rect);
    return rect.right;
}

void cProgressBase::draw()
{
    if (!m_shown)
        return;
    if (m_frame)
        m_frame->draw();
    if (m_progress)
        m_progress->draw();
}
