// The screens' resource loader, the shared loading bar and the resource
// updater over real files, the resource manager and a headless GL frame.

#include "src/system/SpriteFixture.h"

#include "FrameCapture.h"
#include "shell/cApp.h"
#include "shell/cProgressBar.h"
#include "shell/cResourceLoader.h"
#include "shell/cResourceUpdater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using spritetest::kGreen;
using spritetest::kRed;

// A solid PNG of that size and colour.
void writeSolidPng(const std::string& path, int width, int height, sRGBA colour)
{
    std::vector<uint8_t> rgba;
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, colour.a});
    // ASSERT_TRUE returns from this helper alone, so after a failed write the failure is recorded
    // but the caller carries on.
    ASSERT_TRUE(writePng(path, width, height, rgba));
}

// Runs each test on a 128 x 64 frame with four small textures, three layouts and a loading bar.
// The tests reach the bar through m_bar, the code under test through cApp::m_loadingBar.
class LoaderTest : public SpriteFixture {
protected:
    void SetUp() override
    {
        m_width = 128;
        m_height = 64;
        for (const char* name : {"a", "b", "c", "d"})
            writeSolidPng(folders.documents() + "/tex/" + name + ".png", 8, 8, kRed);
        // The progress fill: 96 x 16 green, drawn at (16, 24).
        writeSolidPng(folders.documents() + "/bar/fill.png", 128, 16, kGreen);
        // Three hints, the middle one empty, so two should remain. The rect takes 96 of the
        // texture's 128 pixels, which makes 96 the width of a full bar.
        m_files["progressbar/progressbar.xml"] =
            "<progressbar><tip font=\"none\"><hint text=\"one\"/><hint text=\"\"/><hint text=\"two\"/></tip>"
            "<progress texture=\"bar/fill.png\" rect=\"0,0,96,16\" position=\"16,24\"/></progressbar>";
        // Queues three names: a, b and c. The nested group shows that elements below the first
        // level are read too.
        m_files["layout/one.xml"] =
            "<root><image texture=\"tex/a.png\"/><group><image texture=\"tex/b.png\" filename=\"tex/c.png\"/>"
            "</group><font filename=\"tex/d.png\"/></root>";
        // Also three names, b, c and d, in an order where d is first passed over and then queued.
        m_files["layout/two.xml"] =
            "<root><image texture=\"tex/b.png\"/><again texture=\"tex/d.png\" filename=\"tex/c.png\"/>"
            "<new texture=\"tex/d.png\"/></root>";
        m_files["layout/three.xml"] = "<root><image texture=\"essik\"/><image texture=\"tex/a.png\"/></root>";
        SpriteFixture::SetUp();
        // The static pointer owns the bar and m_bar is a second pointer to it, so the bar must be
        // deleted once, through the static.
        cApp::m_loadingBar = m_bar = new cProgressBar();
    }

    void TearDown() override
    {
        // A test may already have deleted the bar and cleared the pointer; deleting null does
        // nothing.
        delete cApp::m_loadingBar;
        cApp::m_loadingBar = nullptr;
        SpriteFixture::TearDown();
    }

    bool registered(const std::string& name) const
    {
        // Looks the name up in the list of loaded names. Asking with getTexture would itself take
        // a use and upset the counts being tested.
        Engine::iResourceManager::NameSet names;
        resources->getLoadedNames(names);
        return names.count(Engine::cString(name.c_str())) != 0;
    }

    cProgressBar* m_bar = nullptr;
};

std::vector<std::string> names(const std::list<Engine::cString>& list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

TEST_F(LoaderTest, TexturesNamedTwiceAreQueuedOnce)
{
    cResourceLoader loader;
    const char* files[] = {"layout/one.xml", "layout/two.xml", "layout/missing.xml"};
    // The third file does not exist: it adds no names and does not stop the other two from being
    // queued.
    loader.precacheFiles(files, 3);
    // "tex/d.png" as a filename without a texture adds nothing; "tex/d.png"
    // with the queued "tex/c.png" as its filename is not queued; the last
    // element queues it.
    std::vector<std::string> queued = names(loader.pending());
    // Sorted so that the check does not depend on the order of the queue.
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(queued, (std::vector<std::string>{"tex/a.png", "tex/b.png", "tex/c.png", "tex/d.png"}));
    EXPECT_EQ(loader.total(), 4u);
    EXPECT_TRUE(m_bar->isVisible());
    EXPECT_TRUE(m_bar->isLoaded());
    EXPECT_EQ(m_bar->hints().size(), 2u) << "empty hints are left out";
}

TEST_F(LoaderTest, WithTheBarOneResourceLoadsPerStepWithoutItAllInOne)
{
    const char* files[] = {"layout/one.xml"};
    {
        cResourceLoader loader;
        loader.precacheFiles(files, 1);
        // Three names are queued, so the steps answer 0, 0 and 1.
        EXPECT_EQ(loader.loadStep(), 0);
        EXPECT_FALSE(loader.progressPending());
        EXPECT_EQ(loader.loadStep(), 0);
        EXPECT_EQ(loader.loadStep(), 1) << "the last name completes the load";
        EXPECT_FALSE(m_bar->isLoaded()) << "a completed load frees the bar";
        EXPECT_EQ(loader.loadStep(), 1) << "nothing pending: ready at once";
        EXPECT_TRUE(registered("tex/a.png"));
        loader.release();
        EXPECT_TRUE(loader.loaded().empty());
    }
    EXPECT_FALSE(registered("tex/a.png")) << "release gives every use back";
    EXPECT_FALSE(registered("tex/c.png"));

    cResourceLoader quiet;
    quiet.setShowProgress(false);
    quiet.precacheFiles(files, 1);
    EXPECT_FALSE(m_bar->isVisible());
    // The same three names now load in a single step, which answers 1 straight away.
    EXPECT_EQ(quiet.loadStep(), 1);
    EXPECT_EQ(quiet.loaded().size(), 3u);
    quiet.release();
    EXPECT_FALSE(registered("tex/b.png"));
}

// A name that preloads nothing (no known kind) takes no use, so its release
// leaves alone the texture a sprite took under that name afterwards.
TEST_F(LoaderTest, ReleaseGivesBackOnlyTheUsesThePreloadTook)
{
    cResourceLoader loader;
    loader.setShowProgress(false);
    const char* files[] = {"layout/three.xml"};
    loader.precacheFiles(files, 1);
    EXPECT_EQ(loader.loadStep(), 1);
    EXPECT_EQ(names(loader.loaded()), std::vector<std::string>{"tex/a.png"});
    // The preload left "essik" out of the loaded list, so this call takes the test's own use of
    // it.
    Engine::cTexture* held = resources->getTexture("essik");
    ASSERT_NE(held, nullptr);
    const int uses = held->getUseCount();
    loader.release();
    EXPECT_EQ(resources->getTexture("essik"), held) << "still registered, not deleted";
    // The getTexture call just above added one use. Had release given back a use of "essik", the
    // count would be uses, not uses + 1.
    EXPECT_EQ(held->getUseCount(), uses + 1);
    EXPECT_FALSE(registered("tex/a.png"));
}

TEST_F(LoaderTest, TheBarChangesOnlyOnANewWholePercentAndAlwaysAtTheEnd)
{
    // A hidden bar ignores setProgress, as the end of this test checks.
    m_bar->setVisible(true);
    Engine::cRect rect;
    // 0.4 percent already counts as percent 1, and 0.6 percent below falls in the same one.
    m_bar->setProgress(0.004f);
    EXPECT_EQ(m_bar->lastPercent(), 1);
    m_bar->progressSprite()->getRect(rect);
    const float first = rect.right;
    m_bar->setProgress(0.006f);
    m_bar->progressSprite()->getRect(rect);
    EXPECT_EQ(rect.right, first) << "the same whole percent changes nothing";
    m_bar->setProgress(1.0f);
    m_bar->progressSprite()->getRect(rect);
    EXPECT_EQ(rect.right, 96.0f);
    m_bar->setProgress(1.0f);
    EXPECT_EQ(m_bar->lastPercent(), 100);

    m_bar->setVisible(false);
    m_bar->setProgress(0.5f);
    EXPECT_EQ(m_bar->lastPercent(), 100) << "nothing while hidden";
}

TEST_F(LoaderTest, TheFillIsCutFromTheRightAtOneAndTwoThirds)
{
    const char* files[] = {"layout/two.xml"};   // b, d and c: three names
    cResourceLoader loader;
    loader.precacheFiles(files, 1);
    ASSERT_EQ(loader.total(), 3u);
    // Stops at two thirds, because the third step would complete the load and free the bar.
    for (int third = 1; third <= 2; ++third) {
        SCOPED_TRACE(third);
        loader.loadStep();
        drawFrame([this] { m_bar->draw(); });
        // Each name is worth 96 / 3 = 32 pixels, so the fill ends at x 48, then at 80. The samples
        // lie 2 pixels to either side of that edge, on row 30 of the fill's rows 24 to 39.
        const int edge = 16 + 32 * third;
        EXPECT_TRUE(nearColor(pixel(edge - 2, 30), sRGBA{0, 255, 0, 255})) << pixel(edge - 2, 30);
        EXPECT_TRUE(nearColor(pixel(edge + 2, 30), sRGBA{0, 0, 0, 255})) << pixel(edge + 2, 30);
        EXPECT_TRUE(nearColor(pixel(17, 30), sRGBA{0, 255, 0, 255}));
        savePng("_" + std::to_string(third) + "of3");
    }
}

TEST_F(LoaderTest, TheUpdaterReloadsEveryNameAndTheParticleTexturesExactlyOnce)
{
    // The particle textures come again on the third update, or at the end of
    // a shorter list (an empty one ends on its first update).
    const std::vector<std::string> textures = {"tex/a.png", "tex/b.png", "tex/c.png", "tex/d.png", "bar/fill.png"};
    for (size_t extra : {size_t(0), size_t(1), size_t(2), size_t(5)}) {
        SCOPED_TRACE(extra);
        for (size_t i = 0; i < extra; ++i)
            resources->preload(Engine::cString(textures[i].c_str()));
        // The bar's own parts count too: it is built before the names are taken.
        cResourceUpdater updater;
        Engine::iResourceManager::NameSet now;
        resources->getLoadedNames(now);
        const int count = static_cast<int>(now.size());
        EXPECT_EQ(updater.total(), now.size());
        // Starts at 1 because the update that ends the loop never reaches its body: with three
        // names, two answers of 0 bring the count to 3.
        int updates = 1;
        // The limit of 100 turns an updater that never finishes into a failure instead of a hang.
        while (updater.update() == 0)
            ASSERT_LT(++updates, 100);
        EXPECT_EQ(updater.remaining(), 0u);
        EXPECT_EQ(updates, std::max(1, count));
        // With two names the particle textures come on update 2, with five on update 3.
        EXPECT_EQ(updater.particlesReloadedAt(), count >= 3 ? 3 : std::max(1, count)) << count << " names";

        for (size_t i = 0; i < extra; ++i)
            resources->release(Engine::cString(textures[i].c_str()));
        // The fifth name, the bar's fill, is not checked, since the bar uses that texture itself.
        for (size_t i = 0; i < extra && i < 4; ++i)
            EXPECT_FALSE(registered(textures[i])) << textures[i] << ": the updater kept a use";
    }
}

TEST_F(LoaderTest, AnUpdaterOverAnEmptyRegistryEndsOnItsFirstUpdate)
{
    // The bar goes first so that its parts are not in use when the registry is emptied. m_bar
    // dangles from here on and must not be used.
    delete cApp::m_loadingBar;
    cApp::m_loadingBar = nullptr;
    Engine::iResourceManager::NameSet before;
    resources->getLoadedNames(before);
    // Walks a separate set of names, so forgetting entries does not disturb the loop.
    for (const Engine::cString& name : before)
        resources->forget(name);
    cResourceUpdater updater;
    EXPECT_EQ(updater.total(), 0u);
    EXPECT_EQ(updater.update(), 1);
    EXPECT_EQ(updater.particlesReloadedAt(), 1);
}

} // namespace
