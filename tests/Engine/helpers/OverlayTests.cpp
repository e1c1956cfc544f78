// The developer overlay drawn on a headless GL context: every glyph cell is
// compared with the built-in picture, codes outside it draw as "?", spaces
// only advance, long texts are cut to the buffer, and nothing is drawn or
// made while the overlay is disabled.

#include "graphics/cGraphics.h"
#include "helpers/DeveloperFontImage.h"
#include "helpers/cDeveloperMode.h"
#include "FrameCapture.h"
#include "support/GLTestFixture.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <GLES/gl.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using Engine::cDeveloperMode;
using Engine::cGraphics;

namespace {

constexpr int kCellW = cDeveloperMode::kGlyphWidth;
constexpr int kCellH = cDeveloperMode::kGlyphHeight;
// The overlay's vertex alpha: 0.7.
constexpr float kAlpha = 178.0f / 255.0f;

class OverlayTest : public GLTestFixture {
protected:
    TempFolders folders;
    LogCapture log;
    std::unique_ptr<cGraphics> device;
    cDeveloperMode* overlay = nullptr;
    int fontWidth = 0;
    int fontHeight = 0;
    std::vector<uint8_t> font;  // the built-in picture as RGBA

    void SetUp() override
    {
        GLTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The glyph picture as a person sees it, and as the reference.
        const std::string path = folders.root() + "/font.png";
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(Engine::kDeveloperFontImage, 1, Engine::kDeveloperFontImageSize, out);
            std::fclose(out);
        }
        ASSERT_TRUE(readPng(path, fontWidth, fontHeight, font));
        ASSERT_EQ(fontWidth, 126);
        ASSERT_EQ(fontHeight, 80);

        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0, static_cast<float>(m_width), static_cast<float>(m_height), 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

        device = std::make_unique<cGraphics>(nullptr, m_width, m_height);
        overlay = device->getDeveloperMode();
        ASSERT_NE(overlay, nullptr);
        log.clear();
    }

    void TearDown() override
    {
        device.reset();
        GLTestFixture::TearDown();
    }

    // State that would hide the overlay unless it sets its own: blending
    // off, an alpha test and a stencil test that fail every fragment.
    void hostileState()
    {
        device->setBlending(false);
        device->setAlphaTest(false);
        device->setAlphaTest(true);
        glAlphaFunc(GL_GREATER, 0.9f);
        device->setStencilTest(false);
        device->setStencilTest(true);
        glStencilFunc(GL_EQUAL, 1, 0xFF);
        device->setTexturing(false);
    }

    // The glyph picture's grey at a pixel of the cell of a code.
    int glyphGrey(int code, int x, int y) const
    {
        const int n = code - cDeveloperMode::kFirstGlyph;
        const int gx = (n % 18) * kCellW + x;
        const int gy = (n / 18) * kCellH + y;
        return font[(static_cast<size_t>(gy) * fontWidth + gx) * 4];
    }

    // Every pixel of the cell at (x, y) shows the glyph of that code at 0.7
    // over black; answers the number of lit pixels.
    int expectCell(int x, int y, int code)
    {
        int lit = 0;
        int wrong = 0;
        for (int cy = 0; cy < kCellH; ++cy) {
            for (int cx = 0; cx < kCellW; ++cx) {
                const int grey = glyphGrey(code, cx, cy);
                const int want = static_cast<int>(std::lround(grey * kAlpha));
                const sRGBA got = pixel(x + cx, y + cy);
                if (!nearColor(got, sRGBA {uint8_t(want), uint8_t(want), uint8_t(want), got.a}, 2) && wrong++ < 3)
                    ADD_FAILURE() << "code " << code << " cell pixel (" << cx << ", " << cy << "): " << got
                                  << ", want grey " << want;
                lit += grey > 128;
            }
        }
        return lit;
    }

    // No fragment reached the rectangle (the clear colour's alpha 0 stays).
    void expectUntouched(int x, int y, int w, int h)
    {
        for (int py = y; py < y + h; ++py)
            for (int px = x; px < x + w; ++px)
                if (pixel(px, py).a != 0) {
                    ADD_FAILURE() << "pixel (" << px << ", " << py << ") drawn: " << pixel(px, py);
                    return;
                }
    }
    // Every pixel of the rectangle was drawn with the overlay's blend.
    void expectDrawn(int x, int y, int w, int h)
    {
        const int alpha = static_cast<int>(std::lround(255 * kAlpha * kAlpha));
        for (int py = y; py < y + h; ++py)
            for (int px = x; px < x + w; ++px)
                if (std::abs(pixel(px, py).a - alpha) > 2) {
                    ADD_FAILURE() << "pixel (" << px << ", " << py << ") not drawn by the overlay: " << pixel(px, py);
                    return;
                }
    }
};

class WideOverlayTest : public OverlayTest {
protected:
    WideOverlayTest()
    {
        m_width = 1024;
        m_height = 24;
    }
};

} // namespace

TEST_F(OverlayTest, DrawsEveryByteInItsCellAndUnknownCodesAsQuestionMarks)
{
    hostileState();
    overlay->setEnabled(true);
    // '{' and '~' lie above the picture's range, the tab and both bytes of
    // "é" are not in it either.
    overlay->print(3, 5, "Az!{\t\xC3\xA9~0");
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const int codes[] = {'A', 'z', '!', '?', '?', '?', '?', '?', '0'};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(expectCell(3 + i * kCellW, 5, codes[i]), 3) << "the glyph has lit pixels";
        expectDrawn(3 + i * kCellW, 5, kCellW, kCellH);
    }
    expectUntouched(0, 0, 3, m_height);
    expectUntouched(3 + 9 * kCellW, 0, m_width - 3 - 9 * kCellW, m_height);
    expectUntouched(0, 5 + kCellH, m_width, m_height - 5 - kCellH);

    // The overlay's own state, kept in step with the device's caches.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(device->getBoundTexture(), overlay->getFontTexture());
}

TEST_F(OverlayTest, SpaceOnlyAdvancesThePen)
{
    overlay->setEnabled(true);
    overlay->print(10, 20, "A B");
    expectCell(10, 20, 'A');
    expectDrawn(10, 20, kCellW, kCellH);
    expectUntouched(10 + kCellW, 20, kCellW, kCellH);
    expectCell(10 + 2 * kCellW, 20, 'B');
    expectDrawn(10 + 2 * kCellW, 20, kCellW, kCellH);
    expectUntouched(10 + 3 * kCellW, 0, m_width - 10 - 3 * kCellW, m_height);
}

TEST_F(WideOverlayTest, LongTextIsCutToTheBuffer)
{
    overlay->setEnabled(true);
    overlay->print(0, 4, "%s", std::string(200, '#').c_str());
    const int last = cDeveloperMode::kBufferSize - 2;  // 127 characters fit
    expectCell(0, 4, '#');
    expectCell(last * kCellW, 4, '#');
    expectDrawn(0, 4, (last + 1) * kCellW, kCellH);
    expectUntouched((last + 1) * kCellW, 0, m_width - (last + 1) * kCellW, m_height);
}

TEST_F(OverlayTest, DisabledOverlayNeitherPreparesNorDraws)
{
    overlay->print(0, 0, "hidden");
    EXPECT_FALSE(overlay->isFontReady());
    EXPECT_EQ(device->getTextureMemory(), 0u);
    EXPECT_TRUE(log.lines().empty()) << log.text();
    expectUntouched(0, 0, m_width, m_height);

    overlay->setEnabled(true);
    overlay->setEnabled(true);
    EXPECT_EQ(log.count("(II) Developer mode has been enabled"), 1) << log.text();
    overlay->print(0, 0, "on");
    overlay->print(0, 20, "on");
    EXPECT_TRUE(overlay->isFontReady());
    // The 126 x 80 RGB picture padded to 128 x 128.
    EXPECT_EQ(device->getTextureMemory(), 128u * 128u * 3u);
    EXPECT_EQ(log.count("deprecated. getJNGTexture source must be shared ptr"), 1) << log.text();
    expectCell(0, 0, 'o');
    expectCell(kCellW, 20, 'n');

    overlay->setEnabled(false);
    EXPECT_EQ(log.count("(II) Developer mode has been disabled"), 1) << log.text();
    const std::vector<uint8_t> before = frame();
    overlay->print(40, 40, "off");
    EXPECT_EQ(frame(), before);
}

TEST_F(OverlayTest, FormattingErrorDrawsNothing)
{
    overlay->setEnabled(true);
    // A wide character the C locale cannot encode makes the formatting fail.
    overlay->print(0, 0, "%ls", L"\u0100");
    expectUntouched(0, 0, m_width, m_height);
    EXPECT_FALSE(overlay->isFontReady());
}

TEST_F(OverlayTest, DeviceFramePrintsItsStatisticsLines)
{
    device->toggleDeveloperMode();
    ASSERT_TRUE(overlay->isEnabled());
    device->beginScene();
    device->endScene();
    // "f:<fps>,p:0,m:<kb>kb" at the top left and "chunks:0" below it.
    expectCell(0, 0, 'f');
    expectCell(kCellW, 0, ':');
    const char chunks[] = "chunks:0";
    for (int i = 0; chunks[i]; ++i)
        expectCell(i * kCellW, kCellH, chunks[i]);
}
