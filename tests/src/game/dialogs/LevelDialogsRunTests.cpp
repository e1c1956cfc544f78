// The level dialogs over a running level of the bundle's own content, as a
// player sees them: the pause menu opened and resumed, the won dialog while
// it counts and at its end (the gold medal, a number in every count box),
// the rewarded video credited once and the way back to the main menu, and
// the lost dialog with its restore buttons. Frames are written to
// build/test-output.

#include "src/game/LevelServices.h"
#include "src/game/dialogs/DialogsFixture.h"
#include "src/system/TouchScript.h"

#include "game/cGame.h"
#include "game/dialogs/cGameOver.h"
#include "game/dialogs/cInGameMenu.h"
#include "game/dialogs/cNextMission.h"
#include "system/gfxRenderer.h"
#include "system/guiButtonEx.h"
#include "system/guiText.h"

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

} // namespace
