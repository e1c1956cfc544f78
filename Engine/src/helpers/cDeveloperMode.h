#pragma once
// The developer overlay: short lines of diagnostic text drawn over the
// picture with a small bitmap font built into the program. Owned by the
// graphics device, which switches it on from the constants.

#include "iGraphics.h"

#include <cstdint>

namespace Engine {

class cGraphics;

class cDeveloperMode {
public:
    static constexpr int kGlyphWidth = 7;
    static constexpr int kGlyphHeight = 16;
    // The glyph picture holds the character codes kFirstGlyph to kLastGlyph;
    // any other code but the space draws as kFallbackGlyph.
    static constexpr int kFirstGlyph = 33;
    static constexpr int kLastGlyph = 122;
    static constexpr char kFallbackGlyph = '?';
    static constexpr int kBufferSize = 128;

    // Disabled; the font texture is made on the first enabled print.
    explicit cDeveloperMode(cGraphics* device);
    // Deletes the font texture (and forgets it in the device's bind cache).
    ~cDeveloperMode();

    cDeveloperMode(const cDeveloperMode&) = delete;
    cDeveloperMode& operator=(const cDeveloperMode&) = delete;

    // Logs "(II) Developer mode has been enabled" / "disabled" when the value changes.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // Draws the formatted text (cut to kBufferSize - 1 bytes) with the top-left
    // corner of its first character at (x, y), one glyph cell per byte; does
    // nothing while disabled.
    void print(float x, float y, const char* format, ...) __attribute__((format(printf, 4, 5)));

    bool isFontReady() const { return m_fontReady; }
    uint32_t getFontTexture() const { return m_fontTexture; }

private:
    struct sVertex {
        float x, y;
        uint8_t color[4];
        float u, v;
    };
    static_assert(sizeof(sVertex) == 20, "overlay vertex layout");

    // First use: the font texture. Every print: the GL state of the overlay.
    // false when the print must be abandoned.
    bool prepare();
    bool prepareFontTexture();
    void drawGlyph(float x, float y, int glyph);

    cGraphics* m_device;
    bool m_enabled = false;
    bool m_fontReady = false;
    uint32_t m_fontTexture = 0;
    int m_glyphWidth = kGlyphWidth;
    int m_glyphHeight = kGlyphHeight;
    int m_glyphsPerRow = 0;
    char m_text[kBufferSize] = {};
    sVertex m_vertices[4] = {};
    sTexInfo m_fontInfo;
};

} // namespace Engine
