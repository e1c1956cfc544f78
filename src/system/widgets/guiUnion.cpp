/*
 * Builds a group of widgets from one XML element and places, draws and updates them together. load
 * reads the union's own placement first, then creates each child, fits it into the union's box and
 * records its name under its id. layout passes the union's origin to the children as their offset;
 * it runs after a load, a move or a change of active state, and from draw when the screen size has
 * changed. The child manager holds the widgets while m_names only maps ids to names, so addChild
 * and removeChild update both.
 */
#include "guiUnion.h"

#include "system/particles/cParticleEffect.h"
#include "system/drawing/gfxRenderer.h"
#include "guiImage.h"
#include "guiManager.h"
#include "guiText.h"
#include "guiTiledImage.h"

#include "Conversions.h"
#include "Platform.h"
#include "iXML.h"

using Engine::cPoint;
using Engine::cString;
using Engine::cVector2;

namespace {

// The virtual screen's centre (integer halves) and size.
cVector2 screenCentre(int width, int height)
{
    return cVector2(static_cast<float>(width / 2), static_cast<float>(height / 2));
}

} // namespace

// An empty manager is made at once, so children can be added and the union moved before any load.
guiUnion::guiUnion(int id)
    : guiObject(id), m_children(std::make_unique<guiManager>()),
      m_screenWidth(static_cast<float>(screenWidth)), m_screenHeight(static_cast<float>(screenHeight))
{
}

guiUnion::~guiUnion()
{
    // setActive(false) has already hidden the children and cleared m_enabled, so they are not told
    // a second time.
    if (m_children && m_enabled)
        m_children->onHide();
    m_children.reset();
}

void guiUnion::load(const Engine::iXML* element)
{
    if (!element)
        return;
    m_position << element->getAttribute("position");
    m_allChildrenRelative << element->getAttribute("all_children_relative");
    bool relative = getAnchorRelativeParent();
    relative << element->getAttribute("anchor_relative_parent");
    setAnchorRelativeParent(relative);
    unsigned int anchor = getAnchor();
    anchor << element->getAttribute("anchor");
    setAnchor(anchor);

    int autocenter = 0;
    autocenter << element->getAttribute("autocenter");
    // Replaces the anchor and position read above, and therefore has to come after them.
    if (autocenter != 0) {
        setAnchor(4);
        setPosition(cVector2(0, 0));
    }

    m_size << element->getAttribute("size");
    // The centre in integer halves is set before the hotspot attribute is read: a width of 101
    // gives 50.
    m_hotspot = cVector2(static_cast<float>(m_size.x / 2), static_cast<float>(m_size.y / 2));
    m_hotspot << element->getAttribute("hotspot");

    m_visible << element->getAttribute("visible");
    m_depth << element->getAttribute("deep");

    m_children = std::make_unique<guiManager>();
    // Cleared together with the manager, so the ids of the new children start at 1 again.
    m_names.clear();

    Engine::iXML* child = nullptr;
    cString kind;
    for (size_t i = 0; element->getChild(i, child, &kind); ++i) {
        if (!child)
            continue;
        cString name;
        name << child->getAttribute("tag");
        if (name.empty())
            name = kind;
        // The new id is derived from m_names, so a child has to be recorded by addChild before the
        // next one is created; otherwise both would get the same id.
        if (guiObject* widget = createChild(child, kind))
            addChild(widget, name);
        else
            Platform::log("Unknown class name (name = %s).", kind.c_str());
    }

    // Runs before layout so that children added by an override are moved to the origin as well.
    onLoaded();
    layout();
}

int guiUnion::nextFreeId() const
{
    // The map is sorted, so its last key is the largest. Gaps are not filled: ids 1 and 3 give 4.
    // Starting at 1 leaves 0 free to mean "not found" in idOf.
    return m_names.empty() ? 1 : m_names.rbegin()->first + 1;
}

int guiUnion::idOf(const cString& name) const
{
    for (const auto& entry : m_names)
        if (entry.second == name)
            return entry.first;
    return 0;
}

guiObject* guiUnion::createChild(const Engine::iXML* element, const cString& kind)
{
    if (!element || kind.empty())
        return nullptr;
    const int id = nextFreeId();
    if (kind == "image")
        return new guiImage(id, element);
    if (kind == "tiled_image")
        return new guiTiledImage(id, element);
    if (kind == "text")
        return new guiText(id, element);
    if (kind == "particle_effect")
        return new cParticleEffect(id, element, cVector2(0, 0), 0);
    // An unknown kind creates nothing, and load logs it and goes on with the next element.
    return nullptr;
}

void guiUnion::addChild(guiObject* child, const cString& name)
{
    if (!child || !m_children)
        return;
    m_children->addObject(child);
    // Overrides the child's own setting, and must precede applyChildAnchor, which leaves a child
    // alone when this flag is false.
    child->setAnchorRelativeParent(m_allChildrenRelative);
    // The name goes with the child's own id, so a child added from outside
    // (with an id of its owner's choosing) is found again by its name too.
    if (m_names.find(child->m_id) == m_names.end())
        m_names[child->m_id] = name;
    applyChildAnchor(child, screenCentre(m_size.x, m_size.y), m_size);
}

void guiUnion::applyChildAnchor(guiObject* child, const cVector2& centre, const cPoint& box)
{
    if (!child || !child->getAnchorRelativeParent())
        return;
    cVector2 p = child->getPosition();
    const unsigned int mode = child->getAnchor();
    applyBoxAnchor(&mode, centre, box, p.x, p.y);
    // The position now includes the anchor's effect; keeping the anchor would apply it again
    // later.
    child->setAnchor(0);
    child->setPosition(p);
}

guiObject* guiUnion::removeChild(int id)
{
    m_names.erase(id);
    return m_children ? m_children->removeObject(id) : nullptr;
}

guiObject* guiUnion::getChild(const cString& name)
{
    if (!m_children)
        return nullptr;
    const int id = idOf(name);
    return id == 0 ? nullptr : m_children->getObject(id);
}

guiObject* guiUnion::getChild(const char* name)
{
    return getChild(cString(name ? name : ""));
}

cVector2 guiUnion::getOrigin()
{
    // Offset (100, 50), position (20, 10) and hotspot (30, 20) give the origin (90, 40).
    if (m_anchorRelativeParent)
        return cVector2(m_offset.x + m_position.x - m_hotspot.x, m_offset.y + m_position.y - m_hotspot.y);
    const int width = static_cast<int>(m_screenWidth);
    const int height = static_cast<int>(m_screenHeight);
    cVector2 p = m_position;
    const unsigned int mode = m_anchor;
    applyBoxAnchor(&mode, screenCentre(width, height), cPoint(width, height), p.x, p.y);
    return cVector2(m_offset.x + p.x - m_hotspot.x, m_offset.y + p.y - m_hotspot.y);
}

void guiUnion::layout()
{
    // Recorded before getOrigin is called, because it computes from these fields. They also tell
    // draw whether the screen has changed since.
    m_screenWidth = static_cast<float>(screenWidth);
    m_screenHeight = static_cast<float>(screenHeight);
    if (m_allChildrenRelative && m_children)
        m_children->setOffset(getOrigin());
}

void guiUnion::setOffset(const cVector2& offset)
{
    // The children hold a computed origin, not a link to this offset, so layout has to follow.
    m_offset = offset;
    layout();
}

void guiUnion::setPosition(const cVector2& position)
{
    m_position = position;
    layout();
}

void guiUnion::draw()
{
    // Tested before visibility, so a hidden union follows a change of screen size too.
    if (static_cast<float>(screenWidth) != m_screenWidth || static_cast<float>(screenHeight) != m_screenHeight)
        layout();
    if (!m_visible || !m_children)
        return;
    const int width = screenWidth;
    const int height = screenHeight;
    cVector2 p = m_position;
    const unsigned int mode = m_anchor;
    applyBoxAnchor(&mode, screenCentre(width, height), cPoint(width, height), p.x, p.y);
    const float left = p.x + m_offset.x - m_hotspot.x;
    const float top = p.y + m_offset.y - m_hotspot.y;
    // Touching an edge counts as being on the screen: with a width of 100, a left edge of -100 is
    // still drawn and -101 is not.
    if (left <= static_cast<float>(width) && top <= static_cast<float>(height) &&
        left + static_cast<float>(m_size.x) >= 0 && top + static_cast<float>(m_size.y) >= 0)
        m_children->draw();
}

int guiUnion::update(float frameTime)
{
    if (!m_visible || !m_enabled || !m_children)
        return 0;
    return m_children->processInput(frameTime);
}

void guiUnion::setActive(bool active)
{
    m_visible = active;
    m_enabled = active;
    if (m_children) {
        if (active)
            m_children->onShow();
        else
            m_children->onHide();
    }
    layout();
}

void guiUnion::setChildVisible(const cString& name, bool visible)
{
    if (m_children)
        m_children->setVisible(idOf(name), visible);
}

void guiUnion::setSize(const cVector2& size)
{
    m_size = cPoint(static_cast<int32_t>(size.x), static_cast<int32_t>(size.y));
    // Uses the size before truncation, unlike load: a width of 101.5 stores a size of 101 and a
    // hotspot of 50.75.
    m_hotspot = cVector2(size.x * 0.5f, size.y * 0.5f);
}
