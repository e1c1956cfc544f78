/*
 * Gives each test a GL context of its own: SetUp creates and clears it, the test draws, and
 * pixel() or frame() reads the result back. TearDown saves the picture while the context still
 * exists and only then destroys it. Output files are named after the running gtest test.
 */
#include "GLTestFixture.h"

#include "FrameCapture.h"

#include <GLES/gl.h>

#include <cstdlib>
#include <ostream>

std::ostream& operator<<(std::ostream& os, const sRGBA& c)
{
    return os << "rgba(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

bool nearColor(const sRGBA& a, const sRGBA& b, int tolerance)
{
    auto near = [tolerance](int x, int y) { return std::abs(x - y) <= tolerance; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

std::string testOutputPath(const std::string& suffix, const char* extension)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "unnamed";
    // Parameterised tests have slashes in their names, which would read as folders:
    // Sizes/Draw.Quad/0 becomes Sizes_Draw.Quad_0.
    for (char& c : name)
        if (c == '/')
            c = '_';
    return std::string(BRICKGUARD_TEST_OUTPUT_DIR) + "/" + name + suffix + extension;
}

void GLTestFixture::SetUp()
{
    ASSERT_TRUE(m_context.create(m_width, m_height)) << m_context.error();
    glViewport(0, 0, m_width, m_height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GLTestFixture::TearDown()
{
    if (m_savePng && m_context.isValid())
        savePng();
    m_context.destroy();
}

sRGBA GLTestFixture::pixel(int x, int y)
{
    sRGBA c;
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside the frame";
        return c;
    }
    uint8_t px[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // glReadPixels counts rows from the bottom, so y is flipped: at height 128, y = 0 reads row
    // 127.
    glReadPixels(x, m_height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    c.r = px[0];
    c.g = px[1];
    c.b = px[2];
    c.a = px[3];
    return c;
}

std::vector<uint8_t> GLTestFixture::frame()
{
    return m_context.readPixels();
}

std::string GLTestFixture::savePng(const std::string& suffix)
{
    const std::string path = testOutputPath(suffix);
    EXPECT_TRUE(writePng(path, m_width, m_height, frame())) << path;
    return path;
}
