/*
 * Runs the map screen, where one selector at a time (worlds, missions or survival) sits over a
 * shared background and a common set of buttons. loadStep() calls build() once the resources are
 * in, and build() creates the widgets and selectors from one layout document and ends in
 * setView(), which hides the old selector, shows the new one and adjusts the game state. Each
 * update() first serves whichever dialog or partner search is open, then the current selector,
 * then the shared buttons through onButton(), whose result tells the caller which screen comes
 * next. The raw button pointers refer to objects handed to m_widgets, so they are cleared whenever
 * it is replaced or dropped.
 */
#include "cSelectionManager.h"

#include "shell/GameHelpers.h"
#include "Platform.h"
#include "Random.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "cMissionSelector.h"
#include "cPromoComics.h"
#include "state/cResumeGame.h"
#include "cWorldSelector.h"
#include "Conversions.h"
#include "cXML.h"
#include "game/cooperation/cMatchingPartnerView.h"
#include "game/cooperation/cSessionState.h"
#include "game/cooperation/iCloudMessaging.h"
#include "game/world/cWorld.h"
#include "iFileManager.h"
#include "iReportSystem.h"
#include "iResourceManager.h"
#include "iXML.h"
#include "social/cSurvivalSelector.h"
#include "social/cTournament.h"
#include "sound/cSoundManager.h"
#include "sound/cSoundResource.h"
#include "store/cBonusActions.h"
#include "store/cConfigureAction.h"
#include "store/cPaymentGroupDialog.h"
#include "store/cStoreOverlays.h"
#include "system/XmlChild.h"
#include "system/cCountDown.h"
#include "system/dialogs/cDialog.h"
#include "system/particles/cExplodingManager.h"
#include "system/drawing/gfxSprite.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiManager.h"
#include "system/buttons/guiProgressButton.h"
#include "system/widgets/guiText.h"

#include <bitset>

namespace {

// The closing null ends the list for isAnyBonusActionActive, which gets no count. The lookups that
// do take a count pass 6, which leaves the null out; a new name here means raising that 6 in
// update() and onButton() too.
const char* const kPaymentGroups[] = {"beginners",   "commanders",   "returners", "first_group",
                                      "second_group", "third_group", nullptr};
const char* const kConfigActions[] = {"supply", "research"};

std::unique_ptr<Engine::iXML> openDocument(const char* name)
{
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    if (!files || !files->exists(Engine::cString(name)))
        return nullptr;
    auto document = std::make_unique<Engine::cXML>(Engine::cString(name));
    if (!document->isLoaded())
        return nullptr;
    return document;
}

void logPlain(const char* name)
{
    if (g_report_system)
        g_report_system->logEventWithParameters(name, nullptr);
}

void playClick(Engine::cSoundResource* sound)
{
    if (sound && Engine::cSoundManager::m_this)
        Engine::cSoundManager::m_this->playOnce(sound);
}

Engine::cWString firstCaption(guiButtonEx* button)
{
    guiText* text = button && button->getCaptionCount() > 0 ? button->getCaption(0) : nullptr;
    return text ? text->getText() : Engine::cWString();
}

// The holder pointer and the object inside it can each be absent; both cases give kNoLogic.
int coopLinkState()
{
    CloudMessagingHolder* holder = cApp::getCloudMessaging();
    return holder && *holder ? (*holder)->getState() : iCloudMessaging::kNoLogic;
}

} // namespace

cSelectionManager::cSelectionManager() = default;

// release() sets m_clickSound to null after releasing it, so the sound is not released a second
// time here.
cSelectionManager::~cSelectionManager()
{
    if (m_clickSound)
        m_clickSound->release();
}

void cSelectionManager::precache()
{
    const char* files[] = {kFileName};
    precacheFiles(files, 1);
}

// Compares against three exact model strings, so other models pass at once whatever their system
// version. For example, "iPad2,1" on 6.1 gives false and on 7.0 gives true.
bool cSelectionManager::hasCoopButton()
{
    const Platform::sDeviceInfo& device = Platform::getDevice();
    const std::string model = device.hardwareModel.c_str();
    const bool iPad2 = model == "iPad2,1" || model == "iPad2,2" || model == "iPad2,3";
    return !(iPad2 && device.systemVersion < 7.0f);
}

cBonusActionBase* cSelectionManager::chooseBonusAction()
{
    static const char* const kOrder[] = {"bonus", "christmas2012_to_2013", "christmas2013_to_2014", "olympics",
                                         "fifty_percent"};
    cBonusActionBase* shown = nullptr;
    int best = 0;
    for (const char* name : kOrder) {
        cBonusActionBase* action = findBonusAction(name);
        if (!action || !action->isActive())
            continue;
        // The first active action is taken whatever its percent, so one at 0 can still be shown.
        // After that only a strictly greater percent wins: with "bonus" at 30 and both "olympics"
        // and "fifty_percent" at 50, the result is "olympics".
        if (!shown || action->getPercent() > best) {
            shown = action;
            best = action->getPercent();
        }
    }
    return shown;
}

// Works on a copy and changes one place at most. With percent 50, "Save %d" becomes "Save 50" and
// "30 off" becomes "50 off"; a text with neither mark comes back unchanged. The mark is gone after
// the replacement, which is why callers pass the stored template and not the caption on display.
Engine::cWString cSelectionManager::percentText(const Engine::cWString& text, int percent)
{
    const Engine::cWString value(std::to_string(percent).c_str());
    Engine::cWString out = text;
    size_t at = out.find(L"%d");
    if (at != Engine::cWString::npos)
        return out.replace(at, 2, value);
    at = out.find(L"30");
    if (at != Engine::cWString::npos)
        out.replace(at, 2, value);
    return out;
}

int cSelectionManager::loadStep()
{
    const int result = cResourceLoader::loadStep();
    // Any result but 1 is passed on untouched; 1 from the base loader is the signal that build()
    // may run.
    if (result != 1)
        return result;
    build();
    return 1;
}

void cSelectionManager::build()
{
    // These point into the widgets of the previous load, which are replaced a few lines below. A
    // button the new layout lacks must read as null, since update() and updateButtons() test the
    // pointers before use.
    m_shownBonus = nullptr;
    m_bonusButton = nullptr;
    m_configButton = nullptr;
    m_actionButton = nullptr;
    m_coopButton = nullptr;
    if (cApp::m_particles) {
        cApp::m_particles->clear();
        cApp::m_particles->spawn("mission_selector_expl", nullptr);
    }
    m_currentView = kNone;
    m_widgets = std::make_unique<guiManager>();
    // The selectors of the previous load go before their layout.
    m_worldSelector.reset();
    m_missionSelector.reset();
    m_survivalSelector.reset();
    m_layout = openDocument(kFileName);
    // Without a layout the screen stays empty: m_widgets exists but has no buttons, the selectors
    // are null and the view remains kNone.
    if (!m_layout)
        return;
    const Engine::iXML* layout = m_layout.get();
    cGameState* state = cApp::m_gameState;
    m_widgets->addObject(new guiButtonEx(BTN_BACK, layout, "btnback"));
    m_widgets->addObject(new guiButtonEx(BTN_SHOP, layout, "btnshop"));
    if (state && state->m_gameMode != 1 && childOf(layout, "btnaction")) {
        m_actionButton = new guiButtonEx(BTN_ACTION, layout, "btnaction");
        m_actionButton->m_visible = isAnyBonusActionActive(kPaymentGroups);
        m_widgets->addObject(m_actionButton);
    }
    if (hasCoopButton() && childOf(layout, "btn_cooperative")) {
        m_coopButton = new guiButtonEx(BTN_COOP, layout, "btn_cooperative");
        m_widgets->addObject(m_coopButton);
    }
    // All five actions must exist for the button to be made, though none has to be active; with
    // none active it is created hidden.
    if (findBonusAction("bonus") && findBonusAction("christmas2012_to_2013") &&
        findBonusAction("christmas2013_to_2014") && findBonusAction("fifty_percent") && findBonusAction("olympics") &&
        childOf(layout, "btnbonusaction")) {
        m_bonusButton = new guiButtonEx(BTN_BONUS, layout, "btnbonusaction");
        // Must be read before setCaptionText below overwrites the placeholder.
        m_bonusTemplate = firstCaption(m_bonusButton);
        m_widgets->addObject(m_bonusButton);
        m_shownBonus = chooseBonusAction();
        if (m_shownBonus) {
            m_bonusButton->setCaptionText(percentText(m_bonusTemplate, m_shownBonus->getPercent()), 0);
            if (m_bonusButton->getCaptionCount() > 1)
                m_bonusButton->setCaptionText(m_shownBonus->getTimeLeftText(), 1);
            m_bonusButton->m_visible = true;
        } else {
            m_bonusButton->m_visible = false;
        }
    }
    // Unlike the payment group button, this one is decided once per build: update() refreshes
    // neither its visibility nor its time text.
    if (cBonusActionBase* config = findActiveBonusAction(2, kConfigActions))
        if (childOf(layout, "btnconfigaction")) {
            m_configButton = new guiButtonEx(BTN_CONFIG, layout, "btnconfigaction");
            m_configTemplate = firstCaption(m_configButton);
            m_configButton->setCaptionText(percentText(m_configTemplate, config->getPercent()), 0);
            if (m_configButton->getCaptionCount() > 1)
                m_configButton->setCaptionText(config->getTimeLeftText(), 1);
            m_configButton->m_visible = true;
            m_widgets->addObject(m_configButton);
        }
    if (cWorld::getWorldIndex(200) >= 0 && state && childOf(layout, "btn_christmas_action")) {
        // Turns the low eight bits into a percentage, 12.5 for each set bit: 0x07 has three bits
        // and gives 37.5, 0xFF gives 100.
        const auto bits = [](int32_t value) {
            return 12.5f * static_cast<float>(std::bitset<8>(static_cast<unsigned>(value) & 0xFFu).count());
        };
        const float first = bits(state->m_prizeBoxState[0]);
        auto* button = new guiProgressButton(BTN_CHRISTMAS, layout, "btn_christmas_action", first,
                                             bits(state->m_prizeBoxState[1]));
        // The button has already taken the old value as its start and the current one as its end.
        // Making them equal means the next build starts from the progress already shown.
        state->m_prizeBoxState[0] = state->m_prizeBoxState[1];
        const int kind = 27;
        button->m_visible = !((cApp::isAchievementCompleted(&kind) && button->isFinished()) || first == 100.0f);
        m_widgets->addObject(button);
    }
    // The selectors receive a pointer to the layout, so m_layout is kept as a member and replaced
    // only after they are gone.
    m_worldSelector = std::make_unique<cWorldSelector>(layout);
    m_missionSelector = std::make_unique<cMissionSelector>(layout);
    m_survivalSelector = std::make_unique<cSurvivalSelector>(layout);
    if (childOf(layout, "background"))
        m_background = std::make_unique<gfxSprite>(layout, "background");
    if (const Engine::iXML* sounds = childOf(layout, "sounds"))
        if (Engine::iResourceManager* resources = Engine::iResourceManager::m_this) {
            // build() can run again without release() in between, so a sound from the previous
            // load is given back before its pointer is overwritten.
            if (m_clickSound)
                m_clickSound->release();
            Engine::cString name;
            name = Engine::cString(Engine::cWString(sounds->getAttribute("click")).c_str());
            m_clickSound = resources->getSound(name);
        }
    // Comes last because setView() calls show() on the selectors made above. m_currentView was set
    // back to kNone earlier, so asking for the same view as before the reload still counts as a
    // change.
    setView(m_requestedView);
}

void cSelectionManager::release()
{
    cResourceLoader::release();
    if (m_clickSound)
        m_clickSound->release();
    // Null keeps the destructor and the next build() from releasing the same sound again.
    m_clickSound = nullptr;
    m_currentView = kNone;
    if (m_worldSelector)
        m_worldSelector->hide();
    if (m_missionSelector)
        m_missionSelector->hide();
    if (m_survivalSelector)
        m_survivalSelector->hide();
    m_widgets.reset();
    m_background.reset();
    m_partnerSearch.reset();
    m_bonusButton = nullptr;
    m_configButton = nullptr;
    m_actionButton = nullptr;
    m_coopButton = nullptr;
    // The selectors stay (hidden) with their layout until the next load: the
    // level buys the next world through the mission selector.
    m_packDialog.reset();
    m_noInternet.reset();
    if (cApp::m_particles)
        cApp::m_particles->clear();
    // Leaving the map writes the game state out, after the selectors have been hidden.
    if (cApp::m_gameState)
        cApp::m_gameState->save();
}

// Draws from back to front: background, particles, buttons, the current selector, and the dialogs
// last so that they cover the rest.
void cSelectionManager::draw()
{
    if (m_background)
        m_background->draw();
    if (cApp::m_particles)
        cApp::m_particles->draw();
    if (m_widgets)
        m_widgets->draw();
    switch (m_currentView) {
    case kWorlds:
        if (m_worldSelector)
            m_worldSelector->draw();
        break;
    case kMissions:
        if (m_missionSelector)
            m_missionSelector->draw();
        break;
    case kSurvival:
        if (m_survivalSelector)
            m_survivalSelector->draw();
        break;
    default:
        break;
    }
    if (m_partnerSearch)
        m_partnerSearch->draw();
    if (m_noInternet)
        m_noInternet->draw();
    if (m_packDialog)
        m_packDialog->draw();
}

// Hides the old selector before the new one is shown and sets the game state to suit the new view.
// Asking for the current view again skips all that and only refreshes the buttons. Without a game
// state nothing happens, and the view does not change either.
void cSelectionManager::setView(int view)
{
    cGameState* state = cApp::m_gameState;
    if (!state)
        return;
    if (view != m_currentView) {
        if (m_currentView == kSurvival && m_survivalSelector)
            m_survivalSelector->hide();
        if (m_currentView == kMissions && m_missionSelector)
            m_missionSelector->hide();
        if (m_currentView == kWorlds && m_worldSelector)
            m_worldSelector->hide();
        m_currentView = view;
        switch (view) {
        case kSurvival:
            cApp::hideBanner();
            state->setComplexity(1);
            if (cApp::m_tournamentEvents) {
                // getWorldIndex can give a negative index for a world it does not find, as the
                // test in build() shows; the lower bound of 0 keeps m_lastWorld usable as an
                // index.
                state->m_lastWorld =
                    std::max(0, cWorld::getWorldIndex(cApp::m_tournamentEvents->tournamentWorldNumber()));
                cApp::m_tournamentEvents->setIdCountdown(0);
            }
            if (m_survivalSelector)
                m_survivalSelector->show();
            break;
        case kMissions:
            state->m_gameMode = 0;
            state->setComplexity(0);
            // The world picked in the world selector comes first; the last world of the game state
            // is used only when there is no world selector.
            if (m_missionSelector)
                m_missionSelector->show(m_worldSelector ? m_worldSelector->m_selectedWorld : state->m_lastWorld);
            break;
        case kWorlds:
            state->m_gameMode = 0;
            state->setComplexity(0);
            if (m_worldSelector)
                m_worldSelector->show();
            break;
        default:
            break;
        }
    }
    updateButtons();
}

// Sets visibility from the view and the last world, and runs on each update() that gets past the
// pack dialog, so values set elsewhere for these two buttons do not last. On the missions view,
// world number 200 hides the co-op button, whose limit is below 100, and can show the Christmas
// one.
void cSelectionManager::updateButtons()
{
    cGameState* state = cApp::m_gameState;
    if (!m_widgets || !state)
        return;
    const bool missions = m_currentView == kMissions;
    if (guiObject* christmas = m_widgets->getObject(BTN_CHRISTMAS)) {
        const int kind = 27;
        christmas->m_visible = missions && state->m_lastWorld == cWorld::getWorldIndex(200) &&
                               !cApp::isAchievementCompleted(&kind);
    }
    if (m_coopButton) {
        m_coopButton->m_visible = missions && cWorld::getWorldNumber(state->m_lastWorld) < 100;
        const int link = coopLinkState();
        m_coopButton->m_enabled = link == 8 || link == 2 || link == 7;
    }
}

// The result is true when the network is missing, so callers go on only when it is false. The
// notice created here is then run by update() until it reports that it is finished.
bool cSelectionManager::checkInternet()
{
    if (isNetworkReachable())
        return false;
    m_noInternet = std::make_unique<cDialog>("common/internet_is_not_available.xml");
    m_noInternet->show(true);
    return true;
}

// Opens the search view, replaces the session and starts the countdown; update() carries the
// search on from there to a cancel or a timeout.
void cSelectionManager::startCoopSearch()
{
    if (!g_report_system)
        return;
    logPlain("cooperation_tap_begin");
    float searchTime = 0.0f;
    if (const auto document = openDocument("missionselector/cooperation_connecting.xml")) {
        g_report_system->logTimedEventWithParameters("cooperation_opponent_found", nullptr);
        m_partnerSearch = std::make_unique<cMatchingPartnerView>(document.get());
        m_partnerSearch->show(true);
        // The document lives only inside this block, so the timeout has to be read here.
        searchTime << document->getAttribute("timeout");
    }
    // The resume file stays until the co-op level really starts, so a
    // cancelled search keeps the saved level.
    if (m_coopButton)
        m_coopButton->m_enabled = false;
    if (cGameState* state = cApp::m_gameState) {
        // A session left from an earlier search is removed first; deleting null does nothing.
        delete Cooperation::cSessionState::get();
        auto* session = new Cooperation::cSessionState();
        session->connect();
        // The mission is kept on the session during the search and copied to the game state only
        // when the bot game starts, so a cancelled search leaves m_lastMission alone.
        session->m_mission = state->getLastOpenedMission(cWorld::getWorldNumber(state->m_lastWorld));
        m_searchCountdown = std::make_unique<cCountDown>(searchTime);
        m_searchCountdown->restart();
    }
}

void cSelectionManager::onResourcesUpdated()
{
    cSurvivalSelector::onResourcesUpdated();
}

int cSelectionManager::update(float dt)
{
    // The calls on g_report_system further down have no test of their own and rely on this return.
    if (!g_report_system)
        return 0;
    // While the pack dialog is shown it takes all the input, and the selectors and buttons below
    // it wait.
    if (m_packDialog && m_packDialog->isShown()) {
        if (m_packDialog->processInput(dt))
            m_packDialog.reset();
        return 0;
    }
    cGameState* state = cApp::m_gameState;
    if (m_actionButton) {
        // Hidden first and shown again only if a group is active now, so the button disappears by
        // itself when its offer runs out.
        m_actionButton->m_visible = false;
        if (state && state->m_gameMode != 1)
            if (cBonusActionBase* group = findActiveBonusAction(6, kPaymentGroups)) {
                m_actionButton->setCaptionText(group->getTimeLeftText(), 0);
                m_actionButton->m_visible = true;
            }
    }
    if (!m_widgets)
        return 0;
    updateButtons();
    if (cApp::m_particles)
        cApp::m_particles->update(dt);
    if (m_shownBonus && m_bonusButton && m_bonusButton->m_visible && m_bonusButton->getCaptionCount() >= 2)
        m_bonusButton->setCaptionText(m_shownBonus->getTimeLeftText(), 1);

    if (m_partnerSearch) {
        Cooperation::cSessionState* session = Cooperation::cSessionState::get();
        // The session can be deleted elsewhere while the search view is open; the view then
        // closes, as there is nothing left to search with.
        if (!session) {
            m_partnerSearch.reset();
            return 0;
        }
        // An answer of 1 cancels the search: the session is disconnected before it is deleted, and
        // the view and countdown go with it.
        if (m_partnerSearch->input(dt) == 1) {
            session->disconnect(0);
            delete session;
            m_partnerSearch.reset();
            m_searchCountdown.reset();
            return 0;
        }
        // Time is up without a partner. The session is kept, not deleted as on a cancel, and is
        // put into bot mode for the coming game; the saved level is dropped only at this point.
        if (m_searchCountdown && m_searchCountdown->tick(dt)) {
            g_report_system->logTimedEventWithParameters("cooperation_opponent_found", "reason", "bot", nullptr);
            if (state) {
                state->m_coopSide = Engine::randomInt(0, 2);
                state->m_lastMission = session->m_mission;
            }
            session->setBotMode(1);
            session->disconnect(2);
            deleteResumeGame();
            m_searchCountdown.reset();
            m_partnerSearch.reset();
            // The mode is switched directly here, so the method returns 0 instead of asking the
            // caller for a change.
            cApp::setMode(3, 1);
            return 0;
        }
        return 0;
    }
    if (m_noInternet) {
        // When the notice closes, control falls through and the view gets its input in the same
        // update; until then everything below waits.
        if (m_noInternet->processInput(dt))
            m_noInternet.reset();
        else
            return 0;
    }
    switch (m_currentView) {
    case kSurvival:
        if (m_survivalSelector && m_survivalSelector->processInput(dt) == 1) {
            playClick(m_clickSound);
            return 3;
        }
        break;
    case kMissions:
        if (m_missionSelector && m_missionSelector->update(dt) == 1)
            return 3;
        break;
    case kWorlds: {
        // The answer of the world selector picks the next step: 3 opens the promo comics over the
        // map, 2 goes to the survival view, 1 to the missions. The map itself stays in all three
        // cases.
        const int answer = m_worldSelector ? m_worldSelector->update(dt) : 0;
        if (answer == 3) {
            if (cApp::m_promoComics)
                cApp::m_promoComics->show(true);
        } else if (answer == 2) {
            setView(kSurvival);
        } else if (answer == 1) {
            playClick(m_clickSound);
            setView(kMissions);
        }
        break;
    }
    default:
        break;
    }
    // Checked after the selector has run, so a dialog it opened in this very update already keeps
    // the shared buttons from reacting.
    if ((m_missionSelector && m_missionSelector->hasDialog()) || m_partnerSearch)
        return 0;
    int id = m_widgets->processInput(dt);
    // With no button pressed, a pending back request is treated as the back button. The flag is
    // cleared only when used here, so a request made while a dialog holds the screen is not
    // consumed by this method until the dialog is gone.
    if (id == 0) {
        if (!cApp::m_backRequest)
            return 0;
        cApp::m_backRequest = false;
        id = BTN_BACK;
    }
    return onButton(id);
}

// The value returned becomes the result of update(): 1 and 2 leave the map, 0 stays on it.
int cSelectionManager::onButton(int id)
{
    switch (id) {
    case BTN_BACK:
        // Back leaves the map only from the worlds view; from the missions or survival view it
        // returns to the worlds.
        if (m_currentView == kWorlds) {
            logPlain("tap_worlds_back");
            return 1;
        }
        logPlain(m_currentView == kMissions ? "tap_missions_back" : "tap_tournament_back");
        setView(kWorlds);
        return 0;
    case BTN_SHOP:
        if (m_currentView == kMissions)
            logPlain("tap_shop_in_missions_list");
        else if (m_currentView == kWorlds)
            logPlain("tap_shop_in_worlds_list");
        return 2;
    case BTN_BONUS:
        if (cApp::m_buyStars)
            cApp::m_buyStars->show(true);
        return 0;
    case BTN_ACTION: {
        // The active group is looked up again at the tap, since it may have ended after the button
        // was drawn; an empty name then opens nothing.
        const std::string name = findActiveBonusActionName(6, kPaymentGroups).first;
        if (!name.empty()) {
            m_packDialog = std::make_unique<cPaymentGroupDialog>(cPaymentGroupDialog::groupTypeByName(name.c_str()));
        }
        return 0;
    }
    case BTN_CONFIG:
        // The action is also looked up anew. If none is active, or it is not a cConfigureAction,
        // the cast gives null and nothing is pushed.
        if (!checkInternet() && cApp::m_actionDialog)
            if (auto* action = dynamic_cast<cConfigureAction*>(findActiveBonusAction(2, kConfigActions)))
                cApp::m_actionDialog->push(
                    {action->m_title, action->m_message, action->m_iconUrl, action->m_pictureUrl});
        return 0;
    case BTN_CHRISTMAS:
        if (cApp::m_christmasView)
            cApp::m_christmasView->show(true);
        return 0;
    case BTN_COOP:
        startCoopSearch();
        return 0;
    default:
        return 0;
    }
}
