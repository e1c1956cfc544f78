/*
 * Plays a timed sequence read from XML: sounds and particle effects, each with its own delay. The
 * constructor loads the lists, start arms the sequence, and update passes each delay through
 * runsOut, which reports its end once. All delays count from the same moment, not one after
 * another. Without a sound manager update returns early, so the effects wait too.
 */
#include "cSantaClausEffect.h"
#include "system/XmlChild.h"

#include "system/particles/cEmitter.h"
#include "system/cXmlHolder.h"

#include "Conversions.h"
#include "iResourceManager.h"
#include "iXML.h"
#include "sound/cSoundManager.h"

using Engine::cString;

namespace {

// Counts a delay down by one step; true in the step in which it runs out.
// A delay that ran out stays below zero and is not counted again.
bool runsOut(float& delay, bool& done, float frameTime)
{
    if (delay >= 0.0f)
        delay -= frameTime;
    // The flag is needed because the delay stays at or below zero afterwards and would fire in
    // each step. A delay of 1.0 with steps of 0.4 goes 0.6, 0.2, -0.2 and fires in the third step;
    // a delay of 0 fires in the first.
    if (done || delay > 0.0f)
        return false;
    done = true;
    return true;
}

} // namespace

cSantaClausEffect::cSantaClausEffect()
{
    if (!Engine::iResourceManager::m_this)
        return;
    cXmlHolder document{cString(kFileName)};
    // During construction this virtual call runs this class's load, even when a derived class
    // overrides it.
    if (const Engine::iXML* santa = childOf(document.get(), "santa_effect"))
        load(santa);
}

cSantaClausEffect::~cSantaClausEffect()
{
    m_effects.clear();
    m_sounds.clear();
}

// Appends to both lists, so a second call adds entries and replaces none.
void cSantaClausEffect::load(const Engine::iXML* element)
{
    if (!element)
        return;
    Engine::iXML* child = nullptr;
    if (const Engine::iXML* sounds = childOf(element, "sounds"))
        for (size_t i = 0; sounds->getChild(i, child); ++i) {
            if (!child)
                continue;
            sSound sound;
            sound.name << child->getAttribute("name");
            sound.delay << child->getAttribute("delay");
            m_sounds.push_back(sound);
        }
    if (const Engine::iXML* effects = childOf(element, "effects"))
        for (size_t i = 0; effects->getChild(i, child); ++i) {
            if (!child)
                continue;
            sEffect effect;
            // The push_back below copies the struct; the shared pointer makes both copies refer to
            // one widget.
            effect.effect = std::make_shared<cParticleEffect>(0, child, Engine::cVector2(0, 0), 1);
            effect.delay << child->getAttribute("delay");
            m_effects.push_back(effect);
        }
}

void cSantaClausEffect::start()
{
    // The delays and their flags are not rewound here, so entries that have already fired do not
    // fire again.
    m_started = true;
    for (const sEffect& effect : m_effects)
        if (cEmitter* emitter = effect.effect->getEmitter())
            emitter->reset();
}

void cSantaClausEffect::update(float frameTime)
{
    Engine::cSoundManager* sounds = Engine::cSoundManager::m_this;
    if (!sounds || !m_started)
        return;
    for (sSound& sound : m_sounds)
        if (runsOut(sound.delay, sound.played, frameTime))
            sounds->playOnce(sound.name);
    for (sEffect& effect : m_effects)
        if (runsOut(effect.delay, effect.begun, frameTime))
            effect.effect->update(frameTime);
}

void cSantaClausEffect::draw()
{
    for (const sEffect& effect : m_effects)
        if (effect.delay <= 0.0f)
            effect.effect->draw();
}
