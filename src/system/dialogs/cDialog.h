#pragma once
// The base of the game's dialogs: a widget list built from layout XML with
// static decorations and the standard buttons "btnleft" (id 1) and
// "btnright" (id 2), centring on the screen, showing and hiding as a whole,
// the clicked widget's id as the result, the back request as a press of the
// right button and a callback with a user word per standard button.

#include "cPoint.h"
#include "cVector2.h"

#include <memory>

class guiButtonEx;
class guiManager;
class guiObject;
namespace Engine { class iXML; }

class cDialog {
public:
    using ButtonCallback = void (*)(void* data);

    // No layout: not loaded, no widget list.
    cDialog();
    // Builds the layout of the element.
    explicit cDialog(const Engine::iXML* element);
    // The layout document of that path from the resource manager, dropped
    // again once built; a missing document leaves the dialog unloaded.
    explicit cDialog(const char* path);
    // A dialog still shown hides its widgets first.
    virtual ~cDialog();

    cDialog(const cDialog&) = delete;
    cDialog& operator=(const cDialog&) = delete;

    // Centres again in the frame the screen size changed; draws while loaded and shown.
    virtual void draw();
    // Runs the widget list once; true when a widget's click completed (or the
    // back request stood for the right button). The result holds the id.
    virtual bool processInput(float frameTime);
    virtual void show(bool visible);
    virtual bool isShown() { return m_shown; }

    // Builds a new widget list from the layout element.
    void load(const Engine::iXML* element);
    // Centres again when the layout asks for it.
    void recenter();
    // Run with its user word for result 1 (left) or 2 (right); null: none.
    void setLeftButtonCallback(ButtonCallback callback, void* data);
    void setRightButtonCallback(ButtonCallback callback, void* data);
    // Takes ownership and moves every widget to the dialog's position.
    void addObject(guiObject* object);
    guiObject* getObject(int id);
    // The id of the last click (0 when none).
    int getResult() const { return m_result; }

protected:
    // position = offset + the half of the screen the bounding box leaves free.
    void centre();

    bool m_loaded = false;
    bool m_shown = false;
    Engine::cVector2 m_offset;
    Engine::cVector2 m_position;
    bool m_autocenter = false;
    Engine::cPoint m_boundingBox{0, 0};
    int m_result = 0;
    ButtonCallback m_leftCallback = nullptr;
    void* m_leftData = nullptr;
    ButtonCallback m_rightCallback = nullptr;
    void* m_rightData = nullptr;
    guiButtonEx* m_leftButton = nullptr;
    guiButtonEx* m_rightButton = nullptr;
    std::unique_ptr<guiManager> m_widgets;
};
