/*
 * Offers a purchase while the bonus action runs. The constructor builds the widgets once, draw
 * refreshes the remaining time, and processInput acts on a click and then hides the dialog.
 * Without a layout the constructor leaves early and draw finds no time text to fill.
 */
#include "cBonusDialog.h"

#include "shell/cApp.h"
#include "store/cBonusActions.h"
#include "store/cStoreOverlays.h"
#include "system/XmlChild.h"
#include "system/widgets/cAnimatedText.h"
#include "system/cXmlHolder.h"
#include "system/buttons/guiButtonEx.h"

#include "iXML.h"

cBonusDialog::cBonusDialog()
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document)
        return;
    const Engine::iXML* root = document.get();
    load(root);
    if (childOf(root, "btnbonusaction"))
        addObject(new guiButtonEx(kOffer, root, "btnbonusaction"));
    if (childOf(root, "bonus_time")) {
        m_timeText = new cAnimatedText(kTime, root, "bonus_time");
        addObject(m_timeText);
    }
}

void cBonusDialog::draw()
{
    if (m_shown && m_timeText) {
        cBonusActionBase* action = findBonusAction("bonus");
        // Once the action ends, the text is no longer written and keeps its last value.
        if (action && action->isActive())
            m_timeText->setText(action->getTimeLeftText());
    }
    cDialog::draw();
}

bool cBonusDialog::processInput(float frameTime)
{
    if (!cDialog::processInput(frameTime))
        return false;
    if (m_result == kOffer) {
        if (m_leftCallback)
            m_leftCallback(m_leftData);
        if (cApp::m_buyStars)
            cApp::m_buyStars->show(true);
    }
    show(false);
    return true;
}
