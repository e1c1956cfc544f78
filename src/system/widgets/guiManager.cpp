/*
 * Owns a depth-sorted set of widgets and passes them updates, touches, drawing and broadcasts.
 * Passes over the widgets run on a copy of the list between beginWalk() and endWalk(), so
 * callbacks may change the real list; unlink() and dispose() record what left, and the outermost
 * endWalk() deletes what is due. The last touch point, the previous down state and the captured
 * widget persist between processInput() calls, which is how a steady touch state becomes separate
 * press and release events.
 */
#include "guiManager.h"

#include "guiObject.h"

#include "Platform.h"
#include "shell/cApp.h"

#include <algorithm>

namespace {

// Depth step of widgets added without a depth.
constexpr float kDepthStep = 0.00001f;

} // namespace

guiManager::~guiManager()
{
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
        delete *it;
    m_objects.clear();
    for (guiObject* object : m_doomed)
        delete object;
    m_doomed.clear();
}

void guiManager::addObject(guiObject* object)
{
    if (!object) {
        Platform::log("(WW) guiManager::addObject: null widget ignored");
        return;
    }
    if (std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end()) {
        Platform::log("(WW) guiManager::addObject: widget %d is already in the list", object->m_id);
        return;
    }
    m_objects.push_back(object);
    if (object->m_depth == 0.0f) {
        // The first such widget gets 0.00001, the second 0.00002, so they stack in insertion
        // order. The counter is not reset by clear().
        ++m_depthCounter;
        object->m_depth = static_cast<float>(m_depthCounter) * kDepthStep;
    }
    // Stable, so widgets of equal depth stay in insertion order.
    std::stable_sort(m_objects.begin(), m_objects.end(),
                     [](const guiObject* a, const guiObject* b) { return a->m_depth < b->m_depth; });
}

std::vector<guiObject*>::iterator guiManager::find(int id)
{
    return std::find_if(m_objects.begin(), m_objects.end(), [id](const guiObject* o) { return o->m_id == id; });
}

guiObject* guiManager::getObject(int id)
{
    auto it = find(id);
    return it == m_objects.end() ? nullptr : *it;
}

// Leaves ownership to the caller, which either returns the widget or passes it to dispose().
// During a walk the pointer is also recorded, because the snapshot being walked still contains it.
void guiManager::unlink(std::vector<guiObject*>::iterator at)
{
    guiObject* object = *at;
    m_objects.erase(at);
    if (m_captured == object)
        m_captured = nullptr;
    if (m_walking > 0)
        m_unlinked.push_back(object);
}

// Call it after unlink(). Deletion waits during a walk because the widget's own method may still
// be running further up the call stack.
void guiManager::dispose(guiObject* object)
{
    if (m_walking > 0)
        m_doomed.push_back(object);
    else
        delete object;
}

guiObject* guiManager::removeObject(int id)
{
    auto it = find(id);
    if (it == m_objects.end())
        return nullptr;
    guiObject* object = *it;
    unlink(it);
    return object;
}

void guiManager::deleteObject(int id)
{
    auto it = find(id);
    if (it == m_objects.end())
        return;
    guiObject* object = *it;
    unlink(it);
    dispose(object);
}

void guiManager::clear()
{
    // The list is read afresh on each turn, since a destructor run by dispose() may change it.
    while (!m_objects.empty()) {
        guiObject* last = m_objects.back();
        unlink(m_objects.end() - 1);
        dispose(last);
    }
    m_prevDown = false;
    m_captured = nullptr;
}

void guiManager::setObjectPosition(int id, const Engine::cVector2& position)
{
    if (guiObject* object = getObject(id))
        object->setPosition(position);
}

void guiManager::setVisible(int id, bool visible)
{
    guiObject* object = getObject(id);
    if (!object)
        return;
    object->m_visible = visible;
    // Hiding the widget that holds the touch frees it, so that another widget can capture it.
    if (!visible && object == m_captured) {
        m_captured = nullptr;
        object->setHovered(false);
    }
}

void guiManager::setEnabled(int id, bool enabled)
{
    if (guiObject* object = getObject(id))
        object->m_enabled = enabled;
}

void guiManager::setColor(uint32_t color)
{
    walk([color](guiObject* o) { o->setColor(color); });
}

void guiManager::setOffset(const Engine::cVector2& offset)
{
    walk([&offset](guiObject* o) { o->setOffset(offset); });
}

void guiManager::onShow()
{
    walk([](guiObject* o) { o->onShow(); });
}

void guiManager::onHide()
{
    m_prevDown = false;
    m_captured = nullptr;
    walk([](guiObject* o) { o->onHide(); });
}

void guiManager::reset()
{
    m_prevDown = false;
    m_captured = nullptr;
    walk([](guiObject* o) { o->setHovered(false); });
}

void guiManager::reloadTextures()
{
    walk([](guiObject* o) { o->reloadTextures(); });
}

void guiManager::setClipRect(const Engine::cRect* rect)
{
    if (rect) {
        m_clipRect = *rect;
        m_clip = true;
    } else {
        m_clip = false;
    }
}

bool guiManager::isUnlinked(const guiObject* object) const
{
    return std::find(m_unlinked.begin(), m_unlinked.end(), object) != m_unlinked.end();
}

void guiManager::endWalk()
{
    if (--m_walking > 0)
        return;
    // These are bare addresses, so they must not outlive the walk: a new widget allocated at a
    // reused address would be taken for an unlinked one and skipped.
    m_unlinked.clear();
    // A destructor may unlink or delete more widgets: take the list first.
    while (!m_doomed.empty()) {
        std::vector<guiObject*> doomed;
        doomed.swap(m_doomed);
        for (guiObject* object : doomed)
            delete object;
    }
}

void guiManager::walk(const std::function<void(guiObject*)>& fn)
{
    // The copy keeps the loop valid while fn adds or removes widgets. A widget added meanwhile is
    // first reached by the next walk.
    const std::vector<guiObject*> snapshot = m_objects;
    beginWalk();
    for (guiObject* object : snapshot)
        if (!isUnlinked(object))
            fn(object);
    endWalk();
}

int guiManager::processInput(float frameTime, bool* captured)
{
    Engine::cVector2 point;
    // The point is stored only while the touch is down, so a release is tested against the last
    // place touched.
    const bool down = cApp::isTouchDown(0, &point);
    if (down)
        m_lastTouch = point;
    const bool inClip = !m_clip || m_clipRect.isInside(m_lastTouch);

    int result = 0;
    const std::vector<guiObject*> snapshot = m_objects;
    beginWalk();
    // Topmost first. After every call on a widget it is checked again: a
    // callback may have taken it out of the list.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        guiObject* widget = *it;
        if (isUnlinked(widget))
            continue;
        // Hidden widgets and those outside the clip are updated too; only the touch handling below
        // is withheld from them.
        widget->update(frameTime);
        if (isUnlinked(widget) || !inClip || !widget->isVisible())
            continue;
        // While one widget holds the capture, the others are turned away without a hit test. The
        // holder itself must still be hit, so sliding off it ends its hover but keeps the capture
        // while the touch is down.
        if ((m_captured && m_captured != widget) || !widget->hitTest(m_lastTouch)) {
            if (!isUnlinked(widget))
                widget->setHovered(false);
            continue;
        }
        if (isUnlinked(widget))
            continue;
        m_captured = widget;
        // A disabled widget has already taken the capture here, so it shields the widgets beneath
        // it although it gets no hover, move or click.
        if (!widget->isEnabled())
            continue;
        widget->setHovered(true);
        if (down && !isUnlinked(widget))
            widget->onMove(m_lastTouch);
        // Only a change of state is a click: down states 0, 1, 1, 0 over four frames give
        // onClick(true) in the second and onClick(false) in the fourth. A press counts for any
        // non-zero answer, a release only for 1, and once a result is set no further widget is
        // clicked in this pass.
        if (down != m_prevDown && result == 0 && !isUnlinked(widget)) {
            // The id is read first: the click's callback may delete the widget.
            const int id = widget->m_id;
            const int r = widget->onClick(down);
            if ((down && r != 0) || (!down && r == 1))
                result = id;
        }
    }

    if (captured)
        *captured = m_captured != nullptr;
    if (!down && m_captured) {
        // The pointer is still valid, because unlink() clears the capture of a removed widget and
        // deletions wait for endWalk(). The capture is dropped before the call, so a callback
        // already finds the touch free.
        guiObject* last = m_captured;
        m_captured = nullptr;
        last->setHovered(false);
    }
    m_prevDown = down;
    endWalk();
    return result;
}

void guiManager::draw()
{
    walk([](guiObject* o) {
        if (o->isVisible())
            o->draw();
    });
}
