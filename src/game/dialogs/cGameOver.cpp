/*
 * Runs the screen after a lost mission. The constructor picks the layout by game mode, show
 * prepares the mission number and the advertisement, and processInput maps the fired id to one of
 * four callbacks, reporting an event before the call. Leaving through the menu or the list hides
 * the dialog, while a restore leaves it open for the owner to close. A partial restore without a
 * network opens a popup, which then takes the input and is drawn on top until it closes.
 */
#include "cGameOver.h"

#include "shell/GameHelpers.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include "cMoPubDelegate.h"
#include "iXML.h"

namespace {

// A restore button with caption 0 from "from" and caption 1 from "to".
guiButtonEx* restoreButton(int id, const Engine::iXML* root, const char* tag)
{
    // Null when the layout lacks the tag, as a layout may leave a restore out.
    const Engine::iXML* element = childOf(root, tag);
    if (!element)
        return nullptr;
    auto* button = new guiButtonEx(id, root, tag);
    button->setCaptionText(element->getAttribute("from"), 0);
    button->setCaptionText(element->getAttribute("to"), 1);
    return button;
}

} // namespace

cGameOver::cGameOver()
{
    if (!cApp::m_gameState)
        return;
    const char* file = cApp::m_gameState->m_gameMode == 2 ? kCooperationFileName : kFileName;
    const cXmlHolder document{Engine::cString(file)};
    if (!document)
        return;
    const Engine::iXML* root = document.get();
    load(root);
    if (childOf(root, "mission_number"))
        addObject(new guiText(kMissionNumber, root, "mission_number"));
    if (childOf(root, "btnmainmenu"))
        addObject(new guiButtonEx(kMainMenu, root, "btnmainmenu"));
    if (childOf(root, "btnmissionselector"))
        addObject(new guiButtonEx(kMissionList, root, "btnmissionselector"));
    addObject(restoreButton(kFullRestore, root, "btn_full_restore"));
    addObject(restoreButton(kPartialRestore, root, "btn_partial_restore"));
}

cGameOver::~cGameOver() = default;

void cGameOver::show(bool visible)
{
    m_shown = visible;
    if (!visible)
        return;
    // Requested at showing, so a video may be ready by the time the partial restore is tapped; one
    // already loaded is kept.
    if (cMoPubDelegate* ads = cMoPubDelegate::m_this)
        if (ads->m_state != cMoPubDelegate::STATE_LOADED)
            ads->loadAd();
    if (!m_widgets || !cApp::m_gameState)
        return;
    // The number shown is one above the stored index: 4 reads as 5.
    if (auto* number = dynamic_cast<guiText*>(m_widgets->getObject(kMissionNumber)))
        number->setText(Engine::cWString(cApp::m_gameState->m_lastMission + 1));
    if (cApp::m_gameState->m_gameMode == 2)
        m_widgets->setEnabled(1, false);
}

bool cGameOver::processInput(float frameTime)
{
    if (m_popup) {
        // A tap on the popup never reaches the buttons under it.
        if (m_popup->processInput(frameTime))
            m_popup.reset();
        // False even on the frame that closes the popup, so its click is not taken for one of this
        // dialog's.
        return false;
    }
    const bool fired = cDialog::processInput(frameTime);
    const int id = fired ? m_result : 0;
    switch (id) {
    case kMainMenu:
        if (m_callbacks[0]) {
            reportEvent("tap_mainmenu_in_nextmission_defeat");
            m_callbacks[0](m_data[0]);
        }
        show(false);
        break;
    case kMissionList:
        if (m_callbacks[1]) {
            reportEvent("tap_missions_in_nextmission_defeat");
            m_callbacks[1](m_data[1]);
        }
        show(false);
        break;
    case kFullRestore:
        if (m_callbacks[2]) {
            reportEvent("tap_full_restore_in_nextmission_defeat");
            m_callbacks[2](m_data[2]);
        }
        break;
    case kPartialRestore:
        if (!isNetworkReachable()) {
            m_popup = std::make_unique<cDialog>(kNoInternetFile);
            m_popup->show(true);
        } else if (m_callbacks[3]) {
            reportEvent("tap_partial_restore_in_nextmission_defeat");
            m_callbacks[3](m_data[3]);
        }
        break;
    default:
        break;
    }
    // Runs after the switch, so a click that hid the dialog or opened the popup skips it.
    // Otherwise the button follows the advertisement state frame by frame, and a load is requested
    // while m_available is 0.
    if (!m_popup && m_widgets && m_shown) {
        cMoPubDelegate* ads = cMoPubDelegate::m_this;
        auto* partial = dynamic_cast<guiButtonEx*>(m_widgets->getObject(kPartialRestore));
        if (ads && partial) {
            partial->m_enabled = ads->m_state == cMoPubDelegate::STATE_LOADED;
            partial->setState(0);
            if (ads->m_available == 0)
                ads->loadAd();
        }
    }
    return fired;
}

void cGameOver::draw()
{
    cDialog::draw();
    if (m_popup)
        m_popup->draw();
}
