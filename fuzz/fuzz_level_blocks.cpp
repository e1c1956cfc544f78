// The level's and the statistic panel's blocks of the resume file come from
// the writable folder: any bytes after a valid header are read without harm
// by the real level (here without a world, so its wave cannot start) and the
// real statistic panel; a file that does not load whole is gone afterwards,
// and the lives the panel restores are never negative.

#include "FuzzFolders.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "state/cResumeGame.h"
#include "file/cFileManager.h"
#include "game/cGame.h"
#include "game/hud/cStatistic.h"
#include "resource/cResourceManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<Engine::cFileManager> s_files;
std::unique_ptr<Engine::cResourceManager> s_resources;
std::unique_ptr<cGame> s_game;
std::unique_ptr<cStatistic> s_statistic;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::makeTempFolders("fuzz-level-blocks");
    s_files = std::make_unique<Engine::cFileManager>("", "pack");
    s_resources = std::make_unique<Engine::cResourceManager>();
    cApp::replaceGameState();
    cGameState::getProfile();
    s_game = std::make_unique<cGame>();
    s_statistic = std::make_unique<cStatistic>();
    s_game->m_statistic = s_statistic.get();
    cApp::m_game = s_game.get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = getResumeGamePath();
    cGameState* state = cApp::m_gameState;
    if (path.empty() || !state)
        std::abort();
    // Header of either version, then the fuzzed blocks.
    const int32_t version = size > 0 && (data[0] & 1) ? 10699 : 11200;
    const int32_t header[3] = {version, 100, 0};
    std::vector<uint8_t> bytes(sizeof header);
    std::memcpy(bytes.data(), header, sizeof header);
    bytes.insert(bytes.end(), data, data + size);
    {
        std::unique_ptr<Engine::iFile> file(s_files->create(path, true));
        if (!file)
            return 0;
        file->write(bytes.data(), bytes.size());
    }
    state->setLives(3);
    const bool loaded = loadResumeGame();
    if (!loaded && hasResumeGame())
        std::abort();
    if (state->getLives() < 0)
        std::abort();
    return 0;
}
