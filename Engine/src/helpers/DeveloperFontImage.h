#pragma once
// The developer overlay's built-in glyph picture (a PNG in memory).

namespace Engine {

extern const unsigned char kDeveloperFontImage[];
extern const unsigned kDeveloperFontImageSize;

} // namespace Engine
