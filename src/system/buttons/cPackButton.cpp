/*
 * Builds a button from XML and runs its states, drawing and clicks. Loading creates the sprites,
 * captions, emitters, icons and progress bar that the element describes, and parts it leaves out
 * stay null and are skipped later. Hover and press calls change flags, then updateVisual picks the
 * sprite pair to show, and drawing, hit testing and particle placement all work from that current
 * sprite. A click is reported by onClick when a press is followed by a release while hovered, not
 * by update.
 */
#include "cPackButton.h"
#include "system/XmlChild.h"

#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"
#include "system/drawing/cGlow.h"
#include "system/progress/cRadialProgressBar.h"
#include "system/drawing/gfxSprite.h"
#include "system/widgets/guiText.h"

#include "shell/cApp.h"

#include "Conversions.h"
#include "cColor.h"
#include "iResourceManager.h"
#include "iXML.h"
#include "sound/cSoundManager.h"
#include "sound/cSoundResource.h"

using Engine::cString;
using Engine::cVector2;

namespace {

cVector2 plus(const cVector2& a, const cVector2& b) { return cVector2(a.x + b.x, a.y + b.y); }

// A null element gives a null sprite, so lookups can be chained through childOf without a test at
// each step.
std::unique_ptr<gfxSprite> spriteFrom(const Engine::iXML* element)
{
    if (!element)
        return nullptr;
    return std::make_unique<gfxSprite>(element, nullptr);
}

uint32_t colorFrom(const Engine::iXML* element, const char* name)
{
    Engine::cColor color(1, 1, 1, 1);
    color << element->getAttribute(name);
    return color.toABGR();
}

// The caller takes ownership of the returned emitter. Null when there is no particle manager, so
// callers test the result before storing it.
cEmitter* createEmitter(const Engine::iXML* element)
{
    if (!cApp::m_particles)
        return nullptr;
    cString name;
    name << element->getAttribute("name");
    return cApp::m_particles->createEmitter(name.c_str(), nullptr, 0);
}

} // namespace

cPackButton::cPackButton(int id, const Engine::iXML* parent, const char* tag) : guiObject(id)
{
    const Engine::iXML* element = childOf(parent, tag);
    if (element)
        m_depth << element->getAttribute("deep");
    load(element);
}

cPackButton::cPackButton(int id, const Engine::iXML* element) : guiObject(id)
{
    load(element);
}

cPackButton::~cPackButton()
{
    // The current pointers only borrow sprites held by the unique_ptr members, so they are cleared
    // and never deleted.
    m_current = nullptr;
    m_currentInner = nullptr;
    m_particle.reset();
    m_effects.clear();
    m_captions.clear();
    m_radial.reset();
    releaseClickSound();
}

void cPackButton::releaseClickSound()
{
    // The sound is held by a raw pointer and must be released by hand. Clearing the pointer
    // afterwards makes a second call do nothing.
    if (m_clickSound)
        m_clickSound->release();
    m_clickSound = nullptr;
}

void cPackButton::load(const Engine::iXML* element)
{
    // Created before the null check because draw and update use the glow without testing it, even
    // for a button with no element.
    m_glow = std::make_unique<cGlow>(0.5f, 0.9f, 0.5f);
    if (!element)
        return;

    if (const Engine::iXML* button = childOf(element, "button")) {
        const Engine::iXML* out = childOf(button, "out");
        const Engine::iXML* pressed = childOf(button, "pressed");
        const Engine::iXML* disabled = childOf(button, "disabled");
        m_out = spriteFrom(out);
        m_outInner = spriteFrom(childOf(out, "sprite"));
        m_pressedSprite = spriteFrom(pressed);
        m_pressedInner = spriteFrom(childOf(pressed, "sprite"));
        m_disabled = spriteFrom(disabled);
        m_disabledInner = spriteFrom(childOf(disabled, "sprite"));
        m_back = spriteFrom(childOf(button, "back"));
        m_current = m_out.get();
        m_currentInner = m_outInner.get();
    }

    m_captions.clear();
    if (const Engine::iXML* caption = childOf(element, "caption")) {
        // Index 0 is the caption element itself and its children follow from 1, so a caption with
        // two children answers to indexes 0, 1 and 2.
        m_captions.push_back(std::make_unique<guiText>(0, caption));
        for (auto it = caption->childrenBegin(); it != caption->childrenEnd(); ++it)
            if (it->second)
                m_captions.push_back(std::make_unique<guiText>(0, it->second));
        m_captionColor = colorFrom(caption, "color");
        m_captionAddColor = colorFrom(caption, "add_color");
    }

    if (const Engine::iXML* sounds = childOf(element, "sounds")) {
        if (Engine::iResourceManager::m_this) {
            cString name;
            name << sounds->getAttribute("click");
            // The new sound is requested before the old one is released. An empty name still
            // releases the old sound and leaves the button silent.
            Engine::cSoundResource* sound = name.empty() ? nullptr : Engine::requestSound(name);
            releaseClickSound();
            m_clickSound = sound;
        }
    }

    if (const Engine::iXML* particle = childOf(element, "particle")) {
        m_particleDelta << particle->getAttribute("delta");
        if (cEmitter* emitter = createEmitter(particle)) {
            m_particle.reset(emitter);
            cVector2 at = m_current ? m_current->getPosition() : cVector2(0, 0);
            at = plus(at, m_offset);
            if (m_current)
                m_current->applyAnchor(at);
            // The same sum as in draw: position plus offset, then the anchor, then the delta.
            // Without a current sprite it is just offset plus delta.
            m_particle->setLocalPosition(plus(at, m_particleDelta));
        }
    }

    if (const Engine::iXML* effects = childOf(element, "effects")) {
        for (auto it = effects->childrenBegin(); it != effects->childrenEnd(); ++it) {
            if (!it->second)
                continue;
            cVector2 delta(0, 0);
            delta << it->second->getAttribute("delta");
            // The delta is stored beside its emitter because draw works out the effect's position
            // afresh each time.
            if (cEmitter* emitter = createEmitter(it->second))
                m_effects.emplace_back(std::unique_ptr<cEmitter>(emitter), delta);
        }
    }

    if (const Engine::iXML* plusIcon = childOf(element, "icon_plus"))
        m_plus = spriteFrom(plusIcon);
    if (const Engine::iXML* lockIcon = childOf(element, "icon_lock"))
        m_lock = spriteFrom(lockIcon);
    if (const Engine::iXML* progress = childOf(element, "progress"))
        m_radial = std::make_unique<cRadialProgressBar>(0, progress);
}

guiText* cPackButton::getCaption(size_t index) const
{
    return index < m_captions.size() ? m_captions[index].get() : nullptr;
}

void cPackButton::updateVisual()
{
    // The disabled look needs a disabled sprite; without one, a disabled button goes through the
    // hover and press choices below. Outer and inner sprites are switched together so that parts
    // of two states never mix.
    if (!m_enabled && m_disabled) {
        m_current = m_disabled.get();
        m_currentInner = m_disabledInner.get();
    } else if (m_hovered) {
        if (m_pressed) {
            if (m_pressedSprite) {
                m_current = m_pressedSprite.get();
                m_currentInner = m_pressedInner.get();
            } else {
                m_current = m_out.get();
                m_currentInner = m_outInner.get();
            }
        }
    } else {
        m_current = m_out.get();
        m_currentInner = m_outInner.get();
    }
}

void cPackButton::draw()
{
    // begin and end stay outside the sprite test so that they remain paired even when nothing is
    // drawn.
    m_glow->begin();
    if (m_current) {
        if (m_progressVisible) {
            if (m_back)
                m_back->draw();
            if (m_radial)
                m_radial->draw();
        }
        // The offset is added at draw time and not stored in the sprite, so getPosition keeps
        // answering the position without it.
        const cVector2 at = plus(m_current->getPosition(), m_offset);
        m_current->draw(at.x, at.y);
        if (m_currentInner) {
            const cVector2 inner = plus(m_currentInner->getPosition(), m_offset);
            m_currentInner->draw(inner.x, inner.y);
        }
        cVector2 q = at;
        // q is the anchored point that particles, effects and captions are placed from. With a
        // sprite at (100, 50), an offset of (10, 0) and an anchor that changes nothing, a caption
        // at (5, 5) is drawn at (115, 55).
        m_current->applyAnchor(q);
        if (m_particle && m_current != m_disabled.get()) {
            m_particle->setLocalPosition(plus(q, m_particleDelta));
            m_particle->draw(-1);
        }
        if (m_plusVisible && m_plus)
            m_plus->draw();
        if (m_lockVisible && m_lock)
            m_lock->draw();
        // These emitters are drawn only while the button is disabled, unlike m_particle, which is
        // left out when the disabled sprite is showing.
        if (!m_enabled)
            for (auto& effect : m_effects) {
                effect.first->setLocalPosition(plus(q, effect.second));
                effect.first->draw(-1);
            }
        for (const auto& caption : m_captions)
            caption->drawAt(plus(caption->getPosition(), q));
    }
    m_glow->end();
}

int cPackButton::update(float frameTime)
{
    m_glow->update(frameTime);
    return m_id;
}

void cPackButton::reset()
{
    if (m_particle)
        m_particle->reset();
    // Both flags must be cleared before updateVisual, which then picks the disabled pair or the
    // out pair.
    m_pressed = false;
    m_hovered = false;
    updateVisual();
}

bool cPackButton::hitTest(const cVector2& point)
{
    if (!m_current)
        return false;
    const cVector2 saved = m_current->getPosition();
    // The sprite is moved by the offset for the test, so that the hit area matches where draw puts
    // it, and moved back afterwards. The point's fractions are cut off, so 12.9 is tested as 12.
    m_current->setPosition(plus(saved, m_offset));
    const bool hit =
        m_current->hitTest(Engine::cPoint(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)), 1.0f, 1.0f);
    m_current->setPosition(saved);
    return hit;
}

int cPackButton::onClick(bool down)
{
    if (m_hovered) {
        // With the button hovered, onClick(true) stores the press and returns 0, and the following
        // onClick(false) clears it, plays the sound and returns 1. A release with no stored press
        // returns 0.
        if (!down && m_pressed) {
            m_pressed = false;
            updateVisual();
            if (m_clickSound && Engine::cSoundManager::m_this)
                Engine::cSoundManager::m_this->playOnce(m_clickSound);
            return 1;
        }
        m_pressed = down;
    }
    updateVisual();
    return 0;
}

void cPackButton::setHovered(bool hovered)
{
    m_hovered = hovered;
    updateVisual();
}

cVector2 cPackButton::getPosition()
{
    // Answers from the first state sprite that exists, not from the current one, so the result
    // does not change with hover or press.
    if (m_out)
        return m_out->getPosition();
    if (m_pressedSprite)
        return m_pressedSprite->getPosition();
    if (m_disabled)
        return m_disabled->getPosition();
    return cVector2(0, 0);
}

void cPackButton::setPosition(const cVector2& position)
{
    // All state sprites move together, so a change of state does not make the button jump.
    // Captions and particles follow because draw places them from the current sprite.
    for (gfxSprite* sprite : {m_out.get(), m_pressedSprite.get(), m_disabled.get()})
        if (sprite)
            sprite->setPosition(position);
}

void cPackButton::setCaptionText(const Engine::cWString& text, size_t index)
{
    // An index past the last caption is ignored, which also covers a button without captions.
    if (index < m_captions.size())
        m_captions[index]->setText(text);
}

void cPackButton::setProgress(float value)
{
    // Has no effect without a progress element. The bar is drawn only while m_progressVisible is
    // set, but its value can be set before that.
    if (m_radial)
        m_radial->setProgress(value);
}
