// Frame animations drawn through the sprite renderer: a strip animation in
// each of its modes, a frame-list animation, and the texture uses they hold.
#include "src/system/FontFixture.h"

#include "system/drawing/gfxAnimation.h"
#include "system/drawing/gfxAnimation2.h"

#include "cTexture.h"
#include "FrameCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Four 16 x 16 frames side by side: red, green, blue, white.
const sRGBA kFrameColours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

// Builds its strip image at run time, so that the colour read back from a drawn frame tells which
// frame was shown.
class Animation : public DrawingFixture {
protected:
    void SetUp() override
    {
        m_width = 32;
        m_height = 32;
        std::vector<uint8_t> rgba;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) {
                // Columns 0 to 15 give colour 0, 16 to 31 colour 1, and so on up to 63.
                const sRGBA& c = kFrameColours[x / 16];
                rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
            }
        const std::string path = folders.root() + "/strip.png";
        ASSERT_TRUE(writePng(path, 64, 16, rgba));
        // The PNG goes through a real file and is then registered under the name the layouts use.
        // This has to happen before the base SetUp is called.
        m_files["anim/strip.png"] = readWholeFile(path);
        DrawingFixture::SetUp();
    }

    // The frame shown, by the colour at the centre of the sprite drawn at (8, 8).
    int shownFrame(gfxSprite& sprite)
    {
        // A 16 x 16 frame drawn at (8, 8) covers 8 to 23, so (16, 16) is well inside it. Each call
        // renders a new frame, so the pixel belongs to the sprite's current state.
        drawFrame([&] { sprite.draw(8, 8); });
        const sRGBA p = pixel(16, 16);
        for (int i = 0; i < 4; ++i)
            if (nearColor(p, kFrameColours[i], 8))
                return i;
        ADD_FAILURE() << "no frame colour at the centre: " << p;
        // ADD_FAILURE does not stop the test. The -1 matches no frame, so the caller's comparison
        // fails as well.
        return -1;
    }
};

struct ModeCase {
    unsigned mode;
    const char* name;
    std::vector<int> frames;   // shown before each of the updates and after the last
    bool playingAfter;
};

} // namespace

TEST_F(Animation, StripPlaysInEachMode)
{
    // Backwards starts on frame 0 and wraps to 3 at its first step. Once stays on 3 and stops
    // playing, while pingpong turns round without showing 3 twice.
    const ModeCase cases[] = {
        {0, "loop", {0, 1, 2, 3, 0, 1, 2}, true},
        {1, "once", {0, 1, 2, 3, 3, 3, 3}, false},
        {2, "backwards", {0, 3, 2, 1, 0, 3, 2}, true},
        {4, "pingpong", {0, 1, 2, 3, 2, 1, 0}, true},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto xml = parse("<anim texture=\"anim/strip.png\" rect=\"0,0,16,16\" frames=\"4\" fps=\"10\"/>");
        gfxAnimation2 animation(xml.get());
        animation.setMode(c.mode);
        animation.setPlaying(true);
        ASSERT_TRUE(animation.isPlaying());
        std::vector<int> shown{shownFrame(animation)};
        for (size_t i = 1; i < c.frames.size(); ++i) {
            // At 10 fps a frame lasts 0.1 s, so each update takes one step and leaves 0.005 s.
            // After six updates that is 0.03 s, too little for an extra step.
            animation.update(0.105f);
            shown.push_back(shownFrame(animation));
            EXPECT_EQ(animation.getFrame(), shown.back());
        }
        savePng(std::string("-") + c.name);
        EXPECT_EQ(shown, c.frames);
        EXPECT_EQ(animation.isPlaying(), c.playingAfter);
    }
}

TEST_F(Animation, StripFrameIndicesWrapAndOneFrameNeverPlays)
{
    m_savePng = false;
    auto xml = parse("<anim texture=\"anim/strip.png\" rect=\"0,0,16,16\" frames=\"4\"/>");
    gfxAnimation2 animation(xml.get());
    // An index outside the strip wraps in both directions: 6 becomes 2 with four frames, and -1
    // becomes 3.
    animation.setFrame(6);
    EXPECT_EQ(animation.getFrame(), 2);
    EXPECT_EQ(shownFrame(animation), 2);
    animation.setFrame(-1);
    EXPECT_EQ(animation.getFrame(), 3);
    EXPECT_EQ(shownFrame(animation), 3);

    auto single = parse("<anim texture=\"anim/strip.png\" rect=\"0,0,16,16\" frames=\"1\"/>");
    gfxAnimation2 still(single.get());
    still.setPlaying(true);
    EXPECT_FALSE(still.isPlaying());
}

TEST_F(Animation, StripWithoutTextureOrRateNeitherHangsNorDivides)
{
    m_savePng = false;
    // With a zero or negative rate, ten seconds of update must return and leave the first frame in
    // place.
    for (const char* fps : {"0", "-5"}) {
        SCOPED_TRACE(fps);
        auto xml = parse(std::string("<anim rect=\"0,0,16,16\" frames=\"3\" fps=\"") + fps + "\"/>");
        gfxAnimation2 animation(xml.get());
        animation.setPlaying(true);
        animation.update(10.0f);
        EXPECT_EQ(animation.getFrame(), 0);
        animation.setFrame(2);
        EXPECT_EQ(animation.getFrame(), 2);
        Engine::cRect rect;
        // Frame 2 would normally start at x 32. Without a texture there is no image width to lay
        // the frames out in, so the rectangle stays at x 0 although getFrame answers 2.
        animation.getRect(rect);
        EXPECT_EQ(rect.left, 0.0f) << "without an image every frame stays on the first";
    }
}

TEST_F(Animation, FrameListShowsEachFrameAndKeepsTextureUsesBalanced)
{
    Engine::cTexture* texture = resources->getTexture("anim/strip.png");
    ASSERT_NE(texture, nullptr);
    // The baseline includes the use taken by getTexture above, which the release at the end of the
    // test gives back.
    const int32_t alone = texture->getUseCount();
    {
        // The second frame names no texture and keeps the first one's.
        auto xml = parse("<root texture=\"anim/strip.png\" rect=\"0,0,16,16\"><anim fps=\"10\" mode=\"0\">"
                         "<f texture=\"anim/strip.png\" rect=\"16,0,16,16\"/><f rect=\"32,0,16,16\"/>"
                         "<f texture=\"anim/strip.png\" rect=\"48,0,16,16\"/></anim></root>");
        gfxAnimation animation(xml.get(), "anim");
        ASSERT_EQ(animation.getFrameCount(), 3);
        // Three frames and the sprite itself make four uses. The second frame counts although it
        // names no texture, since it holds the first one's.
        const int32_t loaded = texture->getUseCount();
        EXPECT_EQ(loaded, alone + 4) << "one use per frame and one of the sprite";
        animation.setPlaying(true);
        std::vector<int> shown{shownFrame(animation)};
        for (int i = 0; i < 4; ++i) {
            animation.update(0.105f);
            shown.push_back(shownFrame(animation));
        }
        // The numbers are strip colours, not list indices. The list starts at x 16, so its frames
        // 0, 1 and 2 show colours 1, 2 and 3, and the red of the root's own rectangle is not
        // shown.
        EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 1, 2}));
        EXPECT_EQ(texture->getUseCount(), loaded);
        // Unlike the strip animation, which wraps, the frame list limits the index: 7 becomes 2,
        // the last of three.
        animation.setFrame(7);
        EXPECT_EQ(animation.getFrame(), 2) << "clamped to the last frame";
        {
            // The caller owns the clone. It takes four uses of its own and shows the same current
            // frame as its source, list frame 2 with colour 3; destroying it must give back just
            // those four.
            std::unique_ptr<gfxSprite> copy(animation.clone());
            EXPECT_EQ(texture->getUseCount(), loaded + 4);
            EXPECT_EQ(shownFrame(*copy), 3);
        }
        EXPECT_EQ(texture->getUseCount(), loaded);
    }
    // Checked after the animation's scope has closed, so its four uses must be gone as well.
    EXPECT_EQ(texture->getUseCount(), alone);
    texture->release();
}

TEST_F(Animation, MissingChildIsLogged)
{
    m_savePng = false;
    auto xml = parse("<root texture=\"anim/strip.png\" rect=\"0,0,16,16\"/>");
    gfxAnimation animation(xml.get(), "walk");
    EXPECT_TRUE(log.contains("Can't load 'walk' animation")) << log.text();
    EXPECT_EQ(animation.getFrameCount(), 1);
    // These calls carry no expectations of their own; with the child missing and one frame left,
    // it is enough that they return.
    animation.setPlaying(true);
    animation.update(1.0f);
    animation.setFrame(3);
}
