// The purchase service's record of credited transactions ("iap_finished.txt",
// scrambled in the writable folder) is outside input: the bytes become that
// file's content and a service launches over it. What the parser accepts must
// format and parse back to the same record.

#include "FuzzFolders.h"
#include "Platform.h"
#include "file/cFileManager.h"
#include "iXML.h"
#include "online/cInAppPurchase_linux.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string s_root;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_root = fuzz::makeTempFolders("fuzz-purchase-memory");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    using Engine::cInAppPurchase_linux;

    cInAppPurchase_linux::sMemory memory;
    Engine::cString reason;
    if (cInAppPurchase_linux::parseMemory(input, memory, reason)) {
        const std::string text = cInAppPurchase_linux::formatMemory(memory);
        cInAppPurchase_linux::sMemory back;
        if (!cInAppPurchase_linux::parseMemory(text, back, reason) || back.finishedIds != memory.finishedIds ||
            back.ownedProducts != memory.ownedProducts || cInAppPurchase_linux::formatMemory(back) != text)
            std::abort();
    }

    const std::string documents = s_root + "/documents/";
    std::error_code ec;
    std::filesystem::remove_all(documents, ec);
    std::filesystem::create_directories(documents, ec);
    {
        Engine::cFileManager files("", "pack");
        Engine::writeTextFile(cInAppPurchase_linux::kMemoryName, input);
    }
    Engine::cFileManager files("", "pack");
    cInAppPurchase_linux service;
    Platform::clearMainThreadTasks();
    return 0;
}
