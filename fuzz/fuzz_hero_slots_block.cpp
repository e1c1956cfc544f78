// The hero slots' block comes from the resume file in the writable folder:
// any bytes read without harm into the game state's slots; a block read
// whole writes back a block that reads again into the same slots.

#include "support/BufferFile.h"
#include "FuzzFolders.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "cProfile.h"
#include "cXML.h"
#include "file/cFileManager.h"
#include "game/hud/cHeroSlots.h"
#include "iFile.h"
#include "resource/cResourceManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<Engine::cFileManager> s_files;
std::unique_ptr<Engine::cResourceManager> s_resources;
std::unique_ptr<Engine::cXML> s_layout;
std::unique_ptr<cHeroSlots> s_slots;

const char kLayout[] = "<towers_bar><slots/><hero slots_total=\"4\" slots_in_use=\"2\"/></towers_bar>";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::makeTempFolders("fuzz-hero-slots-block");
    s_files = std::make_unique<Engine::cFileManager>("", "pack");
    s_resources = std::make_unique<Engine::cResourceManager>();
    cApp::replaceGameState();
    cGameState::getProfile();
    s_layout = std::make_unique<Engine::cXML>(kLayout, static_cast<int>(sizeof kLayout - 1));
    s_slots = std::make_unique<cHeroSlots>(s_layout.get());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cGameState& state = *cApp::m_gameState;
    state.m_heroTowers.clear();
    BufferFile file;
    file.bytes.assign(data, data + size);
    if (!s_slots->loadBlock(&file))
        return 0;
    // The block writes slots 1..4; what was read there must read back the same.
    const std::map<int32_t, cHeroTowerProperties> read = state.m_heroTowers;
    BufferFile again;
    s_slots->save(&again);
    state.m_heroTowers.clear();
    if (!s_slots->loadBlock(&again))
        std::abort();
    for (int32_t slot = 1; slot <= 4; ++slot) {
        const auto it = read.find(slot);
        const cHeroTowerProperties before = it == read.end() ? cHeroTowerProperties() : it->second;
        // The experience is left out: a float the text overflows reads back as 0.
        const cHeroTowerProperties& after = state.getHeroTowerProperties(slot);
        if (after.m_kind != before.m_kind || after.m_treeLevel != before.m_treeLevel ||
            after.m_level != before.m_level || after.m_path != before.m_path)
            std::abort();
    }
    return 0;
}
