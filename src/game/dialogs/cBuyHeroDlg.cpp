/*
 * Asks whether to spend stars on a hero slot or, when the balance is short, points to buying
 * stars. The constructor keeps the layout formats; show compares the price with the balance, fills
 * the matching text and switches between two widget groups. The price has to be set before show,
 * because that is where it is read.
 */
#include "cBuyHeroDlg.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "DialogText.h"
#include "system/XmlChild.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiText.h"

#include "iXML.h"

cBuyHeroDlg::cBuyHeroDlg(const Engine::iXML* element) : cDialog(element)
{
    if (!element)
        return;
    if (childOf(element, "description")) {
        m_description = new guiText(kDescription, element, "description");
        // Saved before show replaces the widget's text, so each showing prints from the format and
        // not from an earlier result.
        m_descriptionFormat = Engine::cString(m_description->getText());
        m_descriptionOne = dialog_text::singularOf(element, "description");
        addObject(m_description);
    }
    if (childOf(element, "insufficient")) {
        m_insufficient = new guiText(kInsufficient, element, "insufficient");
        m_insufficientFormat = Engine::cString(m_insufficient->getText());
        m_insufficientOne = dialog_text::singularOf(element, "insufficient");
        addObject(m_insufficient);
    }
    if (childOf(element, "btncenter")) {
        m_center = new guiButtonEx(1, element, "btncenter");
        addObject(m_center);
    }
    if (childOf(element, "btnclose")) {
        m_close = new guiButtonEx(2, element, "btnclose");
        addObject(m_close);
    }
}

void cBuyHeroDlg::show(bool visible)
{
    cDialog::show(visible);
    if (!visible)
        return;
    const int32_t stars = cApp::m_gameState ? cApp::m_gameState->getStars() : 0;
    // Equality is enough: at price 30, a balance of 30 shows the description and 29 the
    // insufficient text. Without a game state the balance is 0.
    const bool enough = stars >= m_price;
    if (!enough && m_insufficient)
        m_insufficient->setText(Engine::cString(
            dialog_text::print("cBuyHeroDlg", dialog_text::formatFor(m_price, m_insufficientFormat, m_insufficientOne), "d", static_cast<int>(m_price))));
    if (enough && m_description)
        m_description->setText(Engine::cString(dialog_text::print("cBuyHeroDlg", dialog_text::formatFor(m_price, m_descriptionFormat, m_descriptionOne), "dd",
                                                                  static_cast<int>(m_price), static_cast<int>(stars))));
    // Just one of the two groups is visible at a time, which matters because the buttons of both
    // share ids 1 and 2.
    for (guiObject* widget : {static_cast<guiObject*>(m_insufficient), static_cast<guiObject*>(m_center),
                              static_cast<guiObject*>(m_close)})
        if (widget)
            widget->m_visible = !enough;
    for (guiObject* widget : {static_cast<guiObject*>(m_description), static_cast<guiObject*>(m_leftButton),
                              static_cast<guiObject*>(m_rightButton)})
        if (widget)
            widget->m_visible = enough;
}
