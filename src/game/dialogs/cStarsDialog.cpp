/*
 * Fills a stars prompt once, at construction, from an XML layout: the numbers go into the text and
 * decide whether the left or the buy button shows. They stay fixed from then on. Input runs
 * through cDialog first, and a buy press then borrows the base's left callback.
 */
#include "cStarsDialog.h"

#include "DialogText.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include "iXML.h"

cStarsDialog::cStarsDialog(const char* path, int32_t required, int32_t current, int32_t price)
    : m_required(required), m_current(current), m_price(price)
{
    const cXmlHolder document{Engine::cString(path ? path : "")};
    if (!document)
        return;
    const Engine::iXML* root = document.get();
    load(root);
    if (childOf(root, "text")) {
        m_text = new guiText(kText, root, "text");
        const std::string one = dialog_text::singularOf(root, "text");
        // An empty singular form falls back to the widget's own text, even at a price of 1.
        Engine::cWString text = price == 1 && !one.empty() ? Engine::cWString(one.c_str()) : m_text->getText();
        dialog_text::replaceFirst(text, Engine::cWString("%cur"), Engine::cWString(static_cast<long>(current)));
        dialog_text::replaceFirst(text, Engine::cWString("%val"), Engine::cWString(static_cast<long>(required)));
        dialog_text::replaceFirst(text, Engine::cWString("%price"), Engine::cWString(static_cast<long>(price)));
        m_text->setText(text);
        addObject(m_text);
    }
    if (childOf(root, "btnbuystars")) {
        addObject(new guiButtonEx(kBuyStars, root, "btnbuystars"));
        // Equality suffices: 5 of 5 shows button 1 and hides kBuyStars, 4 of 5 does the reverse.
        m_widgets->setVisible(1, current >= required);
        m_widgets->setVisible(kBuyStars, current < required);
    }
}

bool cStarsDialog::processInput(float frameTime)
{
    if (!cDialog::processInput(frameTime))
        return false;
    if (m_result == kBuyStars && m_leftCallback)
        m_leftCallback(m_leftData);
    return true;
}
