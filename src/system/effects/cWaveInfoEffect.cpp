/*
 * Announces a wave number with one sprite per digit, centred on the screen. The constructor loads
 * the timing and the digit sprites; start checks that the number can be shown in full, stores its
 * text and restarts the animation. After that update moves sAnnounceAnimation through its states
 * and draw lays out the stored text at the current scale and alpha. The animation struct knows
 * nothing of digits, so other effects can drive it too.
 */
#include "cWaveInfoEffect.h"

#include "system/cXmlHolder.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "Platform.h"
#include "iXML.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr float kHalfPi = 1.57079632679489661923f;

// dt as a share of a duration; a duration of 0 or less passes at once.
float share(float dt, float duration)
{
    // Infinity is harmless to the callers: step caps the angle, caps alpha on leaving state 1 and
    // sets it to 0 at the end of state 3.
    return duration > 0.0f ? dt / duration : std::numeric_limits<float>::infinity();
}

} // namespace

void sAnnounceAnimation::captureScreen()
{
    screenWidth = ::screenWidth;
    screenHeight = ::screenHeight;
}

void sAnnounceAnimation::readPrefs(const Engine::iXML* prefs)
{
    if (!prefs)
        return;
    scaleFactor << prefs->getAttribute("scale_factor");
    scaleTime << prefs->getAttribute("scale_time");
    alphaTimeUp << prefs->getAttribute("alpha_time_up");
    alphaTimeDown << prefs->getAttribute("alpha_time_down");
    flatTime << prefs->getAttribute("flat_time");
}

void sAnnounceAnimation::restart()
{
    state = 1;
    alpha = 0.0f;
    scale = 0.0f;
    angle = 0.0f;
    holdTime = 0.0f;
}

// The angle advances in every active state, so the scale can go on growing during the hold. With
// the defaults (factor 2, times of 1 s) the scale passes 1 when the sine reaches 0.5, after about
// 0.52 s. Alpha is then about 0.52 and keeps that value through the hold.
void sAnnounceAnimation::step(float dt)
{
    if (state == 0)
        return;
    // The cap at a quarter turn stops the sine at its peak, so the scale ends at scaleFactor and
    // does not shrink again.
    angle = std::min(angle + share(dt, scaleTime), kHalfPi);
    scale = std::sin(angle) * scaleFactor;
    switch (state) {
    case 1:
        alpha += share(dt, alphaTimeUp);
        // Reaching scale 1 ends this state, not reaching full alpha. A scaleFactor below 1 would
        // therefore never leave it.
        if (scale >= 1.0f) {
            alpha = std::min(alpha, 1.0f);
            state = 2;
        }
        break;
    case 2:
        holdTime += dt;
        if (holdTime >= flatTime)
            state = 3;
        break;
    case 3:
        alpha -= share(dt, alphaTimeDown);
        if (alpha <= 0.0f) {
            alpha = 0.0f;
            state = 0;
        }
        break;
    default:
        break;
    }
}

cWaveInfoEffect::cWaveInfoEffect()
{
    {
        cXmlHolder document{Engine::cString(kFileName)};
        if (document) {
            Engine::iXML* prefs = nullptr;
            if (document->getChild(Engine::cString("prefs"), prefs))
                m_anim.readPrefs(prefs);
            Engine::iXML* digits = nullptr;
            if (document->getChild(Engine::cString("digits"), digits) && digits) {
                const size_t count = digits->getChildCount();
                // Capped at the size of m_digits: 12 children still give 10 slots.
                m_slots = static_cast<int>(std::min<size_t>(count, kSlots));
                for (size_t i = 0; i < count && m_slots > 0; ++i) {
                    Engine::iXML* child = nullptr;
                    if (!digits->getChild(i, child) || !child)
                        continue;
                    unsigned int value = 0;
                    value << child->getAttribute("name");
                    // The modulo keeps the index inside the used slots: with 10 slots, name 3 goes
                    // to slot 3 and name 13 does too. The first sprite to claim a slot keeps it.
                    const int slot = static_cast<int>(value % static_cast<unsigned int>(m_slots));
                    if (m_digits[slot]) {
                        Platform::log("(WW) Digit %d already defined", slot);
                        continue;
                    }
                    m_digits[slot] = std::make_unique<gfxSprite>(child, nullptr);
                }
            }
        }
    }
    m_anim.captureScreen();
}

cWaveInfoEffect::~cWaveInfoEffect() = default;

gfxSprite* cWaveInfoEffect::getDigit(int slot) const
{
    return slot >= 0 && slot < kSlots ? m_digits[slot].get() : nullptr;
}

gfxSprite* cWaveInfoEffect::spriteFor(char c) const
{
    // Other characters fall outside the range and give null; a minus sign, for example, yields -3.
    const int slot = c - '0';
    return slot >= 0 && slot < m_slots ? m_digits[slot].get() : nullptr;
}

void cWaveInfoEffect::start(int number)
{
    if (number < 0) {
        Platform::log("(WW) cWaveInfoEffect: wave number %d is negative, not shown", number);
        return;
    }
    char text[sizeof(m_text)] = {};
    const int length = std::snprintf(text, sizeof(text), "%d", number);
    if (length <= 0 || length >= static_cast<int>(sizeof(text))) {
        Platform::log("(WW) cWaveInfoEffect: wave number %d does not fit, not shown", number);
        return;
    }
    // All digits are checked before any member changes, so a refused number leaves the stored text
    // and the animation as they were.
    for (int i = 0; i < length; ++i)
        if (!spriteFor(text[i])) {
            Platform::log("(WW) cWaveInfoEffect: no sprite for digit %c of wave number %d, not shown", text[i],
                          number);
            return;
        }
    // Copies the whole zero-filled buffer, so no digits of a longer earlier number remain behind a
    // shorter one.
    std::copy(text, text + sizeof(text), m_text);
    m_length = length;
    m_anim.restart();
}

void cWaveInfoEffect::update(float frameTime)
{
    m_anim.step(frameTime);
}

void cWaveInfoEffect::draw()
{
    // Done before the idle check, so a new screen size is taken over while nothing is shown.
    if (screenChanged)
        m_anim.captureScreen();
    if (m_anim.state == 0 || m_length == 0)
        return;
    const float scale = m_anim.scale;
    float width = 0.0f;
    float height = 0.0f;
    // The total width must be known before the first digit is placed. On a screen 800 wide, two
    // digits of width 50 at scale 2 take 200, so they start at x 300 and x 400.
    for (int i = 0; i < m_length; ++i)
        if (const gfxSprite* digit = spriteFor(m_text[i])) {
            width += scale * static_cast<float>(digit->getDrawWidth());
            height = std::max(height, scale * static_cast<float>(digit->getDrawHeight()));
        }
    float x = (static_cast<float>(m_anim.screenWidth) - width) / 2.0f;
    const float y = (static_cast<float>(m_anim.screenHeight) - height) / 2.0f;
    // Alpha runs past 1 while the number still grows; a sprite takes 0..1.
    const float alpha = std::clamp(m_anim.alpha, 0.0f, 1.0f);
    for (int i = 0; i < m_length; ++i) {
        gfxSprite* digit = spriteFor(m_text[i]);
        if (!digit)
            continue;
        digit->setAlpha(alpha);
        digit->draw(x, y, 0.0f, scale, 0.0f);
        x += scale * static_cast<float>(digit->getDrawWidth());
    }
}
