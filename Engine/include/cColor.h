#pragma once
// Float colour, channels nominally 0 to 1, and its packed 32-bit forms.

#include <cstdint>

namespace Engine {

struct cColor {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;

    cColor() = default;
    cColor(float r, float g, float b, float a) : red(r), green(g), blue(b), alpha(a) {}

    // Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
    uint32_t toABGR() const;
    uint32_t getABGR() const { return toABGR(); }
    // Blue in bits 0-7, green 8-15, red 16-23, alpha 24-31.
    uint32_t toARGB() const;

    // All four channels from the ARGB layout.
    void fromARGB(uint32_t argb);
    // Red, green and blue from bits 16-23, 8-15 and 0-7; alpha is kept.
    void fromRGB(uint32_t rgb);

    bool operator!=(const cColor& other) const
    {
        return red != other.red || green != other.green || blue != other.blue || alpha != other.alpha;
    }
};

} // namespace Engine
