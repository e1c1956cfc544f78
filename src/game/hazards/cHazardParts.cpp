/*
 * Supplies the helpers that hazards are assembled from: reading attributes, timing sounds,
 * building and drawing particle effects, and drawing a random sum of money. The readers accept a
 * null element and give a zero value, so callers can pass on a lookup that found nothing. Sounds
 * keep their state in two parallel lists, which load fills and update counts down. Screen-space
 * drawing changes the shared renderer's camera for a moment and hands it back to the level.
 */
#include "cHazardParts.h"

#include "game/cGame.h"
#include "game/towers/TowerEffects.h"
#include "game/world/cPanZoom.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cParticleEffect.h"
#include "system/drawing/gfxRenderer.h"

#include "Conversions.h"
#include "Platform.h"
#include "Random.h"
#include "iXML.h"

#include <string>
#include <utility>

namespace hazards {

float floatOf(const Engine::iXML* element, const char* name)
{
    float value = 0.0f;
    if (element)
        value << element->getAttribute(name);
    return value;
}

unsigned unsignedOf(const Engine::iXML* element, const char* name)
{
    unsigned value = 0;
    if (element)
        value << element->getAttribute(name);
    return value;
}

Engine::cVector2 vectorOf(const Engine::iXML* element, const char* name)
{
    Engine::cVector2 value;
    if (element)
        value << element->getAttribute(name);
    return value;
}

void sSounds::load(const Engine::iXML* sounds)
{
    names.clear();
    delays.clear();
    if (!sounds)
        return;
    for (size_t i = 0; i < sounds->getChildCount(); ++i) {
        Engine::iXML* child = nullptr;
        if (!sounds->getChild(i, child) || !child)
            continue;
        Engine::cString name;
        // Name and delay are pushed in the same pass, so equal indices belong together; skipped
        // children add to neither.
        name << child->getAttribute("name");
        names.push_back(name);
        Engine::cString delayText;
        delayText << child->getAttribute("delay");
        float delay = 0.0f;
        // An empty delay counts as 0, and the sound plays on the first update.
        if (!delayText.empty())
            delay = std::stof(delayText.c_str());
        delays.push_back(delay);
    }
}

void sSounds::update(float dt)
{
    const size_t count = std::min(names.size(), delays.size());
    for (size_t i = 0; i < count; ++i) {
        // A negative delay marks a sound as played. One that is negative in the layout therefore
        // never plays.
        if (delays[i] < 0)
            continue;
        delays[i] -= dt;
        if (delays[i] <= 0) {
            tower_effects::play(names[i]);
            delays[i] = -1.0f;
        }
    }
}

// Appends without clearing, so repeated calls gather effects for several positions in one list.
void addEffects(EffectList& into, const Engine::iXML* element, const Engine::cVector2& offset)
{
    if (!element)
        return;
    for (size_t i = 0; i < element->getChildCount(); ++i) {
        Engine::iXML* child = nullptr;
        if (element->getChild(i, child) && child)
            into.push_back(std::make_shared<cParticleEffect>(0, child, offset, 0));
    }
}

Engine::cVector2 screenCentre() { return Engine::cVector2(1024.0f / 2.0f, 768.0f / 2.0f); }

void restart(const EffectList& effects)
{
    for (const auto& effect : effects)
        if (effect && effect->getEmitter())
            effect->getEmitter()->reset();
}

void drawEffects(const EffectList& effects)
{
    for (const auto& effect : effects)
        if (effect)
            effect->draw();
}

void drawInScreenSpace(const EffectList& first, const EffectList* second)
{
    if (!gfxRenderer::hasInstance())
        return;
    gfxRenderer* renderer = gfxRenderer::getInstance();
    // Flushed before the camera changes, so that whatever is already queued is drawn with the old
    // one.
    renderer->flush();
    renderer->setCameraZoom(1.0f);
    renderer->setCameraPosition(0, 0);
    renderer->applyCamera();
    drawEffects(first);
    if (second)
        drawEffects(*second);
    // Flushed again while the screen camera still holds; otherwise these effects could be drawn
    // with the level's camera.
    renderer->flush();
    if (cGame* game = cGame::get())
        if (game->m_camera)
            game->m_camera->apply();
}

void checkMoneyBounds(const char* kind, unsigned& low, unsigned& high, unsigned& ratio)
{
    if (ratio < 1) {
        Platform::log("(WW) %s: ratio %u raised to 1", kind, ratio);
        ratio = 1;
    }
    // Bounds of 200 and 100 become 100 and 200; equal bounds are left alone.
    if (high < low) {
        Platform::log("(WW) %s: high_bound %u below low_bound %u, swapped", kind, high, low);
        std::swap(low, high);
    }
}

int drawMoneyAmount(unsigned low, unsigned high, unsigned ratio)
{
    // The + 1 makes high itself reachable, as the upper bound is exclusive.
    const int r = Engine::randomInt(static_cast<int>(low), static_cast<int>(high) + 1, 0);
    // Rounds down to a multiple of ratio: 137 with ratio 25 gives 137 - 12 = 125. The result can
    // fall below low, as 110 becomes 100. A ratio of 0 counts as 1, which avoids a division by
    // zero.
    return r - r % static_cast<int>(ratio < 1 ? 1 : ratio);
}

} // namespace hazards
