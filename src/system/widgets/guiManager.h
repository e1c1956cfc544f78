#pragma once
// The depth-ordered widget list: draws from the lowest to the highest depth
// and hands the single touch pointer to the topmost visible widget under it.
//
// Widgets unlinked (removeObject, deleteObject, clear) while the list is being
// walked (processInput, draw, the broadcast operations) leave the list at once
// and are never called again in that walk; the ones deleted are deleted when
// the outermost walk ends, so a widget may remove itself from a callback.

#include "cRect.h"
#include "cVector2.h"

#include <cstdint>
#include <functional>
#include <vector>

class guiObject;

class guiManager {
public:
    guiManager() = default;
    // Deletes every widget, last to first.
    ~guiManager();

    guiManager(const guiManager&) = delete;
    guiManager& operator=(const guiManager&) = delete;

    // Takes ownership; a depth of exactly 0 becomes the next insertion depth.
    // A null widget or one already in the list is refused with a log line.
    void addObject(guiObject* object);
    guiObject* getObject(int id);
    // Unlinks without deleting (null when no widget has that id).
    guiObject* removeObject(int id);
    void deleteObject(int id);
    void clear();
    void setObjectPosition(int id, const Engine::cVector2& position);
    void setVisible(int id, bool visible);
    void setEnabled(int id, bool enabled);
    void setColor(uint32_t color);
    void setOffset(const Engine::cVector2& offset);
    void onShow();
    void onHide();
    // Drops the pointer state and the capture and un-hovers every widget; the
    // widgets' own reset is not called (it would strip a button's looks).
    void reset();
    void reloadTextures();
    // Only touches inside the rectangle reach the widgets; null: no clip.
    void setClipRect(const Engine::cRect* rect);
    // Per-frame dispatch: the id of the widget whose click completed, 0 when
    // none; *captured tells whether a widget holds the touch afterwards.
    int processInput(float frameTime, bool* captured = nullptr);
    void draw();

    const std::vector<guiObject*>& getObjects() const { return m_objects; }

private:
    // Calls fn on a snapshot of the list, skipping widgets unlinked meanwhile.
    void walk(const std::function<void(guiObject*)>& fn);
    void beginWalk() { ++m_walking; }
    void endWalk();
    bool isUnlinked(const guiObject* object) const;
    // Takes the widget out of the list and drops the capture it held.
    void unlink(std::vector<guiObject*>::iterator at);
    void dispose(guiObject* object);
    std::vector<guiObject*>::iterator find(int id);

    bool m_prevDown = false;
    guiObject* m_captured = nullptr;
    Engine::cVector2 m_lastTouch;
    Engine::cRect m_clipRect;
    bool m_clip = false;
    int m_depthCounter = 0;
    std::vector<guiObject*> m_objects;

    // Depth of nested walks; widgets unlinked during them and the ones to
    // delete once the outermost walk ends.
    int m_walking = 0;
    std::vector<guiObject*> m_unlinked;
    std::vector<guiObject*> m_doomed;
};
