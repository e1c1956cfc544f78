// Hero tower texts come from the profile in the writable folder: any text
// parses without harm, and the record it gives writes a text that parses
// back to the same kind, levels and path. The same bytes as a record block
// (length and text) are read too.

#include "FuzzFolders.h"
#include "state/cHeroTowerProperties.h"
#include "file/cFileManager.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
std::unique_ptr<Engine::cFileManager> s_files;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::makeTempFolders("fuzz-hero-text");
    s_files = std::make_unique<Engine::cFileManager>("", "pack");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    cHeroTowerProperties parsed;
    parsed.fromString(text.c_str());
    cHeroTowerProperties again;
    again.fromString(parsed.toString().c_str());
    if (again.m_kind != parsed.m_kind || again.m_treeLevel != parsed.m_treeLevel || again.m_level != parsed.m_level ||
        again.m_path != parsed.m_path)
        std::abort();
    if (parsed.m_path.find(' ') != std::string::npos)
        std::abort();

    {
        std::unique_ptr<Engine::iFile> file(s_files->create("hero.bin", true));
        if (!file)
            return 0;
        file->write(data, size);
    }
    std::unique_ptr<Engine::iFile> file(s_files->open("hero.bin"));
    cHeroTowerProperties loaded;
    loaded.load(file.get());
    loaded.load(file.get());
    if (loaded.m_path.size() > static_cast<size_t>(cHeroTowerProperties::kMaxTextLength))
        std::abort();
    return 0;
}
