// Towers blocks come from the resume file in the writable folder: any bytes
// read without harm over a small tower tree, in both file versions, and a
// block read whole writes back a block that reads again.

#include "support/BufferFile.h"
#include "FuzzFolders.h"
#include "state/cResumeGame.h"
#include "file/cFileManager.h"
#include "resource/cResourceManager.h"
#include "game/towers/cTowersHierarchy.h"
#include "game/towers/cTowersManager.h"
#include "shell/cApp.h"
#include "iFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<Engine::cFileManager> s_files;
std::unique_ptr<Engine::cResourceManager> s_resources;
std::unique_ptr<cTowersHierarchy> s_tree;

const char* const kTree =
    "<towers_hierarchy><towers sell_coefficient=\"0.5\" repair_coefficient=\"0.5\">"
    "<node tower_name=\"a\" price=\"40,30,45\" experience=\"60,120,200\" attack_speed=\"4,5,6\" "
    "attack_radius=\"110,120,130\" health=\"100,120,140\">"
    "<node tower_name=\"b\" price=\"90,70,90\" experience=\"260,340,460\" attack_speed=\"4,4.5,5\" "
    "attack_radius=\"120,125,130\" health=\"150,170,190\"/></node>"
    "</towers></towers_hierarchy>";
const char* const kImprovement = "<towers_improvement><node><node/></node></towers_improvement>";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string& root = fuzz::makeTempFolders("fuzz-towers-block");
    std::filesystem::create_directories(root + "/documents/game");
    fuzz::writeFile(root + "/documents/game/towers_hierarchy.xml", kTree);
    fuzz::writeFile(root + "/documents/game/towers_improvement.xml", kImprovement);
    s_files = std::make_unique<Engine::cFileManager>("", "pack");
    s_resources = std::make_unique<Engine::cResourceManager>();
    s_tree = std::make_unique<cTowersHierarchy>(false);
    cApp::m_towersHierarchy = s_tree.get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (uint32_t version : {9999u, 10000u}) {
        g_resumeFileVersion = version;
        BufferFile file;
        file.bytes.assign(data, data + size);
        cTowersManager towers;
        if (!towers.loadBlock(&file))
            continue;
        // Blocks are written in the current format, with the depth.
        BufferFile again;
        towers.save(&again);
        g_resumeFileVersion = 10000;
        cTowersManager reread;
        if (!reread.loadBlock(&again) || reread.getTowers().size() != towers.getTowers().size() ||
            reread.getDestroyed().size() != towers.getDestroyed().size())
            std::abort();
    }
    return 0;
}
