/*
 * Marks the stencil where a mask sprite is opaque, then lets later drawing through only there.
 * Each begin and end flushes first, so queued quads are drawn under the state they were issued
 * for.
 */
#include "cStencilMask.h"

#include "gfxRenderer.h"

#include <GLES/gl.h>

void cStencilMask::clear()
{
    if (!m_enabled)
        return;
    glClearStencil(0xFE);
    glClear(GL_STENCIL_BUFFER_BIT);
}

void cStencilMask::beginMask()
{
    if (!m_enabled)
        return;
    gfxRenderer* renderer = gfxRenderer::getInstance();
    renderer->flush();
    glEnable(GL_STENCIL_TEST);
    glEnable(GL_ALPHA_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Writing 1 through the mask 0xFE stores 0 in the upper seven bits, where cleared pixels hold
    // 0xFE; beginMasked compares with 1 & 0xFE = 0, so only marked pixels match.
    glStencilFunc(GL_ALWAYS, 1, 0xFE);
    glStencilMask(0xFE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    // Fragments that fail the alpha test are dropped before the stencil operation and leave no
    // mark.
    glAlphaFunc(GL_GREATER, 0.53f);
    renderer->setBlendEnabled(false);
}

void cStencilMask::endMask()
{
    if (!m_enabled)
        return;
    gfxRenderer::getInstance()->flush();
    glAlphaFunc(GL_GREATER, 0.0f);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_ALPHA_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void cStencilMask::beginMasked()
{
    if (!m_enabled)
        return;
    gfxRenderer::getInstance()->flush();
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 1, 0xFE);
}

void cStencilMask::endMasked()
{
    if (!m_enabled)
        return;
    gfxRenderer::getInstance()->flush();
    glDisable(GL_STENCIL_TEST);
}
