// The settings file of the writable folder is outside input: the bytes
// become "sys/settings.xml". The settings read it (setting a damaged file
// aside), save, and a second start must read the saved file as undamaged.

#include "FuzzFolders.h"
#include "file/cFileManager.h"
#include "logic/cSettings.h"
#include "resource/cResourceManager.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string s_root;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_root = fuzz::makeTempFolders("fuzz-settings");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string documents = s_root + "/documents/";
    std::error_code ec;
    std::filesystem::remove_all(documents, ec);
    std::filesystem::create_directories(documents + "sys", ec);
    fuzz::writeFile(documents + "sys/settings.xml", std::string(reinterpret_cast<const char*>(data), size));

    Engine::cFileManager files("", "pack");
    Engine::cResourceManager resources;
    {
        Engine::cSettings settings("sys/settings.xml");
        int value = 0;
        settings.getInt("device", "performance", value);
        settings.setFloat("Sound", "Sound", 0.5f);
        if (!settings.save())
            std::abort();
    }
    // A damaged file is set aside; the program's own file is never one.
    std::filesystem::remove(documents + "sys/settings.xml.damaged", ec);
    {
        Engine::cSettings settings("sys/settings.xml");
    }
    if (std::filesystem::exists(documents + "sys/settings.xml.damaged"))
        std::abort();
    return 0;
}
