#pragma once
// A widget made of widgets: its own child list built from one XML element
// (one child per element, its tag naming the kind), a size and a hotspot,
// anchored to the screen like a sprite. By default every child is placed
// relative to the union's top-left corner, so the group moves, shows and
// hides as one and is skipped while it lies off the screen. Children are
// found again by their element's tag or "tag" attribute.

#include "guiObject.h"

#include "cPoint.h"
#include "cString.h"
#include "cVector2.h"

#include <map>
#include <memory>

namespace Engine { class iXML; }

class guiManager;

class guiUnion : public guiObject {
public:
    explicit guiUnion(int id);
    // Hides the children when the union is enabled, then deletes them.
    ~guiUnion() override;

    void draw() override;
    // The id of the child whose click completed (0 while hidden or disabled).
    int update(float frameTime) override;
    void setOffset(const Engine::cVector2& offset) override;
    Engine::cVector2 getPosition() override { return m_position; }
    void setPosition(const Engine::cVector2& position) override;
    unsigned int getAnchor() override { return m_anchor; }
    void setAnchor(unsigned int anchor) override { m_anchor = anchor; }
    bool getAnchorRelativeParent() override { return m_anchorRelativeParent; }
    void setAnchorRelativeParent(bool relative) override { m_anchorRelativeParent = relative; }
    void reloadTextures() override {}

    // Reads the union and rebuilds its children (a null element does nothing).
    virtual void load(const Engine::iXML* element);
    virtual Engine::cPoint getSize() { return m_size; }
    virtual Engine::cVector2 getHotspot() { return m_hotspot; }
    // Records the virtual screen size and moves the children to the origin.
    virtual void layout();
    // The union's top-left corner on the screen.
    virtual Engine::cVector2 getOrigin();
    // Shows and enables (or hides and disables) the union and its children.
    virtual void setActive(bool active);
    virtual void setChildVisible(const Engine::cString& name, bool visible);
    // Size truncated to integers; the hotspot becomes its centre.
    virtual void setSize(const Engine::cVector2& size);
    // Called at the end of load.
    virtual void onLoaded() {}
    virtual void emptyHook(int) {}
    // Places a parent-relative child inside the box once; its anchor becomes 0.
    virtual void applyChildAnchor(guiObject* child, const Engine::cVector2& centre, const Engine::cPoint& box);
    // A new child of that kind ("image", "tiled_image", "text",
    // "particle_effect") with the next free id, or null.
    virtual guiObject* createChild(const Engine::iXML* element, const Engine::cString& kind);
    // Takes ownership; the name is recorded under the child's id.
    virtual void addChild(guiObject* child, const Engine::cString& name);
    // Unlinks the child (the caller owns it afterwards) and forgets its name.
    virtual guiObject* removeChild(int id);

    // The child recorded under that name (the lowest id first), or null.
    guiObject* getChild(const Engine::cString& name);
    guiObject* getChild(const char* name);

    guiManager* getChildren() const { return m_children.get(); }
    const std::map<int, Engine::cString>& getNames() const { return m_names; }
    bool getAllChildrenRelative() const { return m_allChildrenRelative; }

protected:
    // One more than the largest recorded id, 1 when none is recorded.
    int nextFreeId() const;
    // The first id recorded under the name, 0 when none.
    int idOf(const Engine::cString& name) const;

    std::unique_ptr<guiManager> m_children;
    std::map<int, Engine::cString> m_names;
    Engine::cVector2 m_position{0, 0};
    Engine::cPoint m_size{0, 0};
    Engine::cVector2 m_hotspot{0, 0};
    bool m_allChildrenRelative = true;
    float m_screenWidth = 0;
    float m_screenHeight = 0;
    bool m_anchorRelativeParent = false;
    unsigned int m_anchor = 0;
};
