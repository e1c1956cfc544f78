// The input service: the cursor trace of a tap and a drag, handler sets,
// control codes out of range, the character and key queues and the touch map.

#include "Platform.h"
#include "input/cInput.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Engine::cInput;
using Engine::cView;

namespace {

// What the handlers saw, one text per call.
std::vector<std::string> g_calls;

// Made-up addresses, told apart by comparison alone in the handlers below; a handler that
// dereferenced one would be undefined behaviour.
cView* const kViewA = reinterpret_cast<cView*>(0x10);
cView* const kViewB = reinterpret_cast<cView*>(0x20);

// An unexpected pointer shows up as "?" in the trace instead of passing for a known view.
std::string viewName(cView* view)
{
    return view == kViewA ? "A" : view == kViewB ? "B" : "?";
}

void onPress(cView* view) { g_calls.push_back("press" + viewName(view)); }
void onRelease(cView* view) { g_calls.push_back("release" + viewName(view)); }
void onButton(cView* view) { g_calls.push_back("button" + viewName(view)); }
void onValue(int control, int32_t value, cView*)
{
    // The value is a movement, not a position: a touch at x 100 with the cursor at 160 arrives as
    // "x-60".
    g_calls.push_back((control == Engine::CONTROL_MOVE_X ? "x" : control == Engine::CONTROL_MOVE_Y ? "y" : "?") +
                      std::to_string(value));
}
// The letters c and k tag the source queue, which the queue test uses to sort the calls again.
void onChar(wchar_t ch, cView*) { g_calls.push_back("c" + std::to_string(static_cast<int>(ch))); }
void onKey(unsigned key, cView*) { g_calls.push_back("k" + std::to_string(key)); }

// An empty result means that no handler ran, which is why the tests compare with "".
std::string joined(const std::vector<std::string>& calls)
{
    std::string out;
    for (const auto& call : calls)
        out += (out.empty() ? "" : " ") + call;
    return out;
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        // The slop and the touch position live in Platform, outside the fixture's cInput, so they
        // would carry over from one test to the next without this reset.
        Platform::beginTapSlop(0);
        Platform::setTouchPosition(-1, -1);
    }
    void TearDown() override { Platform::beginTapSlop(0); }

    // Runs one update and answers what the handlers saw in it.
    std::string step()
    {
        g_calls.clear();
        input.update();
        return joined(g_calls);
    }

    void addCursorHandlers()
    {
        input.addControlHandler(Engine::CONTROL_PRESS, onPress, kViewA);
        input.addControlHandler(Engine::CONTROL_RELEASE, onRelease, kViewA);
        input.addControlHandler(Engine::CONTROL_BUTTON, onButton, kViewA);
        input.addValueHandler(onValue, kViewA);
    }

    cInput input;
};

} // namespace

// Each update hands out one stage of the touch: the move comes before the press, so a press
// handler runs with the cursor already in place, and the release comes before the final move.
TEST_F(InputTest, TapTrace)
{
    addCursorHandlers();
    // The view stores the touch position, then reports the press.
    Platform::setTouchPosition(100, 50);
    // The slop is measured from the position stored before this call. The later shift by 6 and 5
    // has a squared distance of 61 and is dropped, so the final move finds the cursor still at
    // 100, 50.
    input.onTouchBegan();
    // A small movement stays inside the tap slop.
    Platform::setTouchPosition(106, 55);

    const std::vector<std::string> whileHeld = {
        "x-60 y-70",     // the move to the touch, from the start position 160, 120
        "pressA buttonA",
        "",              // held: nothing
    };
    for (const auto& expected : whileHeld)
        EXPECT_EQ(step(), expected);

    input.onTouchEnded();
    // The cursor leaves by going to -1, -1, so from 100, 50 the reported movement is -1 - 100 =
    // -101 and -1 - 50 = -51.
    const std::vector<std::string> afterRelease = {
        "releaseA buttonA",
        "",              // the final move: the position did not change
        "x0 y0",         // forced reports from now on
        "x-101 y-51",    // the fourth update: the cursor leaves the screen
        "x0 y0",
        "x0 y0",
    };
    for (const auto& expected : afterRelease)
        EXPECT_EQ(step(), expected);

    int x = 0, y = 0;
    Platform::getTouchPosition(x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
}

TEST_F(InputTest, DragMovesTheCursorOnlyOutsideTheSlop)
{
    addCursorHandlers();
    Platform::setTouchPosition(100, 100);
    input.onTouchBegan();
    EXPECT_EQ(step(), "x-60 y-20");
    EXPECT_EQ(step(), "pressA buttonA");
    Platform::setTouchPosition(105, 105);   // squared distance 50: ignored
    EXPECT_EQ(step(), "");
    Platform::setTouchPosition(110, 100);   // squared distance 100: stored
    // The release follows the stored position with no update between them, yet it is still
    // reported first; the drag of 110 - 100 = 10 comes one update later.
    input.onTouchEnded();
    EXPECT_EQ(step(), "releaseA buttonA");
    EXPECT_EQ(step(), "x10 y0");
}

// An entry is the pair of function and view, so the same function may serve both views, while
// repeating a pair adds nothing.
TEST_F(InputTest, HandlerSetsHoldAPairOnceAndIgnoreNullFunctions)
{
    input.addControlHandler(Engine::CONTROL_PRESS, onPress, kViewA);
    input.addControlHandler(Engine::CONTROL_PRESS, onPress, kViewA);
    input.addControlHandler(Engine::CONTROL_PRESS, onPress, kViewB);
    input.addControlHandler(Engine::CONTROL_PRESS, nullptr, kViewB);
    input.addValueHandler(nullptr, kViewA);
    input.onTouchBegan();
    // This update uses up the move to the touch; the press comes in the next one.
    step();
    std::string press = step();
    // Both views, once each, in the set's order.
    EXPECT_TRUE(press == "pressA pressB" || press == "pressB pressA") << press;

    input.removeControlHandler(Engine::CONTROL_PRESS, onPress, kViewA);
    input.onTouchEnded();
    // Ending and beginning without an update queues both touches. Three updates go to the release,
    // its final move and the new touch's move, so the press is due in the fourth.
    input.onTouchBegan();
    step();
    step();
    step();
    EXPECT_EQ(step(), "pressB");

    input.clearControlHandlers(Engine::CONTROL_PRESS);
    input.onTouchEnded();
    input.onTouchBegan();
    // Four updates again, so the loop reaches the one in which the press would have been reported.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(step(), "");
}

TEST_F(InputTest, ControlCodesOutOfRangeAreIgnoredWithALogLine)
{
    LogCapture log;
    // One code below the range, the first one past its end, and one far beyond. Each call must log
    // its own line, hence three per function.
    for (int code : {-1, static_cast<int>(Engine::CONTROL_COUNT), 100000}) {
        input.addControlHandler(code, onPress, kViewA);
        input.removeControlHandler(code, onPress, kViewA);
        input.clearControlHandlers(code);
    }
    EXPECT_EQ(log.count("(WW) input: addControlHandler ignores control code"), 3) << log.text();
    EXPECT_EQ(log.count("(WW) input: removeControlHandler ignores control code"), 3) << log.text();
    EXPECT_EQ(log.count("(WW) input: clearControlHandlers ignores control code"), 3) << log.text();
    // Of the three codes only CONTROL_COUNT can produce this text, so the check also pins its
    // value.
    EXPECT_TRUE(log.contains("code 532")) << log.text();

    // The edges of the range are accepted.
    log.clear();
    input.addControlHandler(0, onPress, kViewA);
    input.addControlHandler(Engine::CONTROL_BUTTON, onButton, kViewA);
    input.clearControlHandlers(0);
    EXPECT_TRUE(log.lines().empty()) << log.text();
    input.onTouchBegan();
    step();
    EXPECT_EQ(step(), "buttonA");
    // Without this the release would report "buttonA" once more, since the button handler runs on
    // both press and release.
    input.clearAllControlHandlers();
    input.onTouchEnded();
    EXPECT_EQ(step(), "");
}

TEST_F(InputTest, CharacterAndKeyQueuesKeepOrderAndDropPastTheLimit)
{
    input.addCharHandler(onChar, kViewA);
    input.addKeyHandler(onKey, kViewA);
    // One push more than each queue holds. The newest entry is the one dropped: 1000 + 1024 = 2024
    // never arrives, and the last character is 2023.
    for (int i = 0; i < cInput::kQueueSize + 1; ++i) {
        input.pushChar(static_cast<wchar_t>(1000 + i));
        input.pushKey(static_cast<unsigned>(i));
    }
    g_calls.clear();
    input.update();
    std::vector<std::string> chars, keys, others;
    // Splits the calls by their tag letter; a cursor report would land in others and fail the
    // check.
    for (const auto& call : g_calls)
        (call[0] == 'c' ? chars : call[0] == 'k' ? keys : others).push_back(call);
    EXPECT_TRUE(others.empty());
    ASSERT_EQ(chars.size(), 1024u);
    ASSERT_EQ(keys.size(), 1024u);
    EXPECT_EQ(chars.front(), "c1000");
    EXPECT_EQ(chars.back(), "c2023");
    EXPECT_EQ(keys.front(), "k0");
    EXPECT_EQ(keys.back(), "k1023");
    // Characters are handed out before keys.
    EXPECT_EQ(g_calls.front(), "c1000");

    // The queues were emptied.
    EXPECT_EQ(step(), "");
}

TEST_F(InputTest, QueuesAreEmptiedEvenWithoutHandlers)
{
    input.pushChar(L'a');
    input.pushKey(117);
    // With no handler registered this update still discards both entries, so the handlers added
    // next don't receive stale input.
    input.update();
    input.addCharHandler(onChar, kViewA);
    input.addKeyHandler(onKey, kViewA);
    EXPECT_EQ(step(), "");
    input.removeCharHandler(onChar, kViewA);
    input.clearKeyHandlers();
    input.pushChar(L'a');
    input.pushKey(117);
    EXPECT_EQ(step(), "");
}

TEST_F(InputTest, TouchMapInKeyOrder)
{
    // The 7s are markers: a failed lookup must leave them in place, as the check after the
    // out-of-range indexes shows.
    Engine::cVector2 out(7, 7);
    EXPECT_FALSE(input.getTouch(0, &out));
    // The first argument is the key, and getTouch takes an index in key order. Keys 30, 10, 20
    // therefore read back as 10, 20, 30, whatever the order of insertion.
    input.setTouch(30, 100, 50);
    input.setTouch(10, 1, 2);
    input.setTouch(20, 3, 4);
    input.setTouch(10, 5, 6);   // moves the existing touch
    EXPECT_EQ(input.getTouchCount(), 3);

    ASSERT_TRUE(input.getTouch(0, &out));
    EXPECT_FLOAT_EQ(out.x, 5);
    EXPECT_FLOAT_EQ(out.y, 6);
    ASSERT_TRUE(input.getTouch(2, &out));
    EXPECT_FLOAT_EQ(out.x, 100);   // no graphics device: scale 1
    EXPECT_FLOAT_EQ(out.y, 50);
    // A null output pointer is allowed and only asks whether the index exists.
    EXPECT_TRUE(input.getTouch(1, nullptr));

    out = Engine::cVector2(7, 7);
    EXPECT_FALSE(input.getTouch(3, &out));
    EXPECT_FALSE(input.getTouch(-1, &out));
    EXPECT_FLOAT_EQ(out.x, 7);

    // Removal shifts the indexes: 0 now means key 20, at 3, 4. An index is no lasting handle to a
    // touch.
    input.removeTouch(10);
    ASSERT_TRUE(input.getTouch(0, &out));
    EXPECT_FLOAT_EQ(out.x, 3);
    input.clearTouches();
    EXPECT_EQ(input.getTouchCount(), 0);
}

TEST_F(InputTest, ControlNamesFlagAndValue)
{
    EXPECT_TRUE(input.getControlName(520).empty());
    // Equal addresses show that the name is returned by reference to one stored string, not built
    // anew for each call.
    EXPECT_EQ(&input.getControlName(520), &input.getControlName(520));
    EXPECT_TRUE(input.getEmptyName().empty());
    input.setFlag(true);
    input.setValue(42);
    EXPECT_TRUE(input.getFlag());
    EXPECT_EQ(input.getValue(), 42);
}
