#pragma once
// The texture bound to GL_TEXTURE_2D on unit 0, cached once for the whole
// process: the graphics device, the sprite renderer and the particle device
// all bind through it, so none of them skips a bind another one changed.

#include <cstdint>

namespace Engine {

// Binds name unless it is already bound; answers whether GL was called.
bool bindTexture2D(uint32_t name);
uint32_t getBoundTexture2D();
// A deleted texture (its name may come back): the next bind is issued.
void forgetTexture2D(uint32_t name);
// The GL state is unknown (a new context): the next bind is always issued.
void invalidateTexture2D();

} // namespace Engine
