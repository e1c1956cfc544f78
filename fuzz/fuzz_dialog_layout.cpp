// Layout documents come from packs, the writable folder's among them: the
// bytes become "dialogs/fuzz.xml" (XML text, or the binary form when they
// start with ">"), which a dialog loads by name with its widgets over the
// game's own bundle (its textures, atlases and fonts), then shows, draws,
// runs once and hides. Documents of the game's other layout and data readers
// belong in this target's corpus too.

#include "FuzzFolders.h"
#include "Platform.h"
#include "file/cFileManager.h"
#include "graphics/cGraphics.h"
#include "logic/cConstants.h"
#include "cHeadlessContext.h"
#include "resource/cResourceManager.h"
#include "system/dialogs/cDialog.h"
#include "system/drawing/gfxRenderer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;

std::string s_layout;

struct sServices {
    cHeadlessContext context;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> resources;
    std::unique_ptr<Engine::cConstants> constants;
    std::unique_ptr<Engine::cGraphics> graphics;

    ~sServices()
    {
        gfxRenderer::destroyInstance();
        resources.reset();
        graphics.reset();
        constants.reset();
        files.reset();
    }
};

// Made once, at the first use, and kept to the end.
sServices& services()
{
    static sServices instance;
    return instance;
}

// The bundle's textures, fonts and sounds stay loaded once an input has
// loaded them: the next inputs read their layouts, not the same images again.
void keepLoadedResources()
{
    static std::set<Engine::cString> kept;
    Engine::cResourceManager* resources = services().resources.get();
    Engine::iResourceManager::NameSet names;
    resources->getLoadedNames(names);
    for (const auto& name : names) {
        if (kept.count(name))
            continue;
        Engine::iResource* resource = resources->findResource(name);
        if (resource && resource->getType() != Engine::iResource::RT_XML) {
            resource->addRef();
            kept.insert(name);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string root = fuzz::makeTempFolders("fuzz-dialog");
    // The game's bundle, as built, with a documents folder of our own.
    Platform::setResourcePath(BRICKGUARD_BUNDLE_DIR);
    Platform::setHeadless(true);
    const std::string common = root + "/documents/brickguard/dialogs";
    std::filesystem::create_directories(common);
    s_layout = common + "/fuzz.xml";
    fuzz::writeFile(s_layout, "<dialog/>");   // listed by the file manager from the start

    // llvmpipe's helper threads only hand the work around for frames this small.
    setenv("LP_NUM_THREADS", "0", 0);
    sServices& services = ::services();
    if (!services.context.create(kWidth, kHeight)) {
        std::fprintf(stderr, "fuzz_dialog_layout: no GL context: %s\n", services.context.error().c_str());
        std::abort();
    }
    services.files = std::make_unique<Engine::cFileManager>("", "pack");
    services.resources = std::make_unique<Engine::cResourceManager>();
    services.constants = std::make_unique<Engine::cConstants>("sys/constants.xml");
    services.graphics = std::make_unique<Engine::cGraphics>(nullptr, kWidth, kHeight);
    if (!gfxRenderer::getInstance()->init(1024, kWidth, kHeight))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::writeFile(s_layout, std::string(reinterpret_cast<const char*>(data), size));
    cDialog dialog("dialogs/fuzz.xml");
    dialog.show(true);
    gfxRenderer* renderer = gfxRenderer::getInstance();
    if (renderer->beginScene()) {
        renderer->setProjection(Engine::cVector2(0, 0), Engine::cVector2(kWidth, kHeight));
        dialog.draw();
        renderer->endScene();
    }
    (void)dialog.processInput(0.016f);
    for (int id = 0; id < 8; ++id)
        (void)dialog.getObject(id);
    dialog.recenter();
    dialog.show(false);
    keepLoadedResources();
    return 0;
}
