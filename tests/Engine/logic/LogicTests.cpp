// The logic loop: the frame order while running, paused and stopped, the
// frame rate, fading views, the view passes with changes made inside them,
// the discard sweep and the render path.

#include "Platform.h"
#include "cView.h"
#include "graphics/cGraphics.h"
#include "input/cInput.h"
#include "logic/ViewRegistry.h"
#include "logic/cLogic.h"
#include "logic/cTimer.h"
#include "support/GLTestFixture.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using Engine::cLogic;
using Engine::cScavenger;
using Engine::cView;

namespace {

// One trace shared by all probes, hooks and callbacks, so that the order between different objects
// can be compared as one line of words. It outlives a test and has to be cleared before the next
// one.
std::vector<std::string> g_trace;
// Counts destructor runs of ProbeView. A view deleted twice or not at all shows as a wrong total.
int g_deleted = 0;

// A view that writes a word and its own name into g_trace for each call it receives: "pre" in the
// first pass, "update" in the second, and "~" on deletion. Tests attach behaviour through the two
// hooks instead of deriving more classes.
class ProbeView : public cView {
public:
    explicit ProbeView(std::string name) : m_name(std::move(name)) {}
    ~ProbeView() override
    {
        // Count and trace come before the hook, so views deleted by the hook appear after this
        // one. The hook runs while the cView base still exists.
        ++g_deleted;
        g_trace.push_back("~" + m_name);
        if (onDelete)
            onDelete();
    }
    void preUpdate() override
    {
        // Traced before the hook runs, so whatever the hook causes, such as "~B", follows "preA"
        // in the trace.
        g_trace.push_back("pre" + m_name);
        if (onPreUpdate)
            onPreUpdate();
    }
    void update() override { g_trace.push_back("update" + m_name); }
    void removeChild(cView* child) override
    {
        // Traced on the parent, then passed on to the base class, which does the real unlinking.
        g_trace.push_back("removeChild" + m_name);
        cView::removeChild(child);
    }
    void onShow() override { g_trace.push_back("show" + m_name); }
    void onHide() override { g_trace.push_back("hide" + m_name); }
    void onActivate() override { g_trace.push_back("activate" + m_name); }
    void onDeactivate() override { g_trace.push_back("deactivate" + m_name); }

    // Either hook may be empty. Both are tested before the call because calling an empty
    // std::function throws.
    std::function<void()> onPreUpdate;
    std::function<void()> onDelete;

private:
    std::string m_name;
};

void traceInput(int control, int32_t, cView*)
{
    // Other controls are filtered out, so an input update that reports several of them does not
    // add extra words to the trace.
    if (control == Engine::CONTROL_MOVE_X)
        g_trace.push_back("input");
}

// Returns the trace as one line and empties it, so each check sees what happened since the
// previous one. Entries "input" and "post" give "input post", and no entries give an empty string.
std::string joined()
{
    std::string out;
    for (const auto& entry : g_trace)
        out += (out.empty() ? "" : " ") + entry;
    g_trace.clear();
    return out;
}

// Drives the loop by a manual clock. The constructor connects input, the post-update hook and the
// update callback to g_trace, and frame() then plays one turn of the loop.
class LogicTest : public ::testing::Test {
protected:
    LogicTest()
    {
        g_trace.clear();
        g_deleted = 0;
        input.addValueHandler(traceInput, nullptr);
        logic.setPostUpdateHook([] { g_trace.push_back("post"); });
        logic.setUpdateCallback([this](float dt) {
            g_trace.push_back("callback");
            lastDt = dt;
        });
    }
    // Deletes views that a test left in the discard set, so they do not turn up in the trace or
    // the count of the next test.
    ~LogicTest() override { Engine::views::sweepDiscarded(); }

    // One frame of 20 ms.
    void frame(uint32_t ms = 20)
    {
        // The clock moves before the update, so this update sees the full step: 20 ms arrive as a
        // dt of 0.02.
        clock.advance(ms);
        logic.update();
    }

    // Members are built in this order and destroyed in reverse, so clock, timer and input exist
    // for the whole life of the logic.
    ManualClock clock;
    Engine::cTimer timer;
    Engine::cInput input;
    cLogic logic;
    // -1 is no possible frame time, so it marks that the callback has not run yet.
    float lastDt = -1;
};

} // namespace

TEST_F(LogicTest, RunningFrameOrder)
{
    ProbeView view("V");
    // The first pass calls preUpdate and the second calls update. A view gets each call only while
    // it is in that pass, which the second frame shows after both removals.
    view.addToFirstPass();
    view.addToSecondPass();
    frame();
    EXPECT_EQ(joined(), "input preV updateV post callback");
    EXPECT_FLOAT_EQ(lastDt, 0.02f);
    view.removeFromFirstPass();
    view.removeFromSecondPass();
    frame();
    EXPECT_EQ(joined(), "input post callback");
}

TEST_F(LogicTest, PausedFrameRunsTimeInputAndTheCallbackOnly)
{
    ProbeView view("V");
    view.addToFirstPass();
    view.addToSecondPass();
    std::vector<std::pair<bool, bool>> pauses;   // argument, flag seen by the callback
    // Records the argument together with the flag as the callback sees it, which makes visible
    // that the callback runs before the flag is stored.
    logic.setPauseCallback([&](bool paused) { pauses.emplace_back(paused, logic.isPaused()); });

    logic.setPause(true);
    logic.setPause(true);   // also called when the flag does not change
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[0], std::make_pair(true, false));   // called before the flag changes
    EXPECT_EQ(pauses[1], std::make_pair(true, true));
    EXPECT_TRUE(logic.isPaused());

    // Time goes on during a pause: the timer advances by the same 0.02 s as in a running frame.
    // What drops out are the view passes and the post-update hook.
    const float before = timer.getTime();
    frame();
    EXPECT_EQ(joined(), "input callback");
    EXPECT_FLOAT_EQ(lastDt, 0.02f);
    EXPECT_NEAR(timer.getTime() - before, 0.02, 1e-6);

    logic.setPause(false);
    // The argument is false while isPaused() still answers true, so a callback must go by its
    // argument to know the new state.
    EXPECT_EQ(pauses.back(), std::make_pair(false, true));
    frame();
    EXPECT_EQ(joined(), "input preV updateV post callback");
}

TEST_F(LogicTest, StoppedFrameOnlySweepsTheDiscardedViews)
{
    ProbeView view("V");
    view.addToFirstPass();
    // Allocated with new because the sweep deletes it. It has to go even in a stopped frame, where
    // input, passes, hook, callback and timer all rest.
    cScavenger::discard(new ProbeView("D"));
    logic.setStopped(true);
    EXPECT_TRUE(logic.isStopped());
    const float before = timer.getTime();
    frame();
    EXPECT_EQ(joined(), "~D");
    EXPECT_EQ(timer.getTime(), before);
    EXPECT_EQ(Engine::views::discardedCount(), 0u);
}

TEST_F(LogicTest, FrameRateFallsToZeroWhilePaused)
{
    // Twenty frames of 20 ms make 0.4 s, enough for a first rate to be worked out: one frame per
    // 0.02 s is 50 per second.
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_NEAR(logic.getFps(), 50, 1);
    logic.setPause(true);
    // The first figure after the pause still counts the frames before it;
    // the next one, more than 0.2 s later, counts none.
    bool sawZero = false;
    // At most 22 frames, or 0.44 s, which covers two intervals of a little over 0.2 s. The loop
    // ends at the first zero.
    for (int i = 0; i < 22 && !sawZero; ++i) {
        frame();
        sawZero = logic.getFps() == 0;
    }
    EXPECT_TRUE(sawZero);
    // Another 0.22 s spans one more interval, so the zero has to survive a fresh calculation.
    for (int i = 0; i < 11; ++i)
        frame();
    EXPECT_EQ(logic.getFps(), 0);
}

TEST_F(LogicTest, FadingViewSkipsBothPasses)
{
    ProbeView probe("P");
    probe.addToFirstPass();
    ProbeView fader("F");
    fader.hide();
    // Drops the "hideF" from the call above, so the next check shows the calls of fadeIn alone.
    g_trace.clear();
    // The fade speed is per second: 30 times 0.02 s is 0.6. fadeIn activates and shows the view at
    // once but leaves alpha at 0 until the next frame.
    fader.fadeIn(30);   // 0.6 per 20 ms frame
    EXPECT_EQ(fader.m_alpha, 0);
    EXPECT_EQ(joined(), "activateF showF");

    // P is in the first pass, yet "preP" is missing: one fading view holds back the passes for the
    // others too.
    frame();
    EXPECT_EQ(joined(), "input post callback");
    EXPECT_NEAR(fader.m_alpha, 0.6f, 1e-5);
    // The second step takes alpha from 0.6 past 1 and ends the fade, but the passes are still
    // skipped in this frame. They return in the third one.
    frame();
    EXPECT_EQ(joined(), "input post callback");
    EXPECT_GE(fader.m_alpha, 1.0f);
    EXPECT_EQ(fader.m_fadeState, cView::FADE_NONE);
    frame();
    EXPECT_EQ(joined(), "input preP post callback");
}

TEST_F(LogicTest, FadeOutThenDiscardHidesAndDeletesTheView)
{
    auto* view = new ProbeView("F");
    // 60 per second times 0.02 s is 1.2, more than the full alpha of 1, so one step finishes the
    // fade. The view is hidden before the post-update hook and deleted by the sweep after the
    // callback; the pointer is dead after that frame.
    view->fadeOut(60, true);   // gone after one 20 ms frame
    frame();
    EXPECT_EQ(joined(), "input hideF post callback ~F");
    EXPECT_EQ(g_deleted, 1);
}

// The views of a pass are fixed while it runs. C, added from inside, waits for the next frame, and
// A, which removes itself, has its call behind it.
TEST_F(LogicTest, ChangesInsideAPassApplyAfterIt)
{
    ProbeView a("A");
    ProbeView c("C");
    a.addToFirstPass();
    a.onPreUpdate = [&] {
        c.addToFirstPass();
        a.removeFromFirstPass();
    };
    frame();
    EXPECT_EQ(joined(), "input preA post callback");
    a.onPreUpdate = nullptr;
    frame();
    EXPECT_EQ(joined(), "input preC post callback");
}

TEST_F(LogicTest, ViewDeletedInsideAPassIsNotCalled)
{
    ProbeView a("A");
    auto* b = new ProbeView("B");
    a.addToFirstPass();
    b->addToFirstPass();
    // Deletes B in the middle of the pass that also contains it. The pass must notice this and not
    // follow a pointer to the dead view.
    a.onPreUpdate = [&] {
        delete b;
        b = nullptr;
        a.onPreUpdate = nullptr;
    };
    frame();
    // Kept in a variable because joined() empties the trace and two results are allowed: the order
    // of the views within a pass is not fixed.
    const std::string trace = joined();
    // B ran before A or not at all; it is never called after its deletion.
    EXPECT_TRUE(trace == "input preA ~B post callback" || trace == "input preB preA ~B post callback") << trace;
    frame();
    EXPECT_EQ(joined(), "input preA post callback");
}

TEST_F(LogicTest, SweepDetachesAndDeletesEachViewOnce)
{
    ProbeView parent("P");
    auto* child = new ProbeView("C");
    child->setParent(&parent);
    ASSERT_EQ(parent.getChildren().size(), 1u);
    g_trace.clear();

    cScavenger::discard(child);
    cScavenger::discard(child);   // the set holds it once
    frame();
    // The sweep comes after the update callback and unlinks the child from its parent before
    // deleting it, so the parent is left without a dangling child.
    EXPECT_EQ(joined(), "input post callback removeChildP ~C");
    EXPECT_EQ(g_deleted, 1);
    EXPECT_TRUE(parent.getChildren().empty());
}

TEST_F(LogicTest, ViewDiscardedDuringASweepWaitsForTheNextOne)
{
    auto* first = new ProbeView("A");
    // B enters the discard set while the sweep is busy deleting A. It must not join the running
    // sweep, so one view is still waiting after the first frame.
    first->onDelete = [] { cScavenger::discard(new ProbeView("B")); };
    cScavenger::discard(first);
    frame();
    EXPECT_EQ(joined(), "input post callback ~A");
    EXPECT_EQ(Engine::views::discardedCount(), 1u);
    frame();
    EXPECT_EQ(joined(), "input post callback ~B");
    EXPECT_EQ(g_deleted, 2);
}

TEST_F(LogicTest, ViewDeletedByAnotherDuringTheSweepIsNotDeletedAgain)
{
    // Both discarded; whichever goes first takes the other with it if it is
    // still alive.
    ProbeView* a = new ProbeView("A");
    ProbeView* b = new ProbeView("B");
    // Each hook clears its own pointer before looking at the partner. If A goes first, a becomes
    // null, B is deleted and finds a null, so the chain ends after two deletions. The sweep then
    // has to skip the partner it still had listed.
    a->onDelete = [&] {
        a = nullptr;
        if (b)
            delete b;
    };
    b->onDelete = [&] {
        b = nullptr;
        if (a)
            delete a;
    };
    cScavenger::discard(a);
    cScavenger::discard(b);
    frame();
    EXPECT_EQ(g_deleted, 2);
    EXPECT_EQ(Engine::views::discardedCount(), 0u);
}

TEST_F(LogicTest, DiscardingNullIsRefused)
{
    LogCapture log;
    // Null is logged and not entered in the set, so the sweep has no null entry to deal with.
    cScavenger::discard(nullptr, "x");
    EXPECT_TRUE(log.contains("Discard error - NULL pointer")) << log.text();
    EXPECT_EQ(Engine::views::discardedCount(), 0u);
}

TEST_F(LogicTest, ReloadProfileCallsTheCallbackWhenSet)
{
    // Called with no callback set, which has to pass without effect; the count of 1 below belongs
    // to the second call.
    logic.reloadProfile();
    int calls = 0;
    logic.setReloadProfileCallback([&] { ++calls; });
    logic.reloadProfile();
    EXPECT_EQ(calls, 1);
}

TEST(ViewTest, ShowHideAndParentChangesPropagate)
{
    // This test runs without the LogicTest fixture and so has to clear the shared trace itself.
    g_trace.clear();
    ProbeView parent("P");
    ProbeView child("C");
    child.setParent(&parent);
    EXPECT_EQ(joined(), "");

    // Hiding goes from the parent down. The child keeps its own visible flag, so isVisible() stays
    // true while isShown(), which takes the parents into account, turns false.
    parent.hide();
    EXPECT_EQ(joined(), "hideP hideC");
    EXPECT_FALSE(child.isShown());
    EXPECT_TRUE(child.isVisible());
    EXPECT_EQ(parent.m_alpha, 0);

    parent.show();
    // On showing, activation runs from the parent down, while onShow reaches the child before the
    // parent. Code in these callbacks cannot assume one common direction.
    EXPECT_EQ(joined(), "activateP activateC showC showP");
    EXPECT_TRUE(child.isShown());

    parent.disable();
    EXPECT_EQ(joined(), "deactivateP deactivateC");
    EXPECT_FALSE(child.isActive());
    parent.enable();
    EXPECT_EQ(joined(), "activateC activateP");

    // A view moved under a hidden parent is hidden with it; back on top it is shown.
    ProbeView hidden("H");
    hidden.hide();
    g_trace.clear();
    // The child leaves P first, which P sees as removeChild, and then takes over the hidden state
    // of its new parent.
    child.setParent(&hidden);
    EXPECT_EQ(joined(), "removeChildP hideC");
    child.setParent(nullptr);
    EXPECT_EQ(joined(), "removeChildH activateC showC");

    // A view cannot become its own ancestor.
    LogCapture log;
    child.setParent(&parent);
    // child already hangs under parent, so this would close a ring. The call is refused with an
    // assert message, and parent stays at the top.
    parent.setParent(&child);
    EXPECT_EQ(parent.getParent(), nullptr);
    EXPECT_TRUE(log.contains("Assert Message")) << log.text();
    child.setParent(nullptr);
}

namespace {

// Records its draw call by name. Controls reach the draw list without being added by hand, and the
// render tests rely on this.
class ProbeControl : public Engine::cControl {
public:
    explicit ProbeControl(std::string name) : m_name(std::move(name)) {}
    void draw() override { g_trace.push_back("draw" + m_name); }

private:
    std::string m_name;
};

class ProbeCursor : public Engine::iCursor {
public:
    void update() override { g_trace.push_back("cursorUpdate"); }
    void draw() override { g_trace.push_back("cursorDraw"); }
};

// The base fixture is set up first, then the graphics, then the logic. TearDown runs the other way
// round, so the logic goes before the graphics and both go before the base cleans up.
class LogicRenderTest : public GLTestFixture {
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        g_trace.clear();
        graphics = std::make_unique<Engine::cGraphics>(nullptr, m_width, m_height);
        logic = std::make_unique<cLogic>();
    }
    void TearDown() override
    {
        logic.reset();
        graphics.reset();
        GLTestFixture::TearDown();
    }

    std::unique_ptr<Engine::cGraphics> graphics;
    std::unique_ptr<cLogic> logic;
};

} // namespace

TEST_F(LogicRenderTest, OwnRenderPathDrawsShownControlsInDepthOrderThenTheCursor)
{
    ProbeControl back("Back"), front("Front"), hidden("Hidden");
    // The depths are set in a different order from the one the controls were built in, and the
    // smaller depth is drawn first: 1 for back, 2 for front. The hidden control has 0 and would
    // come first of all.
    front.setDepth(2);
    back.setDepth(1);
    hidden.setDepth(0);
    hidden.hide();
    ProbeCursor cursor;
    // Taken while the hidden control is still counted. It is the render call that drops it, so the
    // count falls by one afterwards.
    const size_t before = Engine::views::controlCount();

    logic->render();
    EXPECT_EQ(joined(), "drawBack drawFront cursorUpdate cursorDraw");
    // The hidden control left the set; shown again it must be added back.
    EXPECT_EQ(Engine::views::controlCount(), before - 1);
    hidden.show();
    logic->render();
    EXPECT_EQ(joined(), "drawBack drawFront cursorUpdate cursorDraw");
    // show() alone did not bring the control back, as the render above proves. It needs this call,
    // and is then drawn first because of its depth 0.
    hidden.addToDrawList();
    logic->render();
    EXPECT_EQ(joined(), "drawHidden drawBack drawFront cursorUpdate cursorDraw");
}

TEST_F(LogicRenderTest, RenderCallbackReplacesTheOwnPath)
{
    ProbeControl control("C");
    // With a callback set, render() hands over completely: the control is not drawn, although it
    // is shown.
    logic->setRenderCallback([] { g_trace.push_back("render"); });
    logic->render();
    EXPECT_EQ(joined(), "render");
}
