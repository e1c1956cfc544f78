/*
 * Shows queued offer records one at a time in a dialog built from an XML file. The constructor
 * makes only the widgets and sprites whose elements the file has, so later methods test each
 * pointer before use. show(true) moves the front record into them and starts the countdown;
 * processInput hides the dialog again, and draw adds the two sprites.
 */
#include "cActionDialog.h"

#include "iXML.h"
#include "system/XmlChild.h"
#include "system/buttons/guiButtonEx.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxWebSprite.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

cActionDialog::cActionDialog()
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document)
        return;
    const Engine::iXML* root = document.get();
    load(root);
    if (childOf(root, "ok_btn")) {
        m_ok = new guiButtonEx(1, root, "ok_btn");
        addObject(m_ok);
    }
    if (childOf(root, "title_txt")) {
        m_title = new guiText(0, root, "title_txt");
        addObject(m_title);
    }
    if (childOf(root, "msg_txt")) {
        m_message = new guiText(0, root, "msg_txt");
        addObject(m_message);
    }
    if (childOf(root, "web_icon"))
        m_icon = std::make_unique<gfxWebSprite>(root, "web_icon");
    if (childOf(root, "web_picture"))
        m_picture = std::make_unique<gfxWebSprite>(root, "web_picture");
}

cActionDialog::~cActionDialog() = default;

void cActionDialog::show(bool visible)
{
    if (!visible) {
        cDialog::show(false);
        return;
    }
    // With an empty queue this returns before the countdown is looked at, so a visible dialog
    // stays as it is and a hidden one stays hidden.
    if (m_queue.empty())
        return;
    if (m_countDown.remaining() > 0.0f) {
        cDialog::show(true);
        return;
    }
    // Copied, not referenced, because pop_front destroys the element.
    const sActionDialog record = m_queue.front();
    m_queue.pop_front();
    if (m_title)
        m_title->setText(Engine::cWString(record.title.c_str()));
    if (m_message)
        m_message->setText(Engine::cWString(record.message.c_str()));
    if (m_icon)
        m_icon->setUrl(Engine::cString(record.iconUrl.c_str()));
    if (m_picture)
        m_picture->setUrl(Engine::cString(record.pictureUrl.c_str()));
    m_countDown.start(kDisplaySeconds);
    cDialog::show(true);
}

bool cActionDialog::processInput(float frameTime)
{
    if (!cDialog::processInput(frameTime))
        return false;
    if (m_result != 1 && m_result != 2)
        return false;
    cDialog::show(false);
    return true;
}

void cActionDialog::draw()
{
    if (!m_shown)
        return;
    cDialog::draw();
    // The sprites are not added as widgets, so they are drawn here, after the dialog, with its
    // position added to their own.
    if (m_icon)
        m_icon->draw(m_icon->getPosition().x + m_position.x, m_icon->getPosition().y + m_position.y);
    if (m_picture)
        m_picture->draw(m_picture->getPosition().x + m_position.x, m_picture->getPosition().y + m_position.y);
}
