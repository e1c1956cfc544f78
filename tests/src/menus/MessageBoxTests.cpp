// The message box over the game's own layout, atlas and fonts: its lines,
// and the Russian greeting drawn in a GL frame.

#include "src/system/SpriteFixture.h"

#include "shell/cApp.h"
#include "menus/cMessageBox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MessageBoxTest : public SpriteFixture {
protected:
    // The frame size and the file list are filled in before the base SetUp() runs. The screen size
    // globals are set after it, and the box is built later still, in the test.
    void SetUp() override
    {
        m_width = 1024;
        m_height = 768;
        for (const char* name : {"common/messagebox.xml", "common/messages.xml", "atlases.xml", "atlases/dialog.png",
                                 "atlases/dialog_map.xml", "atlases/sprites.png", "atlases/sprites_map.xml",
                                 "atlases/hud.png", "atlases/hud_map.xml", "fonts/sans16.fnt", "fonts/sans16.png",
                                 "fonts/sans32.fnt", "fonts/sans32.png"})
            m_files[name] = packFile(name);
        SpriteFixture::SetUp();
        screenWidth = m_width;
        screenHeight = m_height;
    }
};

TEST_F(MessageBoxTest, TheGreetingShowsItsRussianLineOnThePanel)
{
    cMessageBox box;
    // The lines have consecutive ids from kFirstLineId, so two lines mean that the third id finds
    // nothing.
    ASSERT_EQ(box.lineCount(), 2);
    EXPECT_NE(box.getObject(cMessageBox::kFirstLineId), nullptr);
    EXPECT_NE(box.getObject(cMessageBox::kFirstLineId + 1), nullptr);
    EXPECT_EQ(box.getObject(cMessageBox::kFirstLineId + 2), nullptr);

    Engine::cWString greeting;
    cApp::getText(greeting, "may9greeting", "common/messages.xml");
    ASSERT_EQ(greeting, L"С Днём Победы!");
    box.setText(greeting, 0);
    // A line index out of range is ignored when writing and gives an empty text when reading.
    box.setText(L"ignored", 5);
    EXPECT_EQ(box.getText(0), greeting);
    EXPECT_TRUE(box.getText(5).empty());
    box.show(true);
    drawFrame([&] { box.draw(); });
    savePng();

    // The panel fill beside the line, dark glyph pixels on the line.
    EXPECT_TRUE(nearColor(pixel(380, 300), sRGBA{236, 222, 186, 255}, 6)) << pixel(380, 300);
    // The window covers 224 by 42 pixels of the text line. Only dark pixels count, and the panel
    // fill of 236, 222, 186 is far above the limits, so an empty line would give no ink.
    int ink = 0;
    for (int y = 320; y < 362; ++y)
        for (int x = 400; x < 624; ++x) {
            const sRGBA p = pixel(x, y);
            if (p.r < 120 && p.g < 100 && p.b < 80)
                ++ink;
        }
    EXPECT_GT(ink, 200) << "the Cyrillic letters are drawn";
    // The corner stays black because the panel does not fill the screen.
    EXPECT_EQ(pixel(5, 5), (sRGBA{0, 0, 0, 255}));
}

} // namespace
