#pragma once
// The widget base: id, flags, colour, offset and depth, and the virtual
// operations the widget list drives once per frame.

#include "cString.h"
#include "cVector2.h"

#include <cstdint>

class guiObject;

// A listener: a plain function told which widget fired.
using guiListener = void (*)(guiObject* widget);

class guiObject {
public:
    explicit guiObject(int id) : m_id(id) {}
    virtual ~guiObject() { m_id = -1; }

    guiObject(const guiObject&) = delete;
    guiObject& operator=(const guiObject&) = delete;

    virtual void draw() = 0;
    // Advances the widget's own animation; answers the widget's id.
    virtual int update(float frameTime) { (void)frameTime; return m_id; }
    // The owning dialog became visible / was hidden.
    virtual void onShow() {}
    virtual void onHide() {}
    // Drops pressed and hover state.
    virtual void reset() {}
    virtual bool isFinished() { return true; }
    virtual bool hitTest(const Engine::cVector2& point) { (void)point; return false; }
    // down: true on the press edge, false on the release edge; 1 = a click completed.
    virtual int onClick(bool down) { (void)down; return 0; }
    virtual void setHovered(bool hovered) { (void)hovered; }
    // Called while the finger is held on the widget.
    virtual void onMove(const Engine::cVector2& point) { (void)point; }
    virtual void setColor(uint32_t color) { m_color = color; }
    virtual Engine::cVector2& getOffset() { return m_offset; }
    virtual void setOffset(const Engine::cVector2& offset) { m_offset = offset; }
    virtual Engine::cVector2 getPosition() = 0;
    virtual void setPosition(const Engine::cVector2& position) = 0;
    virtual unsigned int getAnchor() { return 0; }
    virtual void setAnchor(unsigned int anchor) { (void)anchor; }
    virtual bool getAnchorRelativeParent() { return false; }
    virtual void setAnchorRelativeParent(bool relative) { (void)relative; }
    virtual void addActionListener(const Engine::cString& type, guiListener callback, void* data)
    {
        (void)type; (void)callback; (void)data;
    }
    virtual void removeActionListener(const Engine::cString& type, guiListener callback)
    {
        (void)type; (void)callback;
    }
    // The user word registered with that listener (null when none).
    virtual void* getData(const Engine::cString& type, guiListener callback)
    {
        (void)type; (void)callback;
        return nullptr;
    }
    virtual bool isEnabled() { return m_enabled; }
    virtual bool isVisible() { return m_visible; }
    // Re-creates GL textures after the resource manager unloaded them.
    virtual void reloadTextures() = 0;

    int m_id;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_hovered = false;
    uint32_t m_color = 0xFFFFFFFFu;
    Engine::cVector2 m_offset;
    float m_depth = 0.0f;
};
