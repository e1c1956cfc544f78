/*
 * Adds a sine-pulsed constant colour to the sprites drawn between begin and end by means of a
 * second texture stage. update advances the phase, begin turns it into a colour and sets up unit
 * 1, and end restores the units. Disabling the glow between begin and end restores them at once.
 */
#include "cGlow.h"

#include "gfxRenderer.h"

#include <GLES/gl.h>

#include <cmath>

cGlow::cGlow(float red, float green, float blue) : m_red(red), m_green(green), m_blue(blue) {}

cGlow::~cGlow()
{
    if (m_enabled)
        switchOffState();
}

void cGlow::switchOffState()
{
    // Quads still queued belong to the old state, so they are drawn before it changes.
    gfxRenderer::getInstance()->flush();
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void cGlow::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    if (enabled)
        m_phase = 0;
    else
        switchOffState();
    m_enabled = enabled;
}

void cGlow::update(float dt)
{
    if (m_enabled)
        m_phase += dt * m_speed;
}

void cGlow::begin()
{
    if (!m_enabled)
        return;
    gfxRenderer* renderer = gfxRenderer::getInstance();
    renderer->flush();
    // Maps the sine from -1..1 to 0..1: phase 0 gives 0.5, so a red factor of 0.8 adds 0.4.
    const float x = 0.5f + 0.5f * std::sin(m_phase);
    m_constant[0] = m_red * x;
    m_constant[1] = m_green * x;
    m_constant[2] = m_blue * x;
    m_constant[3] = 1.0f;
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    // Unit 1 needs a texture bound to take part, even though the combiner reads none of its
    // texels.
    renderer->bindTexture(renderer->getBoundTexture(0), 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_CONSTANT);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, m_constant);
    glActiveTexture(GL_TEXTURE0);
}

void cGlow::end()
{
    if (!m_enabled)
        return;
    switchOffState();
}
