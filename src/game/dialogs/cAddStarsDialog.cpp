/*
 * Shows how many stars were added. Each showing prints the amount set beforehand through setAmount
 * into the kept format, and processInput hides the notice again on result 1. Hiding drops the
 * widgets, so the next showing reads the layout anew.
 */
#include "cAddStarsDialog.h"

#include "DialogText.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include "iXML.h"

void cAddStarsDialog::show(bool visible)
{
    if (!visible) {
        cDialog::show(false);
        if (m_loaded) {
            // The pointer is cleared before the widgets go, so nothing keeps a text that left with
            // them.
            m_text = nullptr;
            m_widgets.reset();
            m_leftButton = nullptr;
            m_rightButton = nullptr;
            m_loaded = false;
        }
        return;
    }
    if (!m_loaded) {
        const cXmlHolder document{Engine::cString(kFileName)};
        if (document) {
            load(document.get());
            if (childOf(document.get(), "text")) {
                m_text = new guiText(kText, document.get(), "text");
                // Kept apart because setText below overwrites the layout's format.
                m_format = Engine::cString(m_text->getText());
                m_formatOne = dialog_text::singularOf(document.get(), "text");
                addObject(m_text);
            }
        }
    }
    if (m_text)
        m_text->setText(Engine::cString(dialog_text::print("cAddStarsDialog", dialog_text::formatFor(m_amount, m_format, m_formatOne), "d", static_cast<int>(m_amount))));
    cDialog::show(true);
}

bool cAddStarsDialog::processInput(float frameTime)
{
    if (!cDialog::processInput(frameTime) || m_result != 1)
        return false;
    show(false);
    return true;
}
