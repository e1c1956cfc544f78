// The composite widget: children built from XML by kind with their ids and
// names, the union's origin from its position, anchor and hotspot, children
// anchored inside its box, relayout after a screen-size change, the
// off-screen skip, input through update, and finding, hiding and removing
// children by name.
#include "src/system/SpriteFixture.h"
#include "src/system/TouchScript.h"

#include "system/particles/cParticleEffect.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"
#include "system/widgets/guiTiledImage.h"
#include "system/widgets/guiUnion.h"

#include "support/LogCapture.h"

#include <memory>
#include <string>

using namespace spritetest;
using Engine::cVector2;

namespace {

// A widget that takes every touch and counts what the union does to it.
struct ProbeLog {
    int updates = 0;
    int shows = 0;
    int hides = 0;
    // Raised by the probe's destructor, which is why the counters live outside the probe and can
    // still be read once it is gone.
    int deleted = 0;
};

// Handed to a union as a raw pointer, and the union then owns and deletes it. The probe holds just
// a reference to its ProbeLog, so the log has to outlive it.
class Probe : public guiObject {
public:
    Probe(int id, ProbeLog& log) : guiObject(id), m_log(log) {}
    ~Probe() override { ++m_log.deleted; }
    void draw() override {}
    // The id returned here is not what the union passes on: its own update() gives 0 until a click
    // is complete.
    int update(float) override
    {
        ++m_log.updates;
        return m_id;
    }
    void onShow() override { ++m_log.shows; }
    void onHide() override { ++m_log.hides; }
    // Hits everywhere, so a touch reaches the probe wherever the union lies, even off the screen.
    bool hitTest(const cVector2&) override { return true; }
    // A press gives 0 and a release gives 1; the union reports the child's id only for the nonzero
    // answer.
    int onClick(bool down) override { return down ? 0 : 1; }
    cVector2 getPosition() override { return m_position; }
    void setPosition(const cVector2& position) override { m_position = position; }
    unsigned int getAnchor() override { return m_anchor; }
    void setAnchor(unsigned int anchor) override { m_anchor = anchor; }
    bool getAnchorRelativeParent() override { return m_relative; }
    // The union sets this flag on a child it takes in, and a test reads it back after addChild().
    void setAnchorRelativeParent(bool relative) override { m_relative = relative; }
    void reloadTextures() override {}

    cVector2 m_position;
    unsigned int m_anchor = 0;
    bool m_relative = false;

private:
    ProbeLog& m_log;
};

// 16 x 16 solid squares.
std::string square(const char* tag, const char* colour, const char* attributes)
{
    // The tag is free, so the same helper also makes elements of a kind the union doesn't know,
    // such as "picture".
    return std::string("<") + tag + " texture=\"tex/" + colour + ".raw\" rect=\"0,0,16,16\" " + attributes + "/>";
}

// Holds one union at a time. Tests get it from load(), and TearDown() destroys it before the base
// fixture shuts down.
class Unions : public SpriteFixture {
protected:
    // GoogleTest runs the constructor before SetUp(), so the screen size and the font files are in
    // place when the base fixture starts.
    Unions()
    {
        m_width = 320;
        m_height = 240;
        const std::string fonts = std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/fonts/";
        for (const char* name : {"sans16.fnt", "sans16.png"})
            m_files[std::string("fonts/") + name] = readWholeFile(fonts + name);
    }

    void TearDown() override
    {
        // The union goes first because its destructor still calls onHide() on its children and
        // deletes them, which should happen while the rest of the fixture is up.
        m_union.reset();
        // The screen size is global and one test changes it, so it is put back here for whatever
        // runs next.
        screenWidth = m_width;
        screenHeight = m_height;
        SpriteFixture::TearDown();
    }

    // Replaces the previous union, so a reference from an earlier call is dangling after the next
    // one. The element lives only until the function returns.
    guiUnion& load(const std::string& text)
    {
        auto xml = parse(text);
        m_union = std::make_unique<guiUnion>(7);
        m_union->load(xml.get());
        return *m_union;
    }

    // Where the red square ended up: the top-left of its red pixels.
    bool redCorner(int& x, int& y)
    {
        // Goes row by row from the top and left to right, so for an upright square the first red
        // pixel is its top-left corner. When none is found, x and y are left at the width and
        // height and must not be used.
        const std::vector<uint8_t> rgba = frame();
        for (y = 0; y < m_height; ++y)
            for (x = 0; x < m_width; ++x) {
                // Four bytes per pixel, row after row: pixel 154,86 on the 320-wide screen starts
                // at byte (86 * 320 + 154) * 4 = 110696.
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * m_width + x) * 4];
                if (p[0] > 200 && p[1] < 50 && p[2] < 50)
                    return true;
            }
        return false;
    }

    LogCapture log;
    // Outlives the union, which deletes its probes in TearDown at the latest.
    ProbeLog probe;
    std::unique_ptr<guiUnion> m_union;
};

} // namespace

TEST_F(Unions, ChildrenAreBuiltByKindWithIdsInChildOrderAndFoundByName)
{
    // Only the first word of a tag attribute names the child, even with two spaces behind it:
    // "title  caption" is found as "title".
    guiUnion& u = load("<u size=\"100,40\">" + square("image", "red", "position=\"1,1\"") +
                       "<text texture=\"fonts/sans16.png\" font=\"fonts/sans16.fnt\" tag=\"title  caption\"/>"
                       "<tiled_image texture=\"tex/blue.raw\" rect=\"0,0,16,16\" tile_size=\"4,4\" size=\"32,32\"/>"
                       "<particle_effect name=\"sparkle\"/>"
                       "<button/>" +
                       square("image", "green", "tag=\"second\"") + "</u>");
    EXPECT_TRUE(log.contains("Unknown class name (name = button).")) << log.text();

    // Children in the document's child order (by tag, then document order),
    // ids counted from 1; the unknown kind takes no id.
    const std::map<int, Engine::cString> names = u.getNames();
    // Both images come first although one stands last in the text, followed by particle_effect,
    // text and tiled_image. The numbers run from 1 to 5 without a gap for the button.
    const std::map<int, Engine::cString> expected = {
        {1, "image"}, {2, "second"}, {3, "particle_effect"}, {4, "title"}, {5, "tiled_image"}};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(u.getChildren()->getObjects().size(), 5u);

    EXPECT_NE(dynamic_cast<guiImage*>(u.getChild("image")), nullptr);
    EXPECT_NE(dynamic_cast<guiImage*>(u.getChild("second")), nullptr);
    EXPECT_NE(dynamic_cast<guiText*>(u.getChild("title")), nullptr);
    EXPECT_NE(dynamic_cast<guiTiledImage*>(u.getChild("tiled_image")), nullptr);
    auto* effect = dynamic_cast<cParticleEffect*>(u.getChild("particle_effect"));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getEmitter(), nullptr) << "no particle manager: the widget has no emitter";
    for (const auto& entry : expected)
        EXPECT_EQ(u.getChild(entry.second)->m_id, entry.first) << entry.second;
    EXPECT_EQ(u.getChild("text"), nullptr) << "a tag attribute replaces the element tag as the name";
    EXPECT_EQ(u.getChild("button"), nullptr);
    // The cast makes this a lookup by a null C string, which finds no child.
    EXPECT_EQ(u.getChild(static_cast<const char*>(nullptr)), nullptr);

    // Loading again replaces every child and name.
    u.addChild(new Probe(40, probe), "probe");
    auto xml = parse("<u>" + square("image", "white", "") + "</u>");
    u.load(xml.get());
    EXPECT_EQ(probe.deleted, 1);
    EXPECT_EQ(u.getNames(), (std::map<int, Engine::cString>{{1, "image"}}));
    EXPECT_EQ(u.getChildren()->getObjects().size(), 1u);
}

TEST_F(Unions, TheOriginFollowsPositionAnchorAndHotspot)
{
    struct Case {
        const char* attributes;
        float x, y;             // expected top-left corner
        float childX, childY;   // the child's place inside the box
    };
    // The origin is the anchor point plus the position minus the hotspot: 200 - 50 = 150 and 100 -
    // 20 = 80 in the first row. Autocenter puts the hotspot at 160,120 and ignores the position.
    // Anchor 2 measures back from the bottom-right corner of the screen, anchor 4 from its centre,
    // and the last row leaves the screen out. For 101 x 41 the child's x is 4 + 50 - 50.5 = 3.5.
    const Case cases[] = {
        {"size=\"100,40\" position=\"200,100\"", 150, 80, 4, 6},  // hotspot = half the size
        // Halved toward zero; the box centre is whole, its half size is not.
        {"size=\"101,41\" position=\"200,100\"", 150, 80, 3.5f, 5.5f},
        {"size=\"100,40\" position=\"200,100\" hotspot=\"10,5\"", 190, 95, 4, 6},
        {"size=\"100,40\" position=\"200,100\" autocenter=\"1\"", 110, 100, 4, 6},  // hotspot on the centre
        {"size=\"100,40\" position=\"20,30\" anchor=\"2\"", 320 - 20 - 50, 240 - 30 - 20, 4, 6},
        {"size=\"100,40\" position=\"20,30\" anchor=\"4\"", 160 + 20 - 50, 120 + 30 - 20, 4, 6},
        {"size=\"100,40\" position=\"20,30\" anchor=\"2\" anchor_relative_parent=\"1\"", 20 - 50, 30 - 20, 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        guiUnion& u = load(std::string("<u ") + c.attributes + ">" + square("image", "red", "position=\"4,6\"") +
                           "</u>");
        const cVector2 origin = u.getOrigin();
        EXPECT_FLOAT_EQ(origin.x, c.x);
        EXPECT_FLOAT_EQ(origin.y, c.y);
        guiObject* child = u.getChild("image");
        EXPECT_FLOAT_EQ(child->getOffset().x, c.x);
        EXPECT_FLOAT_EQ(child->getOffset().y, c.y);
        EXPECT_FLOAT_EQ(child->getPosition().x, c.childX);
        EXPECT_FLOAT_EQ(child->getPosition().y, c.childY);
        // Pixels are checked only where the corner is known: a child at 3.5 lies between two
        // pixels, and an origin of -30 puts the 16-pixel square completely off the screen.
        if (c.x >= 0 && c.y >= 0 && c.childX == 4) {
            drawFrame([&] { u.draw(); });
            int x = 0, y = 0;
            ASSERT_TRUE(redCorner(x, y));
            EXPECT_EQ(x, static_cast<int>(c.x) + 4);
            EXPECT_EQ(y, static_cast<int>(c.y) + 6);
        }
    }
    // An offset moves the whole union.
    guiUnion& u = load("<u size=\"100,40\" position=\"200,100\">" + square("image", "red", "") + "</u>");
    // The offset is added to the origin: 150 - 30 = 120 and 80 + 12 = 92.
    u.setOffset(cVector2(-30, 12));
    EXPECT_FLOAT_EQ(u.getChild("image")->getOffset().x, 120.0f);
    EXPECT_FLOAT_EQ(u.getChild("image")->getOffset().y, 92.0f);
    // The offset outlasts a new position: 100 - 50 - 30 = 20.
    u.setPosition(cVector2(100, 100));
    EXPECT_FLOAT_EQ(u.getChild("image")->getOffset().x, 20.0f);
}

TEST_F(Unions, AnchoredChildrenArePlacedInsideTheBoxOnce)
{
    // Anchor 2 means the bottom-right corner of the 100 x 40 box, so the child's position becomes
    // 100,40. Its anchor is then set to 0, or drawing would apply it again, this time against the
    // screen.
    guiUnion& u = load("<u size=\"100,40\" position=\"200,100\">" +
                       square("image", "red", "anchor=\"2\" position=\"0,0\" hotspot=\"16,16\"") + "</u>");
    guiObject* child = u.getChild("image");
    EXPECT_TRUE(child->getAnchorRelativeParent());
    EXPECT_EQ(child->getAnchor(), 0u) << "the box anchor is used up";
    EXPECT_FLOAT_EQ(child->getPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(child->getPosition().y, 40.0f);
    drawFrame([&] { u.draw(); });
    int x = 0, y = 0;
    ASSERT_TRUE(redCorner(x, y));
    // Box origin plus the child's position minus its own hotspot of 16 gives 234,104. The square
    // then covers 234 to 249 and 104 to 119, so 250,120 is the first pixel beyond it and stays
    // black.
    EXPECT_EQ(x, 150 + 100 - 16);
    EXPECT_EQ(y, 80 + 40 - 16);
    EXPECT_EQ(pixel(250, 120), kBlack) << "ends at the box's bottom-right corner";
}

TEST_F(Unions, WithoutRelativeChildrenTheChildrenKeepTheirOwnPlaces)
{
    // The box covers x from 150 to 250, while the child, measured from the screen's corner, starts
    // at 280. It is drawn although it lies outside the box.
    guiUnion& u = load("<u size=\"100,40\" position=\"200,100\" all_children_relative=\"0\">" +
                       square("image", "red", "anchor=\"2\" position=\"40,50\"") + "</u>");
    EXPECT_FALSE(u.getAllChildrenRelative());
    guiObject* child = u.getChild("image");
    EXPECT_FALSE(child->getAnchorRelativeParent());
    EXPECT_EQ(child->getAnchor(), 2u);
    EXPECT_FLOAT_EQ(child->getOffset().x, 0.0f);
    EXPECT_FLOAT_EQ(child->getOffset().y, 0.0f);
    drawFrame([&] { u.draw(); });
    int x = 0, y = 0;
    ASSERT_TRUE(redCorner(x, y));
    EXPECT_EQ(x, 320 - 40) << "anchored to the screen as a plain image";
    EXPECT_EQ(y, 240 - 50);
}

TEST_F(Unions, ANewScreenSizeLaysTheUnionOutAgainAtTheNextDraw)
{
    guiUnion& u = load("<u size=\"40,20\" position=\"30,20\" anchor=\"2\">" + square("image", "red", "") + "</u>");
    EXPECT_FLOAT_EQ(u.getChild("image")->getOffset().x, 320 - 30 - 20);
    // The globals are changed directly, with no call to the union, so it has to notice the new
    // size by itself when it draws.
    screenWidth = 200;
    screenHeight = 160;
    EXPECT_FLOAT_EQ(u.getChild("image")->getOffset().x, 320 - 30 - 20) << "nothing moves before the draw";
    // Drawn outside drawFrame(), hence the flush by hand. The new origin is 200 - 30 - 20 = 150
    // and 160 - 20 - 10 = 130.
    u.draw();
    gfxRenderer::getInstance()->flush();
    EXPECT_FLOAT_EQ(u.getChild("image")->getOffset().x, 200 - 30 - 20);
    EXPECT_FLOAT_EQ(u.getChild("image")->getOffset().y, 160 - 20 - 10);
}

TEST_F(Unions, AnOffScreenUnionDrawsNothingYetItsChildrenTakeInput)
{
    struct Case {
        const char* position;
        // A box that just touches the screen edge counts as visible: at x = -50 it spans -100 to 0
        // and is drawn, at -51 it ends at -1 and is skipped. On the right, 370 starts it exactly
        // at 320.
        bool drawn;
    };
    // A 100 x 40 union around its hotspot (50, 20) on the 320 x 240 screen.
    const Case cases[] = {
        {"-51,100", false}, {"-50,100", true}, {"370,100", true}, {"371,100", false},
        {"100,-21", false}, {"100,-20", true}, {"100,260", true}, {"100,261", false},
    };
    int drawCalls = 0;
    // The listener holds a reference to the local drawCalls, so it has to be removed before the
    // test ends.
    gfxRenderer::getInstance()->setDrawListener([&](const gfxRenderer::sDrawCall&) { ++drawCalls; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        guiUnion& u = load(std::string("<u size=\"100,40\" position=\"") + c.position + "\">" +
                           square("image", "red", "") + "</u>");
        // Set to zero after loading, so that only what this union draws is counted.
        drawCalls = 0;
        u.draw();
        // Sprites may still be queued after draw(); the flush makes sure they have been counted.
        gfxRenderer::getInstance()->flush();
        EXPECT_EQ(drawCalls > 0, c.drawn);
    }
    gfxRenderer::getInstance()->setDrawListener(nullptr);

    // This box spans x from -250 to -150, well off the screen, yet the press at 10,10 must still
    // reach the child.
    guiUnion& u = load("<u size=\"100,40\" position=\"-200,100\"/>");
    u.addChild(new Probe(3, probe), "probe");
    TouchScript touch;
    touch.press(cVector2(10, 10));
    touch.frame();
    // The press alone makes onClick() return 0, so the union reports nothing; the release in the
    // next frame yields the child's id 3.
    EXPECT_EQ(u.update(0.016f), 0);
    touch.release();
    touch.frame();
    EXPECT_EQ(u.update(0.016f), 3) << "the child's completed click";
    EXPECT_EQ(probe.updates, 2);
}

TEST_F(Unions, SetActiveShowsAndHidesTheChildrenAndGatesInput)
{
    guiUnion& u = load("<u size=\"100,40\" position=\"100,100\"/>");
    u.addChild(new Probe(1, probe), "probe");
    u.setActive(false);
    EXPECT_FALSE(u.m_visible);
    EXPECT_FALSE(u.m_enabled);
    EXPECT_EQ(probe.hides, 1);
    EXPECT_EQ(u.update(0.016f), 0);
    EXPECT_EQ(probe.updates, 0) << "a hidden union dispatches nothing";

    u.setActive(true);
    EXPECT_TRUE(u.m_visible && u.m_enabled);
    EXPECT_EQ(probe.shows, 1);
    // Here the union is visible but not enabled, which shows that input needs both flags.
    u.m_enabled = false;
    EXPECT_EQ(u.update(0.016f), 0);
    EXPECT_EQ(probe.updates, 0) << "nor does a disabled one";

    // The destructor hides the children of an enabled union only.
    m_union.reset();
    EXPECT_EQ(probe.hides, 1);
    EXPECT_EQ(probe.deleted, 1);
    ProbeLog second;
    // A fresh union starts out enabled, so destroying it hides the child before deleting it. The
    // reset comes before second leaves its scope, because the probe writes to it to the end.
    load("<u/>").addChild(new Probe(1, second), "probe");
    m_union.reset();
    EXPECT_EQ(second.hides, 1);
    EXPECT_EQ(second.deleted, 1);
}

TEST_F(Unions, NamesFindHideAndRemoveChildren)
{
    // The unknown picture takes no id, so the image gets 1 and the tiled image 2, both under the
    // name "icon".
    guiUnion& u = load("<u size=\"100,40\" position=\"100,100\">" + square("image", "red", "tag=\"icon\"") +
                       square("picture", "green", "") + square("tiled_image", "blue", "tag=\"icon\"") + "</u>");
    EXPECT_TRUE(log.contains("Unknown class name (name = picture)."));
    guiObject* first = u.getChild("icon");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_id, 1) << "of two children of one name, the one built first";
    EXPECT_NE(dynamic_cast<guiImage*>(first), nullptr);

    // Hiding by name affects only the first child of that name; the second "icon" stays visible.
    u.setChildVisible("icon", false);
    EXPECT_FALSE(first->m_visible);
    EXPECT_TRUE(u.getChildren()->getObject(2)->m_visible);
    u.setChildVisible("nothing", false);   // id 0: no child carries it
    EXPECT_TRUE(u.getChildren()->getObject(2)->m_visible);

    // removeChild() hands ownership to the caller, so the pointer is held here. The child's name
    // entry goes with it, which lets "icon" lead to child 2 afterwards.
    std::unique_ptr<guiObject> removed(u.removeChild(1));
    EXPECT_EQ(removed.get(), first) << "unlinked, not deleted";
    EXPECT_EQ(u.getChildren()->getObject(1), nullptr);
    ASSERT_NE(u.getChild("icon"), nullptr);
    EXPECT_EQ(u.getChild("icon")->m_id, 2) << "the other child of that name remains";
    EXPECT_EQ(u.removeChild(9), nullptr);

    // A child added from outside is found under its own id and name.
    auto* added = new Probe(12, probe);
    u.addChild(added, "extra");
    EXPECT_EQ(u.getChild("extra"), added);
    EXPECT_TRUE(added->getAnchorRelativeParent());
    // A null child is ignored, and its name isn't recorded either.
    u.addChild(nullptr, "none");
    EXPECT_EQ(u.getChild("none"), nullptr);
    // The next child the union makes takes the id after the largest one.
    auto element = parse(square("image", "white", ""));
    // The largest id in the union is 12, so the new child gets 13. createChild() only builds it:
    // the caller owns the result, and the union doesn't hold it.
    std::unique_ptr<guiObject> made(u.createChild(element.get(), "image"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_id, 13);
    EXPECT_EQ(u.createChild(element.get(), ""), nullptr);
    EXPECT_EQ(u.createChild(nullptr, "image"), nullptr);
}

TEST_F(Unions, SetSizeTruncatesAndCentresTheHotspot)
{
    guiUnion u(1);
    // The size is cut to whole numbers, but the hotspot is half of the values passed in: 101.7 / 2
    // = 50.85, not 101 / 2 = 50.5.
    u.setSize(cVector2(101.7f, 40.2f));
    EXPECT_EQ(u.getSize().x, 101);
    EXPECT_EQ(u.getSize().y, 40);
    EXPECT_FLOAT_EQ(u.getHotspot().x, 50.85f);
    EXPECT_FLOAT_EQ(u.getHotspot().y, 20.1f);
    u.load(nullptr);
    EXPECT_EQ(u.getSize().x, 101) << "a null element changes nothing";
}
