// Web textures: downloaded through the image loader from a server of the
// test's own, made into GL textures and drawn by the graphics device.

#include "cImageLoader.h"
#include "cWebTexture.h"
#include "file/cFileManager.h"
#include "graphics/cGraphics.h"
#include "logic/cConstants.h"
#include "resource/cResourceManager.h"

#include "NetFixture.h"
#include "FrameCapture.h"
#include "support/GLTestFixture.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/TempFolders.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Engine::cImageLoader;
using Engine::cWebTexture;

namespace {

// Counts the calls and keeps the last pointer passed, so a test can tell one signal from several
// and check which texture raised it.
struct LoadedListener {
    int calls = 0;
    cWebTexture* texture = nullptr;
    void onLoaded(cWebTexture* t, void*)
    {
        ++calls;
        texture = t;
    }
};

// An 8 x 4 PNG: the left half red, the right half blue.
std::string redBluePng(const std::string& folder)
{
    // The tests expect exactly this size back as the image width and height. Columns 0 to 3 are
    // red and 4 to 7 blue, so a picture that is mirrored or shifted shows up in the sampled
    // pixels.
    const int width = 8, height = 4;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool left = x < width / 2;
            rgba.insert(rgba.end(), {uint8_t(left ? 255 : 0), 0, uint8_t(left ? 0 : 255), 255});
        }
    const std::string path = folder + "/redblue.png";
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and would not
    // compile in a function that returns a string.
    EXPECT_TRUE(writePng(path, width, height, rgba));
    return readWholeFile(path);
}

class WebTexture : public GLTestFixture {
protected:
    void SetUp() override
    {
        // The size is set before the base set-up runs, and the same two values are handed to
        // cGraphics below, so the frame and the graphics device agree.
        m_width = 64;
        m_height = 64;
        GLTestFixture::SetUp();
        nettest::isolate();
        // A 64 x 64 virtual screen on the 64 x 64 frame, room for a few sprites.
        folders.writeDocumentsFile("sys/constants.xml", "<constants><graphics width=\"64\" height=\"64\" "
                                                        "reserve_sprite_count=\"16\"/></constants>");
        // The constants document has to be on disk by now, since cConstants is given its path two
        // lines further on.
        files = std::make_unique<Engine::cFileManager>("", "pack");
        resources = std::make_unique<Engine::cResourceManager>();
        constants = std::make_unique<Engine::cConstants>("sys/constants.xml");
        graphics = std::make_unique<Engine::cGraphics>(nullptr, m_width, m_height);
        loader = std::make_unique<cImageLoader>();
        png = redBluePng(folders.root());
    }
    void TearDown() override
    {
        // The objects go in the reverse order of their creation. Tasks still queued for the main
        // thread are dropped once their possible targets are gone, and the GL fixture is taken
        // down last, after the graphics device.
        loader.reset();
        graphics.reset();
        constants.reset();
        resources.reset();
        files.reset();
        Platform::clearMainThreadTasks();
        GLTestFixture::TearDown();
    }

    // Game frames: the loader's update, then the run loop's queue.
    bool framesUntil(const std::function<bool()>& done)
    {
        // The condition is asked after the update in the same pass, so it sees what that update
        // changed. The result is false if the condition was not met, which is why callers wrap the
        // call in ASSERT_TRUE.
        return nettest::runUntil([&] {
            loader->update(0.016f);
            return done();
        });
    }

    // A frame with one quad of the texture over the whole virtual screen.
    void drawFullScreen(Engine::cTexture* texture)
    {
        const float w = static_cast<float>(graphics->getWidth());
        const float h = static_cast<float>(graphics->getHeight());
        Engine::sQuad quad;
        // The corners run top left, top right, bottom left, bottom right. Swapping the last two
        // would cross the quad over itself.
        quad.corners[0].x = 0, quad.corners[0].y = 0;
        quad.corners[1].x = w, quad.corners[1].y = 0;
        quad.corners[2].x = 0, quad.corners[2].y = h;
        quad.corners[3].x = w, quad.corners[3].y = h;
        // The far texture coordinates come from the texture's own limits instead of a fixed 1, so
        // that the quad ends where the texture says its image ends.
        quad.u2 = texture->getULimit();
        quad.v2 = texture->getVLimit();
        // The projection the OpenGL view sets up: the virtual screen over the frame.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Bottom is h and top is 0, which turns the y axis around: y = 0 is the upper edge of the
        // frame, as the quad's corners assume.
        glOrthof(0, w, h, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        graphics->beginScene();
        graphics->drawSprite(quad, texture, 0);
        graphics->endScene();
    }

    TempFolders folders;
    LocalHttpServer server;
    LogCapture log;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> resources;
    std::unique_ptr<Engine::cConstants> constants;
    std::unique_ptr<Engine::cGraphics> graphics;
    std::unique_ptr<cImageLoader> loader;
    std::string png;
};

} // namespace

TEST_F(WebTexture, ADownloadedImageBecomesATextureThatARenderShows)
{
    // The answer is queued before the texture exists, so it is ready however early the request is
    // sent.
    server.enqueue(LocalHttpServer::Response::ok(png));
    const std::string url = server.url("/Avatars/Red.PNG?V=2");
    auto texture = std::make_unique<cWebTexture>(url);
    LoadedListener listener;
    texture->m_loadedSignal.attach(&listener, &LoadedListener::onLoaded);

    // The expected name is the whole URL in lower case, query included, while getURL() keeps the
    // original spelling. The cast to unsigned char matters because tolower() is undefined for
    // negative char values.
    std::string lower = url;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(texture->getName(), lower);
    EXPECT_EQ(texture->getURL(), url);
    // No frame has run yet, so the texture must still report itself as empty: not loaded, GL name
    // 0 and width 0.
    EXPECT_FALSE(texture->isLoaded());
    EXPECT_EQ(texture->getGLName(), 0u);
    EXPECT_EQ(texture->getImageWidth(), 0u);

    ASSERT_TRUE(framesUntil([&] { return texture->isLoaded(); })) << log.text();
    EXPECT_EQ(server.requests().at(0).target, "/Avatars/Red.PNG?V=2") << "the URL is requested as given";
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.texture, texture.get());
    EXPECT_NE(texture->getGLName(), 0u);
    EXPECT_EQ(texture->getImageWidth(), 8u);
    EXPECT_EQ(texture->getImageHeight(), 4u);

    drawFullScreen(texture.get());
    // The 8 columns are stretched over 64 pixels, so the colours meet at x = 32. The samples at x
    // = 16 and x = 48 are the middles of the two halves, far enough from the seam that filtering
    // cannot mix the colours.
    EXPECT_TRUE(nearColor(pixel(m_width / 4, m_height / 2), sRGBA{255, 0, 0, 255}, 8)) << pixel(m_width / 4, m_height / 2);
    EXPECT_TRUE(nearColor(pixel(3 * m_width / 4, m_height / 2), sRGBA{0, 0, 255, 255}, 8))
        << pixel(3 * m_width / 4, m_height / 2);

    // Further updates and turns of the run loop give a second signal or a second request the
    // chance to appear before the counts are checked.
    for (int i = 0; i < 5; ++i)
        loader->update(0.016f);
    nettest::runFor(20);
    EXPECT_EQ(listener.calls, 1) << "the signal is raised once";
    EXPECT_EQ(server.requestCount(), 1u);
}

// The loaded flag means that the download is finished, not that there is a picture. Here it
// becomes true while the GL name and the width stay 0 and the signal is not raised.
TEST_F(WebTexture, BytesThatAreNoImageLeaveItUntexturedAndLoaded)
{
    server.enqueue(LocalHttpServer::Response::ok("<html>moved</html>"));
    const std::string url = server.url("/a.png");
    cWebTexture texture(url);
    LoadedListener listener;
    texture.m_loadedSignal.attach(&listener, &LoadedListener::onLoaded);
    ASSERT_TRUE(framesUntil([&] { return texture.isLoaded(); }));
    EXPECT_TRUE(log.contains("can't load " + url)) << log.text();
    EXPECT_EQ(listener.calls, 0);
    EXPECT_EQ(texture.getGLName(), 0u);
    EXPECT_EQ(texture.getImageWidth(), 0u);
}

TEST_F(WebTexture, AnEmptyAnswerIsFetchedAgainWithoutSettingTheLoadedFlag)
{
    ManualClock clock;
    server.enqueue(LocalHttpServer::Response::ok(""));
    server.enqueue(LocalHttpServer::Response::ok(png));
    cWebTexture texture(server.url("/b.png"));
    // The request count alone would hold as soon as the server is reached, so the wait also asks
    // for a pending record. The list is tested for emptiness first because front() is undefined on
    // an empty container.
    ASSERT_TRUE(framesUntil([&] {
        return server.requestCount() == 1 && !loader->getRequests().empty() && loader->getRequests().front()->pending;
    }));
    EXPECT_FALSE(texture.isLoaded());
    // Moving the manual clock on by the first back-off makes the retry due without a real wait.
    // The second queued answer is the PNG.
    clock.advance(cImageLoader::kFirstBackoffMs);
    ASSERT_TRUE(framesUntil([&] { return texture.isLoaded(); }));
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(texture.getImageWidth(), 8u);
}

TEST_F(WebTexture, DestroyedDuringItsDownloadItIsNotCalledBack)
{
    auto slow = LocalHttpServer::Response::ok(png);
    // The delay leaves a gap between the arrival of the request and its answer, and the texture is
    // destroyed within that gap.
    slow.delayMs = 100;
    server.enqueue(slow);
    auto texture = std::make_unique<cWebTexture>(server.url("/c.png"));
    LoadedListener listener;
    texture->m_loadedSignal.attach(&listener, &LoadedListener::onLoaded);
    ASSERT_TRUE(framesUntil([&] { return server.requestCount() == 1; }));
    texture.reset();
    // The loader outlives the texture and must still finish and drop its record. The listener is
    // alive throughout, so a late callback would be counted.
    ASSERT_TRUE(framesUntil([&] { return loader->getRequests().empty(); })) << "the record is deleted";
    EXPECT_EQ(listener.calls, 0);
}

TEST_F(WebTexture, UnloadAndReloadDownloadItAnew)
{
    // A default response serves any number of requests, which this test needs because the same
    // image is fetched twice.
    server.setDefaultResponse(LocalHttpServer::Response::ok(png));
    cWebTexture texture(server.url("/d.png"));
    ASSERT_TRUE(framesUntil([&] { return texture.isLoaded(); }));
    texture.unload();
    EXPECT_FALSE(texture.isLoaded());
    EXPECT_EQ(texture.getGLName(), 0u);
    texture.reload();
    ASSERT_TRUE(framesUntil([&] { return texture.isLoaded(); }));
    EXPECT_NE(texture.getGLName(), 0u);
    // Two requests show that reload() goes back to the server instead of reusing the first
    // download.
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(WebTexture, TheResourceManagerMakesWebTexturesForWebNames)
{
    server.setDefaultResponse(LocalHttpServer::Response::ok(png));
    cWebTexture::registerWithResourceManager();
    Engine::cTexture* texture = resources->getTexture(server.url("/e.png"));
    // The manager returns the base type. The cast gives null if it made some other kind of
    // texture, and the assertion then stops the test before web is used.
    auto* web = dynamic_cast<cWebTexture*>(texture);
    ASSERT_NE(web, nullptr);
    // The server would answer this spelling as well, so only the equal pointer here and the single
    // request at the end prove that the texture is shared.
    EXPECT_EQ(resources->getTexture(server.url("/E.PNG")), texture) << "one texture per lower-cased name";
    ASSERT_TRUE(framesUntil([&] { return web->isLoaded(); }));
    EXPECT_EQ(web->getImageWidth(), 8u);
    EXPECT_EQ(server.requestCount(), 1u);
}
