// The headless GL fixture itself: a quad drawn with client arrays comes back
// through readPixels, and the frame written as PNG reads back the same.

#include "support/GLTestFixture.h"

#include "FrameCapture.h"

#include <GLES/gl.h>

#include <cstring>

namespace {

// Draws in pixel coordinates from the top left corner, replacing both matrices. The right and
// bottom edges are not covered: a quad from 16 to 48 fills columns 16 to 47.
void drawQuad(float left, float top, float right, float bottom, const GLubyte color[4], int w, int h)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, static_cast<float>(w), static_cast<float>(h), 0, -1, 1); // y down, as the game draws
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The strip order is top left, top right, bottom left, bottom right, which makes two triangles
    // sharing a diagonal.
    const GLfloat vertices[] = {left, top, right, top, left, bottom, right, bottom};
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glColor4ub(color[0], color[1], color[2], color[3]);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // GL keeps only the pointer to the local array, so the array is switched off before that
    // memory goes away.
    glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace

class GLFixtureQuad : public GLTestFixture {
protected:
    // gtest runs the constructor before SetUp, so the size is known by then. Width and height
    // differ so that swapping them shows.
    GLFixtureQuad()
    {
        m_width = 64;
        m_height = 48;
    }
};

TEST_F(GLFixtureQuad, DrawsAQuadAndReadsItBack)
{
    const GLubyte orange[4] = {255, 128, 0, 255};
    drawQuad(16, 8, 48, 24, orange, m_width, m_height);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const sRGBA inside{255, 128, 0, 255};
    const sRGBA clear{0, 0, 0, 0};
    EXPECT_EQ(pixel(16, 8), inside) << "top-left corner of the quad";
    EXPECT_EQ(pixel(47, 23), inside) << "bottom-right corner of the quad";
    EXPECT_EQ(pixel(32, 16), inside);
    EXPECT_EQ(pixel(15, 8), clear) << "left of the quad";
    EXPECT_EQ(pixel(16, 24), clear) << "below the quad";
    EXPECT_EQ(pixel(63, 47), clear);

    // The frame's rows come top first: row 8 holds the quad, row 7 does not.
    const auto rows = frame();
    ASSERT_EQ(rows.size(), static_cast<size_t>(m_width * m_height * 4));
    // Byte (8 * 64 + 20) * 4 = 2128 is the red of column 20 in row 8. With the rows upside down
    // the quad would lie in rows 24 to 39 and this check would fail.
    EXPECT_EQ(rows[(8 * m_width + 20) * 4 + 0], 255);
    EXPECT_EQ(rows[(7 * m_width + 20) * 4 + 3], 0);

    const std::string path = savePng();
    int w = 0, h = 0;
    std::vector<uint8_t> back;
    ASSERT_TRUE(readPng(path, w, h, back)) << path;
    EXPECT_EQ(w, m_width);
    EXPECT_EQ(h, m_height);
    EXPECT_EQ(back, rows);
}

TEST_F(GLFixtureQuad, HasDepthAndStencilBuffers)
{
    GLint depth = 0, stencil = 0, red = 0, alpha = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    EXPECT_GE(depth, 24);
    EXPECT_EQ(stencil, 8);
    EXPECT_EQ(red, 8);
    EXPECT_EQ(alpha, 8);

    // Stencil works: draw a mask, then colour only where the mask is.
    glEnable(GL_STENCIL_TEST);
    // Every fragment passes and writes 1 to the stencil, while the colour mask keeps the white
    // quad out of the picture.
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    const GLubyte white[4] = {255, 255, 255, 255};
    drawQuad(0, 0, 32, 48, white, m_width, m_height);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Now only pixels holding 1 are drawn and the mask stays as it is. The blue quad covers the
    // whole frame but lands on columns 0 to 31 alone.
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    const GLubyte blue[4] = {0, 0, 255, 255};
    drawQuad(0, 0, 64, 48, blue, m_width, m_height);
    glDisable(GL_STENCIL_TEST);

    EXPECT_EQ(pixel(10, 10), (sRGBA{0, 0, 255, 255}));
    EXPECT_EQ(pixel(40, 10), (sRGBA{0, 0, 0, 0}));
}

TEST(FrameCapture, RefusesBadInput)
{
    EXPECT_FALSE(writePng(testOutputPath("-bad"), 0, 4, {}));
    // A 2 by 2 image needs 2 * 2 * 4 = 16 bytes, so 8 are too few.
    EXPECT_FALSE(writePng(testOutputPath("-short"), 2, 2, std::vector<uint8_t>(8)));
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    EXPECT_FALSE(readPng(testOutputPath("-missing"), w, h, rgba));
}
