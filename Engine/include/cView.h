#pragma once
// The engine's own views, controls and cursor, visited by the logic loop
// every frame, and the deferred deletion of views (cScavenger). Views are
// created with new; a discarded view is deleted by the loop's next sweep.
// Main thread only.

#include "cSingleton.h"
#include "cString.h"
#include "iGraphics.h"

#include <cstdint>
#include <set>

namespace Engine {

class cView {
public:
    enum eFadeState { FADE_NONE = 0, FADE_IN = 1, FADE_OUT = 2, FADE_OUT_DISCARD = 3 };

    cView() = default;
    // Leaves every registry of the loop and its parent; the children lose
    // their parent (they are not deleted).
    virtual ~cView();
    cView(const cView&) = delete;
    cView& operator=(const cView&) = delete;

    virtual void update() {}
    virtual void preUpdate() {}
    virtual void addChild(cView* child) { m_children.insert(child); }
    virtual void removeChild(cView* child) { m_children.erase(child); }
    virtual void onShow() {}
    virtual void onHide() {}
    virtual void onAlphaChanged() {}
    virtual void onActivate() {}
    virtual void onDeactivate() {}

    // Moves the view under another parent (null: a top view, which is shown
    // and active) and brings its shown and active state in line. A parent
    // that is the view itself or one of its descendants is refused.
    void setParent(cView* parent);
    void show();
    // Alpha 0, onHide, then every descendant loses its shown state.
    void hide();
    void enable();
    void disable();
    // Only views without a parent fade; the logic loop steps them.
    void fadeIn(float speed);
    void fadeOut(float speed, bool discardAfter = false);
    // One fade step of dt seconds (called by the logic loop).
    void fadeStep(float dt);

    bool isVisible() const { return m_visible; }
    bool isShown() const { return m_shown; }
    bool isEnabled() const { return m_enabled; }
    bool isActive() const { return m_active; }
    cView* getParent() const { return m_parent; }
    const std::set<cView*>& getChildren() const { return m_children; }

    // Registration with the loop's passes: preUpdate runs in the first,
    // update in the second. Changes made while a pass runs apply after it.
    void addToFirstPass();
    void removeFromFirstPass();
    void addToSecondPass();
    void removeFromSecondPass();

    float m_alpha = 1;
    float m_fadeSpeed = 0;
    int m_fadeState = FADE_NONE;

protected:
    std::set<cView*> m_children;
    cView* m_parent = nullptr;
    bool m_visible = true;   // own wish to be shown
    bool m_shown = true;     // shown including the parents
    bool m_enabled = true;   // own wish to be active
    bool m_active = true;    // active including the parents

private:
    void becameShown();
    void parentShown();
    void parentHidden();
    void parentActivated();
    void parentDeactivated();
    bool isAncestorOrSelf(const cView* view) const;
};

// Deferred deletion: the view is deleted by the next sweep of the logic loop.
class cScavenger {
public:
    // A null view is refused ("Discard error - NULL pointer"); the name is not used.
    static void discard(cView* view, const cString& name = cString());
};

// A view drawn by the loop's own render path when the game draws nothing
// itself; ordered by draw depth (ascending).
class cControl : public cView {
public:
    // Enters the control set.
    cControl();
    ~cControl() override;

    float getDepth() const { return m_depth; }
    void setDepth(float depth);
    // Enters the control set again (a control that was not drawn left it).
    void addToDrawList();
    // Queues the control's image through the graphics device.
    virtual void draw();

    sQuad m_quad;
    cString m_texture;
    uint32_t m_flags = 0;

private:
    float m_depth = 0;
};

// The engine's cursor, updated and drawn by the loop's own render path.
class iCursor : public cSingleton<iCursor> {
public:
    ~iCursor() override = default;
    virtual void update() = 0;
    virtual void draw() = 0;
};

} // namespace Engine
