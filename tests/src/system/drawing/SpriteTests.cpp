// Sprites loaded from XML: texture regions, scaling, flips and tints drawn on
// the headless frame; the blend pairs; colour and alpha packing; sizes,
// hotspots and hit tests; the texture use counts of copies and setTexture;
// and the texture table's rectangles at both screen scales.
#include "src/system/SpriteFixture.h"

#include "system/drawing/gfxFont.h"
#include "support/LogCapture.h"

using namespace spritetest;

namespace {

// Adds nothing to SpriteFixture; TEST_F takes the suite name from the fixture class, so the empty
// subclass gives these tests a name of their own.
class SpriteRender : public SpriteFixture {};

// Tests read this as a difference from a base taken earlier in the same test, so uses held
// elsewhere do not disturb them.
int32_t uses(const Engine::cTexture* texture) { return texture->getUseCount(); }

} // namespace

TEST_F(SpriteRender, TexturedSpriteShowsItsRegionScaledAndFlipped)
{
    // The whole quadrant texture at twice its size at (8, 8); its green
    // quadrant alone at (80, 8); the whole texture flipped both ways at (8, 80).
    gfxSprite& whole = sprite("<s texture=\"tex/quads.raw\" rect=\"0,0,16,16\" sprite_size=\"32,32\" position=\"8,8\"/>");
    gfxSprite& part = sprite("<s texture=\"tex/quads.raw\" rect=\"8,0,8,8\" sprite_size=\"16,16\" position=\"80,8\"/>");
    gfxSprite& flipped = sprite("<s texture=\"tex/quads.raw\" rect=\"0,0,16,16\" sprite_size=\"32,32\" position=\"8,80\" "
                                "flip_h=\"1\" flip_v=\"1\"/>");
    EXPECT_EQ(whole.getDrawWidth(), 32);
    drawFrame([&] {
        whole.draw();
        part.draw();
        flipped.draw();
    });
    // Each probe lies inside one quadrant of the enlarged picture: at twice the size a quadrant is
    // 16 pixels wide, so x 12 falls in 8..23 and x 36 in 24..39.
    EXPECT_EQ(pixel(8 + 4, 8 + 4), kRed);
    EXPECT_EQ(pixel(8 + 28, 8 + 4), kGreen);
    EXPECT_EQ(pixel(8 + 4, 8 + 28), kBlue);
    EXPECT_EQ(pixel(8 + 28, 8 + 28), kWhite);
    EXPECT_EQ(pixel(8 + 33, 8 + 4), kBlack);  // right of the sprite
    // The first, a middle and the last pixel of the 16 x 16 area on its diagonal. Exact green at 0
    // and 15 also shows that no neighbouring quadrant bleeds in at the region's edge.
    for (int d : {0, 8, 15})
        EXPECT_EQ(pixel(80 + d, 8 + d), kGreen) << d;
    EXPECT_EQ(pixel(80 + 17, 8), kBlack);
    // Flipped both ways, opposite corners change places: the white of the bottom right comes to
    // the top left and the red goes to the bottom right.
    EXPECT_EQ(pixel(8 + 4, 80 + 4), kWhite);
    EXPECT_EQ(pixel(8 + 28, 80 + 28), kRed);
}

TEST_F(SpriteRender, TintMultipliesTheTextureAndScaleRotationMoveTheCorners)
{
    // On a white texture the product is the tint itself, 0, 255, 128. The tolerance of 2 used
    // below leaves room for rounding of the half-bright blue.
    gfxSprite& tinted = sprite("<s texture=\"tex/white.raw\" rect=\"0,0,16,16\" position=\"8,8\" color=\"00FF80\"/>");
    gfxSprite& rotated = sprite("<s texture=\"tex/red.raw\" rect=\"0,0,16,16\" hotspot=\"0,0\"/>");
    drawFrame([&] {
        tinted.draw();
        // Half a turn about its top-left corner at (100, 100): it covers 84..100.
        rotated.draw(100, 100, 3.14159265f, 1.0f, 0.0f);
        // Scale y 0 means scale x: 32 x 32 at (40, 60).
        tinted.draw(40, 60, 0, 2.0f, 0.0f);
    });
    EXPECT_PRED3(nearColor, pixel(12, 12), (sRGBA{0, 255, 128, 255}), 2);
    EXPECT_EQ(pixel(92, 92), kRed);
    // Without the rotation the sprite would cover 100..115, so this point tells a turned sprite
    // from one that was only moved.
    EXPECT_EQ(pixel(104, 104), kBlack);
    EXPECT_PRED3(nearColor, pixel(40 + 31, 60 + 31), (sRGBA{0, 255, 128, 255}), 2);
    EXPECT_EQ(pixel(40 + 33, 60 + 16), kBlack);
}

namespace {

// The alpha of expected is not compared; the test clears it on both sides first.
struct sBlendCase {
    int src, dst;
    sRGBA expected;  // half-transparent red over opaque blue
};

} // namespace

TEST_F(SpriteRender, BlendPairsCombineTheTintedSpriteWithTheFrame)
{
    // Worked for the first pair: alpha 0.5 is stored as 128, so red gives 255 * 128 / 255 = 128
    // and the blue behind keeps 255 * 127 / 255 = 127. With GL_ONE as the second factor the blue
    // stays at 255.
    const sBlendCase cases[] = {
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, {128, 0, 127, 255}},
        {GL_SRC_ALPHA, GL_ONE, {128, 0, 255, 255}},
        {GL_ONE, GL_ZERO, {255, 0, 0, 128}},
        {GL_ZERO, GL_SRC_COLOR, {0, 0, 0, 0}},   // blue times red is black
        {GL_DST_COLOR, GL_ZERO, {0, 0, 0, 0}},
    };
    gfxSprite& back = sprite("<s texture=\"tex/blue.raw\" rect=\"0,0,16,16\" sprite_size=\"128,128\"/>");
    std::vector<gfxSprite*> tops;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The sprites start at x 4, 28, 52, 76 and 100 and are 16 wide, so 8 pixels of backdrop
        // part them and no blend reads the result of another.
        gfxSprite& s = sprite("<s texture=\"tex/white.raw\" rect=\"0,0,16,16\" color=\"FF0000\" alpha=\"0.5\" "
                              "position=\"" + std::to_string(4 + 24 * i) + ",40\"/>");
        s.setBlendFunc(cases[i].src, cases[i].dst);
        tops.push_back(&s);
    }
    // The backdrop has to come first, since the blends combine with what the frame already holds.
    drawFrame([&] {
        back.draw();
        for (gfxSprite* s : tops)
            s->draw();
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The centre of sprite i: 8 pixels in from its left edge and from its top at 40.
        sRGBA got = pixel(4 + 24 * static_cast<int>(i) + 8, 48);
        sRGBA want = cases[i].expected;
        // The pbuffer's alpha follows the blend too; compare colour only.
        got.a = want.a = 0;
        EXPECT_PRED3(nearColor, got, want, 2);
    }
    EXPECT_EQ(pixel(2, 100), kBlue);
}

TEST_F(SpriteRender, ColourAndAlphaFromTheElement)
{
    // The packed colour has alpha in the top byte and red in the lowest, so red at half alpha
    // reads 0x800000FF. Six digits carry no alpha, so the attribute supplies it.
    gfxSprite& rgbOnly = sprite("<s color=\"FF0000\" alpha=\"0.5\"/>");
    EXPECT_EQ(rgbOnly.getColor(), 0x800000FFu);
    EXPECT_FLOAT_EQ(rgbOnly.getAlpha(), 128.0f / 255.0f);
    // Eight digits bring their own alpha, 0x80, and it wins over the attribute, whose 0.25 would
    // give about 0x40.
    gfxSprite& argb = sprite("<s color=\"80FF0000\" alpha=\"0.25\"/>");
    EXPECT_EQ(argb.getColor(), 0x800000FFu);
    gfxSprite& plain = sprite("<s/>");
    EXPECT_EQ(plain.getColor(), 0xFFFFFFFFu);
    // The two ways to set one half differ by a step: 127.5 becomes 0x7F here, while the alpha
    // attribute above gave 0x80.
    plain.setAlpha(0.5f);
    EXPECT_EQ(plain.getColor(), 0x7FFFFFFFu);
    // The quad's vertices hold copies of the colour, so a change of alpha has to reach all of them
    // and not just getColor().
    for (const gfxVertex& v : plain.getQuad().v)
        EXPECT_EQ(v.color, 0x7FFFFFFFu);
}

TEST_F(SpriteRender, SpriteSizeScalesTheRegionAndTheHotspot)
{
    // The scale is taken per axis: 128 / 64 = 2 across and 16 / 32 = 0.5 down, which moves the
    // hotspot from (32, 16) to (64, 8).
    gfxSprite& s = sprite("<s texture=\"tex/white.raw\" rect=\"0,0,64,32\" sprite_size=\"128,16\" hotspot=\"32,16\"/>");
    EXPECT_EQ(s.getDrawWidth(), 128);
    EXPECT_EQ(s.getDrawHeight(), 16);
    EXPECT_EQ(s.getHotspot().x, 64);
    EXPECT_EQ(s.getHotspot().y, 8);
    // No rect: nothing to draw and no hit.
    gfxSprite& empty = sprite("<s texture=\"tex/white.raw\"/>");
    EXPECT_EQ(empty.getDrawWidth(), 0);
    EXPECT_FALSE(empty.hitTest(Engine::cPoint(0, 0)));
    // The scene is opened by hand instead of through drawFrame, so that the pending quads can be
    // read between the two draws.
    gfxRenderer::getInstance()->beginScene();
    empty.draw();
    EXPECT_EQ(gfxRenderer::getInstance()->getPendingQuads(), 0);
    s.draw();
    EXPECT_EQ(gfxRenderer::getInstance()->getPendingQuads(), 1);
    gfxRenderer::getInstance()->endScene();
}

TEST_F(SpriteRender, HitTestIncludesTheTopLeftEdgeOnly)
{
    // There is no texture here: the hit test needs only the rect, the position and the hotspot.
    gfxSprite& s = sprite("<s rect=\"0,0,10,20\" position=\"30,40\" hotspot=\"5,10\"/>");
    // Covers x 25..34, y 30..49.
    const struct { int x, y; bool hit; } cases[] = {
        {25, 30, true}, {34, 49, true}, {35, 30, false}, {25, 50, false}, {24, 35, false}, {30, 29, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.hitTest(Engine::cPoint(c.x, c.y)), c.hit) << c.x << "," << c.y;
    // The scale stretches the size but not the hotspot offset: the corner stays at (25, 30), and
    // the last point inside is 25 + 20 - 1 = 44, 30 + 40 - 1 = 69.
    EXPECT_TRUE(s.hitTest(Engine::cPoint(44, 69), 2.0f));     // 20 x 40 from (25, 30)
    EXPECT_FALSE(s.hitTest(Engine::cPoint(45, 40), 2.0f));
    // The second point is an offset added to the sprite's own position, so the covered columns
    // move from 25..34 to 35..44.
    EXPECT_TRUE(s.hitTestAt(Engine::cPoint(35, 30), Engine::cPoint(10, 0)));
    EXPECT_FALSE(s.hitTestAt(Engine::cPoint(25, 30), Engine::cPoint(10, 0)));
    Engine::cRect bounds;
    // The given point replaces the sprite's position, and right and bottom are edges here: 100 - 5
    // + 10 = 105. getRect() below uses these fields differently.
    s.getBounds(Engine::cPoint(100, 100), bounds);
    EXPECT_FLOAT_EQ(bounds.left, 95);
    EXPECT_FLOAT_EQ(bounds.top, 90);
    EXPECT_FLOAT_EQ(bounds.right, 105);
    EXPECT_FLOAT_EQ(bounds.bottom, 110);
}

TEST_F(SpriteRender, MissingChildLoadsTheParentElement)
{
    auto xml = parse("<p position=\"5,6\"><icon position=\"7,8\"/></p>");
    gfxSprite child(xml.get(), "icon");
    gfxSprite parent(xml.get(), "missing");
    // A null element is allowed and leaves the position at its default of zero.
    gfxSprite none(nullptr, "icon");
    EXPECT_FLOAT_EQ(child.getPosition().x, 7);
    EXPECT_FLOAT_EQ(parent.getPosition().x, 5);
    EXPECT_FLOAT_EQ(none.getPosition().x, 0);
}

// A layout naming as a texture a resource of another kind (a document here)
// gives an untextured sprite and font with one line each, not an exception.
TEST_F(SpriteRender, ATextureNameOfAnotherKindOfResourceIsRefused)
{
    // With the document fetched first, the resource manager knows the name as another kind of
    // resource when the sprite and the font ask for a texture. The release at the end pairs with
    // this call.
    ASSERT_NE(resources->getXML("sys/constants.xml"), nullptr);
    auto xml = parse("<p texture=\"sys/constants.xml\" rect=\"0,0,4,4\"/>");
    LogCapture log;
    // There is no such child, so the sprite loads the p element itself and meets its texture
    // attribute.
    const gfxSprite sprite(xml.get(), "missing");
    EXPECT_FALSE(sprite.hasTexture());
    const gfxFont font(xml.get());
    EXPECT_EQ(log.count("(WW) Texture 'sys/constants.xml': Wrong resource type."), 2) << log.text();
    resources->release("sys/constants.xml");
}

TEST_F(SpriteRender, TextureUsesStayBalancedAcrossCopiesAndSetTexture)
{
    Engine::cTexture* red = resources->getTexture("tex/red.raw");
    Engine::cTexture* green = resources->getTexture("tex/green.raw");
    ASSERT_TRUE(red && green);
    // The bases are read after the two getTexture calls, so the uses those calls took are already
    // part of them.
    const int32_t redBase = uses(red);
    const int32_t greenBase = uses(green);
    {
        auto xml = parse("<s texture=\"tex/red.raw\" rect=\"0,0,16,16\"/>");
        // Built on the stack and not with sprite(), so that its end falls inside the test and the
        // count after it can be checked.
        gfxSprite s(xml.get(), nullptr);
        EXPECT_EQ(uses(red), redBase + 1);
        {
            gfxSprite copy(s);
            EXPECT_EQ(uses(red), redBase + 2);
            std::unique_ptr<gfxSprite> clone(copy.clone());
            EXPECT_EQ(uses(red), redBase + 3);
        }
        EXPECT_EQ(uses(red), redBase + 1);
        // Several rounds, because a use lost or kept at each switch would add up and show against
        // the base.
        for (int i = 0; i < 3; ++i) {   // frames switching back and forth
            s.setTexture(green);
            EXPECT_EQ(uses(red), redBase);
            EXPECT_EQ(uses(green), greenBase + 1);
            s.setTexture(red);
            // Setting the texture it already has must neither add a use nor drop the one it holds.
            s.setTexture(red);
            EXPECT_EQ(uses(red), redBase + 1);
            EXPECT_EQ(uses(green), greenBase);
        }
        // Loading another texture over the sprite's own gives up the first use.
        s.load(parse("<s texture=\"tex/green.raw\"/>").get());
        EXPECT_EQ(uses(red), redBase);
        EXPECT_EQ(uses(green), greenBase + 1);
        // Loading the same texture again takes a new use and gives up the old one, which leaves
        // one in all.
        s.load(parse("<s texture=\"tex/green.raw\"/>").get());
        EXPECT_EQ(uses(green), greenBase + 1);
        EXPECT_TRUE(s.hasTexture());
    }
    EXPECT_EQ(uses(red), redBase);
    EXPECT_EQ(uses(green), greenBase);
}

TEST_F(SpriteRender, SetTextureCoversTheWholeTextureAndKeepsTheRect)
{
    Engine::cTexture* quads = resources->getTexture("tex/quads.raw");
    gfxSprite& s = sprite("<s texture=\"tex/white.raw\" rect=\"0,0,16,16\" position=\"0,0\"/>");
    s.setTexture(quads);
    Engine::cRect r;
    s.getRect(r);
    EXPECT_FLOAT_EQ(r.right, 16);
    EXPECT_FALSE(r.empty);
    drawFrame([&] { s.draw(); });
    // Red and white are opposite quadrants of the 16 x 16 texture, so seeing both shows that the
    // region spans all of it.
    EXPECT_EQ(pixel(2, 2), kRed);
    EXPECT_EQ(pixel(13, 13), kWhite);
    quads->release();
}

namespace {

// A texture-table entry whose rectangles lie right of their own width
// (x 16 with width 8): the normal sheet's region is green, the
// high-resolution sheet's region blue, everything else red.
class SpriteTableRender : public SpriteFixture {
protected:
    // The files are entered in the constructor because it runs before SetUp.
    SpriteTableRender()
    {
        m_files["tex/sheet.raw"] = rawImage(32, 16, [](int x, int y) {
            return x < 16 ? kRed : (y < 8 ? kGreen : kBlue);
        });
        m_files["tex/sheet_hd.raw"] = rawImage(64, 32, [](int x, int y) {
            return x >= 32 && y < 16 ? kBlue : kRed;
        });
        // Each rect belongs to the texture of the same number, and rect2 is rect1 doubled in
        // position and size.
        m_files["textures.xml"] = "<textures><t name=\"ui/sheet\" texture1=\"tex/sheet.raw\" rect1=\"16,0,8,8\""
                                  " texture2=\"tex/sheet_hd.raw\" rect2=\"32,0,16,16\"/></textures>";
    }
};

} // namespace

TEST_F(SpriteTableRender, TableRectangleIsAPositionAndASizeAtEveryScale)
{
    struct Case {
        int framebufferFactor;   // graphics scale: the framebuffer over the virtual screen
        sRGBA colour;
        float rect[4];
    } cases[] = {
        {1, kGreen, {16, 0, 8, 8}},
        {2, kBlue, {32, 0, 16, 16}},   // twice the region, drawn at the element's size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framebufferFactor);
        // The old object has to go first: a plain assignment would build the new cGraphics while
        // the old one still lives.
        graphics.reset();
        graphics = std::make_unique<Engine::cGraphics>(nullptr, c.framebufferFactor * m_width,
                                                       c.framebufferFactor * m_height);
        ASSERT_FLOAT_EQ(graphics->getScale(), static_cast<float>(c.framebufferFactor));
        // The element's rect gives only the drawn size, 8 x 8; the region inside the sheet comes
        // from the table.
        gfxSprite& s = sprite("<s texture=\"ui/sheet\" rect=\"0,0,8,8\" position=\"8,8\"/>");
        Engine::cRect r;
        s.getRect(r);
        EXPECT_FLOAT_EQ(r.left, c.rect[0]);
        EXPECT_FLOAT_EQ(r.top, c.rect[1]);
        // In this rectangle right and bottom hold the width and height: 8, not the edge 16 + 8 =
        // 24.
        EXPECT_FLOAT_EQ(r.right, c.rect[2]);
        EXPECT_FLOAT_EQ(r.bottom, c.rect[3]);
        EXPECT_EQ(s.getDrawWidth(), 8);
        EXPECT_EQ(s.getDrawHeight(), 8);
        drawFrame([&] { s.draw(); });
        savePng("-x" + std::to_string(c.framebufferFactor));
        // The same points are asked for at both scales, as the sprite covers 8..15 in virtual
        // coordinates either way.
        for (int d : {0, 4, 7})
            EXPECT_EQ(pixel(8 + d, 8 + d), c.colour) << d;
        EXPECT_EQ(pixel(16, 8), kBlack);
        EXPECT_EQ(pixel(8, 16), kBlack);
        EXPECT_EQ(pixel(7, 8), kBlack);
    }
}
