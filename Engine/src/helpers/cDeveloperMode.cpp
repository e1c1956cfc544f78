/*
 * Draws formatted text over the frame with a fixed-cell glyph texture, one quad per character.
 * print formats into a shared buffer, has prepare set up the GL state, and then sends each visible
 * character to drawGlyph. The texture is made on the first enabled print, not in the constructor,
 * so no GL call happens before text is really drawn. GL state is set both directly and through the
 * device's caches, so the device's own drawing afterwards starts from caches that match GL.
 */
#include "helpers/cDeveloperMode.h"

#include "EngineAssert.h"
#include "Platform.h"
#include "graphics/cGraphics.h"
#include "helpers/DeveloperFontImage.h"

#include <GLES/gl.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace Engine {

namespace {

// White at 0.7 alpha.
constexpr uint8_t kTextColor[4] = {255, 255, 255, 178};
// Bounds the error drain when GL keeps answering errors (no context).
constexpr int kMaxPendingErrors = 32;

void logBindError(GLenum error)
{
    Platform::log("(EE) PrepareFontTexture: glBindTexture error: 0x%x", static_cast<unsigned>(error));
}

} // namespace

cDeveloperMode::cDeveloperMode(cGraphics* device) : m_device(device)
{
    // The colour is written once here; drawGlyph changes only positions and texture coordinates.
    for (sVertex& vertex : m_vertices)
        for (int i = 0; i < 4; ++i)
            vertex.color[i] = kTextColor[i];
}

cDeveloperMode::~cDeveloperMode()
{
    if (m_fontTexture == 0)
        return;
    // GL may hand a deleted name out again; a cache still holding it would then skip the bind of
    // the new texture.
    if (m_device)
        m_device->forgetBoundTexture(m_fontTexture);
    glBindTexture(GL_TEXTURE_2D, 0);
    const GLuint name = m_fontTexture;
    glDeleteTextures(1, &name);
}

void cDeveloperMode::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Platform::log("(II) Developer mode has been %s", enabled ? "enabled" : "disabled");
}

bool cDeveloperMode::prepareFontTexture()
{
    // Each glGetError call returns and clears one flag, so errors left by earlier drawing are
    // drained in a loop.
    for (int i = 0; i < kMaxPendingErrors; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        logBindError(error);
    }
    softAssert("deprecated. getJNGTexture source must be shared ptr", "Engine/src/helpers/developer_mode", 133);

    const std::vector<uint8_t> image(kDeveloperFontImage, kDeveloperFontImage + kDeveloperFontImageSize);
    uint32_t name = 0;
    sTexInfo info;
    bool made = false;
    try {
        made = m_device->createTexture(image.data(), static_cast<uint32_t>(image.size()), name, 0, info);
    } catch (const char* error) {
        Platform::log("(EE) Developer mode: font texture: %s", error);
    }
    // A texture narrower than one glyph would make m_glyphsPerRow zero, and drawGlyph divides by
    // it.
    if (!made || name == 0 || info.textureWidth < static_cast<uint32_t>(m_glyphWidth) || info.textureHeight == 0) {
        Platform::log("(EE) Developer mode: the font texture could not be made");
        if (name != 0) {
            m_device->forgetBoundTexture(name);
            const GLuint glName = name;
            glDeleteTextures(1, &glName);
        }
        // m_fontReady stays false, so the next print tries to make the texture again.
        return false;
    }

    m_fontTexture = name;
    m_fontInfo = info;
    // The direct bind makes sure the parameters below apply to this texture even if the cache
    // already holds its name; the second call brings the cache into step.
    glBindTexture(GL_TEXTURE_2D, m_fontTexture);
    m_device->bindTexture(m_fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Whole cells only: a width of 130 with glyphs 8 wide would give 16 per row, the last 2 texels
    // unused.
    m_glyphsPerRow = static_cast<int>(info.textureWidth) / m_glyphWidth;
    m_fontReady = true;
    return true;
}

bool cDeveloperMode::prepare()
{
    if (!m_device)
        return false;
    if (!m_fontReady && !prepareFontTexture())
        return false;

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // These point into m_vertices, which GL reads at each glDrawArrays, so drawGlyph can refill
    // the same four vertices for every character without setting the pointers again.
    glVertexPointer(2, GL_FLOAT, sizeof(sVertex), &m_vertices[0].x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(sVertex), m_vertices[0].color);
    glTexCoordPointer(2, GL_FLOAT, sizeof(sVertex), &m_vertices[0].u);
    // The state is set in GL itself, then in the device's caches: a print
    // outside the device's frame (before its first set-up, or after drawing
    // that bypassed the caches) must not trust them.
    glEnable(GL_TEXTURE_2D);
    m_device->setTexturing(true);
    glBindTexture(GL_TEXTURE_2D, m_fontTexture);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        logBindError(error);
        // The bind did not take: the next print binds again.
        m_device->forgetBoundTexture(m_device->getBoundTexture());
        return false;
    }
    m_device->bindTexture(m_fontTexture);
    glDisable(GL_STENCIL_TEST);
    m_device->setStencilTest(false);
    glEnable(GL_BLEND);
    m_device->setBlending(true);
    glDisable(GL_ALPHA_TEST);
    m_device->setAlphaTest(false);
    return true;
}

void cDeveloperMode::drawGlyph(float x, float y, int glyph)
{
    // Cells are numbered left to right, then down: with 16 per row, glyph 33 lies in column 1 of
    // row 2. Dividing cell edges by the texture size gives coordinates from 0 to 1.
    const int column = glyph % m_glyphsPerRow;
    const int row = glyph / m_glyphsPerRow;
    const float width = static_cast<float>(m_fontInfo.textureWidth);
    const float height = static_cast<float>(m_fontInfo.textureHeight);
    const float left = static_cast<float>(column * m_glyphWidth) / width;
    const float right = static_cast<float>((column + 1) * m_glyphWidth) / width;
    const float top = static_cast<float>(row * m_glyphHeight) / height;
    const float bottom = static_cast<float>((row + 1) * m_glyphHeight) / height;
    const float w = static_cast<float>(m_glyphWidth);
    const float h = static_cast<float>(m_glyphHeight);

    // Strip order: the two left corners, then the two right ones, so four vertices form both
    // triangles. The larger y takes the cell's bottom edge, so text is upright where y grows
    // downwards.
    const float corners[4][4] = {
        {x, y + h, left, bottom},
        {x, y, left, top},
        {x + w, y + h, right, bottom},
        {x + w, y, right, top},
    };
    for (int i = 0; i < 4; ++i) {
        m_vertices[i].x = corners[i][0];
        m_vertices[i].y = corners[i][1];
        m_vertices[i].u = corners[i][2];
        m_vertices[i].v = corners[i][3];
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void cDeveloperMode::print(float x, float y, const char* format, ...)
{
    if (!m_enabled || !format)
        return;
    va_list arguments;
    va_start(arguments, format);
    // Text longer than the buffer is cut off and still drawn; only a negative result, a formatting
    // error, stops the print.
    const int written = std::vsnprintf(m_text, sizeof m_text, format, arguments);
    va_end(arguments);
    if (written < 0)
        return;
    if (!prepare())
        return;

    float pen = x;
    // The pen moves in the loop header so that a space, skipped by continue, still takes up one
    // cell.
    for (const char* p = m_text; *p != '\0'; ++p, pen += static_cast<float>(m_glyphWidth)) {
        // Through unsigned char, as bytes above 127 would be negative where char is signed.
        int code = static_cast<unsigned char>(*p);
        if (code == ' ')
            continue;
        // Bytes outside the font's range, a newline among them, draw the fallback glyph; text is
        // not broken into lines.
        if (code < kFirstGlyph || code > kLastGlyph)
            code = kFallbackGlyph;
        drawGlyph(pen, y, code - kFirstGlyph);
    }
}

} // namespace Engine
