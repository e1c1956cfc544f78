// The mission-lost dialog and the pause menu over their own layouts: the
// restore buttons with their captions, the co-operative layout, the partial
// restore enabled only with a loaded ad, the no-internet notice that alone
// takes the input, and the pause menu's events, tournament mode included.

#include "DialogsFixture.h"

#include "game/dialogs/cGameOver.h"
#include "game/dialogs/cInGameMenu.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiText.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Taps two level dialogs, cGameOver and cInGameMenu, at fixed screen points and checks what is
// left behind: callback counters, reported events and the dialog shown or hidden. Each make() sets
// the game mode first, then builds the dialog and hooks its callbacks to this function, which adds
// one to the int passed as data. A tap runs the dialog's processInput. Counters add up across the
// cases of one test, so a case that expects a call compares with the count taken before it.
void countCall(void* data) { ++*static_cast<int*>(data); }

// The mission-lost dialog at (252, 204).
constexpr float kLostMainMenu[2] = {364, 524};
constexpr float kLostMissions[2] = {660, 524};
// The button is 176 x 48 at (24, 136) in the dialog, so its centre is 252 + 24 + 88 = 364 across
// and 204 + 136 + 24 = 364 down.
constexpr float kFullRestore[2] = {364, 364};
constexpr float kPartialRestore[2] = {660, 364};
// Inside both the restart button and the no-internet notice's OK.
constexpr float kRestartUnderNotice[2] = {440, 448};

class GameOver : public DialogsFixture {
protected:
    // The mode goes in before the constructor runs. The callbacks keep raw pointers to the
    // fixture's counters, which must outlive the dialog.
    std::unique_ptr<cGameOver> make(int gameMode)
    {
        cApp::m_gameState->m_gameMode = gameMode;
        auto dialog = std::make_unique<cGameOver>();
        dialog->setOnMainMenu(countCall, &calls[0]);
        dialog->setOnMissionList(countCall, &calls[1]);
        dialog->setOnFullRestore(countCall, &calls[2]);
        dialog->setOnPartialRestore(countCall, &calls[3]);
        dialog->setLeftButtonCallback(countCall, &restarts);
        return dialog;
    }
    bool tapAt(cGameOver& dialog, const float (&point)[2])
    {
        bool fired = false;
        // A tap can run the lambda more than once, and processInput stands left of || so that it
        // runs each time, even after an earlier call has fired.
        tap(point[0], point[1], [&] { fired = dialog.processInput(kDt) || fired; });
        return fired;
    }
    int calls[4] = {0, 0, 0, 0};
    int restarts = 0;
};

// The co-operative game, mode 2, has no restore buttons and a disabled left button; modes 0 and 1
// look alike here.
TEST_F(GameOver, TheLayoutFollowsTheGameModeAndShowsTheMissionNumber)
{
    const struct {
        int mode;
        bool restores;
        bool leftEnabled;
    } cases[] = {{0, true, true}, {1, true, true}, {2, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The stored mission counts from 0 and the caption from 1, so 6 reads as "Mission 7".
        cApp::m_gameState->m_lastMission = 6;
        auto dialog = make(c.mode);
        dialog->show(true);
        EXPECT_TRUE(dialog->isActive());
        auto* number = dynamic_cast<guiText*>(dialog->getObject(cGameOver::kMissionNumber));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->getText(), Engine::cWString("Mission 7"));
        EXPECT_EQ(dialog->getObject(1)->isEnabled(), c.leftEnabled);
        auto* full = dynamic_cast<guiButtonEx*>(dialog->getObject(cGameOver::kFullRestore));
        auto* partial = dynamic_cast<guiButtonEx*>(dialog->getObject(cGameOver::kPartialRestore));
        EXPECT_EQ(full != nullptr, c.restores);
        EXPECT_EQ(partial != nullptr, c.restores);
        if (full && partial) {
            EXPECT_EQ(full->getCaption(0)->getText(), Engine::cWString("Full restore"));
            // The price on the button is the one the level charges.
            const std::string level = readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/game/game.xml");
            const size_t cost = level.find("<full_restore cost=\"");
            ASSERT_NE(cost, std::string::npos);
            // atoi starts after the opening quote and stops at the closing one, so the expected
            // caption follows the level file when the price changes.
            const int stars = std::atoi(level.c_str() + cost + std::strlen("<full_restore cost=\""));
            EXPECT_EQ(full->getCaption(1)->getText(),
                      Engine::cWString(("for " + std::to_string(stars) + " stars").c_str()));
            EXPECT_EQ(partial->getCaption(0)->getText(), Engine::cWString("Half restore"));
            EXPECT_EQ(partial->getCaption(1)->getText(), Engine::cWString("watch a video"));
        }
        // Without restores nothing fires there.
        if (!c.restores) {
            tapAt(*dialog, kFullRestore);
            tapAt(*dialog, kPartialRestore);
            EXPECT_EQ(calls[2] + calls[3], 0);
        }
    }
}

TEST_F(GameOver, ThePartialRestoreIsEnabledOnlyWhileAnAdIsLoaded)
{
    startAds("<string>fail</string>");
    auto dialog = make(0);
    // Drops what startAds logged, so the load request found next can only come from show.
    log.clear();
    dialog->show(true);
    EXPECT_TRUE(log.contains("LoadAd called")) << "no ad loaded: showing asks for one";
    auto* partial = dynamic_cast<guiButtonEx*>(dialog->getObject(cGameOver::kPartialRestore));
    ASSERT_NE(partial, nullptr);
    const struct {
        int state;
        bool enabled;
    } states[] = {{cMoPubDelegate::STATE_LOADED, true}, {cMoPubDelegate::STATE_LOADING, false},
                  {cMoPubDelegate::STATE_FAILED, false}, {cMoPubDelegate::STATE_LOADED, true},
                  {cMoPubDelegate::STATE_DISMISSED, false}};
    for (const auto& s : states) {
        // The state is pushed straight into the ad object and the button follows by the next
        // processInput. LOADED comes twice to show that a failure does not disable it for good.
        ads->onStateChanged(s.state);
        touch->frame();
        dialog->processInput(kDt);
        EXPECT_EQ(partial->isEnabled(), s.enabled) << s.state;
    }
}

TEST_F(GameOver, ButtonsReportAndCallBackAndOnlyTheWayOutCloses)
{
    // Offline, the partial restore would open the no-internet notice instead of calling back.
    network->up = true;
    const struct {
        const float* point;
        int callback;
        const char* event;
        bool staysShown;
    } cases[] = {{kLostMainMenu, 0, "tap_mainmenu_in_nextmission_defeat", false},
                 {kLostMissions, 1, "tap_missions_in_nextmission_defeat", false},
                 {kFullRestore, 2, "tap_full_restore_in_nextmission_defeat", true},
                 {kPartialRestore, 3, "tap_partial_restore_in_nextmission_defeat", true}};
    startAds();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        auto dialog = make(0);
        dialog->show(true);
        touch->frame();
        // One frame without a touch lets the dialog take over the ad state before the tap.
        dialog->processInput(kDt);
        const int before = calls[c.callback];
        bool fired = false;
        tap(c.point[0], c.point[1], [&] { fired = dialog->processInput(kDt) || fired; });
        EXPECT_TRUE(fired);
        EXPECT_EQ(calls[c.callback], before + 1);
        EXPECT_EQ(params->count(c.event), 1);
        EXPECT_EQ(dialog->isShown(), c.staysShown);
    }
}

TEST_F(GameOver, WithoutNetworkTheNoticeAloneTakesTheInput)
{
    network->up = false;
    auto dialog = make(0);
    dialog->show(true);
    EXPECT_TRUE(tapAt(*dialog, kPartialRestore));
    EXPECT_EQ(calls[3], 0);
    ASSERT_NE(dialog->popup(), nullptr);
    EXPECT_EQ(params->count("tap_partial_restore_in_nextmission_defeat"), 0);
    // Hiding the dialog does not close the notice, and isActive still answers true because of it.
    dialog->show(false);
    EXPECT_TRUE(dialog->isActive()) << "the notice is still open";
    dialog->show(true);
    // The notice's OK lies over the restart button: only the notice closes.
    drawFrame([&] { dialog->draw(); });
    // The restart button spans x 276 to 452 and y 420 to 468, so (440, 448) hits it near its right
    // end. The notice must swallow this tap; the same point restarts once the notice is gone.
    tapAt(*dialog, kRestartUnderNotice);
    EXPECT_EQ(dialog->popup(), nullptr);
    EXPECT_EQ(restarts, 0);
    EXPECT_TRUE(tapAt(*dialog, kRestartUnderNotice));
    EXPECT_EQ(restarts, 1) << "without the notice the button works";
}

// ---- the pause menu at (312, 124) ---------------------------------------------------

constexpr float kMenuX = 512;
// Centres of buttons 48 high: restart sits 176 below the menu's top, so 124 + 176 + 24 = 324, and
// the next three follow 52 apart. Nothing answers at kQuitY in a normal game.
constexpr float kRestartY = 324, kMissionsY = 376, kShopY = 428, kOptionsY = 480, kResumeY = 540, kQuitY = 600;

class InGameMenu : public DialogsFixture {
protected:
    // The right button is the one that resumes. The tournament handler stores each reason as a
    // std::string, so the list does not depend on how long the reported pointer lives.
    std::unique_ptr<cInGameMenu> make(int gameMode)
    {
        cApp::m_gameState->m_gameMode = gameMode;
        auto menu = std::make_unique<cInGameMenu>();
        menu->setOnRestart(countCall, &calls[0]);
        menu->setOnMissionList(countCall, &calls[1]);
        menu->setOnShop(countCall, &calls[2]);
        menu->setOnOptions(countCall, &calls[3]);
        menu->setRightButtonCallback(countCall, &resumes);
        menu->setTournamentReport([this](const char* reason) { tournamentReasons.push_back(reason); });
        return menu;
    }
    int calls[4] = {0, 0, 0, 0};
    int resumes = 0;
    std::vector<std::string> tournamentReasons;
};

// For example, restart in mode 0 raises calls[0] by one, reports tap_restart_in_gamemenu and
// tap_gamemenu_close, ends the timed mission event with reason "restart" and hides the menu. In
// mode 1 the reason goes to the tournament handler instead, and no restart tap event is reported.
TEST_F(InGameMenu, EachButtonReportsCallsBackAndClosesOrStaysAsItShould)
{
    const struct {
        float y;
        int mode;              // 0 normal, 1 tournament
        int callback;          // index into calls, 4 resume, -1 none
        const char* event;     // its own event, or null
        const char* reason;    // ended mission event's reason (or the tournament's)
        bool closes;
        bool answers;
    } cases[] = {
        {kRestartY, 0, 0, "tap_restart_in_gamemenu", "restart", true, true},
        {kRestartY, 1, 0, nullptr, "restart", true, true},
        {kMissionsY, 0, 1, "tap_missions_in_gamemenu", "go_mission_list", true, true},
        {kMissionsY, 1, 1, nullptr, "go_mission_list", true, true},
        {kShopY, 0, 2, "tap_shop_in_gamemenu", nullptr, false, true},
        {kOptionsY, 0, 3, "tap_options_in_gamemenu", nullptr, false, true},
        {kResumeY, 0, 4, nullptr, nullptr, true, true},
        {kQuitY, 0, -1, nullptr, nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + " mode " + std::to_string(c.mode));
        auto menu = make(c.mode);
        menu->show(true);
        params->events.clear();
        params->endedEvents.clear();
        tournamentReasons.clear();
        const int before[5] = {calls[0], calls[1], calls[2], calls[3], resumes};
        bool answered = false;
        tap(kMenuX, c.y, [&] { answered = menu->processInput(kDt) || answered; });
        EXPECT_EQ(answered, c.answers);
        // Checks the other counters too: each must stay put, and callback -1 matches no index, so
        // the quit point must move none.
        for (int i = 0; i < 5; ++i) {
            const int now = i < 4 ? calls[i] : resumes;
            EXPECT_EQ(now, before[i] + (i == c.callback ? 1 : 0)) << "callback " << i;
        }
        if (c.event) {
            EXPECT_EQ(params->count(c.event), 1) << c.event;
        }
        // The sum is 1 only for restart and missions in mode 0: tournament cases have no event of
        // their own, shop and options have no reason.
        EXPECT_EQ(params->count("tap_restart_in_gamemenu") + params->count("tap_missions_in_gamemenu"),
                  c.event && c.reason ? 1 : 0);
        EXPECT_EQ(params->count("tap_gamemenu_close"), c.closes ? 1 : 0);
        EXPECT_EQ(menu->isShown(), !c.closes);
        if (c.reason && c.mode == 1) {
            EXPECT_EQ(tournamentReasons, std::vector<std::string>{c.reason});
            EXPECT_TRUE(params->endedEvents.empty());
        } else if (c.reason) {
            EXPECT_TRUE(tournamentReasons.empty());
            ASSERT_EQ(params->endedEvents.size(), 1u);
            // rfind from position 0 can match only at the start, so this is a prefix test that
            // leaves the rest of the name open.
            EXPECT_EQ(params->endedEvents[0].name.rfind("play_world_", 0), 0u) << params->endedEvents[0].name;
            EXPECT_EQ(params->endedEvents[0].key, "reason");
            EXPECT_EQ(params->endedEvents[0].value, c.reason);
        } else {
            EXPECT_TRUE(params->endedEvents.empty());
            EXPECT_TRUE(tournamentReasons.empty());
        }
    }
}

TEST_F(InGameMenu, CooperationDisablesRestartAndShopAndTournamentsHideTheMissionNumber)
{
    const struct {
        int mode;
        bool restartAndShop;
        bool missionNumber;
    } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto menu = make(c.mode);
        menu->setMissionInfo(Engine::cWString("Green hills"), 2);
        menu->show(true);
        EXPECT_EQ(menu->getObject(cInGameMenu::kRestart)->isEnabled(), c.restartAndShop);
        EXPECT_EQ(menu->getObject(cInGameMenu::kShop)->isEnabled(), c.restartAndShop);
        EXPECT_TRUE(menu->getObject(cInGameMenu::kOptions)->isEnabled());
        auto* name = dynamic_cast<guiText*>(menu->getObject(cInGameMenu::kWorldName));
        auto* number = dynamic_cast<guiText*>(menu->getObject(cInGameMenu::kMissionNumber));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(name->getText(), Engine::cWString("Green hills"));
        EXPECT_EQ(number->getText(), Engine::cWString("Mission 3"));
        EXPECT_EQ(number->m_visible, c.missionNumber);
        const int before = calls[0] + calls[2];
        tap(kMenuX, kRestartY, [&] { menu->processInput(kDt); });
        // In modes 0 and 1 the restart tap closes the menu, so the shop is not tapped and the sum
        // is 1. In mode 2 the menu stays open, both taps meet disabled buttons and the sum is 0.
        if (menu->isShown())
            tap(kMenuX, kShopY, [&] { menu->processInput(kDt); });
        EXPECT_EQ(calls[0] + calls[2] - before, c.restartAndShop ? 1 : 0) << "restart closes the menu first";
    }
}

} // namespace
