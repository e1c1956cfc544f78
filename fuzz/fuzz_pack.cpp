// A pack of the writable folder is outside input: mount the bytes as a pack,
// then open and read every entry.

#include "FuzzFolders.h"
#include "Platform.h"
#include "file/cFileManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string s_root;

void readEntry(Engine::iFile& file)
{
    char buffer[4096];
    uint64_t total = 0;
    while (size_t n = file.read(buffer, sizeof buffer)) {
        total += n;
        if (total > file.getSize())
            std::abort();   // more bytes than the entry declares
    }
    file.seek(0, 0);
    file.read(buffer, 16);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_root = fuzz::makeTempFolders("fuzz-pack");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string pack = s_root + "/documents/input.pack";
    if (FILE* out = std::fopen(pack.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    try {
        Engine::cFileManager manager("", "pack");
        std::vector<Engine::cString> names;
        manager.findFiles("", names, true);
        for (const auto& name : names) {
            try {
                Engine::FilePtr file(manager.open(name));
                if (file)
                    readEntry(*file);
            } catch (const std::string&) {
                // a damaged entry: the file layer's error path
            }
        }
    } catch (const std::string&) {
    } catch (const char*) {
    }
    std::remove(pack.c_str());
    return 0;
}
