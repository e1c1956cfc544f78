/*
 * Builds the pause menu from its XML and turns the id that the base leaves in m_result into
 * callbacks and event reports. The constructor adds only the widgets whose tags the document has,
 * and loads nothing without a game state. On a restart or mission-list tap, processInput first
 * ends the mission's report, then runs the owner's callback, then hides the menu. Shop and options
 * leave the menu open, and quit goes straight to cApp.
 */
#include "cInGameMenu.h"

#include "shell/GameHelpers.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include "iReportSystem.h"
#include "iXML.h"

cInGameMenu::cInGameMenu()
{
    if (!cApp::m_gameState)
        return;
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document)
        return;
    const Engine::iXML* root = document.get();
    load(root);
    const bool cooperative = cApp::m_gameState->m_gameMode == 2;
    if (childOf(root, "info_world_name"))
        addObject(new guiText(kWorldName, root, "info_world_name"));
    if (childOf(root, "info_mission_nr"))
        addObject(new guiText(kMissionNumber, root, "info_mission_nr"));
    const struct {
        int id;
        const char* tag;
        bool disabledInCooperation;
    } buttons[] = {{kRestart, "btnrestart", true},
                   {kMissionList, "btnmission", false},
                   {kShop, "btnshop", true},
                   {kOptions, "btnoptions", false},
                   {kExit, "btnexit", false}};
    // In game mode 2 restart and shop are still added, so the layout keeps them, but they are
    // switched off; the other three stay usable in that mode.
    for (const auto& b : buttons) {
        if (!childOf(root, b.tag))
            continue;
        auto* button = new guiButtonEx(b.id, root, b.tag);
        addObject(button);
        if (cooperative && b.disabledInCooperation) {
            button->m_enabled = false;
            button->setState(0);
        }
    }
}

void cInGameMenu::setMissionInfo(const Engine::cWString& worldName, int missionIndex)
{
    // The constructor may have returned before load, so there may be no widgets to fill.
    if (!m_widgets)
        return;
    if (auto* name = dynamic_cast<guiText*>(m_widgets->getObject(kWorldName)))
        name->setText(worldName);
    if (auto* number = dynamic_cast<guiText*>(m_widgets->getObject(kMissionNumber))) {
        number->setText(Engine::cWString(missionIndex + 1));
        number->m_visible = !(cApp::m_gameState && cApp::m_gameState->isTournament());
    }
}

// Needs a game state, which processInput checks before it gets here. A tournament returns early,
// so neither the timed event nor the tap event is logged for it.
void cInGameMenu::endMission(const char* reason, const char* event)
{
    if (cApp::m_gameState->isTournament()) {
        if (m_tournamentReport)
            m_tournamentReport(reason);
        return;
    }
    if (g_report_system)
        g_report_system->endTimedEventWithParameters(getPlayMissionEventName(), "reason", reason, nullptr);
    reportEvent(event);
}

bool cInGameMenu::processInput(float frameTime)
{
    if (!cApp::m_gameState)
        return false;
    if (!cDialog::processInput(frameTime))
        return false;
    const int id = m_result;
    switch (id) {
    case kRestart:
        if (m_callbacks[0]) {
            // Reported before the callback runs, so the report sees the game state before the
            // callback can change it.
            endMission("restart", "tap_restart_in_gamemenu");
            m_callbacks[0](m_data[0]);
        }
        break;
    case kMissionList:
        if (m_callbacks[1]) {
            endMission("go_mission_list", "tap_missions_in_gamemenu");
            m_callbacks[1](m_data[1]);
        }
        break;
    case kShop:
        if (m_callbacks[2]) {
            reportEvent("tap_shop_in_gamemenu");
            m_callbacks[2](m_data[2]);
        }
        break;
    case kOptions:
        if (m_callbacks[3]) {
            reportEvent("tap_options_in_gamemenu");
            m_callbacks[3](m_data[3]);
        }
        break;
    case kExit:
        cApp::quit();
        break;
    default:
        break;
    }
    // Reached by restart and mission list even when no callback is set, and by results 1 and 2
    // from the base. A restart outside a tournament therefore logs tap_restart_in_gamemenu and
    // then tap_gamemenu_close.
    if (id != kShop && id != kOptions && id != kExit) {
        reportEvent("tap_gamemenu_close");
        show(false);
    }
    return id != kExit;
}
