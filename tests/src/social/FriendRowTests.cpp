// A friends ranking row drawn on the GL frame: the medal frames of places 1
// to 3, a number for the others, a row without prize image, the award shown
// once, the player's scales, and a picture from a local server over the
// placeholder.

#include "src/system/FontFixture.h"

#include "Engine/net/NetFixture.h"
#include "FrameCapture.h"
#include "cImageLoader.h"
#include "social/cFriend.h"
#include "support/LocalHttpServer.h"
#include "system/drawing/gfxFont.h"
#include "system/drawing/gfxWebSprite.h"
#include "system/widgets/guiText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Draws ranking rows from small generated images and judges them by counting pixels in the frame.
// SetUp() hands the images to the fixture, make() parses a layout and builds the row from it, and
// the tests change the row, draw it and count colours in known rectangles. Counting reads the
// frame drawn last, so each change needs a new drawFrame() before its pixels are checked. Plain,
// distinct colours tell the placeholder, the frame, the medals and the downloaded picture apart.
const sRGBA kGreen{0, 255, 0, 255}, kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};
// The three medal frames of the strip: places 1, 2, 3.
const sRGBA kMedals[] = {{255, 255, 0, 255}, {255, 0, 255, 255}, {0, 255, 255, 255}};

// Goes through a real file: the pixels are written as a PNG and its bytes read back, ready for
// m_files or for a server response.
std::string png(const std::string& path, int width, int height, const std::function<sRGBA(int, int)>& colour)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const sRGBA c = colour(x, y);
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    EXPECT_TRUE(writePng(path, width, height, rgba));
    return readWholeFile(path);
}

// The avatar at (2, 2): an 8 x 8 placeholder, an 8 x 8 frame with a clear
// 6 x 6 window; the medal at (40, 4) and the place number over it; the name
// and the score further right. Texts stand on their position's line.
std::string layout(bool prize, bool award, const std::string& row = "")
{
    const std::string font = "texture=\"fonts/sans16.png\" font=\"fonts/sans16.fnt\" localized=\"0\" color=\"ffffff\"";
    // An optional element is left out entirely rather than left empty, which is how the tests get
    // a row without prize image or award.
    return "<row " + row + ">"
           "<avatar texture=\"row/placeholder.png\" rect=\"0,0,8,8\" position=\"2,2\"/>"
           "<avatar_frame texture=\"row/frame.png\" rect=\"0,0,8,8\" position=\"2,2\"/>" +
           (prize ? "<prize_place texture=\"row/medals.png\" rect=\"0,0,8,8\" position=\"40,4\"/>" : "") +
           "<user_name " + font + " position=\"90,24\"/><score " + font + " position=\"90,54\"/>"
           "<place " + font + " position=\"44,24\"/>" +
           (award ? "<award " + font + " position=\"60,54\"/>" : "") + "</row>";
}

class FriendRow : public DrawingFixture {
protected:
    void SetUp() override
    {
        m_width = 128;
        m_height = 64;
        nettest::isolate();
        const std::string root = folders.root();
        m_files["row/placeholder.png"] = png(root + "/p.png", 8, 8, [](int, int) { return kGreen; });
        // A border one pixel wide, 28 pixels in all, leaves the placeholder visible through the
        // clear middle.
        m_files["row/frame.png"] = png(root + "/f.png", 8, 8, [](int x, int y) {
            const bool edge = x == 0 || y == 0 || x == 7 || y == 7;
            return edge ? kBlue : sRGBA{0, 0, 0, 0};
        });
        // Dividing x by 8 selects the frame: columns 0 to 7 are place 1, 8 to 15 place 2, 16 to 23
        // place 3.
        m_files["row/medals.png"] = png(root + "/m.png", 24, 8, [](int x, int) { return kMedals[x / 8]; });
        m_picture = png(root + "/r.png", 4, 4, [](int, int) { return kRed; });
        DrawingFixture::SetUp();
        m_loader = std::make_unique<Engine::cImageLoader>();
        // The row goes before the loader that serves its avatar, and tasks still queued for the
        // main thread are dropped last, so none runs after both are gone.
        m_beforeStop = [this] {
            m_row.reset();
            m_loader.reset();
            Platform::clearMainThreadTasks();
        };
    }
    // Giving row attributes also makes this the player's own row, through the last constructor
    // argument; without them it is a friend's row.
    void make(bool prize, bool award, const std::string& rowAttributes = "", const std::string& picture = "")
    {
        m_xml = parse(layout(prize, award, rowAttributes));
        sFacebookUser person;
        person.name = "Ada";
        person.picture = picture;
        m_row = std::make_unique<cFriend>(1, m_xml.get(), person, 1200, rowAttributes.empty() ? 0 : 1);
    }
    // Pixels of a colour in [x0, x1) x [y0, y1).
    int count(const sRGBA& colour, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += nearColor(pixel(x, y), colour, 8);
        return n;
    }

    LocalHttpServer m_server;
    std::unique_ptr<Engine::cImageLoader> m_loader;
    std::unique_ptr<Engine::cXML> m_xml;
    std::unique_ptr<cFriend> m_row;
    std::string m_picture;
};

TEST_F(FriendRow, TheFirstThreePlacesShowTheirMedalAndTheOthersTheirNumber)
{
    make(true, false);
    drawFrame([&] { m_row->draw(); });
    EXPECT_EQ(count(kMedals[0], 40, 4, 48, 12) + litPixels(30, 0, 60, 24), 0) << "no place yet";
    for (int place = 1; place <= 3; ++place) {
        m_row->setPlace(place);
        drawFrame([&] { m_row->draw(); });
        // 64 is the full 8 by 8 frame, so the place number must not be drawn over the medal.
        EXPECT_EQ(count(kMedals[place - 1], 40, 4, 48, 12), 64) << "place " << place;
    }
    m_row->setPlace(7);
    drawFrame([&] { m_row->draw(); });
    savePng("-place7");
    EXPECT_EQ(count(kMedals[2], 40, 4, 48, 12), 0);
    EXPECT_GT(litPixels(30, 0, 60, 24), 4) << "the number";
    EXPECT_EQ(m_row->placeText()->getText(), Engine::cWString("7"));
    const auto items = m_row->drawnItems();
    m_row->setPlace(7);
    EXPECT_EQ(m_row->drawnItems(), items) << "the same place changes nothing";
    // Name, score and the place number; the medal would take the place of the number, not add to
    // it.
    EXPECT_EQ(items.size(), 3u);
    // The row keeps its parts together when it moves.
    m_row->setPosition(Engine::cVector2(0, 30));
    m_row->setPlace(1);
    drawFrame([&] { m_row->draw(); });
    EXPECT_EQ(count(kMedals[0], 40, 34, 48, 42), 64);
    // The placeholder shows through the frame's 6 by 6 window, hence 36 pixels. It starts at 2 + 1
    // = 3 and moves down by 30 to 33, just as the medal moves from 4 to 34.
    EXPECT_EQ(count(kGreen, 3, 33, 9, 39), 36);
}

TEST_F(FriendRow, WithoutPrizeImageTheFirstPlacesShowNothingAndTheAwardShowsOnce)
{
    make(false, true);
    m_row->setPlace(2);
    // Just name and score: place 2 gets no number even though there is no medal image to stand for
    // it.
    EXPECT_EQ(m_row->drawnItems().size(), 2u);
    drawFrame([&] { m_row->draw(); });
    EXPECT_EQ(litPixels(30, 0, 60, 24), 0);
    m_row->setPlace(5);
    drawFrame([&] { m_row->draw(); });
    EXPECT_GT(litPixels(30, 0, 60, 24), 4);
    m_row->setAward(3);
    m_row->setAward(9);
    ASSERT_EQ(m_row->drawnItems().size(), 4u);
    // The first award stays, so the later 9 is ignored; the award is the item added last.
    EXPECT_EQ(static_cast<guiText*>(m_row->drawnItems().back())->getText(), Engine::cWString("3"));
    drawFrame([&] { m_row->draw(); });
    EXPECT_GT(litPixels(50, 34, 70, 64), 4) << "the award";
    make(false, false);
    m_row->setAward(3);
    EXPECT_EQ(m_row->drawnItems().size(), 2u) << "no award text";
}

TEST_F(FriendRow, ThePlayersRowTakesItsScalesAndPositions)
{
    make(true, false, "scale_player=\"0.5\" player_name_position=\"60,40\" player_score_position=\"60,50\" "
                      "scale_avatar=\"3\"");
    EXPECT_FLOAT_EQ(m_row->avatarScale(), 3.0f);
    const auto* name = static_cast<guiText*>(m_row->drawnItems()[0]);
    const auto* score = static_cast<guiText*>(m_row->drawnItems()[1]);
    EXPECT_FLOAT_EQ(name->getFont()->getMultiplier(), 0.5f);
    EXPECT_FLOAT_EQ(score->getFont()->getMultiplier(), 0.5f);
    EXPECT_EQ(const_cast<guiText*>(name)->getPosition().y, 40.0f);
    EXPECT_EQ(const_cast<guiText*>(score)->getPosition().y, 50.0f);
    drawFrame([&] { m_row->draw(); });
    savePng("-player");
    // The window starts one frame pixel in, now 3 wide: 2 + 3 = 5. Its 6 pixels become 18, so it
    // ends at 23.
    EXPECT_EQ(count(kGreen, 5, 5, 23, 23), 18 * 18) << "the placeholder three times its size";
    // The scaled frame's edge is filtered: count the blue-dominated pixels.
    int blue = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            blue += pixel(x, y).b > 150 && pixel(x, y).g < 80;
    EXPECT_GT(blue, 60) << "the frame scaled with it (an unscaled one has 28 edge pixels)";
}

TEST_F(FriendRow, ThePictureFromTheServerReplacesThePlaceholder)
{
    m_server.enqueue(LocalHttpServer::Response::ok(m_picture));
    make(true, false, "", m_server.url("/ada.png"));
    // No loader update has run yet, so this frame must still show the placeholder whatever the
    // server has sent.
    drawFrame([&] { m_row->draw(); });
    EXPECT_EQ(count(kGreen, 3, 3, 9, 9), 36) << "the placeholder first";
    ASSERT_TRUE(nettest::runUntil([&] {
        m_loader->update(0.016f);
        return !m_row->avatar()->isPlaceholderShown();
    })) << log.text();
    drawFrame([&] { m_row->draw(); });
    EXPECT_EQ(count(kRed, 3, 3, 9, 9), 36) << "the picture at the placeholder's size";
    // The 4 by 4 picture is stretched to 8 by 8 from x 2, so nothing red may appear from x 10 on.
    EXPECT_EQ(count(kRed, 10, 3, 14, 9), 0);
    EXPECT_EQ(m_server.requests().at(0).target, "/ada.png");
}

} // namespace
