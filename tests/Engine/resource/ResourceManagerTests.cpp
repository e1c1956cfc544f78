// The resource manager: sharing and deleting by use count, the typed lookup,
// the texture-variant and atlas tables and the checks on outside data.

#include "Engine/file/PackWriter.h"

#include "Platform.h"
#include "cResource.h"
#include "cXML.h"
#include "file/cFileManager.h"
#include "graphics/cGraphics.h"
#include "logic/cConstants.h"
#include "resource/cResourceManager.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Engine::cRect;
using Engine::cResourceManager;
using Engine::cString;
using Engine::iResource;
using Engine::iResourceManager;
using NameSet = iResourceManager::NameSet;

namespace {

// The graphics height gives a device over an N x N framebuffer the scale N / 100.
const packtest::Entry kConstants {"sys/constants.xml", "<constants><game app_directory=\"brickguard\"/>"
                                                       "<graphics width=\"100\" height=\"100\"/></constants>"};

// Names of the stand-in textures destroyed, in order.
std::vector<std::string> g_destroyed;

// Stands in for the texture kind, which the texture module registers.
class StubTexture : public Engine::cResource {
public:
    using cResource::cResource;
    // A derived destructor runs before its base's, so the name can still be read here. The tests
    // compare g_destroyed to prove which textures were deleted, in which order, and that none was
    // deleted twice.
    ~StubTexture() override { g_destroyed.push_back(getName()); }
    eResourceType getType() const override { return RT_TEXTURE; }
    void unload() override { ++unloads; }
    void reload() override { ++reloads; }

    // Set and read through the two sAtlasFlag hooks of registerStubTextures, which is how the
    // manager marks a texture that was reached through an atlas.
    bool atlas = false;
    int unloads = 0;
    int reloads = 0;
};

StubTexture* stub(Engine::cTexture* texture) { return static_cast<StubTexture*>(static_cast<void*>(texture)); }
const StubTexture* stub(const Engine::cTexture* texture)
{
    return static_cast<const StubTexture*>(static_cast<const void*>(texture));
}

// Order of calls in a test: shipped() and outside() first, then start(), then useScale() if the
// screen scale matters. The pack is written and the tables are read inside start(), so data added
// later would not be seen.
class ResourceManagerTest : public ::testing::Test {
protected:
    TempFolders folders;
    LogCapture log;
    // Copied before the test body runs, so that a test may install a device preset and the
    // destructor can put the old state back.
    Platform::sDeviceInfo savedDevice = Platform::getDevice();
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<cResourceManager> manager;
    std::unique_ptr<Engine::cConstants> constants;
    std::unique_ptr<Engine::cGraphics> graphics;
    // Begins with the constants document because useScale() builds cConstants from it; shipped()
    // appends to it.
    std::vector<packtest::Entry> packEntries {kConstants};
    bool stubTextures = true;

    // The list is global and outlives the fixture, so names left by the previous test must go
    // first.
    ResourceManagerTest() { g_destroyed.clear(); }
    ~ResourceManagerTest() override
    {
        // This is the order in which the members would be destroyed anyway, the last built first.
        // Doing it by hand makes sure that all four are gone before the saved device comes back. A
        // reset of a pointer the test has already emptied does nothing.
        graphics.reset();
        constants.reset();
        manager.reset();
        files.reset();
        Platform::setDevice(savedDevice);
    }

    // A file of the bundle's data pack (shipped data).
    void shipped(const std::string& name, const std::string& content) { packEntries.push_back({name, content}); }
    // A loose file of the writable common folder (outside data).
    void outside(const std::string& name, const std::string& content) const
    {
        // The sub-folder has the same name as app_directory in kConstants.
        writeWholeFile(folders.documents() + "/brickguard/" + name, content);
    }

    // The ASSERT inside leaves only this function: if the pack cannot be written, the test body
    // goes on with a null manager.
    void start(bool withTextures = true)
    {
        ASSERT_TRUE(packtest::writePack(folders.bundle() + "/data.pack", packEntries));
        // The file manager has to come first. The resource manager is given no argument, yet its
        // tables have already been looked for when start() returns.
        files = std::make_unique<Engine::cFileManager>("", "pack");
        manager = std::make_unique<cResourceManager>();
        stubTextures = withTextures;
        if (withTextures)
            registerStubTextures();
    }

    // Can be called repeatedly; the latest registration of a kind counts. useScale() relies on
    // this to replace the real texture kind.
    void registerStubTextures()
    {
        iResourceManager::sCreator creator;
        creator.create = [](const cString& name) -> iResource* { return new StubTexture(name); };
        // The cast to StubTexture* comes before the conversion to void*, since stub() later turns
        // the void address straight into a StubTexture*. Returning r itself would be wrong
        // wherever the iResource part does not lie at the start of the object.
        creator.toClass = [](iResource* r) -> void* { return static_cast<StubTexture*>(r); };
        manager->setCreator(iResourceManager::CK_TEXTURE, creator);
        manager->setCreator(iResourceManager::CK_WEB_TEXTURE, creator);
        iResourceManager::sAtlasFlag flag;
        flag.set = [](Engine::cTexture* t) { stub(t)->atlas = true; };
        flag.get = [](const Engine::cTexture* t) { return stub(t)->atlas; };
        manager->setAtlasFlag(flag);
    }

    // Every successful call takes one use, so a test that calls it twice for one name has to count
    // two.
    StubTexture* texture(const cString& name) { return stub(manager->getTexture(name)); }

    NameSet loaded() const
    {
        // The set starts with a name that is never loaded. If getLoadedNames added to the set
        // instead of replacing its content, "stale" would show up in each comparison.
        NameSet names {"stale"};
        manager->getLoadedNames(names);
        return names;
    }
    bool isLoaded(const cString& name) const { return loaded().count(name) != 0; }

    // Whether anything is tracked: reloadAll calls the hook only then.
    bool anythingTracked()
    {
        // While a hook is set, reloadAll leaves the textures alone, so this probe does not change
        // their reload counters. It does drop a hook the test had installed, because it ends with
        // none.
        int calls = 0;
        manager->setReloadHook([&calls](iResourceManager*) { ++calls; });
        manager->reloadAll();
        manager->setReloadHook(nullptr);
        return calls > 0;
    }

    // A real graphics device of that scale (none for 0). The device
    // registers the real texture kind, so the stand-in is put back.
    void useScale(float scale)
    {
        // The old device is destroyed before the next is built. Assigning the new one directly
        // would construct it first, and two devices would exist for a moment.
        graphics.reset();
        if (scale == 0)
            return;
        // Built on the first use and then kept, so a test can change the scale many times over the
        // same constants.
        if (!constants)
            constants = std::make_unique<Engine::cConstants>("sys/constants.xml");
        // The height of 100 in kConstants makes the side the scale times 100: 2.4 gives 240, and
        // 240 / 100 is 2.4 again. Rounding protects against a float product just below the whole
        // number, which a plain cast would cut to one pixel less.
        const int side = static_cast<int>(std::lround(scale * 100));
        graphics = std::make_unique<Engine::cGraphics>(nullptr, side, side);
        // Guards the tests that depend on the scale: with another scale they would compare the
        // wrong variant. A failure here leaves useScale() only, not the test.
        ASSERT_FLOAT_EQ(graphics->getScale(), scale);
        if (stubTextures)
            registerStubTextures();
    }
};

// Path names the atlas texture, Map the document that lists the pictures inside it.
std::string atlasEntry(const std::string& path, const std::string& map)
{
    return "<atlas><Path>" + path + "</Path><Map>" + map + "</Map></atlas>";
}

// Position and size are passed as text and put in unchanged, so the tests can also build entries
// with broken numbers.
std::string mapEntry(const std::string& name, const std::string& pos, const std::string& size)
{
    return "<e><Name>" + name + "</Name><Pos>" + pos + "</Pos><Size>" + size + "</Size></e>";
}

} // namespace

// ---- sharing, releasing and forgetting ------------------------------------------

TEST_F(ResourceManagerTest, SharedTextureIsDeletedByTheLastReleaseOnly)
{
    start();
    // Mixed case on purpose: the key is the lower-cased name, so the request in the next lines
    // finds the same object and raises its count to 2.
    StubTexture* first = texture("UI/Button.PNG");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(texture("ui/button.png"), first);
    EXPECT_EQ(first->getUseCount(), 2);
    EXPECT_EQ(manager->getName(first), "ui/button.png");

    // The count goes from 2 to 1, so nothing may be destroyed or logged yet.
    manager->release("ui/button.png");
    EXPECT_TRUE(g_destroyed.empty());
    EXPECT_EQ(first->getUseCount(), 1);
    EXPECT_FALSE(log.contains("RES_MGR: deleting not used resource"));

    // Release lower-cases its argument like the lookup does. The count goes from 1 to 0, and here
    // the manager deletes the object itself.
    manager->release("UI/BUTTON.png");
    EXPECT_EQ(g_destroyed, std::vector<std::string> {"ui/button.png"});
    EXPECT_TRUE(log.contains("RES_MGR: deleting not used resource ui/button.png")) << log.text();
    EXPECT_EQ(manager->findResource("ui/button.png"), nullptr);
    EXPECT_FALSE(anythingTracked());

    // Further releases of the name find nothing to delete.
    manager->release("ui/button.png");
    EXPECT_EQ(g_destroyed.size(), 1u);
}

// Two ways lead to deletion: the manager's release by name, which deletes on the last use, and the
// object's own release(), which only reports that no use is left. This test takes the second,
// where the destructor has to clean up the tables.
TEST_F(ResourceManagerTest, DestructorOfAResourceRemovesItFromEveryTable)
{
    start();
    StubTexture* kept = texture("ui/kept.png");
    StubTexture* held = texture("ui/held.png");
    ASSERT_TRUE(kept && held);
    ASSERT_EQ(loaded(), (NameSet {"ui/held.png", "ui/kept.png"}));

    // A holder that gave back the last use deletes the object itself.
    ASSERT_TRUE(held->release());
    // release() returned true, so this holder owned the last use. The object still exists and
    // stays registered until this line.
    delete held;
    EXPECT_EQ(loaded(), NameSet {"ui/kept.png"});
    EXPECT_EQ(manager->findResource("ui/held.png"), nullptr);
    EXPECT_TRUE(anythingTracked());   // kept is still there

    ASSERT_TRUE(kept->release());
    delete kept;
    EXPECT_TRUE(loaded().empty());
    EXPECT_FALSE(anythingTracked());
    // Has the name of a texture that was registered earlier but was never registered itself.
    // getName has to refuse it, since it looks for the object and not for its name.
    const StubTexture outsider("ui/kept.png");
    try {
        manager->getName(&outsider);
        ADD_FAILURE() << "no exception";
    } catch (const char* error) {
        // The manager throws string literals, so the handler must catch const char*; a handler for
        // std::exception would not match.
        EXPECT_STREQ(error, "Unknown resource.");
    }

    // The next request loads it again.
    StubTexture* again = texture("ui/held.png");
    ASSERT_NE(again, nullptr);
    // A count of 1 shows a new object, with nothing carried over from the deleted one.
    EXPECT_EQ(again->getUseCount(), 1);
}

TEST_F(ResourceManagerTest, ReleaseWithoutUsersNeverDeletesTwice)
{
    // Type 0 stands for a texture and 1 for an XML document, the same numbers that dumpLog writes.
    shipped("preload.xml", "<list><a Path=\"ui/a.png\" Type=\"0\"/><b Path=\"ui/b.xml\" Type=\"1\"/>"
                           "<c Path=\"ui/c.png\" Type=\"0\"/></list>");
    shipped("ui/b.xml", "<b/>");
    start();
    // Built directly and not through getXML, so "preload.xml" does not appear among the loaded
    // names below.
    Engine::cXML list("preload.xml");
    ASSERT_TRUE(list.isLoaded());
    manager->preloadFromXML(&list, 0, 2);   // a and b, not c

    // The texture stays registered without users; the document keeps its use.
    EXPECT_EQ(loaded(), (NameSet {"ui/a.png", "ui/b.xml"}));
    auto* a = static_cast<Engine::cResource*>(manager->findResource("ui/a.png"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getUseCount(), 0);
    EXPECT_TRUE(manager->findResource("ui/b.xml")->isUsed());

    // Releasing a resource whose count is already 0 is refused, never deleted.
    log.clear();
    // The count is already 0, so each of the two calls reports one assert and leaves the texture
    // registered. The log was cleared just before, so the count of 2 comes from these calls alone.
    manager->release("ui/a.png");
    manager->release("ui/a.png");
    EXPECT_TRUE(g_destroyed.empty());
    EXPECT_EQ(log.count("Assert Message"), 2) << log.text();
    EXPECT_FALSE(log.contains("deleting not used resource"));
    EXPECT_EQ(manager->findResource("ui/a.png"), a);

    // Unused resources go once; a second pass and a later release find nothing.
    manager->releaseUnused();
    // releaseUnused has already deleted a, so purgeUnused and the release by name have nothing
    // left to do. The document survives because preloading kept its use.
    manager->purgeUnused();
    manager->release("ui/a.png");
    EXPECT_EQ(g_destroyed, std::vector<std::string> {"ui/a.png"});
    EXPECT_EQ(loaded(), NameSet {"ui/b.xml"});
}

TEST_F(ResourceManagerTest, ManagerDeletesWhatIsStillRegistered)
{
    start();
    // Requested as b, a, a but destroyed as a, b: the manager goes through its resources in the
    // order of their names. The second use of a.png neither saves it nor deletes it twice.
    texture("b.png");
    texture("a.png");
    texture("a.png");
    manager.reset();
    EXPECT_EQ(g_destroyed, (std::vector<std::string> {"a.png", "b.png"}));
    // The destructor also clears the global pointer, so code that asks for the manager afterwards
    // finds null and not a dead object.
    EXPECT_EQ(iResourceManager::m_this, nullptr);
}

// ---- typed lookup ---------------------------------------------------------------

TEST_F(ResourceManagerTest, WebTextureIsKeyedLowerCasedButCreatedWithTheUrlAsGiven)
{
    start(false);
    std::vector<std::string> created;
    iResourceManager::sCreator creator;
    creator.create = [&created](const cString& name) -> iResource* {
        created.push_back(name);
        return new StubTexture(name);
    };
    creator.toClass = [](iResource* r) -> void* { return static_cast<StubTexture*>(r); };
    manager->setCreator(iResourceManager::CK_WEB_TEXTURE, creator);

    // The path and query of a URL can be case-sensitive on the server, so the creator must get the
    // original spelling, while the table key is lower-cased.
    const std::string url = "https://Example.com/Avatars/Player7.PNG?size=Large";
    StubTexture* first = texture(url);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(created, std::vector<std::string> {url});
    EXPECT_TRUE(isLoaded("https://example.com/avatars/player7.png?size=large"));
    EXPECT_EQ(texture("https://example.com/avatars/player7.png?size=large"), first) << "one texture per URL";
    // The second spelling met the existing key, so the creator did not run again.
    EXPECT_EQ(created.size(), 1u);
}

TEST_F(ResourceManagerTest, XmlDocumentIsLoadedOnceAndShared)
{
    shipped("ui/layout.xml", "<layout><button id=\"2\"/></layout>");
    start();
    Engine::iXML* first = manager->getXML("UI/Layout.xml");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager->getXML("ui/layout.xml"), first);
    EXPECT_EQ(first->getChildCount("button"), 1u);
    EXPECT_EQ(loaded(), NameSet {"ui/layout.xml"});
    // The document is reached through two interfaces whose pointers need not hold the same
    // address. dynamic_cast crosses from one to the other, so the comparison is about the same
    // object.
    EXPECT_EQ(manager->findResource("ui/layout.xml"), dynamic_cast<iResource*>(first));

    // A missing file gives no document and registers nothing.
    EXPECT_EQ(manager->getXML("ui/missing.xml"), nullptr);
    EXPECT_EQ(loaded(), NameSet {"ui/layout.xml"});

    // Two holders: the first release leaves the document to the second.
    manager->release("ui/layout.xml");
    ASSERT_EQ(loaded(), NameSet {"ui/layout.xml"});
    EXPECT_EQ(first->getChildCount("button"), 1u);
    manager->release("ui/layout.xml");
    EXPECT_TRUE(loaded().empty());
}

TEST_F(ResourceManagerTest, RequestOfARegisteredNameOfAnotherTypeThrows)
{
    shipped("ui/doc.xml", "<doc/>");
    start();
    ASSERT_NE(texture("ui/tex.png"), nullptr);
    ASSERT_NE(manager->getXML("ui/doc.xml"), nullptr);
    // Each request asks for a registered name through the getter of the other kind. Both must
    // throw, since returning the object would hand out a pointer of the wrong class.
    for (const auto& request : std::vector<std::function<void()>> {
             [&] { manager->getXML("ui/tex.png"); },
             [&] { manager->getTexture("ui/doc.xml"); },
         }) {
        try {
            request();
            ADD_FAILURE() << "no exception";
        } catch (const char* error) {
            EXPECT_STREQ(error, "Wrong resource type.");
        }
    }
    // One use from the first request and one from this line make 2, so the refused getXML took no
    // use.
    EXPECT_EQ(stub(manager->getTexture("ui/tex.png"))->getUseCount(), 2);
}

TEST_F(ResourceManagerTest, KindWithoutCreatorIsRefusedAndCreatorErrorsPassThrough)
{
    start();
    // A kind without a creator is not an exception: the caller gets null and the log names the
    // file.
    EXPECT_EQ(manager->getFont("fonts/a.fnt"), nullptr);
    EXPECT_TRUE(log.contains("no loader for 'fonts/a.fnt'")) << log.text();

    iResourceManager::sCreator failing;
    // The error leaves getMesh unchanged, and the check after it shows that a failed creation
    // leaves no entry behind.
    failing.create = [](const cString&) -> iResource* { throw "Invalid mesh format."; };
    failing.toClass = [](iResource* r) -> void* { return r; };
    manager->setCreator(iResourceManager::CK_MESH, failing);
    EXPECT_THROW(manager->getMesh("models/a.mesh"), const char*);
    EXPECT_TRUE(loaded().empty());
}

TEST_F(ResourceManagerTest, ForgetByNameLetsTheNextRequestLoadAgain)
{
    shipped("sys/a.xml", "<a/>");
    start();
    Engine::iXML* old = manager->getXML("sys/a.xml");
    ASSERT_NE(old, nullptr);
    // Forgetting removes the entry but does not delete the object. From here on the test owns old
    // and must delete it.
    manager->forget("SYS/A.XML");
    EXPECT_TRUE(loaded().empty());

    Engine::iXML* fresh = manager->getXML("sys/a.xml");
    ASSERT_NE(fresh, nullptr);
    // old is still alive, so the new document cannot have been given its address and the
    // comparison is reliable.
    EXPECT_NE(fresh, old);
    // Deleting the forgotten one leaves the new registration alone.
    delete old;
    // The destructor of old has just run under the same name. It must remove an entry only if that
    // entry points to itself, or the fresh document would vanish from the table.
    EXPECT_EQ(manager->findResource("sys/a.xml"), dynamic_cast<iResource*>(fresh));
    manager->forget("sys/never.xml");
    EXPECT_EQ(loaded(), NameSet {"sys/a.xml"});
}

TEST_F(ResourceManagerTest, PreloadUsesTheKindOfTheExtensionAndKeepsTheUse)
{
    shipped("ui/b.xml", "<b/>");
    start();
    manager->preload("UI/A.PNG");
    manager->preload("ui/b.xml");
    // Neither an unknown extension nor a missing one is an error; such names are passed over and
    // register nothing.
    manager->preload("ui/c.txt");
    manager->preload("ui/noext");
    EXPECT_EQ(loaded(), (NameSet {"ui/a.png", "ui/b.xml"}));
    // Unlike a texture from preloadFromXML, which ends at a count of 0, one loaded by preload()
    // keeps its use and so survives releaseUnused.
    EXPECT_TRUE(manager->findResource("ui/a.png")->isUsed());

    // Upper and lower case do not matter, and just the part after the last dot counts: "a.png.bak"
    // is unknown, and so is "png", which has no dot.
    const std::vector<std::pair<cString, iResource::eResourceType>> types = {
        {"a.dds", iResource::RT_TEXTURE}, {"a.JNG", iResource::RT_TEXTURE}, {"a.png", iResource::RT_TEXTURE},
        {"a.jpg", iResource::RT_TEXTURE}, {"a.tga", iResource::RT_TEXTURE}, {"a.bmp", iResource::RT_TEXTURE},
        {"a.pvr", iResource::RT_TEXTURE}, {"a.xml", iResource::RT_XML},     {"a.fnt", iResource::RT_FONT},
        {"a.vsh", iResource::RT_SHADER},  {"a.ogg", iResource::RT_SOUND},   {"a.wav", iResource::RT_SOUND},
        {"a.mesh", iResource::RT_MESH},   {"a.anim", iResource::RT_ANIMATION}, {"a.jpeg", iResource::RT_UNKNOWN},
        {"png", iResource::RT_UNKNOWN},   {"a.png.bak", iResource::RT_UNKNOWN},
    };
    for (const auto& t : types)
        EXPECT_EQ(cResourceManager::getTypeByExtension(t.first), t.second) << t.first;
}

// ---- tracked set, reload hook and resource log -----------------------------------

TEST_F(ResourceManagerTest, ReloadAllCallsTheHookInsteadOfReloading)
{
    shipped("ui/doc.xml", "<doc/>");
    start();
    ASSERT_NE(manager->getXML("ui/doc.xml"), nullptr);
    int calls = 0;
    iResourceManager* seen = nullptr;
    manager->setReloadHook([&](iResourceManager* m) {
        ++calls;
        seen = m;
    });
    manager->reloadAll();   // documents are not tracked: nothing to reload
    EXPECT_EQ(calls, 0);

    StubTexture* a = texture("a.png");
    StubTexture* b = texture("b.png");
    manager->reloadAll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, manager.get());
    // With a hook set, reloading is left to it, so neither texture was touched.
    EXPECT_EQ(a->reloads + b->reloads, 0);

    manager->setReloadHook(nullptr);
    manager->reloadAll();
    // Unloads each tracked texture once, without reloading it.
    manager->unloadAll();
    EXPECT_EQ(a->reloads, 1);
    EXPECT_EQ(b->reloads, 1);
    EXPECT_EQ(a->unloads, 1);
    // Does an unload and a reload for each texture: the unloads of a go from 1 to 2, and the
    // reloads of b from 1 to 2.
    manager->restoreTextures();
    EXPECT_EQ(a->unloads, 2);
    EXPECT_EQ(b->reloads, 2);
}

TEST_F(ResourceManagerTest, ResourceLogListsEveryNameAsUtf16)
{
    shipped("ui/doc.xml", "<doc/>");
    start();
    texture("t.png");
    texture("a&b.png");
    manager->getXML("ui/doc.xml");
    manager->dumpLog("logs/resources.xml");

    // The entries come sorted by name and not in the order of loading, and the ampersand in a name
    // must be escaped or the log would not be valid XML.
    const std::string expectedText = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<ResourceLog>\n"
                                     "<Tag Path=\"a&amp;b.png\" Type=\"0\" />\n"
                                     "<Tag Path=\"t.png\" Type=\"0\" />\n"
                                     "<Tag Path=\"ui/doc.xml\" Type=\"1\" />\n"
                                     "</ResourceLog>";
    // The text is plain ASCII, so widening each char to 16 bits gives its UTF-16 form. The
    // expected data starts with the XML declaration, without a byte order mark.
    std::vector<uint16_t> expected(expectedText.begin(), expectedText.end());
    Engine::FilePtr file(files->open("logs/resources.xml"));
    ASSERT_TRUE(file);
    std::vector<uint16_t> written(file->getSize() / 2);
    // read() counts bytes, hence the factor 2. The buffer is as large as the file, so this also
    // fails when the log is longer than expected.
    ASSERT_EQ(file->read(written.data(), written.size() * 2), expected.size() * 2);
    EXPECT_EQ(written, expected);
}

// ---- texture variants -----------------------------------------------------------

TEST_F(ResourceManagerTest, VariantFollowsTheScreenScale)
{
    shipped("textures.xml",
            "<textures>"
            "<t name=\"Btn\" texture1=\"UI/Btn.png\" texture2=\"ui/btn_hd.png\" rect1=\"0,0,32,16\""
            " rect2=\"0,0,64,32\" font1=\"Fonts/Small.fnt\" font2=\"fonts/big.fnt extra\"/>"
            "<t name=\"logo\" texture1=\"ui/logo.png\" rect1=\"1,2,3,4\" font1=\"fonts/logo.fnt\"/>"
            "<t name=\"hd_only\" texture2=\"ui/hd_only.png\"/>"
            "<t name=\"sheet\" texture1=\"ui/sheet.png\" texture2=\"ui/sheet_hd.png\" rect1=\"256,0,64,64\""
            " rect2=\"512,0,128,128\"/>"
            "</textures>");
    start();
    EXPECT_FALSE(log.contains("textures.xml not found!"));
    EXPECT_TRUE(manager->hasTextureInfo("btn"));
    EXPECT_FALSE(manager->hasTextureInfo("Btn"));   // compared exactly

    // rect: x, y, width, height and the empty flag; 7,7,1,1 is the untouched output.
    struct Case {
        float scale;
        cString name;
        cString resolved;
        float rect[4];
        bool empty;
        cString font;
    };
    // The second set starts at a scale of exactly 2: 1.9 still takes the normal one. Texture names
    // come out lower-cased while font names keep their case, and a font value ends at the first
    // space, so "fonts/big.fnt extra" gives "fonts/big.fnt".
    const std::vector<Case> cases = {
        {1.0f, "BTN", "ui/btn.png", {0, 0, 32, 16}, false, "Fonts/Small.fnt"},
        {1.9f, "btn", "ui/btn.png", {0, 0, 32, 16}, false, "Fonts/Small.fnt"},
        {2.0f, "btn", "ui/btn_hd.png", {0, 0, 64, 32}, false, "fonts/big.fnt"},
        {2.4f, "logo", "ui/logo.png", {1, 2, 3, 4}, false, "fonts/logo.fnt"},   // no texture2: the normal set
        {1.0f, "hd_only", "hd_only", {7, 7, 1, 1}, false, "keep"},
        {2.0f, "hd_only", "ui/hd_only.png", {0, 0, 0, 0}, true, "keep"},        // no rect2: an empty one
        {2.0f, "other.png", "other.png", {7, 7, 1, 1}, false, "keep"},
        // The third and fourth numbers are sizes, smaller than the position.
        {1.0f, "sheet", "ui/sheet.png", {256, 0, 64, 64}, false, "keep"},
        {2.4f, "sheet", "ui/sheet_hd.png", {512, 0, 128, 128}, false, "keep"},
        // No graphics device yet: the normal set.
        {0.0f, "btn", "ui/btn.png", {0, 0, 32, 16}, false, "Fonts/Small.fnt"},
    };
    // For table rectangles, right and bottom carry the width and the height, not the far edges.
    // The odd values 7,7,1,1 match no table entry, so an output that was not written can be told
    // from one that was.
    cRect untouched;
    untouched.left = untouched.top = 7;
    untouched.right = untouched.bottom = 1;
    untouched.empty = false;
    for (const Case& c : cases) {
        useScale(c.scale);
        cString name = c.name;
        manager->resolveTextureName(name);
        cRect rect;
        // Set anew for every case, or a result from the previous one could pass for an untouched
        // output.
        rect = untouched;
        manager->getTextureRect(c.name, rect);
        // Stays "keep" when the entry has no font for the chosen set.
        cString font = "keep";
        manager->getFontName(c.name, font);
        const std::string label = c.name + " at " + std::to_string(c.scale);
        EXPECT_EQ(name, c.resolved) << label;
        EXPECT_EQ(rect.empty, c.empty) << label;
        EXPECT_EQ(rect.left, c.rect[0]) << label;
        EXPECT_EQ(rect.top, c.rect[1]) << label;
        EXPECT_EQ(rect.right, c.rect[2]) << label;
        EXPECT_EQ(rect.bottom, c.rect[3]) << label;
        EXPECT_EQ(font, c.font) << label;
    }

    // The graphics device's scale decides, never the device preset's: a
    // retina preset without a device (or with a device at scale 1) keeps the
    // normal file, a scale-1 preset under a device at 2.4 takes the other.
    struct PresetCase {
        cString preset;
        float deviceScale;   // 0: no graphics device
        cString file;
    };
    for (const PresetCase& c : std::vector<PresetCase> {{"iphone5", 0.0f, "ui/btn.png"},
                                                        {"iphone5", 1.0f, "ui/btn.png"},
                                                        {"ipad", 2.4f, "ui/btn_hd.png"}}) {
        Platform::sDeviceInfo device;
        ASSERT_TRUE(Platform::findDevicePreset(c.preset, device));
        // The destructor of the fixture puts the saved device back, so the preset does not reach
        // other tests.
        Platform::setDevice(device);
        useScale(c.deviceScale);
        const std::string label = c.preset + " under " + std::to_string(c.deviceScale);
        EXPECT_EQ(texture("btn")->getName(), c.file) << label;
        NameSet collected;
        // Collecting must choose the same file as loading, and it lower-cases its names too, hence
        // "BTN".
        manager->collectTextureFiles({"BTN"}, collected);
        EXPECT_EQ(collected, NameSet {c.file}) << label;
    }
}

// Table rectangles read as a sprite reads its own "rect": x, y, width,
// height. Only a negative size is refused, with the whole entry.
TEST_F(ResourceManagerTest, TableRectanglesAreAPositionAndASize)
{
    struct Case {
        std::string name;
        std::string attributes;
        bool kept;
        float rect[4];        // x, y, width, height of the normal set when kept
        std::string logged;   // the line's text when refused
    };
    // A negative position and a size of 0 are allowed. A height of -0.5 is refused, so the sign
    // decides even for a fraction. For "hdnarrow" the bad rect2 takes the valid rect1 down with
    // it.
    const std::vector<Case> cases = {
        {"atlas", "rect1=\"256,0,64,64\"", true, {256, 0, 64, 64}, ""},
        {"below", "rect1=\"100,200,10,20\"", true, {100, 200, 10, 20}, ""},
        {"blank", "rect1=\"5,5,0,0\"", true, {5, 5, 0, 0}, ""},
        {"offside", "rect1=\"-4,-8,16,16\"", true, {-4, -8, 16, 16}, ""},
        {"narrow", "rect1=\"0,0,-1,16\"", false, {},
         "entry 'narrow' has a negative width or height in \"rect1\", skipped"},
        {"flat", "rect1=\"0,0,16,-0.5\"", false, {},
         "entry 'flat' has a negative width or height in \"rect1\", skipped"},
        {"hdnarrow", "rect1=\"0,0,8,8\" texture2=\"b.png\" rect2=\"32,32,-16,16\"", false, {},
         "entry 'hdnarrow' has a negative width or height in \"rect2\", skipped"},
        {"letters", "rect1=\"0,0,16,x\"", false, {}, "entry 'letters' has a bad rectangle in \"rect1\", skipped"},
    };
    std::string table = "<textures>";
    for (const Case& c : cases)
        table += "<t name=\"" + c.name + "\" texture1=\"a.png\" " + c.attributes + "/>";
    // All the entries stand in one table, so the kept ones also prove that a refused neighbour
    // does not stop the reading.
    outside("textures.xml", table + "</textures>");
    start();
    useScale(1);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(manager->hasTextureInfo(c.name), c.kept);
        cString name = c.name;
        manager->resolveTextureName(name);
        // A refused entry is as good as absent: its name passes through unresolved.
        EXPECT_EQ(name, c.kept ? "a.png" : c.name);
        if (c.kept) {
            cRect rect;
            manager->getTextureRect(c.name, rect);
            EXPECT_FALSE(rect.empty);
            EXPECT_EQ(rect.left, c.rect[0]);
            EXPECT_EQ(rect.top, c.rect[1]);
            EXPECT_EQ(rect.right, c.rect[2]);
            EXPECT_EQ(rect.bottom, c.rect[3]);
        } else {
            EXPECT_EQ(log.count(c.logged), 1) << log.text();
        }
    }
    // The four refused entries are narrow, flat, hdnarrow and letters. Any more would mean that a
    // valid one was reported too.
    EXPECT_EQ(log.count("skipped"), 4) << log.text();
}

TEST_F(ResourceManagerTest, MissingTexturesFileIsLogged)
{
    start();
    EXPECT_TRUE(log.contains("textures.xml not found!")) << log.text();
    // Without a table the lookups still work and leave the name as it was.
    cString name = "btn";
    manager->resolveTextureName(name);
    EXPECT_EQ(name, "btn");
    EXPECT_FALSE(manager->hasSubtexture("btn"));
}

// ---- atlases --------------------------------------------------------------------

TEST_F(ResourceManagerTest, SubTextureResolvesToItsAtlasWithItsRectangle)
{
    // The path is given with a backslash and capitals and is stored as "atlases/ui.png", the form
    // in which the checks below find it.
    shipped("atlases.xml", "<atlases>" + atlasEntry("Atlases\\UI.png", "atlases/ui_map.xml") +
                               atlasEntry("atlases/hud.png", "atlases/hud_map.xml") + "</atlases>");
    // After the same clean-up both entries have the name "ui/play.png"; the values 10,20 and 30,40
    // of the first must win over 1,1.
    shipped("atlases/ui_map.xml", "<map>" + mapEntry("UI\\Play.png", "10,20", "30,40") +
                                      mapEntry("ui/play.png", "1,1", "1,1") + "</map>");
    shipped("atlases/hud_map.xml", "<map>" + mapEntry("hud/coin.png", "0.5,0", "8,8") + "</map>");
    // Adds one more step before the atlas: "play" leads to "ui/play.png", which leads to
    // "atlases/ui.png".
    shipped("textures.xml", "<textures><t name=\"play\" texture1=\"ui/play.png\"/></textures>");
    start();

    EXPECT_TRUE(manager->isAtlasName("atlases/ui.png"));
    EXPECT_TRUE(manager->isAtlasName("atlases/hud.png"));
    EXPECT_FALSE(manager->isAtlasName("Atlases/UI.png"));   // compared exactly
    EXPECT_TRUE(manager->hasSubtexture("UI/PLAY.PNG"));

    const auto play = manager->getSubtextureInfo("ui/play.png");   // the first entry wins
    EXPECT_EQ(play.atlasIndex, 0);
    EXPECT_EQ(play.position.x, 10);
    EXPECT_EQ(play.position.y, 20);
    EXPECT_EQ(play.size.x, 30);
    EXPECT_EQ(play.size.y, 40);
    const auto coin = manager->getSubtextureInfo("hud/coin.png");
    EXPECT_EQ(coin.atlasIndex, 1);
    EXPECT_EQ(coin.position.x, 0.5f);
    const auto none = manager->getSubtextureInfo("ui/none.png");
    // An unknown name also gives index 0, which is a valid atlas. A caller has to ask
    // hasSubtexture first and not judge by the index.
    EXPECT_EQ(none.atlasIndex, 0);
    EXPECT_EQ(none.size.x, 0);
    EXPECT_FALSE(manager->hasSubtexture("ui/none.png"));

    // Each request of a sub-texture is one use of the atlas texture, flagged as atlas.
    StubTexture* atlas = texture("ui/play.png");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getName(), "atlases/ui.png");
    EXPECT_TRUE(manager->isAtlasTexture(manager->getTexture("play")));
    EXPECT_EQ(atlas->getUseCount(), 2);
    // The overload for an object goes by the object's own name, so this one, which was never
    // registered, is found, while the atlas texture itself is not a part of any atlas.
    const StubTexture named("UI/Play.png");
    EXPECT_TRUE(manager->hasSubtexture(&named));
    EXPECT_FALSE(manager->hasSubtexture(atlas));
    StubTexture* plain = texture("ui/plain.png");
    EXPECT_FALSE(manager->isAtlasTexture(manager->getTexture("ui/plain.png")));
    EXPECT_EQ(plain->getUseCount(), 2);
    EXPECT_FALSE(manager->isAtlasTexture(nullptr));

    // The map documents stay registered.
    EXPECT_TRUE(isLoaded("atlases/ui_map.xml"));
    EXPECT_TRUE(isLoaded("atlases/hud_map.xml"));

    // Unlike getLoadedNames, collectTextureFiles adds to the set, so the name put in here must
    // still be there afterwards.
    NameSet collected {"kept.png"};
    log.clear();
    manager->collectTextureFiles({"ui/play.png", "Play", "hud/coin.png", "ui/plain.png",
                                  "https://example.com/a.png", "sys/a.xml"},
                                 collected);
    // "ui/play.png" and "Play" both end at the same atlas and give one name. The URL and the XML
    // document are no texture files: they are left out, with one log line for each.
    EXPECT_EQ(collected, (NameSet {"atlases/hud.png", "atlases/ui.png", "kept.png", "ui/plain.png"}));
    EXPECT_EQ(log.count("wrong texture"), 2) << log.text();
}

TEST_F(ResourceManagerTest, AtlasChainStopsAfterEightHops)
{
    // c0 lies in the atlas c1, c1 in c2, ... c8 in c9: c1 takes 8 steps, c0 nine.
    std::string atlases = "<atlases>";
    // For i = 1 the atlas c1.png gets a map that contains c0.png, and so on up to c9.png, which
    // contains c8.png and lies in no atlas itself.
    for (int i = 1; i <= 9; ++i) {
        const std::string n = std::to_string(i);
        atlases += atlasEntry("c" + n + ".png", "maps/c" + n + ".xml");
        outside("maps/c" + n + ".xml", "<map>" + mapEntry("c" + std::to_string(i - 1) + ".png", "0,0", "1,1") +
                                           "</map>");
    }
    // x.png and y.png name each other: a cycle.
    atlases += atlasEntry("x.png", "maps/x.xml") + atlasEntry("y.png", "maps/y.xml") + "</atlases>";
    outside("maps/x.xml", "<map>" + mapEntry("y.png", "0,0", "1,1") + "</map>");
    outside("maps/y.xml", "<map>" + mapEntry("x.png", "0,0", "1,1") + "</map>");
    outside("atlases.xml", atlases);
    start();

    cString file;
    bool throughAtlas = false;
    // From c1 to c9 is exactly 8 steps, the longest chain that still resolves.
    EXPECT_TRUE(manager->resolveTextureFile("c1.png", file, throughAtlas));
    EXPECT_EQ(file, "c9.png");
    EXPECT_TRUE(throughAtlas);
    EXPECT_EQ(texture("c1.png")->getName(), "c9.png");

    log.clear();
    // The chain that is one step too long and the endless cycle must end alike: no file, no
    // texture and nothing collected.
    for (const cString& name : {cString("c0.png"), cString("x.png")}) {
        EXPECT_FALSE(manager->resolveTextureFile(name, file, throughAtlas)) << name;
        EXPECT_EQ(manager->getTexture(name), nullptr) << name;
        NameSet collected;
        manager->collectTextureFiles({name}, collected);
        EXPECT_TRUE(collected.empty()) << name;
    }
    // Two names with three calls each, where every call reports the limit once: 2 x 3 = 6.
    EXPECT_EQ(log.count("after 8 atlas steps"), 6) << log.text();
    EXPECT_FALSE(isLoaded("x.png"));
    EXPECT_FALSE(isLoaded("y.png"));
}

// ---- outside data ---------------------------------------------------------------

TEST_F(ResourceManagerTest, BadEntriesOfOutsideTablesAreLoggedAndSkipped)
{
    shipped("textures.xml", "<textures><t name=\"shipped\" texture1=\"s.png\"/></textures>");
    // Written into the writable folder, these replace the shipped tables.
    outside("textures.xml",
            "<textures>"
            "<t texture1=\"noname.png\"/>"
            "<t name=\"letters\" texture1=\"a.png\" rect1=\"0,0,abc,10\"/>"
            "<t name=\"short\" texture1=\"a.png\" rect1=\"0,0,10\"/>"
            "<t name=\"negative\" texture1=\"a.png\" rect1=\"10,10,-1,20\"/>"
            "<t name=\"nan\" texture2=\"a.png\" rect2=\"0,0,nan,4\"/>"
            "<t name=\"huge\" texture1=\"a.png\" rect1=\"0,0,1e99,1\"/>"
            "<t name=\"tail\" texture1=\"a.png\" rect1=\"0,0,4,4,junk\"/>"
            "<t name=\"good\" texture1=\"g.png\" rect1=\"1,2,3,4,\"/>"
            "</textures>");
    // The first atlas has no path and the second no map, so both are skipped. "lost.png" is
    // complete and is kept, although its map file does not exist.
    outside("atlases.xml", "<atlases>"
                           "<atlas><Map>maps/m.xml</Map></atlas>"
                           "<atlas><Path>nomap.png</Path></atlas>" +
                               atlasEntry("lost.png", "maps/lost.xml") + atlasEntry("good.png", "maps/m.xml") +
                               "</atlases>");
    // Five entries are bad: no name, no size, a letter in the position, a size with one number and
    // a negative size. Only "fine.png" gets through.
    outside("maps/m.xml", "<map>"
                          "<e><Pos>0,0</Pos><Size>1,1</Size></e>"
                          "<e><Name>nosize.png</Name><Pos>0,0</Pos></e>" +
                              mapEntry("badpos.png", "x,0", "1,1") +
                              mapEntry("badsize.png", "0,0", "1;") + mapEntry("negative.png", "0,0", "-1,4") +
                              mapEntry("fine.png", "2,3", "4,5") + "</map>");
    start();

    // The outside table takes the place of the shipped one as a whole; the two are not merged.
    EXPECT_FALSE(manager->hasTextureInfo("shipped"));
    for (const char* bad : {"letters", "short", "negative", "nan", "huge", "tail"})
        EXPECT_FALSE(manager->hasTextureInfo(bad)) << bad;
    // The comma after the fourth number does no harm, whereas the further text in "tail" makes
    // that entry fail.
    ASSERT_TRUE(manager->hasTextureInfo("good"));
    cRect rect;
    useScale(1);
    manager->getTextureRect("good", rect);
    EXPECT_FALSE(rect.empty);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.top, 2);
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(rect.bottom, 4);

    // Skipped atlases take no index; an atlas with a missing map stays without sub-textures.
    EXPECT_FALSE(manager->isAtlasName("nomap.png"));
    EXPECT_TRUE(manager->isAtlasName("lost.png"));
    EXPECT_EQ(manager->getAtlasNames(), (std::vector<cString> {"lost.png", "good.png"}));
    for (const char* bad : {"nosize.png", "badpos.png", "badsize.png", "negative.png"})
        EXPECT_FALSE(manager->hasSubtexture(bad)) << bad;
    ASSERT_TRUE(manager->hasSubtexture("fine.png"));
    // "lost.png" holds index 0 even without its map, so "good.png" is number 1. If skipped entries
    // took a number, the index here would be 3.
    EXPECT_EQ(manager->getSubtextureInfo("fine.png").atlasIndex, 1);
    EXPECT_EQ(texture("fine.png")->getName(), "good.png");

    // 7 texture entries, 2 atlases and 5 map entries.
    EXPECT_EQ(log.count("skipped"), 14) << log.text();
    EXPECT_TRUE(log.contains("atlas map 'maps/lost.xml' not found")) << log.text();
}

TEST_F(ResourceManagerTest, MalformedOutsideTablesDoNotStopTheManager)
{
    // The text breaks off inside an attribute, so even the entry that had begun must not appear in
    // the table.
    outside("textures.xml", "<textures><t name=\"cut\" texture1=\"a.png\" rect1=\"0,0,");
    outside("atlases.xml", std::string(">\xff\xff\xff\x7f", 5));
    start();
    EXPECT_FALSE(manager->hasTextureInfo("cut"));
    EXPECT_TRUE(manager->getAtlasNames().empty());
    // With both tables unusable, an ordinary texture must still load under its own name.
    EXPECT_NE(texture("a.png"), nullptr);
}

TEST_F(ResourceManagerTest, ShippedTablesLoadCleanly)
{
    // The whole shipped pack: the tables and every file they name.
    const std::filesystem::path root = std::filesystem::path(BRICKGUARD_SOURCE_DIR) / "data" / "pack";
    // constants.xml is left out because packEntries already holds the small one of the fixture,
    // and the pack would get that name twice. Names are made relative to the root with forward
    // slashes, the form in which the tables name their files.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().filename() != "constants.xml")
            shipped(std::filesystem::relative(entry.path(), root).generic_string(), readWholeFile(entry.path().string()));
    // The checks below look for messages that must be absent, so an empty table would pass them
    // too. This makes sure that there is something to read.
    ASSERT_FALSE(readWholeFile((root / "atlases.xml").string()).empty());
    start();
    EXPECT_FALSE(log.contains("textures.xml not found!"));
    EXPECT_FALSE(log.contains("skipped")) << log.text();
    EXPECT_FALSE(log.contains("XML error")) << log.text();
    EXPECT_FALSE(log.contains("not found")) << log.text();
}
