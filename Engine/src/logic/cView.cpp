/*
 * Keeps a tree of views whose shown and active states flow from parent to children, and one
 * registry of views and controls that the main loop walks. Views enter the registry through the
 * pass, fade and discard calls, controls on construction; the functions in the views namespace
 * then update, fade, delete and draw them. Callbacks may change the tree or the registry in the
 * middle of a walk, so the walks use copies or pending sets. Destructors take their object out of
 * the registry, which keeps deleted pointers out of later walks.
 */
#include "cView.h"

#include "EngineAssert.h"
#include "logic/ViewRegistry.h"

#include <algorithm>
#include <vector>

namespace Engine {

namespace {

// A set of views walked by one pass; changes made while it runs wait in
// the pending sets (the last change of a view wins).
struct sPass {
    std::set<cView*> views;
    std::set<cView*> pendingAdd;
    std::set<cView*> pendingRemove;
    bool running = false;

    void add(cView* view)
    {
        if (running) {
            // Dropping the opposite request keeps the two pending sets disjoint, so the order in
            // which run applies them does not matter.
            pendingRemove.erase(view);
            pendingAdd.insert(view);
        } else {
            views.insert(view);
        }
    }

    void remove(cView* view)
    {
        if (running) {
            pendingAdd.erase(view);
            pendingRemove.insert(view);
        } else {
            views.erase(view);
        }
    }

    void run(void (cView::*operation)())
    {
        // Nothing is erased from views while it runs, so the walk stays valid.
        running = true;
        // A view removed during the walk, even by its own deletion, is skipped by address without
        // being touched. One added during the walk is first called in the next run.
        for (cView* view : views)
            if (pendingRemove.find(view) == pendingRemove.end())
                (view->*operation)();
        running = false;
        for (cView* view : pendingRemove)
            views.erase(view);
        views.insert(pendingAdd.begin(), pendingAdd.end());
        pendingRemove.clear();
        pendingAdd.clear();
    }
};

// Orders by depth, then by address. Without the address two controls of equal depth would count as
// duplicates in the set, and the second would be lost.
struct sDepthLess {
    bool operator()(const cControl* a, const cControl* b) const
    {
        if (a->getDepth() != b->getDepth())
            return a->getDepth() < b->getDepth();
        return a < b;
    }
};

struct sRegistry {
    sPass firstPass;
    sPass secondPass;
    std::set<cView*> fading;
    std::set<cView*> discarded;
    std::vector<cView*> sweeping;   // the views of the sweep in progress
    std::set<cControl*, sDepthLess> controls;
    std::set<cControl*> controlMembers;   // the same controls by address

    void addControl(cControl* control)
    {
        // The address set decides membership, so adding a listed control again does nothing.
        if (controlMembers.insert(control).second)
            controls.insert(control);
    }
    // Safe for a control being deleted: its depth is still readable then.
    void removeControl(cControl* control)
    {
        if (controlMembers.erase(control))
            controls.erase(control);
    }
};

sRegistry& registry()
{
    static sRegistry instance;
    return instance;
}

} // namespace

// ---- cView ---------------------------------------------------------------------

cView::~cView()
{
    sRegistry& r = registry();
    r.firstPass.remove(this);
    r.secondPass.remove(this);
    r.fading.erase(this);
    r.discarded.erase(this);
    r.sweeping.erase(std::remove(r.sweeping.begin(), r.sweeping.end(), this), r.sweeping.end());
    if (m_parent)
        m_parent->removeChild(this);
    // The children are not deleted; they become roots and get no callback about it.
    for (cView* child : m_children)
        child->m_parent = nullptr;
}

bool cView::isAncestorOrSelf(const cView* view) const
{
    for (const cView* v = view; v; v = v->m_parent)
        if (v == this)
            return true;
    return false;
}

void cView::setParent(cView* parent)
{
    if (parent == m_parent)
        return;
    // A cycle would make the walk up the parents and the callbacks down the children run without
    // end.
    if (parent && isAncestorOrSelf(parent)) {
        ENGINE_SOFT_ASSERT(false, "a view cannot be its own ancestor");
        return;
    }
    if (m_parent)
        m_parent->removeChild(this);
    m_parent = parent;
    if (parent)
        parent->addChild(this);

    // A root counts as shown and active. Under a parent, both the parent's inherited flag and its
    // own switch must be on.
    const bool shown = !parent || (parent->m_shown && parent->m_visible);
    const bool active = !parent || (parent->m_active && parent->m_enabled);
    // Shown is settled before active because parentActivated tests m_shown. When both turn on,
    // becameShown still sees m_active false, so onActivate comes once for this view, from the
    // second step.
    if (shown != m_shown) {
        if (shown)
            parentShown();
        else
            parentHidden();
    }
    if (active != m_active) {
        if (active)
            parentActivated();
        else
            parentDeactivated();
    }
}

void cView::becameShown()
{
    if (m_enabled && m_active)
        onActivate();
    // The copy keeps the loop valid when a callback attaches or detaches a child. It is taken
    // after onActivate, so children attached there are included; their onShow runs before this
    // view's.
    const std::vector<cView*> children(m_children.begin(), m_children.end());
    for (cView* child : children)
        child->parentShown();
    onShow();
}

void cView::parentShown()
{
    // m_shown holds what the ancestors allow and m_visible the view's own switch. A view that is
    // switched off records the flag but passes nothing to its children.
    m_shown = true;
    if (m_visible)
        becameShown();
}

void cView::parentHidden()
{
    // m_visible stays as it was, so a later parentShown brings back the views that were switched
    // on.
    m_shown = false;
    onHide();
    const std::vector<cView*> children(m_children.begin(), m_children.end());
    for (cView* child : children)
        child->parentHidden();
}

void cView::show()
{
    if (m_visible)
        return;
    m_visible = true;
    if (m_shown)
        becameShown();
}

void cView::hide()
{
    if (!m_visible)
        return;
    m_visible = false;
    if (m_alpha != 0) {
        m_alpha = 0;
        onAlphaChanged();
    }
    onHide();
    const std::vector<cView*> children(m_children.begin(), m_children.end());
    for (cView* child : children)
        child->parentHidden();
}

void cView::parentActivated()
{
    // The flag is kept even when the view is disabled or hidden; enable and becameShown test it
    // later. Children are activated before this view, while deactivation runs from the parent
    // down.
    m_active = true;
    if (m_enabled && m_visible && m_shown) {
        const std::vector<cView*> children(m_children.begin(), m_children.end());
        for (cView* child : children)
            child->parentActivated();
        onActivate();
    }
}

void cView::parentDeactivated()
{
    m_active = false;
    onDeactivate();
    const std::vector<cView*> children(m_children.begin(), m_children.end());
    for (cView* child : children)
        child->parentDeactivated();
}

void cView::enable()
{
    if (m_enabled)
        return;
    m_enabled = true;
    if (m_active && m_visible && m_shown) {
        const std::vector<cView*> children(m_children.begin(), m_children.end());
        for (cView* child : children)
            child->parentActivated();
        onActivate();
    }
}

void cView::disable()
{
    if (!m_enabled)
        return;
    m_enabled = false;
    onDeactivate();
    const std::vector<cView*> children(m_children.begin(), m_children.end());
    for (cView* child : children)
        child->parentDeactivated();
}

void cView::fadeIn(float speed)
{
    // A hidden view starts from alpha 0; one already visible goes on from its current alpha, so a
    // fade out can be reversed halfway.
    if (!m_visible) {
        if (m_alpha != 0) {
            m_alpha = 0;
            onAlphaChanged();
        }
        show();
    }
    // Only roots fade: a child is shown above and goes no further.
    if (m_parent)
        return;
    m_fadeSpeed = speed;
    m_fadeState = FADE_IN;
    registry().fading.insert(this);
}

void cView::fadeOut(float speed, bool discardAfter)
{
    if (m_parent)
        return;
    m_fadeSpeed = speed;
    m_fadeState = discardAfter ? FADE_OUT_DISCARD : FADE_OUT;
    registry().fading.insert(this);
}

void cView::fadeStep(float dt)
{
    if (m_parent)
        return;
    switch (m_fadeState) {
    case FADE_IN:
        // The speed is alpha per unit of dt: with speed 2 and dt 0.1 each step adds 0.2, so a fade
        // from 0 takes five steps.
        m_alpha += dt * m_fadeSpeed;
        if (m_alpha >= 1)
            m_fadeState = FADE_NONE;
        break;
    case FADE_OUT:
    case FADE_OUT_DISCARD: {
        m_alpha -= dt * m_fadeSpeed;
        if (m_alpha <= 0) {
            // The state is read and cleared before hide, so a fade started by one of its callbacks
            // is not overwritten. The discard only queues the view, which therefore still exists
            // for onAlphaChanged below.
            const bool discardAfter = m_fadeState == FADE_OUT_DISCARD;
            m_fadeState = FADE_NONE;
            hide();
            if (discardAfter)
                cScavenger::discard(this, cString());
        }
        break;
    }
    default:
        return;
    }
    onAlphaChanged();
}

void cView::addToFirstPass()
{
    registry().firstPass.add(this);
}

void cView::removeFromFirstPass()
{
    registry().firstPass.remove(this);
}

void cView::addToSecondPass()
{
    registry().secondPass.add(this);
}

void cView::removeFromSecondPass()
{
    registry().secondPass.remove(this);
}

// ---- cScavenger --------------------------------------------------------------------

void cScavenger::discard(cView* view, const cString&)
{
    if (!view) {
        ENGINE_SOFT_ASSERT(false, "Discard error - NULL pointer");
        return;
    }
    // Deletion waits for sweepDiscarded, so a view may discard itself from its own method.
    // Discarding it twice still queues it once.
    registry().discarded.insert(view);
}

// ---- cControl ----------------------------------------------------------------------

cControl::cControl()
{
    registry().addControl(this);
}

cControl::~cControl()
{
    registry().removeControl(this);
}

void cControl::setDepth(float depth)
{
    sRegistry& r = registry();
    // The set finds a control by its depth, so it must be taken out before the depth changes. A
    // control that was not listed stays unlisted.
    const bool listed = r.controlMembers.count(this) > 0;
    r.removeControl(this);
    m_depth = depth;
    if (listed)
        r.addControl(this);
}

void cControl::addToDrawList()
{
    // Needed for a control shown again after drawControls dropped it while hidden.
    registry().addControl(this);
}

void cControl::draw()
{
    if (iGraphics* graphics = iGraphics::m_this)
        graphics->drawSprite(m_quad, m_texture, m_flags);
}

// ---- the loop's walks ----------------------------------------------------------------

namespace views {

void runFirstPass()
{
    registry().firstPass.run(&cView::preUpdate);
}

void runSecondPass()
{
    registry().secondPass.run(&cView::update);
}

bool anyFading()
{
    return !registry().fading.empty();
}

void stepFades(float dt)
{
    auto& fading = registry().fading;
    // A step can start fades or delete views, hence the copy and the membership test. Finished
    // fades, and views given a parent meanwhile, are erased afterwards.
    const std::vector<cView*> walk(fading.begin(), fading.end());
    for (cView* view : walk)
        if (fading.count(view))   // not deleted by an earlier step
            view->fadeStep(dt);
    for (auto it = fading.begin(); it != fading.end();) {
        cView* view = *it;
        if (view->m_fadeState == cView::FADE_NONE || view->getParent())
            it = fading.erase(it);
        else
            ++it;
    }
}

void sweepDiscarded()
{
    sRegistry& r = registry();
    if (r.discarded.empty())
        return;
    // A destructor may delete or discard other views: a view deleted
    // meanwhile leaves the sweep list, one discarded meanwhile waits.
    r.sweeping.assign(r.discarded.begin(), r.discarded.end());
    // Emptied before any callback runs, so views discarded during the sweep are kept for the next
    // one.
    r.discarded.clear();
    // All are detached before the first is deleted, while their overridden callbacks can still
    // run. The copy is needed because such a callback may delete a view and so shrink the sweep
    // list.
    const std::vector<cView*> detach = r.sweeping;
    for (cView* view : detach)
        if (std::find(r.sweeping.begin(), r.sweeping.end(), view) != r.sweeping.end())
            view->setParent(nullptr);
    while (!r.sweeping.empty()) {
        cView* view = r.sweeping.back();
        // Taken off the list before the delete, since the destructor edits the same list.
        r.sweeping.pop_back();
        delete view;
    }
}

size_t discardedCount()
{
    return registry().discarded.size();
}

void drawControls()
{
    sRegistry& r = registry();
    // Hidden controls leave the list after the walk and are not tested again until addToDrawList
    // or a new listing. One deleted by a later draw is no longer a member and is passed over.
    std::vector<cControl*> hidden;
    const std::vector<cControl*> walk(r.controls.begin(), r.controls.end());
    for (cControl* control : walk) {
        if (!r.controlMembers.count(control))   // deleted by an earlier draw
            continue;
        if (control->isShown() && control->isVisible())
            control->draw();
        else
            hidden.push_back(control);
    }
    for (cControl* control : hidden)
        if (r.controlMembers.count(control))
            r.removeControl(control);
}

size_t controlCount()
{
    return registry().controls.size();
}

} // namespace views
} // namespace Engine
