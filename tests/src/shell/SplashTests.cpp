// The splash screen over real logo files: the fade timings, a tap, the
// timing attributes, the back colour, and an empty or missing document.

#include "src/system/SpriteFixture.h"

#include "FrameCapture.h"
#include "shell/cApp.h"
#include "shell/cSplash.h"
#include "system/cGameSoundManager.h"
#include "system/drawing/gfxSprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds four bytes for each pixel and writes them as a PNG. A failed ASSERT_TRUE leaves only this
// helper, so the calling SetUp carries on with the failure recorded.
void writeSolidPng(const std::string& path, int width, int height, sRGBA colour)
{
    std::vector<uint8_t> rgba;
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, colour.a});
    ASSERT_TRUE(writePng(path, width, height, rgba));
}

// Runs a real cSplash over two small logos in a 128 by 96 picture, whose centre is therefore at
// 64, 48. A test writes the document first, then calls loaded, then steps the splash by hand.
class SplashTest : public SpriteFixture {
protected:
    void SetUp() override
    {
        m_width = 128;
        m_height = 96;
        writeSolidPng(folders.documents() + "/splash/one.png", 32, 32, spritetest::kRed);
        writeSolidPng(folders.documents() + "/splash/two.png", 32, 16, spritetest::kGreen);
        SpriteFixture::SetUp();
        // The second stage counts as started: the splash's calls of it do nothing.
        cApp::m_gameSounds = new cGameSoundManager();
        cApp::m_fingers.clear();
    }

    void TearDown() override
    {
        delete cApp::m_gameSounds;
        cApp::m_gameSounds = nullptr;
        cApp::m_fingers.clear();
        SpriteFixture::TearDown();
    }

    void document(const std::string& text) { folders.writeDocumentsFile("splash/splash.xml", text); }

    std::unique_ptr<cSplash> loaded()
    {
        // The file manager lists the folder when made: again after the document was written.
        files.reset();
        // The old manager is destroyed before this one is built, so two never exist at the same
        // time.
        files = std::make_unique<Engine::cFileManager>("", "pack");
        auto splash = std::make_unique<cSplash>();
        splash->precache();
        EXPECT_EQ(splash->loadStep(), 1) << "the splash loads without the bar, in one step";
        return splash;
    }

    // Steps of dt until the state changes from the current one (at most limit).
    static int stepsInState(cSplash& splash, float dt, int limit = 1000)
    {
        const int state = splash.state();
        int steps = 0;
        // Each step also draws, because the splash reports its end only after a frame was drawn in
        // the last state. The step that changes the state is counted too, and the limit keeps a
        // state that never ends from hanging the test.
        while (splash.state() == state && steps < limit) {
            splash.update(dt);
            splash.draw();
            ++steps;
        }
        return steps;
    }

    // The finger stays in the shared map until untap or a clear. Tests lift it before they step
    // on, so that the tap concerns one logo only.
    static void tap() { cApp::m_fingers[0] = cApp::sFingerState{true, true}; }
    static void untap() { cApp::m_fingers[0] = cApp::sFingerState{true, false}; }
};

TEST_F(SplashTest, WithTheDefaultsTheSecondLogoFadesInTwoSecondsHoldsThreeAndFadesOutTwo)
{
    document("<splash><logo texture=\"splash/one.png\"/><logo texture=\"splash/two.png\"/></splash>");
    auto splash = loaded();
    ASSERT_NE(splash->logo(), nullptr);
    EXPECT_EQ(splash->state(), cSplash::Holding) << "the first logo is there at once";
    EXPECT_FLOAT_EQ(splash->logo()->getAlpha(), 1.0f);

    // A step that changes the state runs the new state's part too: the last
    // holding step already fades, the last fading-in step already holds.
    const float dt = 0.25f;
    // 3 s at 0.25 s a step is 12 steps. The twelfth already lowers alpha by 0.5 x 0.25 to 0.875,
    // so seven more steps reach 0 and the eighth goes below it.
    EXPECT_EQ(stepsInState(*splash, dt), 12) << "3 s holding";
    EXPECT_EQ(stepsInState(*splash, dt), 8) << "2 s fading out, until below 0";
    ASSERT_EQ(splash->logoIndex(), 2);
    EXPECT_EQ(splash->state(), cSplash::FadingIn);
    EXPECT_FLOAT_EQ(splash->logo()->getAlpha(), 0.0f);
    // Alpha grows by 0.125 a step and is exactly 1 after eight, so the ninth is needed to exceed
    // it. That ninth step already uses 0.25 s of the holding time, which leaves 11 steps instead
    // of 12.
    EXPECT_EQ(stepsInState(*splash, dt), 9) << "2 s fading in, until above 1";
    EXPECT_EQ(stepsInState(*splash, dt), 11) << "3 s holding";
    EXPECT_EQ(stepsInState(*splash, dt), 8) << "2 s fading out";
    EXPECT_EQ(splash->state(), cSplash::Finished);
    EXPECT_EQ(splash->update(dt), 1) << "finished once a frame was drawn in the last state";
}

TEST_F(SplashTest, ATapWhileALogoFadesInFadesItOutFastFromItsAlpha)
{
    document("<splash><logo texture=\"splash/one.png\"/><logo texture=\"splash/two.png\"/></splash>");
    auto splash = loaded();
    tap();
    // A step of no length lets the splash see the tap without any fading, so the alpha values
    // below start from a known point.
    splash->update(0.0f);
    EXPECT_EQ(splash->state(), cSplash::FadingOut);
    EXPECT_FLOAT_EQ(splash->speed(), 3.0f);
    untap();
    stepsInState(*splash, 0.125f);   // the first logo goes at 3 per second
    ASSERT_EQ(splash->logoIndex(), 2);
    EXPECT_FLOAT_EQ(splash->speed(), 0.5f) << "the next logo is at the normal speed again";

    // Four steps of 0.25 s at the normal speed of 0.5 give 4 x 0.125 = 0.5.
    for (int i = 0; i < 4; ++i)
        splash->update(0.25f);   // alpha 0.5
    EXPECT_FLOAT_EQ(splash->logo()->getAlpha(), 0.5f);
    tap();
    splash->update(0.0f);
    untap();
    EXPECT_EQ(splash->state(), cSplash::FadingOut);
    splash->update(0.125f);
    EXPECT_FLOAT_EQ(splash->logo()->getAlpha(), 0.125f) << "0.5 - 3 x 0.125";
    // Another 3 x 0.125 takes alpha from 0.125 below zero, and with no third logo the splash is
    // finished.
    splash->update(0.125f);
    splash->draw();
    EXPECT_EQ(splash->state(), cSplash::Finished);
}

TEST_F(SplashTest, ATimeoutGivenOnALogoHoldsForTheFollowingLogosToo)
{
    // At speed 4 a step of 0.25 s changes alpha by a whole 1, so the fades take few steps and the
    // holding times stand out.
    document("<splash speed_normal=\"4\"><logo texture=\"splash/one.png\" timeout=\"1\"/>"
             "<logo texture=\"splash/two.png\"/><logo texture=\"splash/missing.png\"/></splash>");
    auto splash = loaded();
    EXPECT_FLOAT_EQ(splash->timeout(), 1.0f);
    EXPECT_EQ(stepsInState(*splash, 0.25f), 4);
    stepsInState(*splash, 0.25f);
    stepsInState(*splash, 0.25f);
    EXPECT_EQ(splash->state(), cSplash::Holding);
    // The timeout of 1 s would be four steps, but the last fading-in step has already used one of
    // them.
    EXPECT_EQ(stepsInState(*splash, 0.25f), 3) << "the second logo keeps the first one's timeout";
    stepsInState(*splash, 0.25f);
    EXPECT_EQ(splash->state(), cSplash::Finished) << "a logo without a texture is skipped";
}

TEST_F(SplashTest, ADocumentWithoutLogosOrNoDocumentFinishesAtOnce)
{
    for (const char* text : std::vector<const char*>{"<splash/>", nullptr}) {
        SCOPED_TRACE(text ? text : "no document");
        if (text)
            document(text);
        else
            std::remove((folders.documents() + "/splash/splash.xml").c_str());
        auto splash = loaded();
        EXPECT_EQ(splash->state(), cSplash::Finished);
        // The state is finished from the start, yet the first update still answers 0. Only after a
        // draw does the next one answer 1.
        EXPECT_EQ(splash->update(0.1f), 0);
        splash->draw();
        EXPECT_EQ(splash->update(0.1f), 1);
    }
}

TEST_F(SplashTest, TheLogoIsCentredOnItsBackColourAndAZeroColourLeavesTheClearColour)
{
    document("<splash><logo texture=\"splash/one.png\"/>"
             "<logo texture=\"splash/two.png\" back_color=\"ff0000ff\"/></splash>");
    auto splash = loaded();
    drawFrame([&] { splash->draw(); });
    // The first logo covers x 48 to 79 and y 32 to 63. The checks take its centre, the column 47
    // just outside it and its last corner at 79, 63.
    EXPECT_EQ(pixel(64, 48), (sRGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixel(64 - 17, 48), (sRGBA{0, 0, 0, 255})) << "32 wide, centred";
    EXPECT_EQ(pixel(64 + 15, 48 + 15), (sRGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixel(0, 0), (sRGBA{0, 0, 0, 255})) << "no back colour: the clear colour stays";
    savePng("_first");

    tap();
    splash->update(0.0f);
    // Without this the finger would still be down when the second logo appears.
    cApp::m_fingers.clear();
    stepsInState(*splash, 0.125f);
    // Twelve steps make 3 s: nine complete the fade-in and three more fall into the holding time,
    // so the logo is drawn at full alpha.
    for (int i = 0; i < 12; ++i)
        splash->update(0.25f);   // faded in
    drawFrame([&] { splash->draw(); });
    // The text ff0000ff comes out as opaque blue, so the colour is read with alpha first, then
    // red, green and blue.
    EXPECT_EQ(pixel(0, 0), (sRGBA{0, 0, 255, 255})) << "the second logo's back colour";
    EXPECT_EQ(pixel(64, 48), (sRGBA{0, 255, 0, 255}));
    // The second logo covers y 40 to 55, so row 39 must already show the back colour.
    EXPECT_EQ(pixel(64, 48 - 9), (sRGBA{0, 0, 255, 255})) << "16 high, centred";
}

} // namespace
