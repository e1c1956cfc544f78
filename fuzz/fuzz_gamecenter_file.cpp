// The Game Center stand-in's file in the documents folder is outside input:
// the bytes become "gamecenter.txt" and a stand-in reads it. What it accepts
// must format and parse back to the same data.

#include "FuzzFolders.h"
#include "Platform.h"
#include "online/cGameCenterStandIn.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Set once in LLVMFuzzerInitialize, before the first input; each input then builds its documents
// path from it.
std::string s_root;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_root = fuzz::makeTempFolders("fuzz-gamecenter");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    using Engine::cGameCenterStandIn;

    cGameCenterStandIn::sData parsed;
    Engine::cString reason;
    if (cGameCenterStandIn::parseFile(input, parsed, reason)) {
        // The range test is negated as a whole, so a NaN, which fails both comparisons, would
        // abort as well.
        for (const auto& entry : parsed.achievements)
            if (!(entry.second >= 0 && entry.second <= 100))
                std::abort();
        for (const auto& entry : parsed.scores)
            if (entry.second < 0)
                std::abort();
        const std::string text = cGameCenterStandIn::formatFile(parsed);
        cGameCenterStandIn::sData back;
        // The parse must come first, as back is compared only once it has been filled; comparing
        // the texts also catches formatting that is not stable.
        if (!cGameCenterStandIn::parseFile(text, back, reason) || back.achievements != parsed.achievements ||
            back.scores != parsed.scores || cGameCenterStandIn::formatFile(back) != text)
            std::abort();
    }

    const std::string documents = s_root + "/documents/";
    std::error_code ec;
    // Emptying the folder keeps one input's files from reaching the next; with ec, a failure does
    // not throw.
    std::filesystem::remove_all(documents, ec);
    std::filesystem::create_directories(documents, ec);
    fuzz::writeFile(documents + cGameCenterStandIn::kFileName, input);
    cGameCenterStandIn standIn;
    standIn.authenticate(nullptr);
    Platform::runMainThreadTasks();
    // 150 lies above the 100 that parsed achievements may reach, so the report starts from an
    // out-of-range value.
    standIn.reportAchievement("gc.a", 150, nullptr);
    standIn.reportScore("gc.b", 7, nullptr);
    // Tasks still queued are cleared while standIn exists, so none is left for the next input.
    Platform::clearMainThreadTasks();
    return 0;
}
