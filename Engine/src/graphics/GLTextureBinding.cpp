#include "GLTextureBinding.h"

#include <GLES/gl.h>

namespace Engine {

namespace {

constexpr uint32_t kUnknown = 0xFFFFFFFFu;  // matches no texture name
uint32_t g_bound = kUnknown;

} // namespace

bool bindTexture2D(uint32_t name)
{
    if (g_bound == name)
        return false;
    glBindTexture(GL_TEXTURE_2D, name);
    g_bound = name;
    return true;
}

uint32_t getBoundTexture2D() { return g_bound == kUnknown ? 0 : g_bound; }

void forgetTexture2D(uint32_t name)
{
    // GL falls back to 0; unknown is as right and makes the next bind certain.
    if (g_bound == name)
        g_bound = kUnknown;
}

void invalidateTexture2D() { g_bound = kUnknown; }

} // namespace Engine
