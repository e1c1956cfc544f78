// Arbitrary bytes through the UTF-8 decoder, the encoder and the text conversions.

#include "Conversions.h"
#include "cString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Engine;
    const char* bytes = reinterpret_cast<const char*>(data);
    const cWString wide = utf8ToWide(bytes, size);
    const cString narrow = wideToUtf8(wide.data(), wide.size());

    // Every decoded character is a code point (or "?"), so behind a plain first
    // character (no byte order mark question) and without zeros, which the
    // encoder drops, the text survives encoding and decoding unchanged.
    cWString core = L"x";
    for (wchar_t c : wide) {
        if (c < 0 || c > 0x10FFFF)
            std::abort();
        if (c != 0)
            core.push_back(c);
    }
    const cString coreUtf8(core);
    if (utf8ToWide(coreUtf8.data(), coreUtf8.size()) != core)
        std::abort();

    // Raw 4-byte values, negative ones included, through the encoder.
    if (size >= sizeof(wchar_t)) {
        cWString raw(size / sizeof(wchar_t), L'\0');
        for (size_t i = 0; i < raw.size(); ++i) {
            uint32_t v = 0;
            for (size_t k = 0; k < sizeof(wchar_t); ++k)
                v |= static_cast<uint32_t>(data[i * sizeof(wchar_t) + k]) << (8 * k);
            raw[i] = static_cast<wchar_t>(v);
        }
        const cString encoded(raw);
        const cWString decoded(encoded);
        (void)decoded;
    }

    int i = 0;
    i << wide;
    unsigned long ul = 0;
    ul << wide;
    float f = 0;
    f << wide;
    bool b = false;
    b << wide;
    cString word;
    word << wide;
    cColor colour;
    colour << wide;
    cVector2 v2;
    v2 << wide;
    cRect rect;
    rect << wide;
    cArray<int, 4> ints;
    ints << wide;
    double d = 0;
    d << narrow;
    cWString lower(wide);
    lower.toLower();
    cString lowerNarrow(narrow);
    lowerNarrow.toLower();
    (void)xmlUnescape(wide);
    (void)xmlEscape(narrow);
    return 0;
}
