/*
 * Builds a dialog from an XML layout and runs its input. load() creates a widget manager that owns
 * the decorations, the two buttons and objects added later; draw() and processInput() do nothing
 * with it until the dialog is both loaded and shown. A click's widget id becomes m_result, which
 * selects the left or right callback. Position comes from centring and is passed to the manager as
 * an offset.
 */
#include "cDialog.h"

#include "shell/cApp.h"
#include "game/cGame.h"
#include "game/world/cPanZoom.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxRenderer.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"
#include "system/widgets/guiTiledImage.h"

#include "Conversions.h"
#include "Platform.h"
#include "cString.h"
#include "iXML.h"

cDialog::cDialog() = default;

cDialog::cDialog(const Engine::iXML* element)
{
    load(element);
}

cDialog::cDialog(const char* path)
{
    if (!path)
        return;
    // The document is deleted when this constructor ends, so nothing built by load() may keep a
    // pointer into it.
    cXmlHolder layout{Engine::cString(path)};
    if (layout)
        load(layout.get());
}

cDialog::~cDialog()
{
    // Widgets still on show get their onHide() before they are destroyed.
    if (m_shown && m_widgets)
        m_widgets->onHide();
    m_widgets.reset();
}

void cDialog::load(const Engine::iXML* element)
{
    if (!element)
        return;
    // These point to widgets owned by the manager replaced below, so they would dangle if the new
    // layout lacked a button. A reload also drops objects added through addObject().
    m_leftButton = nullptr;
    m_rightButton = nullptr;
    m_widgets = std::make_unique<guiManager>();

    m_offset = Engine::cVector2(0, 0);
    m_offset << element->getAttribute("offset");
    int autocenter = 0;
    autocenter << element->getAttribute("autocenter");
    m_autocenter = autocenter != 0;
    m_boundingBox << element->getAttribute("bounding_box");

    Engine::iXML* decorations = nullptr;
    if (element->getChild(Engine::cString("static"), decorations) && decorations) {
        // Ids 1 and 2 belong to the buttons and are what processInput() compares. Decorations
        // count from 3, so the third gets 5.
        int id = 3;
        for (auto it = decorations->childrenBegin(); it != decorations->childrenEnd(); ++it, ++id) {
            const Engine::iXML* child = it->second;
            guiObject* widget = nullptr;
            // The attributes choose the kind, text first: an element with both "string" and
            // "tile_size" becomes a text.
            if (!child->getAttribute("string").empty())
                widget = new guiText(id, child);
            else if (!child->getAttribute("tile_size").empty())
                widget = new guiTiledImage(id, child);
            else
                widget = new guiImage(id, child);
            m_widgets->addObject(widget);
        }
    }

    Engine::iXML* button = nullptr;
    if (element->getChild(Engine::cString("btnleft"), button) && button) {
        m_leftButton = new guiButtonEx(1, button);
        m_widgets->addObject(m_leftButton);
    }
    button = nullptr;
    if (element->getChild(Engine::cString("btnright"), button) && button) {
        m_rightButton = new guiButtonEx(2, button);
        m_widgets->addObject(m_rightButton);
    }

    if (m_autocenter)
        centre();
    m_loaded = true;
}

void cDialog::centre()
{
    // The halves in integers, rounded toward zero.
    m_position = Engine::cVector2(m_offset.x + static_cast<float>((screenWidth - m_boundingBox.x) / 2),
                                  m_offset.y + static_cast<float>((screenHeight - m_boundingBox.y) / 2));
    m_widgets->setOffset(m_position);
}

void cDialog::recenter()
{
    if (m_autocenter && m_widgets)
        centre();
}

void cDialog::setLeftButtonCallback(ButtonCallback callback, void* data)
{
    m_leftCallback = callback;
    m_leftData = data;
}

void cDialog::setRightButtonCallback(ButtonCallback callback, void* data)
{
    m_rightCallback = callback;
    m_rightData = data;
}

void cDialog::addObject(guiObject* object)
{
    // Ownership passes to the dialog even when the object is dropped, so the caller must not
    // delete it.
    if (!object)
        return;
    if (!m_widgets) {
        // Without a layout there is no list to own it.
        Platform::log("(EE) cDialog::addObject: no layout, widget %d dropped", object->m_id);
        delete object;
        return;
    }
    m_widgets->addObject(object);
    // Applied again so that the new widget also gets the dialog's position.
    m_widgets->setOffset(m_position);
}

guiObject* cDialog::getObject(int id)
{
    return m_widgets ? m_widgets->getObject(id) : nullptr;
}

void cDialog::draw()
{
    // Done even while hidden, so the place is right when the dialog is shown.
    if (screenChanged)
        recenter();
    if (m_loaded && m_shown)
        m_widgets->draw();
}

bool cDialog::processInput(float frameTime)
{
    if (!m_loaded || !m_shown) {
        m_result = 0;
        return false;
    }
    m_result = m_widgets->processInput(frameTime);
    if (m_result == 0) {
        // A back request counts as the right button, but only in a dialog with both buttons;
        // otherwise it stays set.
        if (!cApp::m_backRequest || !m_leftButton || !m_rightButton)
            return false;
        cApp::m_backRequest = false;
        m_result = 2;
    }
    // Uses up the touch and the camera's taps so that the same tap does not also act on the world
    // behind.
    cApp::consumeTouch(0);
    if (cApp::m_game && cApp::m_game->m_camera)
        cApp::m_game->m_camera->m_tapCount = 0;

    // The callback may delete the dialog: nothing of it is read afterwards.
    ButtonCallback callback = nullptr;
    void* data = nullptr;
    // Another id, such as 5, runs no callback but still returns true.
    if (m_result == 2) {
        callback = m_rightCallback;
        data = m_rightData;
    } else if (m_result == 1) {
        callback = m_leftCallback;
        data = m_leftData;
    }
    if (callback)
        callback(data);
    return true;
}

void cDialog::show(bool visible)
{
    // Recorded even without a layout, so a later load() makes the dialog drawable, though without
    // an onShow() for its widgets.
    m_shown = visible;
    if (!m_widgets)
        return;
    if (visible)
        m_widgets->onShow();
    else
        m_widgets->onHide();
}
