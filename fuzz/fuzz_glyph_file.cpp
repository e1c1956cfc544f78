// Glyph files ("tnof", the widgets' bitmap fonts) come from packs, the
// writable folder's among them: the bytes become "fonts/f.fnt", read by two
// fonts sharing the one table, which then measure and lay out texts with it.

#include "FuzzFolders.h"
#include "file/cFileManager.h"
#include "system/drawing/gfxFont.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string s_root;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_root = fuzz::makeTempFolders("fuzz-glyphs");
    std::filesystem::create_directories(s_root + "/documents/fonts");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::writeFile(s_root + "/documents/fonts/f.fnt", std::string(reinterpret_cast<const char*>(data), size));
    Engine::cFileManager files("", "pack");
    const Engine::cWString texts[] = {L"", L"Ready", L"Start the next wave?", L"two/nlines  here", L"\u00A0\u20AC\xFFFF"};
    {
        gfxFont first(nullptr);
        const bool read = first.loadFontFile("fonts/f.fnt");
        gfxFont second(nullptr);
        if (second.loadFontFile("fonts/f.fnt") != read)
            std::abort();   // the second font answers from the first one's table
        second.setMultiline(true);
        second.setSize(Engine::cVector2(40, 20));
        second.setAutoScale(true);
        for (const auto& text : texts) {
            first.setText(text);
            second.setText(text);
            if (second.getMultiplier() < gfxFont::kMinMultiplier - 0.001f)
                std::abort();   // auto scaling stops at the smallest multiplier
            (void)first.measureHeight(text);
            (void)second.measureWidth(text);
        }
    }
    return 0;
}
