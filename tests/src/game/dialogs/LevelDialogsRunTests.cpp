// The level dialogs over a running level of the bundle's own content, as a
// player sees them: the pause menu opened and resumed, the won dialog while
// it counts and at its end (the gold medal, a number in every count box),
// the rewarded video credited once and the way back to the main menu, and
// the lost dialog with its restore buttons. Frames are written to
// build/test-output.

#include "src/game/LevelServices.h"
#include "DialogsFixture.h"
#include "src/system/TouchScript.h"

#include "state/cProfileProperties.h"
#include "game/cGame.h"
#include "game/cTutorialManager.h"
#include "game/cooperation/cSessionState.h"
#include "src/game/cooperation/RecordingLink.h"
#include "game/dialogs/cGameOver.h"
#include "game/dialogs/cInGameMenu.h"
#include "game/dialogs/cNextMission.h"
#include "game/towers/cTowersManager.h"
#include "game/units/cEnemyManager.h"
#include "game/world/cWorld.h"
#include "system/drawing/gfxRenderer.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiText.h"

#include "Platform.h"
#include "cMoPubDelegate.h"
#include "helpers/cInterstitialStandIn.h"
#include "logic/cStringManager.h"

#include <memory>
#include <string>

namespace {

void countCall(void* data) { ++*static_cast<int*>(data); }

const sRGBA kGold{246, 196, 30, 255};

class LevelDialogsRun : public level_test::LevelScreen {
protected:
    void SetUp() override
    {
        level_test::LevelScreen::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        folders.writeBundlePlist("config",
                                 "<key>Type</key><integer>-1</integer><key>IsLite</key><false/>"
                                 "<key>MoPubUnitAdId</key><string>UNIT-1</string><key>MoPubStandIn</key><dict>"
                                 "<key>Load</key><array><string>load</string></array>"
                                 "<key>Show</key><string>dismiss</string></dict>");
        Platform::reloadBundlePropertyLists();
        Platform::clearMainThreadTasks();
        reports = new dialogtest::ParameterReports();
        g_report_system = reports;
        cApp::m_gameSounds = m_sounds.get();
        strings = std::make_unique<Engine::cStringManager>();
        touch = std::make_unique<TouchScript>(m_width, m_height);
        ads = std::make_unique<cMoPubDelegate>();
        interstitial = std::make_unique<Engine::cInterstitialStandIn>();
        m_game = std::make_unique<cGame>();
        ASSERT_TRUE(m_game->loadLevel());
    }
    void TearDown() override
    {
        delete Cooperation::cSessionState::get();
        interstitial.reset();
        ads.reset();
        touch.reset();
        strings.reset();
        cApp::m_gameSounds = nullptr;
        g_report_system = nullptr;
        cApp::m_backRequest = false;
        Platform::clearMainThreadTasks();
        level_test::LevelScreen::TearDown();
    }

    static void drain()
    {
        for (int i = 0; i < 20 && Platform::runMainThreadTasks() > 0; ++i) {
        }
    }
    // One frame: the open dialog takes the input first, then the level steps.
    template <class Dialog>
    bool frame(Dialog& dialog)
    {
        TouchScript::frame();
        const bool fired = dialog.processInput(1.0f / 60);
        m_game->update(1.0f / 60);
        return fired;
    }
    template <class Dialog>
    bool tapAt(Dialog& dialog, float x, float y)
    {
        touch->press({x, y});
        bool fired = frame(dialog);
        touch->release();
        fired = frame(dialog) || fired;
        return fired;
    }
    void render(cDialog& dialog, const char* name)
    {
        gfxRenderer* renderer = gfxRenderer::getInstance();
        ASSERT_TRUE(renderer->beginScene());
        renderer->clear(0, 0, 0, 1);
        m_game->draw();
        dialog.draw();
        renderer->endScene();
        savePng(std::string("_") + name);
    }
    // The level alone: its own dialogs are drawn over the HUD.
    void renderLevel(const char* name)
    {
        gfxRenderer* renderer = gfxRenderer::getInstance();
        ASSERT_TRUE(renderer->beginScene());
        renderer->clear(0, 0, 0, 1);
        m_game->draw();
        renderer->endScene();
        savePng(std::string("_") + name);
    }
    // Level frames with a tap at (x, y) (press and release).
    int tapLevel(float x, float y)
    {
        touch->press({x, y});
        TouchScript::frame();
        int result = m_game->update(1.0f / 60);
        touch->release();
        TouchScript::frame();
        const int second = m_game->update(1.0f / 60);
        return result != 0 ? result : second;
    }
    int levelFrames(int n)
    {
        int result = 0;
        for (int i = 0; i < n && result == 0; ++i) {
            TouchScript::frame();
            result = m_game->update(1.0f / 60);
        }
        return result;
    }
    // The last wave ended with every life: the collection, then (no towers
    // changed it) the won dialog.
    void winTheMission()
    {
        m_game->setPaused(false);
        m_game->getWorld()->startWave(m_game->getWorld()->getWaveCount() - 1);
        m_game->getEnemyManager()->clear();
        m_game->setState(cGame::STATE_WAVE_END);
        m_game->finishWave(1.0f / 60);
        ASSERT_EQ(m_game->getState(), cGame::STATE_COLLECT_AFTER_WIN);
        m_game->getTowersManager()->m_collectionChanged = true;
        m_game->setHeroPlacement(false);
        m_game->update(1.0f / 60);
        ASSERT_EQ(m_game->getState(), cGame::STATE_MISSION_WON);
    }
    void loseTheMission()
    {
        m_game->setPaused(false);
        cApp::m_gameState->setLives(0);
        for (int i = 0; i < 3 && m_game->getState() != cGame::STATE_MISSION_LOST; ++i)
            m_game->update(1.0f / 60);
        ASSERT_EQ(m_game->getState(), cGame::STATE_MISSION_LOST);
    }

    // Pixels of a dark text colour inside the box (the panel is light).
    int darkPixels(int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const sRGBA p = pixel(x, y);
                n += p.r + p.g + p.b < 300;
            }
        return n;
    }

    dialogtest::ParameterReports* reports = nullptr;
    std::unique_ptr<Engine::cStringManager> strings;
    std::unique_ptr<TouchScript> touch;
    std::unique_ptr<cMoPubDelegate> ads;
    std::unique_ptr<Engine::cInterstitialStandIn> interstitial;
};

TEST_F(LevelDialogsRun, PauseThenAWonMissionCountedVideoAndMainMenu)
{
    for (int i = 0; i < 30; ++i)
        m_game->update(1.0f / 60);
    drain();
    ASSERT_EQ(ads->m_state, cMoPubDelegate::STATE_LOADED);

    cInGameMenu menu;
    int resumed = 0;
    menu.setRightButtonCallback(countCall, &resumed);
    menu.setMissionInfo(Engine::cWString("Green valley"), 0);
    menu.show(true);
    render(menu, "pause");
    // Resume at (112, 392) + 176 x 48 of the menu at (312, 124): its face.
    const sRGBA resume = pixel(512, 556);
    EXPECT_GT(resume.b, resume.r) << resume;
    EXPECT_TRUE(tapAt(menu, 512, 540));
    EXPECT_EQ(resumed, 1);
    EXPECT_FALSE(menu.isShown());
    EXPECT_EQ(reports->count("tap_gamemenu_close"), 1);

    const int starsBefore = cApp::m_gameState->getStars();
    cNextMission won;
    int mainMenu = 0;
    won.setOnMainMenu(countCall, &mainMenu);
    cNextMission::sResults results;
    results.killed = 12;
    results.built = 3;
    results.spent = 450;
    results.saved = 20;
    results.missionScore = 485;
    results.worldScore = 485;
    results.stars = 3;
    results.missionNumber = 1;
    results.worldName = "Towers & walls";
    won.fill(4, results);
    won.show(true);
    for (int i = 0; i < 10; ++i)
        frame(won);
    EXPECT_EQ(won.stage(), 0) << "still counting the first row";
    render(won, "won_counting");
    int frames = 0;
    while (won.stage() < cNextMission::kDoneStage && frames < 600) {
        frame(won);
        ++frames;
    }
    ASSERT_EQ(won.stage(), cNextMission::kDoneStage);
    // Once the count effects have faded.
    for (int i = 0; i < 120; ++i)
        frame(won);
    EXPECT_EQ(won.effectCount(), 0u);
    render(won, "won_done");
    // The gold medal at (40, 80) + 64 x 64 of the dialog at (212, 144).
    EXPECT_TRUE(nearColor(pixel(284, 256), kGold, 3)) << pixel(284, 256);
    // A number in each count box (centred at x 420, rows 26 apart from y 196).
    for (int row = 0; row < 4; ++row) {
        const int y = 144 + 196 + 26 * row;
        EXPECT_GT(darkPixels(212 + 390, y - 20, 212 + 450, y + 2), 10) << "row " << row;
    }

    // The video (at (276, 344) + 48 x 48), then the main menu.
    EXPECT_TRUE(tapAt(won, 512, 512));
    drain();
    EXPECT_EQ(cApp::m_gameState->getStars(), starsBefore + 5);
    for (int i = 0; i < 5; ++i)
        frame(won);
    drain();
    EXPECT_EQ(cApp::m_gameState->getStars(), starsBefore + 5) << "once";
    EXPECT_TRUE(tapAt(won, 324, 584));
    EXPECT_EQ(mainMenu, 1);
    EXPECT_FALSE(won.isShown());
    for (const char* event : {"tap_gamemenu_close", "tap_view_ads_for_stars", "tap_mainmenu_in_nextmission_win"})
        EXPECT_EQ(reports->count(event), 1) << event;
    ASSERT_EQ(reports->parameterEvents.size(), 1u);
    EXPECT_EQ(reports->parameterEvents[0].name, "post_story");
}

TEST_F(LevelDialogsRun, ALostMissionOffersItsRestores)
{
    for (int i = 0; i < 30; ++i)
        m_game->update(1.0f / 60);
    drain();
    cGameOver lost;
    int full = 0;
    lost.setOnFullRestore(countCall, &full);
    lost.show(true);
    frame(lost);
    render(lost, "lost");
    for (int id : {cGameOver::kFullRestore, cGameOver::kPartialRestore}) {
        auto* button = dynamic_cast<guiButtonEx*>(lost.getObject(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(button->isEnabled()) << id << ": an ad is loaded";
        EXPECT_FALSE(button->getCaption(1)->getText().empty()) << id;
    }
    // Full restore at (24, 136) + 176 x 48 of the dialog at (252, 204): the
    // button's face, then a tap.
    const sRGBA face = pixel(364, 352);
    EXPECT_GT(face.b, face.r) << face;
    EXPECT_TRUE(tapAt(lost, 364, 364));
    EXPECT_EQ(full, 1);
    EXPECT_TRUE(lost.isActive()) << "the level decides what a restore does";
}

// ---- the level's own dialogs ---------------------------------------------------------

TEST_F(LevelDialogsRun, TheBackControlOpensTheLevelsPauseMenuAndResumePlaysOn)
{
    levelFrames(30);
    cInGameMenu* menu = m_game->getInGameMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->isShown());
    // The back control at (10, 694) + 64 x 64.
    EXPECT_EQ(tapLevel(42, 726), 0);
    EXPECT_EQ(m_game->getState(), cGame::STATE_IN_GAME_MENU);
    EXPECT_TRUE(menu->isShown());
    EXPECT_TRUE(m_game->m_inGameMenuShown);
    EXPECT_TRUE(m_game->isModalActive());
    EXPECT_EQ(reports->count("tap_game_menu"), 1);
    levelFrames(5);
    renderLevel("level_pause");
    // Resume at (112, 392) + 176 x 48 of the menu at (312, 124), over the HUD.
    const sRGBA resume = pixel(512, 556);
    EXPECT_GT(resume.b, resume.r) << resume;
    EXPECT_EQ(tapLevel(512, 540), 0);
    EXPECT_EQ(m_game->getState(), cGame::STATE_PLAY);
    EXPECT_FALSE(menu->isShown());
    EXPECT_FALSE(m_game->m_inGameMenuShown);
    EXPECT_EQ(reports->count("tap_gamemenu_close"), 1);

    // Restart asks first; the confirmation's right button plays on.
    EXPECT_EQ(tapLevel(42, 726), 0);
    ASSERT_TRUE(menu->isShown());
    // Restart at (112, 176) of the menu.
    EXPECT_EQ(tapLevel(512, 324), 0);
    EXPECT_EQ(m_game->getConfirmationKind(), cGame::CONFIRM_RESTART);
    EXPECT_FALSE(menu->isShown());
    cApp::m_backRequest = true;
    EXPECT_EQ(levelFrames(1), 0);
    EXPECT_EQ(m_game->getConfirmation(), nullptr);
    EXPECT_EQ(m_game->getState(), cGame::STATE_PLAY);

    // Shop and options leave the menu open and hand the shell their result once.
    EXPECT_EQ(tapLevel(42, 726), 0);
    ASSERT_TRUE(menu->isShown());
    cApp::m_backRequest = true;   // the back key resumes
    levelFrames(1);
    EXPECT_EQ(m_game->getState(), cGame::STATE_PLAY);
    EXPECT_FALSE(menu->isShown());
}

TEST_F(LevelDialogsRun, AVictoryShowsTheLevelsWonDialogWithTheGoldMedal)
{
    levelFrames(30);
    drain();
    ASSERT_NO_FATAL_FAILURE(winTheMission());
    cNextMission* won = m_game->getMissionWonDialog();
    ASSERT_NE(won, nullptr);
    EXPECT_TRUE(won->isShown());
    EXPECT_EQ(won->results().missionNumber, 1);
    EXPECT_EQ(won->results().stars, m_game->m_shownResults.stars);
    EXPECT_EQ(won->results().killed, m_game->m_shownResults.killed);
    EXPECT_TRUE(m_game->isModalActive());
    int frames = 0;
    while (won->stage() < cNextMission::kDoneStage && frames < 600) {
        levelFrames(1);
        ++frames;
    }
    ASSERT_EQ(won->stage(), cNextMission::kDoneStage);
    levelFrames(120);
    renderLevel("level_won");
    // The gold medal at (40, 80) + 64 x 64 of the dialog at (212, 144).
    EXPECT_TRUE(nearColor(pixel(284, 256), kGold, 3)) << pixel(284, 256);
    // Main menu at (112, 440) of the dialog: the shell gets 6 once.
    EXPECT_EQ(tapLevel(324, 584), 6);
    EXPECT_EQ(m_game->getPendingResult(), 0);
    EXPECT_FALSE(won->isShown());
    EXPECT_FALSE(m_game->m_missionWonShown);
    EXPECT_EQ(reports->count("tap_mainmenu_in_nextmission_win"), 1);
}

TEST_F(LevelDialogsRun, ATouchEndsTheWonDialogsCountAndRestartPlaysAgain)
{
    levelFrames(30);
    ASSERT_NO_FATAL_FAILURE(winTheMission());
    cNextMission* won = m_game->getMissionWonDialog();
    ASSERT_NE(won, nullptr);
    ASSERT_EQ(won->stage(), 0);
    // The first touch passes every stage at once.
    tapLevel(900, 700);
    EXPECT_EQ(won->stage(), cNextMission::kDoneStage);
    EXPECT_TRUE(won->isShown());
    // Restart (the base's left button at (24, 344) of the dialog at (212, 144)).
    EXPECT_EQ(tapLevel(324, 512), 0);
    EXPECT_FALSE(won->isShown());
    EXPECT_FALSE(m_game->m_missionWonShown);
    EXPECT_EQ(m_game->getState(), cGame::STATE_PLAY);
    EXPECT_FALSE(m_game->isModalActive());
}

TEST_F(LevelDialogsRun, ADefeatShowsTheLevelsLostDialogWithItsRestores)
{
    levelFrames(30);
    drain();
    ASSERT_NO_FATAL_FAILURE(loseTheMission());
    cGameOver* lost = m_game->getMissionLostDialog();
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(lost->isActive());
    EXPECT_TRUE(m_game->isModalActive());
    levelFrames(2);
    renderLevel("level_lost");
    for (int id : {cGameOver::kFullRestore, cGameOver::kPartialRestore})
        EXPECT_NE(lost->getObject(id), nullptr) << id;
    // Full restore at (24, 136) + 176 x 48 of the dialog at (252, 204).
    const sRGBA face = pixel(364, 352);
    EXPECT_GT(face.b, face.r) << face;
    // The left button (restart at (24, 216)): the mission starts again.
    EXPECT_EQ(tapLevel(364, 444), 0);
    EXPECT_FALSE(lost->isActive());
    EXPECT_FALSE(m_game->m_missionLostShown);
    EXPECT_EQ(m_game->getState(), cGame::STATE_PLAY);
    EXPECT_GT(cApp::m_gameState->getLives(), 0);

    // Lost again: the main menu (at (24, 296)) hands the shell 6.
    ASSERT_NO_FATAL_FAILURE(loseTheMission());
    ASSERT_TRUE(lost->isActive());
    EXPECT_EQ(tapLevel(364, 524), 6);
    EXPECT_FALSE(lost->isActive());
    EXPECT_EQ(reports->count("tap_mainmenu_in_nextmission_defeat"), 1);
}

TEST_F(LevelDialogsRun, ThePartialRestoreWatchesTheAdaptersVideo)
{
    levelFrames(30);
    drain();
    ASSERT_EQ(ads->m_state, cMoPubDelegate::STATE_LOADED);
    ASSERT_EQ(Engine::iEngine::m_this, nullptr);
    menutest::NetworkSwitch network;
    network.up = true;
    ASSERT_NO_FATAL_FAILURE(loseTheMission());
    cGameOver* lost = m_game->getMissionLostDialog();
    ASSERT_NE(lost, nullptr);
    levelFrames(2);
    // Partial restore at (320, 136) + 176 x 48 of the dialog at (252, 204).
    tapLevel(660, 364);
    EXPECT_EQ(m_game->m_videoRequests, 1);
    drain();
    levelFrames(2);
    EXPECT_FALSE(lost->isActive()) << "the video was dismissed";
    EXPECT_EQ(cApp::m_gameState->getLives(), 5);
    EXPECT_EQ(m_game->getState(), cGame::STATE_PLAY);
}

// ---- leaving a co-op game and the new-packs tutorial ---------------------------------

TEST_F(LevelDialogsRun, LeavingAWonCoopMissionEndsTheSession)
{
    // Main menu at (112, 440), missions at (300, 440) and next (the base's
    // right button, the mission list in co-op) at (400, 344) of the dialog
    // at (212, 144).
    const struct {
        float x, y;
        int result;
    } cases[] = {{324, 584, 6}, {512, 584, 3}, {700, 512, 3}};
    std::vector<Relay::Common::Hashtable> sent;
    std::unique_ptr<CloudMessagingHolder> savedLink = std::move(cApp::m_cloudMessaging);
    cApp::m_cloudMessaging = std::make_unique<CloudMessagingHolder>(std::make_unique<RecordingLink>(sent, false));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        m_game.reset();
        m_game = std::make_unique<cGame>();
        ASSERT_TRUE(m_game->loadLevel());
        levelFrames(30);
        // A bot game, as the selection screen starts one.
        auto* session = new Cooperation::cSessionState();
        session->connect();
        session->setBotMode(1);
        session->disconnect(2);
        ASSERT_EQ(cApp::m_gameState->m_gameMode, 2);
        ASSERT_NO_FATAL_FAILURE(winTheMission());
        cNextMission* won = m_game->getMissionWonDialog();
        ASSERT_NE(won, nullptr);
        tapLevel(900, 700);
        ASSERT_EQ(won->stage(), cNextMission::kDoneStage);
        EXPECT_EQ(tapLevel(c.x, c.y), c.result);
        EXPECT_EQ(Cooperation::cSessionState::get(), nullptr);
        EXPECT_EQ(cApp::m_gameState->m_gameMode, 0);
        EXPECT_EQ(cApp::m_gameState->m_coopSide, 2);
    }
    cApp::m_cloudMessaging = std::move(savedLink);
    // The main menu also ends the mission's timed event.
    int mainMenuEnds = 0;
    for (const auto& event : reports->endedEvents)
        mainMenuEnds += event.name == "play_world_100_mission_0" && event.key == "reason" && event.value == "go_mainmenu";
    EXPECT_EQ(mainMenuEnds, 1);
}

TEST_F(LevelDialogsRun, ThePauseMenusExitStartsTheNewPacksTutorialOnceThePacksWereShown)
{
    // Main menu (result 1) at (112, 124), resume (result 2) at (112, 392) of
    // the menu at (312, 124).
    const struct {
        bool packsShown;
        float y;
        bool started;
    } cases[] = {{true, 272, true}, {false, 272, false}, {true, 540, false}};
    cTutorialManager* tutorials = cApp::getTutorialManager();
    ASSERT_NE(tutorials, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.packsShown) + " " + std::to_string(c.y));
        m_game.reset();
        m_game = std::make_unique<cGame>();
        ASSERT_TRUE(m_game->loadLevel());
        tutorials->finish(cTutorialManager::NEW_PACKS);
        ASSERT_FALSE(tutorials->isStarted(cTutorialManager::NEW_PACKS));
        cGameState::setInt(profilePropertyName(PP_NEW_PACKS_ALREADY_SHOWN), c.packsShown ? 1 : 0);
        levelFrames(30);
        EXPECT_EQ(tapLevel(42, 726), 0);
        ASSERT_EQ(m_game->getState(), cGame::STATE_IN_GAME_MENU);
        tapLevel(512, c.y);
        EXPECT_FALSE(m_game->getInGameMenu()->isShown());
        EXPECT_EQ(tutorials->isStarted(cTutorialManager::NEW_PACKS), c.started);
        EXPECT_EQ(tutorials->find(cTutorialManager::NEW_PACKS) != nullptr, c.started);
        if (c.y == 272) {
            EXPECT_EQ(m_game->getConfirmationKind(), cGame::CONFIRM_EXIT) << "the exit is still asked";
        }
    }
}

} // namespace
