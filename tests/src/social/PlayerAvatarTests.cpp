// The player avatar: which URLs are requested, a picture from a local
// server inside its frame, and an answer that is no image.

#include "src/system/FontFixture.h"

#include "Engine/net/NetFixture.h"
#include "FrameCapture.h"
#include "cImageLoader.h"
#include "social/cPlayerAvatar.h"
#include "support/LocalHttpServer.h"
#include "system/drawing/gfxWebSprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Goes through a file on disk and returns its encoded PNG bytes, ready to serve as an asset or as
// an HTTP body. The file stays at path, so each caller needs its own name. A failed write is only
// an EXPECT, so the read still runs.
std::string solidPng(const std::string& path, int width, int height, sRGBA colour)
{
    std::vector<uint8_t> rgba;
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, colour.a});
    EXPECT_TRUE(writePng(path, width, height, rgba));
    return readWholeFile(path);
}

// One colour per layer: red for the downloaded picture, green for the placeholder, blue for the
// frame. A single pixel then tells which layer was drawn last at that point.
const sRGBA kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

// A 16 x 16 green placeholder drawn 24 x 24 at (20, 20) from the avatar's
// (10, 10); a 32 x 32 frame, blue with a clear 24 x 24 window, at (6, 6).
const char* const kLayout =
    "<view><avatar position=\"10,10\">"
    "<avatar_person texture=\"avatar/placeholder.png\" rect=\"0,0,16,16\" sprite_size=\"24,24\" position=\"10,10\"/>"
    "<avatar_frame texture=\"avatar/frame.png\" rect=\"0,0,32,32\" position=\"6,6\"/>"
    "</avatar></view>";

class AvatarTest : public DrawingFixture {
protected:
    void SetUp() override
    {
        m_width = 64;
        m_height = 64;
        // Comes before the loader and the avatar exist, so neither can start a request earlier.
        nettest::isolate();
        m_files["avatar/placeholder.png"] = solidPng(folders.root() + "/g.png", 16, 16, kGreen);
        std::vector<uint8_t> frame;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Columns and rows 4 to 27 are clear, which makes the 24 x 24 window. On screen
                // the frame starts at 10 + 6 = 16, so the window starts at 20, exactly where the
                // placeholder does (10 + 10).
                const bool window = x >= 4 && x < 28 && y >= 4 && y < 28;
                frame.insert(frame.end(), {0, 0, 255, static_cast<uint8_t>(window ? 0 : 255)});
            }
        ASSERT_TRUE(writePng(folders.root() + "/frame.png", 32, 32, frame));
        m_files["avatar/frame.png"] = readWholeFile(folders.root() + "/frame.png");
        m_picture = solidPng(folders.root() + "/r.png", 8, 8, kRed);
        DrawingFixture::SetUp();
        m_loader = std::make_unique<Engine::cImageLoader>();
        // Tears down in the reverse order of creation, avatar before loader, and then drops the
        // main-thread tasks still queued, so none of them runs after both are gone.
        m_beforeStop = [this] {
            m_avatar.reset();
            m_loader.reset();
            Platform::clearMainThreadTasks();
        };
        auto xml = parse(kLayout);
        m_avatar = std::make_unique<cPlayerAvatar>(xml.get(), "avatar");
    }

    // Each poll steps the loader by one 16 ms frame before it asks done. The result is that of
    // runUntil, so callers have to assert it to notice a wait that gave up.
    bool framesUntil(const std::function<bool()>& done)
    {
        return nettest::runUntil([&] {
            m_loader->update(0.016f);
            return done();
        });
    }

    // Declared before the loader and the avatar, so it is destroyed after them and outlives any
    // request they still have open.
    LocalHttpServer m_server;
    std::unique_ptr<Engine::cImageLoader> m_loader;
    std::unique_ptr<cPlayerAvatar> m_avatar;
    std::string m_picture;
};

TEST_F(AvatarTest, GifPicturesOnlyShowThePlaceholderAndTheSameUrlIsNotAskedTwice)
{
    m_savePng = false;
    ASSERT_NE(m_avatar->picture(), nullptr);
    struct sCase {
        std::string url;
        bool requested;
    };
    // The ending is compared without regard to case and against the whole URL: "/a.gif?size=large"
    // ends in "large" and "/a.gif.png" in ".png", so both are requested.
    const std::vector<sCase> cases = {
        {m_server.url("/a.gif"), false},
        {m_server.url("/a.GIF"), false},
        {m_server.url("/a.Gif"), false},
        {m_server.url("/a.gif?size=large"), true},
        {m_server.url("/a.gif.png"), true},
        {"", false},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.url);
        // The server's count runs on across the cases, so each case compares with its own starting
        // value.
        const size_t before = m_server.requestCount();
        // The answer is queued before the URL is set, so the request cannot reach the server ahead
        // of it.
        if (c.requested)
            m_server.enqueue(LocalHttpServer::Response::ok(m_picture));
        m_avatar->setPictureUrl(c.url);
        // The URL is remembered even when nothing is requested for it, as with the GIF cases.
        EXPECT_EQ(m_avatar->pictureUrl(), c.url);
        if (c.requested)
            ASSERT_TRUE(framesUntil([&] { return m_server.requestCount() > before; }));
        else
            EXPECT_TRUE(m_avatar->picture()->isPlaceholderShown());
        m_avatar->setPictureUrl(c.url);
        // Five frames give an unwanted request the chance to go out. For the cases that ask
        // nothing, they are also the first loader updates after the URL was set.
        for (int i = 0; i < 5; ++i)
            m_loader->update(0.016f);
        EXPECT_EQ(m_server.requestCount(), before + (c.requested ? 1 : 0)) << "the same URL again asks nothing";
    }
}

TEST_F(AvatarTest, ThePictureFromTheServerShowsInsideTheFrame)
{
    drawFrame([&] { m_avatar->draw(); });
    // The frame covers 16 to 47 and its window 20 to 43 on both axes, so (32, 32) lies in the
    // middle of the window and (18, 18) on the blue border.
    EXPECT_TRUE(nearColor(pixel(32, 32), kGreen, 8)) << "the placeholder first: " << pixel(32, 32);
    EXPECT_TRUE(nearColor(pixel(18, 18), kBlue, 8)) << "the frame over it: " << pixel(18, 18);
    savePng("-placeholder");

    m_server.enqueue(LocalHttpServer::Response::ok(m_picture));
    m_avatar->setPictureUrl(m_server.url("/me.png"));
    // Waits for the placeholder to go rather than for the request, because the request arrives
    // before the picture can be shown.
    ASSERT_TRUE(framesUntil([&] { return !m_avatar->picture()->isPlaceholderShown(); })) << log.text();
    drawFrame([&] { m_avatar->draw(); });
    EXPECT_TRUE(nearColor(pixel(32, 32), kRed, 8)) << pixel(32, 32);
    EXPECT_TRUE(nearColor(pixel(18, 18), kBlue, 8)) << pixel(18, 18);
}

TEST_F(AvatarTest, GarbageBytesLeaveThePlaceholder)
{
    // Starts with the real eight-byte PNG signature, so a check of the signature alone would
    // accept it. The bytes after it come from a fixed formula (11, 48, 85 and so on, wrapping at
    // 256), which makes every run the same.
    std::string garbage = "\x89PNG\r\n\x1a\n";
    for (int i = 0; i < 200; ++i)
        garbage.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    m_server.enqueue(LocalHttpServer::Response::ok(garbage));
    const std::string url = m_server.url("/broken.png");
    m_avatar->setPictureUrl(url);
    ASSERT_TRUE(framesUntil([&] { return m_server.requestCount() > 0; }));
    // A picture that fails to decode gives no event to wait for, so thirty frames are run after
    // the request was seen, together with the main-thread tasks, before the placeholder is
    // checked.
    for (int i = 0; i < 30; ++i) {
        m_loader->update(0.016f);
        Platform::runMainThreadTasks();
    }
    EXPECT_TRUE(m_avatar->picture()->isPlaceholderShown());
    drawFrame([&] { m_avatar->draw(); });
    EXPECT_TRUE(nearColor(pixel(32, 32), kGreen, 8)) << pixel(32, 32);
}

TEST(PlayerAvatar, WithoutItsElementTheAvatarIgnoresEverything)
{
    const std::string text = "<view><other/></view>";
    Engine::cXML xml(text.c_str(), static_cast<int>(text.size()));
    cPlayerAvatar avatar(&xml, "avatar");
    EXPECT_EQ(avatar.picture(), nullptr);
    EXPECT_EQ(avatar.frame(), nullptr);
    // Without its element the avatar does not even keep the URL, unlike a GIF URL on a complete
    // avatar, which is kept but not requested.
    avatar.setPictureUrl("http://127.0.0.1:1/x.png");
    EXPECT_TRUE(avatar.pictureUrl().empty());
    avatar.draw();
    // A null document ends in the same state as a document without the element.
    cPlayerAvatar none(nullptr, "avatar");
    EXPECT_EQ(none.picture(), nullptr);
}

} // namespace
