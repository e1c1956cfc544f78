// "textures.xml" and "atlases.xml" in the writable folder are outside input:
// the bytes, split at the first two zero bytes, become the variant table, the
// atlas table and the one atlas map "maps/m.xml"; then every name of the
// tables is resolved.

#include "FuzzFolders.h"
#include "Platform.h"
#include "file/cFileManager.h"
#include "resource/cResourceManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string s_root;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_root = fuzz::makeTempFolders("fuzz-restables");
    std::filesystem::create_directories(s_root + "/documents/maps");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t first = input.find('\0');
    const size_t second = first == std::string::npos ? first : input.find('\0', first + 1);
    const std::string textures = input.substr(0, first);
    const std::string atlases = first == std::string::npos ? "" : input.substr(first + 1, second - first - 1);
    const std::string map = second == std::string::npos ? "" : input.substr(second + 1);
    const std::string documents = s_root + "/documents/";
    fuzz::writeFile(documents + "textures.xml", textures);
    fuzz::writeFile(documents + "atlases.xml", atlases);
    fuzz::writeFile(documents + "maps/m.xml", map);
    try {
        Engine::cFileManager files("", "pack");
        Engine::cResourceManager manager;
        Engine::iResourceManager::NameSet names {"", "a.png", "http://a/b.png"};
        for (const auto& atlas : manager.getAtlasNames())
            names.insert(atlas);
        Engine::cString file;
        bool throughAtlas = false;
        for (const auto& name : names) {
            manager.resolveTextureFile(name, file, throughAtlas);
            Engine::cRect rect;
            manager.getTextureRect(name, rect);
            Engine::cString font;
            manager.getFontName(name, font);
        }
        Engine::iResourceManager::NameSet collected;
        manager.collectTextureFiles(names, collected);
    } catch (const std::string&) {
    } catch (const char*) {
    }
    return 0;
}
