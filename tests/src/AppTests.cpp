// The game shell's callbacks in the running engine: what onInit registers,
// the frame its render callback draws, onPause and onShutdown.

#include "cApp.h"
#include "iInput.h"
#include "FrameCapture.h"
#include "platform/ShellTestSupport.h"

namespace {

class AppTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Engine::sStartParams params;
        params.initCallback = cApp::onInit;
        params.shutdownCallback = cApp::onShutdown;
        // Puts the game's own callbacks into the engine in place of what the base set-up prepared,
        // so launch() runs cApp's code.
        m_engine.reset(Engine::createEngine(params));
    }
};

TEST_F(AppTest, TheFramesAreClearedToTheGameColour)
{
    launch();
    tick();
    ASSERT_TRUE(m_context->makeCurrent());
    const auto pixels = readFramebuffer(1136, 640);
    // The first pixel, the start of row 320 and the last pixel. The offsets are multiples of four,
    // so adding 3 reaches the alpha byte.
    for (size_t at : {size_t(0), pixels.size() / 2, pixels.size() - 4}) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixels[at + static_cast<size_t>(c)], cApp::kClearColor[c] * 255, 1) << "channel " << c;
        EXPECT_EQ(pixels[at + 3], 255);
    }
}

TEST_F(AppTest, PausingDropsTheTouchesAndShutDownStopsTheLoop)
{
    launch();
    EXPECT_TRUE(m_log->contains("onPause 0"));
    view().pointerDown(cGLView::MouseSource, 0, 10, 10);
    ASSERT_EQ(Engine::iInput::m_this->getTouchCount(), 1);
    // Nothing releases the pointer pressed above, so the count can fall to 0 only through the
    // pause.
    app().applicationWillResignActive();
    EXPECT_TRUE(m_log->contains("onPause 1"));
    EXPECT_EQ(Engine::iInput::m_this->getTouchCount(), 0);

    EXPECT_FALSE(Engine::iLogic::m_this->isStopped());
    EXPECT_EQ(m_application->finish(), 0);
    EXPECT_TRUE(Engine::iLogic::m_this->isStopped());
}

TEST(App, WithoutALogicLoopInitialisingInstallsNothingAndStillAnswersTrue)
{
    // A plain TEST without the fixture, so no engine exists. It needs earlier tests to have torn
    // theirs down, which this checks first.
    ASSERT_EQ(Engine::iLogic::m_this, nullptr);
    LogCapture log;
    EXPECT_TRUE(cApp::onInit(nullptr));
    EXPECT_TRUE(log.contains("(WW) cApp::onInit: no logic loop"));
    EXPECT_TRUE(cApp::onShutdown(nullptr));
    EXPECT_EQ(cApp::m_gameCenter, nullptr);
}

} // namespace
