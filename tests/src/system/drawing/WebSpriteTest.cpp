// A web sprite: its placeholder until the image of its URL has come from a
// local server, then the image at the placeholder's size and hotspot.
#include "src/system/FontFixture.h"

#include "system/drawing/gfxWebSprite.h"

#include "Engine/net/NetFixture.h"
#include "cImageLoader.h"
#include "cWebTexture.h"
#include "FrameCapture.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Writes a PNG of upright stripes of equal width, one for each colour, and returns the bytes of
// the file. At least one colour is needed, since the index is computed from their number.
std::string solidPng(const std::string& path, int width, int height, const std::vector<sRGBA>& columns)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Integer division picks the stripe: with 8 pixels and 2 colours, x 0..3 gives colour
            // 0 and x 4..7 gives colour 1.
            const sRGBA& c = columns[static_cast<size_t>(x * static_cast<int>(columns.size()) / width)];
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    EXPECT_TRUE(writePng(path, width, height, rgba));
    return readWholeFile(path);
}

const sRGBA kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};

class WebSprite : public DrawingFixture {
protected:
    // The frame size and the placeholder file have to be set before the base SetUp runs, and the
    // loader is made after it.
    void SetUp() override
    {
        m_width = 64;
        m_height = 64;
        nettest::isolate();
        m_files["web/placeholder.png"] = solidPng(folders.root() + "/green.png", 16, 16, {kGreen});
        image = solidPng(folders.root() + "/redblue.png", 8, 4, {kRed, kBlue});
        DrawingFixture::SetUp();
        loader = std::make_unique<Engine::cImageLoader>();
        // The order matters: the sprite lets go of its texture first, then the loader ends, then
        // tasks still queued for the main thread are dropped.
        m_beforeStop = [this] {
            sprite.reset();
            loader.reset();
            Platform::clearMainThreadTasks();
        };
    }

    // A 16 x 16 placeholder drawn 24 x 24 with its hotspot in the middle.
    void makeSprite()
    {
        auto xml = parse("<web texture=\"web/placeholder.png\" rect=\"0,0,16,16\" sprite_size=\"24,24\" "
                         "hotspot=\"8,8\"/>");
        sprite = std::make_unique<gfxWebSprite>(xml.get(), nullptr);
    }

    // Each turn gives the loader one frame of 0.016 s before asking done(), so an image that
    // arrives in that frame is noticed at once.
    bool framesUntil(const std::function<bool()>& done)
    {
        return nettest::runUntil([&] {
            loader->update(0.016f);
            return done();
        });
    }

    // The scaled hotspot (12, 12) lands on the middle of the 64 x 64 frame, so the sprite covers
    // 20..43 both ways.
    void drawAtCentre()
    {
        drawFrame([&] { sprite->draw(32, 32); });
    }

    // Declared before the loader and the sprite and so destroyed after them: the server outlives
    // whatever may still be asking it.
    LocalHttpServer server;
    std::unique_ptr<Engine::cImageLoader> loader;
    std::unique_ptr<gfxWebSprite> sprite;
    std::string image;
};

} // namespace

TEST_F(WebSprite, ShowsThePlaceholderUntilTheImageArrives)
{
    makeSprite();
    ASSERT_EQ(sprite->getHotspot().x, 12) << "the hotspot scales with the drawn size";
    auto slow = LocalHttpServer::Response::ok(image);
    // The delay keeps the answer away long enough for the placeholder to be checked and drawn
    // first.
    slow.delayMs = 150;
    server.enqueue(slow);
    sprite->setUrl(server.url("/avatar.png"));
    EXPECT_TRUE(sprite->isPlaceholderShown());
    drawAtCentre();
    EXPECT_TRUE(nearColor(pixel(32, 32), kGreen, 8)) << pixel(32, 32);
    savePng("-placeholder");

    ASSERT_TRUE(framesUntil([&] { return !sprite->isPlaceholderShown(); })) << log.text();
    drawAtCentre();
    // The 8 x 4 image fills the placeholder's 24 x 24 around the same hotspot: 20..44.
    EXPECT_TRUE(nearColor(pixel(26, 32), kRed, 8)) << pixel(26, 32);
    // Each of the 8 image columns becomes 3 pixels wide, so red fills 20..31 and blue 32..43; 26
    // and 38 are the middles.
    EXPECT_TRUE(nearColor(pixel(38, 32), kBlue, 8)) << pixel(38, 32);
    // A point near the corner shows that the height is filled too. Had the image kept its 2 to 1
    // shape, it would be 12 tall and leave row 21 black.
    EXPECT_TRUE(nearColor(pixel(21, 21), kRed, 8)) << pixel(21, 21);
    EXPECT_TRUE(nearColor(pixel(18, 32), kBlack, 8)) << pixel(18, 32);
    EXPECT_TRUE(nearColor(pixel(46, 32), kBlack, 8)) << pixel(46, 32);
    EXPECT_TRUE(nearColor(pixel(32, 46), kBlack, 8)) << pixel(32, 46);

    // An empty URL brings the placeholder back.
    sprite->setUrl("");
    // Drawn with no loader frame in between: the placeholder has to be back at once.
    drawAtCentre();
    EXPECT_TRUE(nearColor(pixel(32, 32), kGreen, 8)) << pixel(32, 32);
}

TEST_F(WebSprite, AnAnswerThatIsNoImageLeavesThePlaceholder)
{
    makeSprite();
    server.enqueue(LocalHttpServer::Response::ok("<html>no image</html>"));
    sprite->setUrl(server.url("/broken.png"));
    // The sprite never changes its state here, so the test asks for the same texture by its URL
    // and waits on that instead. The use it takes is released below.
    auto* web = dynamic_cast<Engine::cWebTexture*>(resources->getTexture(server.url("/broken.png")));
    ASSERT_NE(web, nullptr);
    // isLoaded() turns true although no image came out: it marks the end of the attempt, not its
    // success.
    ASSERT_TRUE(framesUntil([&] { return web->isLoaded(); }));
    web->release();
    EXPECT_TRUE(sprite->isPlaceholderShown());
    drawAtCentre();
    EXPECT_TRUE(nearColor(pixel(32, 32), kGreen, 8)) << pixel(32, 32);
}

TEST_F(WebSprite, CopiesAndUrlChangesKeepTextureUsesBalanced)
{
    m_savePng = false;
    makeSprite();
    server.enqueue(LocalHttpServer::Response::ok(image));
    const std::string url = server.url("/shared.png");
    // The test's own use keeps the texture alive to the end, so its count can still be read after
    // the sprite has gone.
    auto* web = dynamic_cast<Engine::cWebTexture*>(resources->getTexture(url));
    ASSERT_NE(web, nullptr);
    const int32_t alone = web->getUseCount();
    sprite->setUrl(url);
    EXPECT_EQ(web->getUseCount(), alone + 1);
    {
        // A copy made while waiting shares the pending texture and also switches.
        std::unique_ptr<gfxSprite> copy(sprite->clone());
        EXPECT_EQ(web->getUseCount(), alone + 2);
        ASSERT_TRUE(framesUntil([&] { return !sprite->isPlaceholderShown(); }));
        // No further frames are run for the copy: one arrival has to switch both sprites.
        EXPECT_FALSE(static_cast<gfxWebSprite*>(copy.get())->isPlaceholderShown());
        EXPECT_EQ(web->getUseCount(), alone + 2);
    }
    EXPECT_EQ(web->getUseCount(), alone + 1);
    // The same URL again: still one use of the sprite's.
    sprite->setUrl(url);
    EXPECT_FALSE(sprite->isPlaceholderShown());
    EXPECT_EQ(web->getUseCount(), alone + 1);
    sprite.reset();
    EXPECT_EQ(web->getUseCount(), alone);
    web->release();
}
