// The shop's layout comes from the writable folder too: the bytes become
// "shop/shop.xml"; the shop builds its pages from it over the game's bundle,
// shows, draws one frame, runs one input step and hides.

#include "LevelFuzz.h"

#include "game/towers/cPerks.h"
#include "game/towers/cTowersHierarchy.h"
#include "shop/cShop.h"

#include <cstdint>

namespace {

const char* const kShopFile = "shop/shop.xml";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::level().start("fuzz-shop-file", {kShopFile}, false);
    cApp::m_towersHierarchy = new cTowersHierarchy(false);
    cApp::m_perks = new cPerks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::level().write(kShopFile, data, size);
    cShop shop;
    shop.precache();
    for (int steps = 0; steps < 1000 && !shop.loadStep(); ++steps) {
    }
    shop.show(true);
    gfxRenderer* renderer = gfxRenderer::getInstance();
    if (renderer->beginScene()) {
        renderer->setProjection(Engine::cVector2(0, 0),
                                Engine::cVector2(fuzz::cLevelFuzz::kWidth, fuzz::cLevelFuzz::kHeight));
        shop.draw();
        renderer->endScene();
    }
    (void)shop.processInput(0.016f);
    shop.show(false);
    shop.release();
    return 0;
}
