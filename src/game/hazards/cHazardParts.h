#pragma once
// What nasties and amenities share: the sounds played once after their
// delays, the introduction effects at the screen centre, effects built
// from an element's children, and the drawing of effects in screen space.

#include "cString.h"
#include "cVector2.h"

#include <memory>
#include <vector>

namespace Engine { class iXML; }

class cParticleEffect;

namespace hazards {

using EffectList = std::vector<std::shared_ptr<cParticleEffect>>;

struct sSounds {
    std::vector<Engine::cString> names;
    std::vector<float> delays;
    // Reads "sounds": each child's "name" and "delay".
    void load(const Engine::iXML* sounds);
    // Counts the delays down; a sound plays once when its delay runs out.
    void update(float dt);
};

float floatOf(const Engine::iXML* element, const char* name);
unsigned unsignedOf(const Engine::iXML* element, const char* name);
Engine::cVector2 vectorOf(const Engine::iXML* element, const char* name);
// One effect per child of the element, at its own position plus offset.
void addEffects(EffectList& into, const Engine::iXML* element, const Engine::cVector2& offset);
// The screen centre of the virtual frame.
Engine::cVector2 screenCentre();
void restart(const EffectList& effects);
void drawEffects(const EffectList& effects);
// Draws in screen space (camera at 0, zoom 1), then restores the level's camera.
void drawInScreenSpace(const EffectList& first, const EffectList* second);
// Ratio at least 1, bounds in order (a "(WW)" line for each mend).
void checkMoneyBounds(const char* kind, unsigned& low, unsigned& high, unsigned& ratio);
// r in [low, high] less r modulo ratio.
int drawMoneyAmount(unsigned low, unsigned high, unsigned ratio);

// The list operations both hazard kinds share: a new one of the named
// element's kind loaded and appended, each one drawn, advanced or stopped,
// whether any runs, and the list emptied with every one paused first.
template <class Base, class Make>
Base* createIn(std::vector<std::shared_ptr<Base>>& list, const Engine::iXML* element, Make make)
{
    if (!element)
        return nullptr;
    std::shared_ptr<Base> item = make();
    if (!item)
        return nullptr;
    item->load(element);
    list.push_back(item);
    return item.get();
}

template <class List>
void drawAll(List& list)
{
    for (const auto& item : list)
        item->draw();
}

template <class List>
void updateAll(List& list, float dt)
{
    for (const auto& item : list)
        item->update(dt);
}

template <class List>
void stopAll(List& list)
{
    for (const auto& item : list)
        item->stop();
}

template <class List>
bool anyActive(const List& list)
{
    for (const auto& item : list)
        if (item->isActive())
            return true;
    return false;
}

template <class List>
void pauseAndClear(List& list)
{
    for (const auto& item : list)
        item->pause();
    list.clear();
}

} // namespace hazards
