// The resume file lies in the writable folder: any bytes as the current
// profile's resume file are read by the container and by level blocks made
// of hero tower records. A file that loads is rewritten in the current
// format; one that does not is gone afterwards.

#include "FuzzFolders.h"
#include "state/cHeroTowerProperties.h"
#include "cProfile.h"
#include "state/cResumeGame.h"
#include "file/cFileManager.h"
#include "game/cGame.h"
#include "shell/cApp.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A level whose blocks are two hero records.
class cRecordsGame : public cGame {
public:
    void save(Engine::iFile* file) override
    {
        m_first.save(file);
        m_second.save(file);
    }
    void load(Engine::iFile* file) override
    {
        m_first.load(file);
        m_second.load(file);
    }
    cHeroTowerProperties m_first;
    cHeroTowerProperties m_second;
};

std::unique_ptr<Engine::cFileManager> s_files;
std::unique_ptr<Engine::cProfile> s_profile;
std::unique_ptr<cRecordsGame> s_game;
cHeroTowerProperties s_bar;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::makeTempFolders("fuzz-resume-file");
    s_files = std::make_unique<Engine::cFileManager>("", "pack");
    s_profile = std::make_unique<Engine::cProfile>("user");
    s_game = std::make_unique<cRecordsGame>();
    s_game->m_towersBar = &s_bar;
    cApp::m_game = s_game.get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = getResumeGamePath();
    if (path.empty())
        std::abort();
    {
        std::unique_ptr<Engine::iFile> file(s_files->create(path, true));
        if (!file)
            return 0;
        file->write(data, size);
    }
    int32_t world = 0;
    int32_t mission = 0;
    readResumeGameHeader(world, mission);
    const bool loaded = loadResumeGame();
    if (loaded) {
        if (!readResumeGameHeader(world, mission) || g_resumeFileVersion != kResumeFileVersion)
            std::abort();
    } else if (hasResumeGame()) {
        std::abort();
    }
    return 0;
}
