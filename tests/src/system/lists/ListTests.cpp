// The scrolling list under scripted touches: its range from the item count,
// the layout of items and clip rectangle, drag and flick kinetics stopping at
// the ends, taps and selection, arrow, begin and end buttons, item changes,
// the refused item size of 0 and the clipped drawing.

#include "src/system/SpriteFixture.h"
#include "src/system/TouchScript.h"

#include "system/buttons/guiButton.h"
#include "system/lists/guiList.h"
#include "system/lists/guiListAdv.h"
#include "system/widgets/guiManager.h"
#include "system/buttons/guiScrollButton.h"
#include "system/lists/guiSlider.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using Engine::cVector2;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// An item row: a 100 x 30 white button that reports its destruction.
class Row : public guiButton {
public:
    Row(int id, const Engine::iXML* element, bool* destroyed) : guiButton(id, element), m_destroyed(destroyed) {}
    ~Row() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

private:
    bool* m_destroyed;
};

const char* const kRowXml =
    "<row><button><out texture=\"tex/white.raw\" rect=\"0,0,16,16\" sprite_size=\"100,30\"/></button></row>";

std::string sprite(const char* tag, const char* texture, const char* size, const char* position,
                   const std::string& extra = std::string())
{
    return std::string("<") + tag + " " + extra + "><button><out texture=\"tex/" + texture +
           ".raw\" rect=\"0,0,16,16\" sprite_size=\"" + size + "\" position=\"" + position + "\"/></button></" + tag +
           ">";
}

struct Layout {
    bool vertical = true;
    const char* extents = "100,160";
    int itemOffset = 40;
    const char* position = "80,30";
    unsigned anchor = 0;
    const char* scissors = "";
    bool slider = true;
    bool controls = true;
    bool selection = false;
    bool selectionBefore = false;

    std::string xml() const
    {
        std::string out = std::string("<list vertical=\"") + (vertical ? "1" : "0") + "\" extents=\"" + extents +
                          "\" item_offset=\"" + std::to_string(itemOffset) + "\" position=\"" + position +
                          "\" anchor=\"" + std::to_string(anchor) + "\" selection_image_before=\"" +
                          (selectionBefore ? "1" : "0") + "\" " + scissors + ">";
        if (slider) {
            out += "<slider><bg texture=\"tex/blue.raw\" rect=\"0,0,16,16\" sprite_size=\"6,160\" position=\"132,0\"/>";
            out += vertical ? "<button vertical=\"1\" position=\"130,0\" length=\"150\">"
                            : "<button position=\"0,110\" length=\"150\">";
            out += "<out texture=\"tex/red.raw\" rect=\"0,0,16,16\" sprite_size=\"10,10\"/></button></slider>";
        }
        if (controls) {
            out += sprite("left_btn", "blue", "20,20", "-70,0", "shift=\"-1\" time=\"0.5\" time2=\"0.1\"");
            out += sprite("right_btn", "blue", "20,20", "-70,140", "shift=\"1\" time=\"0.5\" time2=\"0.1\"");
            out += sprite("begin_btn", "green", "20,20", "-40,0");
            out += sprite("end_btn", "green", "20,20", "-40,140");
        }
        if (selection)
            out += "<selected_item texture=\"tex/green.raw\" rect=\"0,0,16,16\" sprite_size=\"104,34\" "
                   "position=\"-2,-2\"/>";
        return out + "</list>";
    }
};

// Absolute points of the default layout (origin 80,30).
const cVector2 kLeftArrow(15, 35);
const cVector2 kRightArrow(15, 175);
const cVector2 kBeginButton(45, 35);
const cVector2 kEndButton(45, 175);
const cVector2 kOutside(250, 100);

class ListTest : public SpriteFixture {
protected:
    ListTest()
    {
        m_width = 320;
        m_height = 240;
        m_savePng = false;  // only the drawing test keeps its frame
    }

    void SetUp() override
    {
        SpriteFixture::SetUp();
        rowXml = parse(kRowXml);
    }

    void TearDown() override
    {
        list.reset();
        rowXml.reset();
        SpriteFixture::TearDown();
    }

    guiList& make(const Layout& layout = Layout(), bool advanced = false)
    {
        auto xml = parse(layout.xml());
        if (advanced)
            list = std::make_unique<guiListAdv>(9, xml.get());
        else
            list = std::make_unique<guiList>(9, xml.get());
        return *list;
    }

    Row* addRow(int id, const cVector2& base = cVector2(0, 0), bool* destroyed = nullptr)
    {
        auto* row = new Row(id, rowXml.get(), destroyed);
        row->setPosition(base);
        list->addItem(row);
        return row;
    }

    // Rows with ids 11, 12, ...
    void fill(int count)
    {
        for (int i = 0; i < count; ++i)
            addRow(11 + i);
    }

    void step(bool draw = false)
    {
        TouchScript::frame();
        list->update(kDt);
        if (draw)
            drawFrame([this] { list->draw(); });
    }

    // A press, n frames held, a release, and one frame after it.
    void tap(const cVector2& point)
    {
        touch.press(point);
        step();
        touch.release();
        step();
    }

    float value() const { return list->getSlider()->getValue(); }

    // Every item sits at its base position moved by k (i - scroll) - 1.
    void expectItemsAt(float scroll, const std::vector<cVector2>& bases, bool vertical = true)
    {
        ASSERT_EQ(list->getItemCount(), bases.size());
        for (size_t i = 0; i < bases.size(); ++i) {
            const float along = 40.0f * (static_cast<float>(i) - scroll) - 1.0f;
            const cVector2 p = list->getItem(static_cast<int>(i))->getPosition();
            EXPECT_NEAR(p.x, bases[i].x + (vertical ? 0.0f : along), 1e-3f) << "item " << i;
            EXPECT_NEAR(p.y, bases[i].y + (vertical ? along : 0.0f), 1e-3f) << "item " << i;
        }
    }
    void expectItemsAt(float scroll) { expectItemsAt(scroll, std::vector<cVector2>(list->getItemCount())); }

    TouchScript touch;
    std::unique_ptr<Engine::cXML> rowXml;
    std::unique_ptr<guiList> list;
};

} // namespace

// overflow = e - k n: when it is not negative the slider is hidden at 0;
// otherwise its range is 0 to n - e / k and its scroll length |overflow|.
TEST_F(ListTest, RangeFollowsTheItemCount)
{
    const struct {
        int items;
        bool visible;
        float maximum;
        float scrollLength;
    } cases[] = {{0, false, 0, 0}, {4, false, 0, 0}, {5, true, 1, 40}, {12, true, 8, 320}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        make();
        fill(c.items);
        guiSlider* slider = list->getSlider();
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->isVisible(), c.visible);
        EXPECT_FLOAT_EQ(slider->getMinimum(), 0.0f);
        EXPECT_FLOAT_EQ(slider->getMaximum(), c.maximum);
        EXPECT_FLOAT_EQ(slider->m_scrollLength, c.scrollLength);
        EXPECT_FLOAT_EQ(list->getScrollPosition(), 0.0f);
    }
}

// Items, both widget lists and the clip rectangle are placed from the
// anchored position plus the offset, with the scissor offsets around the
// extents.
TEST_F(ListTest, LayoutPlacesItemsAndClipRectangle)
{
    Layout horizontal;
    horizontal.vertical = false;
    horizontal.extents = "160,100";
    horizontal.position = "40,50";
    horizontal.scissors =
        "top_scissors_offset=\"2\" bottom_scissors_offset=\"3\" left_scissors_offset=\"4\" right_scissors_offset=\"5\"";
    Layout anchored;
    anchored.anchor = 2;  // bottom-right: measured from the screen's far corner
    anchored.position = "120,200";
    const struct {
        const char* name;
        Layout layout;
        cVector2 offset;
        cVector2 origin;
        float clip[4];  // left, top, width, height
    } cases[] = {
        {"vertical", Layout(), {0, 0}, {80, 30}, {80, 30, 100, 160}},
        {"horizontal with scissors", horizontal, {5, 6}, {45, 56}, {41, 54, 169, 105}},
        {"anchored", anchored, {0, 0}, {200, 40}, {200, 40, 100, 160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.layout);
        const std::vector<cVector2> bases = {{3, 4}, {3, 4}, {7, 1}};
        for (size_t i = 0; i < bases.size(); ++i)
            addRow(11 + static_cast<int>(i), bases[i]);
        list->setOffset(c.offset);
        expectItemsAt(0.0f, bases, c.layout.vertical);
        for (size_t i = 0; i < bases.size(); ++i) {
            EXPECT_FLOAT_EQ(list->getItem(static_cast<int>(i))->getOffset().x, c.origin.x);
            EXPECT_FLOAT_EQ(list->getItem(static_cast<int>(i))->getOffset().y, c.origin.y);
        }
        EXPECT_FLOAT_EQ(list->getSlider()->getOffset().x, c.origin.x);
        EXPECT_FLOAT_EQ(list->getSlider()->getOffset().y, c.origin.y);
        const Engine::cRect& clip = list->getClipRect();
        EXPECT_FLOAT_EQ(clip.left, c.clip[0]);
        EXPECT_FLOAT_EQ(clip.top, c.clip[1]);
        EXPECT_FLOAT_EQ(clip.width(), c.clip[2]);
        EXPECT_FLOAT_EQ(clip.height(), c.clip[3]);
    }
    // Moving the list re-lays it out; getPosition is the unanchored position.
    make();
    fill(2);
    list->setPosition(cVector2(10, 20));
    EXPECT_FLOAT_EQ(list->getPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(list->getItem(0)->getOffset().x, 10.0f);
    EXPECT_FLOAT_EQ(list->getClipRect().top, 20.0f);
}

// The Part's example: five items of 40 in 160: a 20-unit drag moves the
// value by 0.5; dragging back past the start stops at 0; nothing coasts
// after a drag that was held still.
TEST_F(ListTest, DragScrollsAndStopsAtTheStart)
{
    make();
    fill(5);
    touch.press(cVector2(130, 150));
    step();
    touch.move(cVector2(130, 130));
    step();
    EXPECT_FLOAT_EQ(value(), 0.5f);
    EXPECT_FLOAT_EQ(list->getScrollPosition(), 0.5f);
    expectItemsAt(0.5f);
    step();  // held still
    EXPECT_FLOAT_EQ(value(), 0.5f);
    touch.move(cVector2(130, 170));
    step();
    EXPECT_FLOAT_EQ(value(), 0.0f) << "clamped at the start";
    expectItemsAt(0.0f);
    step();
    touch.release();
    for (int i = 0; i < 5; ++i)
        step();
    EXPECT_FLOAT_EQ(value(), 0.0f);
}

// A flick coasts with the scroller's decay (value += range * dt * speed /
// scroll length, speed shrinking by 1 - 10 dt) and stops at the end; the
// release over an item at the end of the fast drag completes that item's
// click but does not select it.
TEST_F(ListTest, FlickCoastsWithTheDecayAndStopsAtTheEnd)
{
    make();
    fill(12);  // range 0 to 8 over 320 units
    const float range = 8.0f, length = 320.0f;

    touch.press(cVector2(130, 170));  // on item 3
    step();
    touch.move(cVector2(130, 160));
    step();
    float expected = range * 10.0f / length;
    EXPECT_FLOAT_EQ(value(), expected);

    touch.release();
    step();
    EXPECT_EQ(list->getLastClickedId(), 14);
    EXPECT_EQ(list->getSelectedIndex(), -1);
    float speed = 600.0f;
    expected += range * kDt * speed / length;
    speed -= kDt * 10.0f * speed;
    EXPECT_NEAR(value(), expected, 1e-4f);
    int frames = 1;
    while (speed > 1.0f) {
        step();
        expected += range * kDt * speed / length;
        speed -= kDt * 10.0f * speed;
        ASSERT_NEAR(value(), expected, 1e-3f) << "coasting frame " << frames;
        EXPECT_NEAR(list->getScrollPosition(), value(), 1e-6f);
        ASSERT_LT(++frames, 200);
    }
    step();
    EXPECT_NEAR(value(), expected, 1e-3f) << "at rest";
    EXPECT_NEAR(expected, 0.25f * 7.0f, 0.1f) << "about six more steps coasted";
    expectItemsAt(value());

    // A hard flick runs into the end and stays there.
    touch.press(cVector2(130, 180));
    step();
    touch.move(cVector2(130, 80));
    step();
    touch.release();
    for (int i = 0; i < 120; ++i)
        step();
    EXPECT_FLOAT_EQ(value(), 8.0f);
    expectItemsAt(8.0f);
    EXPECT_FLOAT_EQ(list->getItem(11)->getPosition().y, 119.0f) << "the last item is the last visible one";
}

// A tap on an item selects it; the clicked id is the id of this frame only.
TEST_F(ListTest, TapSelectsAnItem)
{
    make();
    fill(12);
    tap(cVector2(130, 120));  // item 2: 79 to 109 below the origin
    touch.press(cVector2(130, 120));
    step();
    EXPECT_EQ(list->getLastClickedId(), 0) << "the press completes no click";
    touch.release();
    step();
    EXPECT_EQ(list->getLastClickedId(), 13);
    EXPECT_EQ(list->getSelectedIndex(), 2);
    // Down outside the list in the next frame: the items do not run and
    // the last click is not reported again.
    touch.press(kOutside);
    step();
    EXPECT_EQ(list->getLastClickedId(), 0);
    EXPECT_EQ(list->getSelectedIndex(), 2);
    touch.release();
    step();
}

// A touch held outside the list area neither drags the list nor reaches the
// items.
TEST_F(ListTest, TouchHeldOutsideTheListDoesNothing)
{
    make();
    fill(12);
    touch.press(kOutside);
    step();
    for (int i = 1; i <= 5; ++i) {
        touch.move(cVector2(kOutside.x, kOutside.y - 15.0f * static_cast<float>(i)));
        step();
        EXPECT_FLOAT_EQ(value(), 0.0f);
        for (size_t j = 0; j < list->getItemCount(); ++j)
            EXPECT_FALSE(list->getItem(static_cast<int>(j))->m_hovered);
    }
    touch.release();
    step();
    EXPECT_EQ(list->getLastClickedId(), 0);
    EXPECT_FLOAT_EQ(value(), 0.0f);
}

// Holding the right arrow (time 0.5, time2 0.1): one item on the press, the
// first repeat after 0.6 seconds, then one about every 0.1 seconds; sliding
// off stops it. The left arrow steps back; end and begin jump on release.
TEST_F(ListTest, ArrowButtonsRepeatWhileHeld)
{
    make();
    fill(12);
    touch.press(kRightArrow);
    step();
    EXPECT_FLOAT_EQ(value(), 1.0f);
    expectItemsAt(1.0f);

    std::vector<float> repeats;
    float held = 0.0f, last = value();
    for (int i = 0; i < 60; ++i) {
        step();
        held += kDt;
        if (value() != last) {
            EXPECT_FLOAT_EQ(value(), last + 1.0f);
            repeats.push_back(held);
            last = value();
        }
    }
    ASSERT_GE(repeats.size(), 3u);
    EXPECT_GT(repeats[0], 0.6f);
    EXPECT_LT(repeats[0], 0.6f + 2.5f * kDt);
    for (size_t i = 1; i < repeats.size(); ++i) {
        EXPECT_GT(repeats[i] - repeats[i - 1], 0.1f - 1e-4f);
        EXPECT_LT(repeats[i] - repeats[i - 1], 0.1f + 2.5f * kDt);
    }

    touch.move(cVector2(60, 100));  // off the arrow, still outside the list
    const float stopped = value();
    for (int i = 0; i < 40; ++i)
        step();
    EXPECT_FLOAT_EQ(value(), stopped);
    touch.release();
    step();

    tap(kLeftArrow);
    EXPECT_FLOAT_EQ(value(), stopped - 1.0f);
    tap(kEndButton);
    EXPECT_FLOAT_EQ(value(), 8.0f);
    expectItemsAt(8.0f);
    tap(kRightArrow);
    EXPECT_FLOAT_EQ(value(), 8.0f) << "stays at the end";
    tap(kBeginButton);
    EXPECT_FLOAT_EQ(value(), 0.0f);
    expectItemsAt(0.0f);
}

// Removing items until everything fits hides the slider at 0; a drag over
// the list then scrolls nothing.
TEST_F(ListTest, ListThatFitsAgainDoesNotScroll)
{
    make();
    fill(5);
    tap(kEndButton);
    ASSERT_FLOAT_EQ(value(), 1.0f);
    list->removeItem(list->getItem(4));
    EXPECT_FALSE(list->getSlider()->isVisible());
    EXPECT_FLOAT_EQ(list->getScrollPosition(), 0.0f);
    expectItemsAt(0.0f);
    touch.press(cVector2(130, 150));
    step();
    touch.move(cVector2(130, 110));
    step();
    touch.release();
    for (int i = 0; i < 30; ++i)
        step();
    EXPECT_FLOAT_EQ(value(), 0.0f);
    EXPECT_FLOAT_EQ(list->getScrollPosition(), 0.0f);
    expectItemsAt(0.0f);
}

// Index lookups, free ids, removal (exactly the widget given, even beside
// another with its id), clearing and adding again, and sorting.
TEST_F(ListTest, ItemChanges)
{
    make();
    EXPECT_EQ(list->getFreeId(), 1);
    fill(5);
    EXPECT_EQ(list->getItem(-1), nullptr);
    EXPECT_EQ(list->getItem(5), nullptr);
    EXPECT_EQ(list->getItem(0)->m_id, 11);
    EXPECT_EQ(list->getObject(13), list->getItem(2));
    EXPECT_EQ(list->getFreeId(), 16);

    // The selection is lowered to the last item when it falls off the end.
    list->setSelectedIndex(4);
    list->removeItem(list->getItem(0));
    EXPECT_EQ(list->getItemCount(), 4u);
    EXPECT_EQ(list->getSelectedIndex(), 3);
    list->setSelectedIndex(1);
    list->removeItem(list->getItem(3));
    EXPECT_EQ(list->getSelectedIndex(), 1);

    // Not an item, or null: nothing happens.
    bool strangerDestroyed = false;
    {
        Row stranger(12, rowXml.get(), &strangerDestroyed);
        list->removeItem(&stranger);
        list->removeItem(nullptr);
        EXPECT_EQ(list->getItemCount(), 3u);
        EXPECT_FALSE(strangerDestroyed);
    }

    // Two items with one id: the one given goes, the other stays.
    bool firstGone = false, secondGone = false;
    Row* first = addRow(40, cVector2(0, 0), &firstGone);
    Row* second = addRow(40, cVector2(0, 0), &secondGone);
    list->removeItem(second);
    EXPECT_TRUE(secondGone);
    EXPECT_FALSE(firstGone);
    EXPECT_EQ(list->getObject(40), first);
    EXPECT_EQ(list->getItem(3), first);

    // After clearing, new items are placed from their own base positions.
    list->clear();
    EXPECT_TRUE(firstGone);
    EXPECT_EQ(list->getItemCount(), 0u);
    EXPECT_EQ(list->getSelectedIndex(), -1);
    const std::vector<cVector2> bases = {{5, 0}, {9, 2}};
    addRow(21, bases[0]);
    addRow(22, bases[1]);
    expectItemsAt(0.0f, bases);

    // Sorting re-orders the items; base position i goes to the i-th item.
    list->sort([](guiObject* a, guiObject* b) { return a->m_id > b->m_id; });
    EXPECT_EQ(list->getItem(0)->m_id, 22);
    EXPECT_EQ(list->getItem(1)->m_id, 21);
    expectItemsAt(0.0f, bases);
}

// The Part's example and its neighbours: with k 40 and e 100 the item
// becomes the last visible one; a list without a slider answers false.
TEST_F(ListTest, ScrollToItem)
{
    Layout layout;
    layout.extents = "100,100";
    make(layout, true);
    auto& adv = static_cast<guiListAdv&>(*list);
    fill(6);  // range 0 to 3.5
    const struct {
        uint16_t index;
        float value;
    } cases[] = {{2, 0.5f}, {1, 0.0f}, {0, 0.0f}, {5, 3.5f}, {4, 2.5f}, {200, 3.5f}};
    for (const auto& c : cases) {
        EXPECT_TRUE(adv.scrollToItem(c.index));
        EXPECT_FLOAT_EQ(value(), c.value) << "item " << c.index;
        EXPECT_FLOAT_EQ(list->getScrollPosition(), c.value);
    }
    expectItemsAt(3.5f);

    LogCapture log;
    layout.slider = false;
    make(layout, true);
    fill(6);
    EXPECT_TRUE(log.contains("(WW:guiList::guiList) no 'slider' element")) << log.text();
    EXPECT_FALSE(static_cast<guiListAdv&>(*list).scrollToItem(3));
    EXPECT_FLOAT_EQ(list->getScrollPosition(), 0.0f);
    tap(kEndButton);
    expectItemsAt(0.0f);
}

// An item size of 0 is refused with a log line: the list never scrolls and
// no divided value reaches the slider.
TEST_F(ListTest, ZeroItemOffsetIsRefused)
{
    LogCapture log;
    Layout layout;
    layout.itemOffset = 0;
    make(layout, true);
    EXPECT_TRUE(log.contains("(EE:guiList::guiList) item_offset 0 refused")) << log.text();
    fill(6);
    EXPECT_FALSE(list->getSlider()->isVisible());
    tap(kEndButton);
    EXPECT_FLOAT_EQ(value(), 0.0f);
    EXPECT_TRUE(static_cast<guiListAdv&>(*list).scrollToItem(4));
    EXPECT_FLOAT_EQ(value(), 0.0f);
    touch.press(cVector2(130, 150));
    step();
    touch.move(cVector2(130, 100));
    step();
    touch.release();
    step();
    EXPECT_FLOAT_EQ(value(), 0.0f);
    for (size_t i = 0; i < list->getItemCount(); ++i)
        EXPECT_FLOAT_EQ(list->getItem(static_cast<int>(i))->getPosition().y, -1.0f);
}

// Drawing: items are cut at the clip rectangle, the selection image is drawn
// under or over the selected item, and the controls show only while the
// list overflows.
TEST_F(ListTest, DrawClipsItemsAndPlacesTheSelection)
{
    using namespace spritetest;
    m_savePng = true;
    // The anchored list lands on the same origin (320 - 240, 240 - 210), and
    // its selection follows the items there.
    const struct {
        const char* name;
        bool before;
        unsigned anchor;
        const char* position;
    } cases[] = {{"selection before", true, 0, "80,30"},
                 {"selection after", false, 0, "80,30"},
                 {"anchored bottom-right", false, 2, "240,210"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool before = c.before;
        Layout layout;
        layout.selection = true;
        layout.selectionBefore = before;
        layout.anchor = c.anchor;
        layout.position = c.position;
        make(layout);
        fill(5);
        list->setSelectedIndex(2);
        step(true);
        // Item 0 starts one unit above the clip top; item 4 runs past its bottom.
        EXPECT_TRUE(nearColor(pixel(130, 29), kBlack)) << pixel(130, 29);
        EXPECT_TRUE(nearColor(pixel(130, 30), kWhite)) << pixel(130, 30);
        EXPECT_TRUE(nearColor(pixel(130, 189), kWhite)) << pixel(130, 189);
        EXPECT_TRUE(nearColor(pixel(130, 195), kBlack)) << pixel(130, 195);
        // Item 2 spans y 109 to 139; its selection frame is 2 units larger.
        EXPECT_TRUE(nearColor(pixel(130, 107), kGreen)) << pixel(130, 107);
        EXPECT_TRUE(nearColor(pixel(130, 140), kGreen)) << pixel(130, 140);
        EXPECT_TRUE(nearColor(pixel(79, 120), kBlack)) << "cut at the clip side: " << pixel(79, 120);
        EXPECT_TRUE(nearColor(pixel(130, 120), before ? kWhite : kGreen)) << pixel(130, 120);
        // The knob (red) at the track start and the arrows (blue) are drawn.
        EXPECT_TRUE(nearColor(pixel(215, 35), kRed)) << pixel(215, 35);
        EXPECT_TRUE(nearColor(pixel(15, 35), kBlue)) << pixel(15, 35);
    }
    savePng("-overflow");

    list->removeItem(list->getItem(4));
    step(true);
    EXPECT_TRUE(nearColor(pixel(215, 35), kBlack)) << "slider hidden: " << pixel(215, 35);
    EXPECT_TRUE(nearColor(pixel(15, 35), kBlack)) << "buttons hidden: " << pixel(15, 35);
    EXPECT_TRUE(nearColor(pixel(130, 150), kWhite)) << pixel(130, 150);
}
