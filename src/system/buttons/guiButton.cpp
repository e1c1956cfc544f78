/*
 * Loads sprite groups from XML and draws one sprite of the active group, with a particle and
 * captions placed relative to it. Sprites pass from loadGroup into m_groups, through setState into
 * the out, pressed and disabled roles, and through updateVisual into m_current, which drawing and
 * hit testing read. Hover and press events change flags that updateVisual reads. Groups and roles
 * share the same sprite objects, so moving a group's sprite also moves the one on show.
 */
#include "guiButton.h"
#include "system/XmlChild.h"

#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"
#include "system/drawing/cGlow.h"
#include "system/drawing/gfxSprite.h"
#include "system/widgets/guiText.h"

#include "shell/cApp.h"

#include "Conversions.h"
#include "Platform.h"
#include "iXML.h"
#include "sound/cSoundManager.h"
#include "iResourceManager.h"
#include "sound/cSoundResource.h"

#include <algorithm>

using Engine::cString;
using Engine::cVector2;

namespace {

cVector2 plus(const cVector2& a, const cVector2& b) { return cVector2(a.x + b.x, a.y + b.y); }

// A missing element gives an empty pointer, which the rest of the class takes as a look the group
// does not have.
guiButton::SpritePtr spriteFrom(const Engine::iXML* element)
{
    if (!element)
        return nullptr;
    return std::make_shared<gfxSprite>(element, nullptr);
}

} // namespace

guiButton::guiButton(int id, const Engine::iXML* parent, const char* tag) : guiObject(id)
{
    if (const Engine::iXML* element = childOf(parent, tag)) {
        // A virtual call made here runs this class's own load and loadGroup even when a derived
        // object is being built, so a subclass with overrides has to load again itself.
        load(element);
    } else {
        Platform::log("(WW:guiButton::guiButton) xml == nullptr");
        setState(0);
    }
    m_glow = std::make_unique<cGlow>(0.5f, 0.9f, 0.5f);
}

guiButton::guiButton(int id, const Engine::iXML* element) : guiObject(id)
{
    m_glow = std::make_unique<cGlow>(0.5f, 0.9f, 0.5f);
    if (element)
        load(element);
}

guiButton::~guiButton()
{
    m_groups.clear();
    m_current.reset();
    m_out.reset();
    m_pressedSprite.reset();
    m_disabled.reset();
    // The arrow call resets the emitter itself; the dot call below destroys it.
    if (m_particle)
        m_particle->reset();
    m_particle.reset();
    m_captions.clear();
    releaseClickSound();
    m_glow.reset();
}

void guiButton::releaseClickSound()
{
    if (m_clickSound)
        m_clickSound->release();
    // Nulling the pointer makes a second call do nothing, so load and the destructor can both call
    // this.
    m_clickSound = nullptr;
}

guiText* guiButton::getCaption(size_t index) const
{
    return index < m_captions.size() ? m_captions[index].get() : nullptr;
}

// ---- drawing ------------------------------------------------------------------------

void guiButton::draw()
{
    drawParts(nullptr);
}

// Everything lies between the glow's begin and end, and later parts cover earlier ones: current
// sprite, particle, layers, captions.
void guiButton::drawParts(const SpriteList* layers)
{
    if (m_glow)
        m_glow->begin();
    cVector2 anchored;
    if (m_current) {
        const cVector2 q = plus(m_current->getPosition(), m_offset);
        m_current->draw(q.x, q.y, m_angle, 1.0f, 1.0f);
        anchored = q;
        // The sprite is drawn at q itself, while the parts after it are placed from the value
        // applyAnchor leaves in anchored. With anchored at (100, 40), a caption positioned at (5,
        // 3) is drawn at (105, 43).
        m_current->applyAnchor(anchored);
    }
    // The particle is held back while the disabled sprite shows. The test also fails when both
    // pointers are null, so a button with neither sprite draws no particle.
    if (m_particle && m_current != m_disabled) {
        // Without a current sprite there is nothing to place it by: it stays put.
        if (m_current)
            m_particle->setLocalPosition(plus(anchored, m_particleDelta));
        m_particle->draw(-1);
    }
    if (layers)
        for (const SpritePtr& layer : *layers) {
            const cVector2 at = plus(layer->getPosition(), anchored);
            layer->draw(at.x, at.y, m_angle, 1.0f, 1.0f);
        }
    for (const auto& caption : m_captions)
        if (caption->isVisible())
            caption->drawAt(plus(caption->getPosition(), anchored));
    if (m_glow)
        m_glow->end();
}

int guiButton::update(float frameTime)
{
    if (m_glow)
        m_glow->update(frameTime);
    return m_id;
}

// Drops the sprites and flags but keeps captions, click sound, listeners and the emitter, which is
// only reset.
void guiButton::reset()
{
    m_groups.clear();
    m_out.reset();
    m_pressedSprite.reset();
    m_disabled.reset();
    m_current.reset();
    if (m_particle)
        m_particle->reset();
    m_pressed = false;
    m_hovered = false;
    // With no state recorded, the next setState counts as a change, even to 0, and takes its roles
    // from the newly loaded groups.
    m_state = kNoState;
}

bool guiButton::hitTest(const cVector2& point)
{
    if (!m_current)
        return false;
    // The sprite tests against its own position, so it is moved by m_offset for the test and put
    // back afterwards. The casts cut the fraction: 12.9 is tested as 12.
    const cVector2 saved = m_current->getPosition();
    m_current->setPosition(plus(saved, m_offset));
    const bool hit = m_current->hitTest(Engine::cPoint(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)),
                                        1.0f, 1.0f);
    m_current->setPosition(saved);
    return hit;
}

// ---- touch --------------------------------------------------------------------------

void guiButton::callListeners(const Listeners& listeners)
{
    // A copy: a listener may add or remove listeners of the same button.
    const Listeners snapshot = listeners;
    // Only the button is passed; a listener gets its data pointer through getData. One removed
    // during this round is still called, since the round runs over the copy.
    for (const auto& entry : snapshot)
        entry.first(this);
}

// A click takes two calls while hovered: down sets m_pressed and answers 0, then up finds it set,
// clears it and answers 1.
int guiButton::onClick(bool down)
{
    if (m_hovered && m_pressed && !down) {
        m_pressed = false;
        updateVisual();
        if (m_clickSound && Engine::cSoundManager::m_this)
            Engine::cSoundManager::m_this->playOnce(m_clickSound);
        // Release listeners run last, once the flag and look are updated and the sound has been
        // started.
        callListeners(m_releaseListeners);
        return 1;
    }
    if (m_hovered) {
        m_pressed = down;
        // Press listeners run before the look is refreshed, so they still see the old current
        // sprite; flags they change are picked up by the updateVisual below.
        if (down)
            callListeners(m_pressListeners);
    }
    updateVisual();
    return 0;
}

void guiButton::setHovered(bool hovered)
{
    m_hovered = hovered;
    updateVisual();
    // Called on every call with false, also when the button was not hovered before.
    if (!hovered)
        callListeners(m_unhoverListeners);
}

guiButton::Listeners* guiButton::listenersOf(const cString& type)
{
    if (type == "release")
        return &m_releaseListeners;
    if (type == "press")
        return &m_pressListeners;
    if (type == "unhover")
        return &m_unhoverListeners;
    // An unknown type gives null, which makes adding and removing do nothing and getData answer
    // null.
    return nullptr;
}

void guiButton::addActionListener(const cString& type, guiListener callback, void* data)
{
    Listeners* listeners = listenersOf(type);
    // An existing entry is kept, so adding the same callback again does not change its data;
    // remove it first.
    if (listeners && callback)
        listeners->emplace(callback, data);
}

void guiButton::removeActionListener(const cString& type, guiListener callback)
{
    if (Listeners* listeners = listenersOf(type))
        listeners->erase(callback);
}

void* guiButton::getData(const cString& type, guiListener callback)
{
    Listeners* listeners = listenersOf(type);
    if (!listeners)
        return nullptr;
    auto it = listeners->find(callback);
    // Null can mean an unregistered callback or one registered with null data.
    return it != listeners->end() ? it->second : nullptr;
}

// ---- position and anchor ------------------------------------------------------------

std::vector<gfxSprite*> guiButton::allGroupSprites() const
{
    // The roles usually share their sprites with a group, so repeats are filtered out; otherwise a
    // texture would be reloaded twice.
    std::vector<gfxSprite*> sprites;
    auto add = [&sprites](const SpritePtr& sprite) {
        if (sprite && std::find(sprites.begin(), sprites.end(), sprite.get()) == sprites.end())
            sprites.push_back(sprite.get());
    };
    for (const auto& entry : m_groups) {
        add(entry.second.out);
        add(entry.second.pressed);
        add(entry.second.disabled);
    }
    // The roles kept from a group that a reset dropped still belong to the button.
    add(m_out);
    add(m_pressedSprite);
    add(m_disabled);
    return sprites;
}

cVector2 guiButton::getPosition()
{
    if (m_out)
        return m_out->getPosition();
    if (m_pressedSprite)
        return m_pressedSprite->getPosition();
    if (m_disabled)
        return m_disabled->getPosition();
    return cVector2(0, 0);
}

void guiButton::setPosition(const cVector2& position)
{
    // All groups move, not just the active one, so a later state change does not make the button
    // jump. With the offset (0, 2), position (10, 20) puts the pressed sprites at (10, 22).
    for (auto& entry : m_groups) {
        sGroup& group = entry.second;
        if (group.out)
            group.out->setPosition(position);
        if (group.disabled)
            group.disabled->setPosition(position);
        if (group.pressed)
            group.pressed->setPosition(plus(position, m_pressedOffset));
    }
}

unsigned int guiButton::getAnchor()
{
    if (m_out)
        return m_out->getAnchor();
    if (m_pressedSprite)
        return m_pressedSprite->getAnchor();
    if (m_disabled)
        return m_disabled->getAnchor();
    return 0;
}

void guiButton::setAnchor(unsigned int anchor)
{
    for (gfxSprite* sprite : allGroupSprites())
        sprite->setAnchor(anchor);
}

bool guiButton::getAnchorRelativeParent()
{
    if (m_disabled)
        return m_disabled->getAnchorRelativeParent();
    if (m_out)
        return m_out->getAnchorRelativeParent();
    if (m_pressedSprite)
        return m_pressedSprite->getAnchorRelativeParent();
    return false;
}

void guiButton::setAnchorRelativeParent(bool relative)
{
    for (gfxSprite* sprite : allGroupSprites())
        sprite->setAnchorRelativeParent(relative);
}

void guiButton::reloadTextures()
{
    for (gfxSprite* sprite : allGroupSprites())
        sprite->reloadTexture();
    for (const auto& caption : m_captions)
        caption->reloadTextures();
}

// ---- state groups -------------------------------------------------------------------

void guiButton::setCaptionText(const Engine::cWString& text, size_t index)
{
    if (index < m_captions.size())
        m_captions[index]->setText(text);
}

void guiButton::setState(unsigned int state)
{
    // The same state again skips the lookup and only refreshes the look. An unknown state is
    // recorded before the lookup fails, so it is logged once and the old roles stay.
    if (state != m_state) {
        m_state = state;
        auto it = m_groups.find(state);
        if (it == m_groups.end()) {
            Platform::log("(WW:guiButton::setState) it == m_groups.end()");
            return;
        }
        const sGroup& group = it->second;
        // A role the new group lacks keeps its earlier sprite: going from a group with a disabled
        // sprite to one without leaves the first group's in use.
        if (group.out)
            m_out = group.out;
        if (group.pressed)
            m_pressedSprite = group.pressed;
        if (group.disabled)
            m_disabled = group.disabled;
    }
    updateVisual();
}

void guiButton::updateVisual()
{
    // A disabled button without a disabled sprite falls through to the looks below.
    if (!m_enabled && m_disabled)
        m_current = m_disabled;
    else if (m_hovered && m_pressed)
        m_current = m_pressedSprite ? m_pressedSprite : m_out;
    else
        m_current = m_out;
}

void guiButton::load(const Engine::iXML* element)
{
    if (!element)
        return;
    m_depth << element->getAttribute("deep");

    unsigned int state = 0;
    if (const Engine::iXML* button = childOf(element, "button")) {
        // The offset must be read before any loadGroup call, which uses it to place pressed
        // sprites made from the out element.
        const Engine::cWString& offset = button->getAttribute("pressed_offset");
        if (!offset.empty())
            m_pressedOffset << offset;
        // The button element is itself a group and is loaded first, so it wins over a nested group
        // with the same id.
        loadGroup(button);
        Engine::iXML::ChildList groups;
        button->getChildren(cString("group"), groups);
        for (const Engine::iXML* group : groups)
            loadGroup(group);
        state << button->getAttribute("state");
    }
    // Must follow the group loading, which setState searches, and precede the particle, which is
    // placed by m_current.
    setState(state);

    m_captions.clear();
    if (const Engine::iXML* caption = childOf(element, "caption")) {
        // The caption element takes index 0 and its children follow: with three children the
        // indices run from 0 to 3.
        m_captions.push_back(std::make_unique<guiText>(0, caption));
        for (auto it = caption->childrenBegin(); it != caption->childrenEnd(); ++it)
            if (it->second)
                m_captions.push_back(std::make_unique<guiText>(0, it->second));
    }

    if (const Engine::iXML* sounds = childOf(element, "sounds")) {
        if (Engine::iResourceManager::m_this) {
            cString name;
            name << sounds->getAttribute("click");
            // The new sound is requested before the old one is released, so the old one is held
            // until then.
            Engine::cSoundResource* sound = Engine::requestSound(name);
            releaseClickSound();
            m_clickSound = sound;
        }
    }

    if (const Engine::iXML* particle = childOf(element, "particle")) {
        m_particleDelta << particle->getAttribute("delta");
        cEmitter* emitter = nullptr;
        if (cApp::m_particles) {
            cString name;
            name << particle->getAttribute("name");
            emitter = cApp::m_particles->createEmitter(name.c_str(), nullptr, 0);
        }
        // The new emitter replaces the old one, also when none was made.
        m_particle.reset(emitter);
        if (emitter) {
            if (m_current) {
                // Same sum as in drawParts, so the emitter starts where drawing will put it.
                cVector2 at = plus(m_current->getPosition(), m_offset);
                m_current->applyAnchor(at);
                m_particle->setLocalPosition(plus(at, m_particleDelta));
            } else {
                Platform::log("(WW:guiButton::load) No 'out' section available.");
            }
        }
    }

    // Spreads one sprite's settings over all of them. The anchor comes from the out sprite first,
    // the parent-relative flag from the disabled one first.
    setAnchor(getAnchor());
    setAnchorRelativeParent(getAnchorRelativeParent());
}

void guiButton::loadGroup(const Engine::iXML* element)
{
    if (!element)
        return;
    sGroup group;
    const Engine::iXML* out = childOf(element, "out");
    group.out = spriteFrom(out);
    if (const Engine::iXML* pressed = childOf(element, "pressed")) {
        group.pressed = spriteFrom(pressed);
    } else if (out) {
        // A second sprite is built instead of sharing group.out, because moving a shared one would
        // shift the out look too. Out at (10, 20) with offset (0, 2) gives pressed at (10, 22).
        group.pressed = spriteFrom(out);
        group.pressed->setPosition(plus(group.pressed->getPosition(), m_pressedOffset));
    }
    group.disabled = spriteFrom(childOf(element, "disabled"));
    group.id << element->getAttribute("group_id");
    // An id already in the map keeps its first group; the later one is dropped.
    m_groups.emplace(group.id, std::move(group));
}
