// A --script file is outside input: parse the bytes as a script, check the
// refused-line count and the events it kept, then take every frame's events.
// A wait line holds the frames after it; the log it waits for is fed here.

#include "Platform.h"
#include "InputScript.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The parser logs every refused line; keep the fuzzer's output readable.
    Platform::addLogSink([](const Engine::cString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > cInputScript::kMaxFileBytes)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    cInputScript script;
    const int refused = script.parse(text, "fuzz");
    if (refused < 0 || refused != script.refusedLines())
        std::abort();
    size_t kept = script.size();
    for (int frame = 0; frame <= 64 && !script.empty(); ++frame) {
        // Every other frame the awaited text is logged, so waits end too.
        if (script.isWaiting() && frame % 2 == 0)
            script.noteLog("(II) " + script.waitText());
        // A wait met late shifts the later lines: an event never comes early.
        for (const sScriptEvent& event : script.take(frame)) {
            if (event.frame > frame || event.x < 0 || event.y < 0 || event.x > cInputScript::kMaxCoordinate ||
                event.y > cInputScript::kMaxCoordinate || event.touch > cInputScript::kMaxTouch ||
                event.text.size() > cInputScript::kMaxTextChars * 4)
                std::abort();
            // No event comes out twice (wait lines are kept but never given out).
            if (kept == 0)
                std::abort();
            --kept;
        }
    }
    return 0;
}
