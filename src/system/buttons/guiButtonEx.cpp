/*
 * Adds a list of extra sprites to each look of the base button. Layer groups are kept beside the
 * base's sprite groups under the same ids; updateVisual copies the list for the current look into
 * m_layers, and draw hands that to drawParts. The base's load calls the loadGroup and setState
 * overrides, so one pass fills both maps.
 */
#include "guiButtonEx.h"
#include "system/XmlChild.h"

#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "iXML.h"

using Engine::cString;
using Engine::cVector2;

namespace {

cVector2 plus(const cVector2& a, const cVector2& b) { return cVector2(a.x + b.x, a.y + b.y); }

// One sprite per child element of the role element, in child order.
guiButtonEx::Layers layersOf(const Engine::iXML* role, const cVector2* moveBy)
{
    guiButtonEx::Layers layers;
    if (!role)
        return layers;
    for (auto it = role->childrenBegin(); it != role->childrenEnd(); ++it) {
        if (!it->second)
            continue;
        auto sprite = std::make_shared<gfxSprite>(it->second, nullptr);
        if (moveBy)
            sprite->setPosition(plus(sprite->getPosition(), *moveBy));
        layers.push_back(std::move(sprite));
    }
    return layers;
}

} // namespace

guiButtonEx::guiButtonEx(int id, const Engine::iXML* parent, const char* tag) : guiButton(id, parent, tag)
{
    if (const Engine::iXML* element = childOf(parent, tag)) {
        // The base constructor has already loaded the element, but without the overrides here. Its
        // groups are dropped first, as emplace would otherwise keep them.
        guiButtonEx::reset();
        guiButtonEx::load(element);
    }
}

// The null element keeps the base from loading, so the element is read only once.
guiButtonEx::guiButtonEx(int id, const Engine::iXML* element) : guiButton(id, nullptr)
{
    guiButtonEx::reset();
    guiButtonEx::load(element);
}

guiButtonEx::~guiButtonEx() = default;

void guiButtonEx::draw()
{
    drawParts(&m_layers);
}

void guiButtonEx::reset()
{
    guiButton::reset();
    m_layers.clear();
    m_layerGroups.clear();
}

void guiButtonEx::reloadTextures()
{
    guiButton::reloadTextures();
    // m_layers shares its sprites with these groups, so it needs no pass of its own.
    for (auto& entry : m_layerGroups)
        for (Layers* layers : {&entry.second.out, &entry.second.pressed, &entry.second.disabled})
            for (const SpritePtr& layer : *layers)
                layer->reloadTexture();
}

void guiButtonEx::setState(unsigned int state)
{
    // Unlike the base, an unknown state is ignored and the old one stays recorded.
    if (state != m_state && m_layerGroups.find(state) == m_layerGroups.end())
        return;
    guiButton::setState(state);
}

void guiButtonEx::updateVisual()
{
    guiButton::updateVisual();
    m_layers.clear();
    auto it = m_layerGroups.find(m_state);
    if (it == m_layerGroups.end())
        return;
    const sGroup& group = it->second;
    // These tests mirror the base's choice of m_current, so the layers match the sprite beneath
    // them.
    if (!m_enabled && m_disabled)
        m_layers = group.disabled;
    else if (!m_hovered)
        m_layers = group.out;
    else if (m_pressed)
        m_layers = m_pressedSprite ? group.pressed : group.out;
    else
        m_layers = group.out;
}

void guiButtonEx::load(const Engine::iXML* element)
{
    m_layers.clear();
    guiButton::load(element);
}

void guiButtonEx::loadGroup(const Engine::iXML* element)
{
    if (!element)
        return;
    guiButton::loadGroup(element);
    sGroup group;
    group.id << element->getAttribute("group_id");
    const Engine::iXML* out = childOf(element, "out");
    group.out = layersOf(out, nullptr);
    if (const Engine::iXML* pressed = childOf(element, "pressed"))
        group.pressed = layersOf(pressed, nullptr);
    else
        group.pressed = layersOf(out, &m_pressedOffset);
    group.disabled = layersOf(childOf(element, "disabled"), nullptr);
    // Keeps the first group of an id, as the base does, so both maps agree on duplicates.
    m_layerGroups.emplace(group.id, std::move(group));
}
